/*
 * Points an empty or unset TZ at /etc/localtime and has the C library reread it.
 */
#include "app/local_zone.h"

#include <QByteArray>
#include <QtGlobal>
#include <ctime>

void pinLocalTimeZone() {
    if (!qEnvironmentVariableIsEmpty("TZ"))
        return;
    qputenv("TZ", QByteArrayLiteral(":/etc/localtime"));
    tzset();
}

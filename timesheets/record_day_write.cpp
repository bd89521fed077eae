/*
 * Supplies the message shown when a record keeps moving during writes.
 */
#include "timesheets/record_day_write.h"

QString recordMovingMessage() {
    return QStringLiteral("Запись изменяется другим пользователем, повторите действие позже");
}

#include "maintenance/db_structure.h"

#include "data/connection.h"
#include "data/db_error.h"

void runDbStructure(Connection& connection) {
    try {
        connection.exec(QString::fromLatin1(kDbStructStatement));
    } catch (const DbError& e) {
        throw DbError(QStringLiteral("Структура БД: команда не выполнена: ") + e.text());
    }
}

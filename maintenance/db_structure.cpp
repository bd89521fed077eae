#include "maintenance/db_structure.h"

#include "data/dataset.h"
#include "data/db_error.h"

void runDbStructure(Connection& connection) {
    Command DB_struct(connection, QStringLiteral("DB_struct"));
    DB_struct.setSql(QString::fromLatin1(kDbStructStatement));
    try {
        DB_struct.execute();
    } catch (const DbError& e) {
        throw DbError(QStringLiteral("Структура БД: команда не выполнена: ") + e.text());
    }
}

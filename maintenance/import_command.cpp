#include "maintenance/import_command.h"

#include "data/connection.h"
#include "data/db_error.h"
#include "maintenance/legacy_import.h"

#include <QTextStream>

int runImportCommand(const QStringList& positionalArgs, QTextStream& err) {
    try {
        Connection main;
        main.setParams(connectionParams(positionalArgs));
        main.open();
        ImportDataSources sources;
        LegacyImport legacyImport(sources.MSA, sources.PGSQL, main);
        legacyImport.progress = [&err](const QString& text) {
            err << text << '\n';
            err.flush();
        };
        legacyImport.run();
        err << QStringLiteral("Импорт завершён") << '\n';
        err.flush();
        return 0;
    } catch (const DbError& e) {
        err << e.text() << '\n';
        err.flush();
        return 1;
    }
}

QString importCommandHelp() {
    return QStringLiteral(
        "  tabel --maintenance [<database> <server>]\n"
        "      The program's windows with the maintainer's menu items \"Импорт\" and \"Структура БД\" shown.\n"
        "  tabel import [<database> <server>]\n"
        "      Import from the legacy database through the ODBC data sources \"Tabel\" (legacy) and\n"
        "      \"Tabel_PgSQL\" (target); the shift records come from table smena of the program's database.\n"
        "      Progress on stderr.\n");
}

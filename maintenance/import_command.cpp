/*
 * Registers the "import" subcommand. It opens the program's own connection from the positional
 * database and server arguments, opens the two ODBC sources, and runs the legacy import. Each
 * progress line is written to the error stream and flushed at once. Errors leave run as
 * exceptions; a finished import prints a closing line and returns 0.
 */
#include "maintenance/import_command.h"

#include "data/connection.h"
#include "maintenance/legacy_import.h"

#include <QTextStream>

namespace {
int run(const CommandLine& line) {
    QTextStream& err = line.err;
    Connection main;
    main.setParams(connectionParams(line.positional));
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
}
} // namespace

const Subcommand& importSubcommand() {
    static const Subcommand command{
        QStringLiteral("import"),
        {},
        {QStringLiteral("database"), QStringLiteral("server")},
        QStringLiteral(
            "  tabel import [<база> <сервер>]\n"
            "      Импорт из старой базы через источники данных ODBC \"Tabel\" (старая база) и \"Tabel_PgSQL\"\n"
            "      (куда); записи смен берутся из таблицы smena базы программы. Ход импорта — в stderr.\n"),
        false,
        run};
    return command;
}

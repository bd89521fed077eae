// The legacy import of shift records: 100,000 rows (argument: another count) of a legacy "smena"
// table in an SQLite file, read through the SQLite ODBC driver and written in batches through the
// PostgreSQL ODBC driver in one transaction, as an import step does (checks, clearing, inserts, key
// generator), with the progress label callback counted. Beside it, a plain COPY of the same rows
// into the same table through libpq. Data sources come from an odbc.ini of the benchmark's own.
// Needs the local cluster with the template database: scripts/db start && scripts/db template.
#include "app/local_zone.h"
#include "bench/bench_support.h"
#include "data/connection.h"
#include "data/dataset.h"
#include "maintenance/legacy_import.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <libpq-fe.h>

namespace {
// Truncates the file and writes the text as UTF-8.
void writeFile(const QString& path, const QString& text) {
    QFile f(path);
    f.open(QIODevice::WriteOnly | QIODevice::Truncate);
    f.write(text.toUtf8());
}

// The shift-record step with the legacy file as its source.
ImportStep shiftStepFromLegacyFile() {
    // Takes the shift-record step to be the last entry of legacyImportSteps(). Only the local copy
    // is changed.
    ImportStep step = legacyImportSteps().back();
    step.fromMainConnection = false;
    return step;
}

// Builds COPY text format: one tab-separated line per row, in the column order of the COPY command
// in main. The reserve assumes about 80 characters a row, which is 8,000,000 characters for
// 100,000 rows.
QString copyText(Dataset& rows) {
    QString text;
    text.reserve(qsizetype(rows.recordCount()) * 80);
    for (rows.first(); !rows.eof(); rows.next()) {
        // ok is kept as a QVariant so a null can be told apart from text and written as \N, which
        // COPY reads as null.
        const QVariant ok = rows.value("ok");
        text += QStringLiteral("%1\t%2\t%3\t%4\t%5\t%6\t%7\t%8\t%9\t")
                    .arg(rows.asInt("id"))
                    .arg(rows.asInt("w_id"))
                    .arg(rows.asInt("i_id"))
                    .arg(rows.asInt("o_id"))
                    .arg(rows.asInt("kol_vo"))
                    .arg(rows.asInt("brak"))
                    .arg(rows.asInt("smena"))
                    .arg(QString::number(rows.asDouble("cena"), 'g', 17))
                    .arg(rows.asInt("color"));
        text += QStringLiteral("%1\t%2\t%3\t%4\n")
                    .arg(ok.isNull() ? QStringLiteral("\\N") : ok.toString())
                    .arg(rows.value("data").toDateTime().date().toString(Qt::ISODate))
                    .arg(rows.asInt("time"))
                    .arg(rows.value("vvod").toDateTime().toString(QStringLiteral("yyyy-MM-dd hh:mm:ss")));
    }
    return text;
}
} // namespace

int main(int argc, char** argv) {
    pinLocalTimeZone(); // as the program does
    QCoreApplication app(argc, argv);
    // Counts below 1000 are raised to 1000; with no argument, 100,000 rows are made.
    const int count = argc > 1 ? std::max(1000, atoi(argv[1])) : 100000;
    const BenchDatabase db(QStringLiteral("tabel_bench_import"));
    const QString& dbName = db.name();

    QTemporaryDir dir;
    const QString legacyFile = dir.filePath("legacy.db");
    // The driver manager finds these files through ODBCSYSINI and ODBCINI, set just below, so both
    // files exist before any connection opens. The port is read back from kPortOverrideEnv, which
    // BenchDatabase's constructor set when it was empty; db must therefore be built first.
    writeFile(dir.filePath("odbcinst.ini"), "[SQLite3]\nDriver=libsqlite3odbc.so\n\n"
                                            "[PostgreSQL UNICODE]\nDriver=psqlodbcw.so\n");
    writeFile(dir.filePath("odbc.ini"),
              QStringLiteral("[Tabel]\nDriver=SQLite3\nDatabase=%1\n\n"
                             "[Tabel_PgSQL]\nDriver=PostgreSQL UNICODE\nServername=127.0.0.1\n"
                             "Port=%2\nDatabase=%3\nUsername=sys\nPassword=tumbrex\n")
                  .arg(legacyFile, QString::fromLocal8Bit(qgetenv(kPortOverrideEnv)), dbName));
    qputenv("ODBCSYSINI", QFile::encodeName(dir.path()));
    qputenv("ODBCINI", QFile::encodeName(dir.filePath("odbc.ini")));

    Connection MSA(Connection::Driver::Odbc);
    MSA.setConnectionText(QString::fromLatin1(kLegacySourceText));
    MSA.open();
    // The temporary folder starts empty, so the legacy table is created afresh in every run.
    MSA.exec("create table smena (W_ID integer, I_ID integer, O_ID integer, KOL_VO integer, BRAK smallint, "
             "DATA datetime, SMENA smallint, ID integer primary key autoincrement, CENA double, color integer, "
             "time integer, ok varchar(255), vvod datetime)");
    // A recursive CTE numbers the rows 1 to count. For n = 400: worker 1 + 400 % 40 = 1, day +35
    // (400 % 365), shift 1, price 12.5, quantity 10 + 400 % 7 = 11, colour 1 and ok 'no'.
    MSA.exec(QStringLiteral(
                 "with recursive g(n) as (select 1 union all select n + 1 from g where n < %1) "
                 "insert into smena (ID, W_ID, I_ID, O_ID, KOL_VO, BRAK, DATA, SMENA, CENA, color, time, ok, vvod) "
                 "select n, 1 + n % 40, 1001, 5, 10 + n % 7, n % 2, "
                 "datetime('2024-01-01', '+' || (n % 365) || ' days'), 1 + n % 4, 12.5 + (n % 100) / 100.0, "
                 "n % 3, 8, case n % 3 when 0 then 'ok' when 1 then 'no' else 'да' end, "
                 "datetime('2024-01-01 08:30:00', '+' || (n % 365) || ' days') from g")
                 .arg(count));

    Connection PGSQL(Connection::Driver::Odbc);
    PGSQL.setConnectionText(QString::fromLatin1(kImportTargetText));
    PGSQL.open();
    // A third connection to the same database, outside ODBC, is where the row counts are read;
    // LegacyImport receives all three.
    const std::unique_ptr<Connection> mainConnection = connectToCluster(dbName);
    Connection& main = *mainConnection;

    LegacyImport legacyImport(MSA, PGSQL, main);
    int shown = 0;
    QString last;
    // The callback only counts the progress updates and keeps the last text, which are printed
    // with the result.
    legacyImport.progress = [&](const QString& text) {
        ++shown;
        last = text;
    };
    QElapsedTimer t;
    t.start();
    legacyImport.runStep(shiftStepFromLegacyFile());
    const double importSeconds = t.nsecsElapsed() / 1e9;
    // The imported row count is taken before the table is truncated for the COPY.
    const int imported = main.scalar("select count(*) from accounts_dep.smena").toInt();

    // The same rows by COPY: read from the legacy file (not timed), written through libpq.
    Dataset rows(MSA, "smena", "select * from smena order by id");
    rows.open();
    const QByteArray data = copyText(rows).toUtf8();
    // Emptying the table lets the later count hold only the copied rows.
    main.exec("truncate accounts_dep.smena");
    PGconn* pg = db.bareConnection();
    if (!pg)
        return 1;
    t.restart();
    // The result of the start command is cleared without a check, and the whole text goes in one
    // PQputCopyData call. After PQputCopyEnd, PQgetResult gives the command's final status.
    PGresult* r = PQexec(pg, "copy accounts_dep.smena (id, w_id, i_id, o_id, kol_vo, brak, smena, cena, color, ok, "
                             "data, time, vvod) from stdin");
    PQclear(r);
    PQputCopyData(pg, data.constData(), static_cast<int>(data.size()));
    PQputCopyEnd(pg, nullptr);
    r = PQgetResult(pg);
    const bool copyOk = PQresultStatus(r) == PGRES_COMMAND_OK;
    PQclear(r);
    const double copySeconds = t.nsecsElapsed() / 1e9;
    PQfinish(pg);
    const int copied = main.scalar("select count(*) from accounts_dep.smena").toInt();

    std::printf("import of %d shift records (SQLite ODBC -> PostgreSQL ODBC): %.2f s, %.0f rows/s, "
                "%d progress updates, last \"%s\"\n",
                imported, importSeconds, imported / importSeconds, shown, last.toUtf8().constData());
    std::printf("plain COPY of the same rows: %.3f s, %.0f rows/s%s (%d rows)\n", copySeconds, copied / copySeconds,
                copyOk ? "" : " FAILED", copied);
    std::printf("import / COPY: %.1f times the time\n", importSeconds / copySeconds);
    const QByteArray what = QStringLiteral("import of %1 shift records over ODBC").arg(count).toUtf8();
    // Seconds are turned into milliseconds for printFigure, with a goal ratio of 3.
    printFigure(what.constData(), importSeconds * 1000, "COPY of the same rows", copySeconds * 1000, 3);
    main.close();
    PGSQL.close();
    // The exit status is 0 only when both the import and the COPY left exactly count rows.
    return imported == count && copied == count ? 0 : 1;
}

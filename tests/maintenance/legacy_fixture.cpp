/*
 * Sets up three databases for each legacy import test: a PostgreSQL target dropped, created anew
 * and loaded from legacy_target.sql, an SQLite file reached through ODBC as the legacy source, and
 * the program's own test database holding public.smena. useTestDataSources writes odbcinst.ini and
 * odbc.ini into a process-wide temporary folder and points the ODBC driver manager at them, and
 * SetUp calls it before any ODBC connection opens. fillLegacy and fillTargetsBefore put known rows
 * into the source and the targets, runImport runs LegacyImport and collects its progress texts,
 * and TearDown closes the connections and drops the target database. insertRows and readRows are
 * the shared helpers: bound-value inserts in one transaction, and rows flattened to '|'-joined
 * strings that tests compare.
 */
#include "tests/maintenance/legacy_fixture.h"

#include "data/dataset.h"
#include "data/db_error.h"
#include "maintenance/legacy_import.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QSqlQuery>
#include <QTemporaryDir>

namespace {
// A function-local static, so the folder is made on first use and lives for the whole process;
// ODBCSYSINI and ODBCINI keep pointing into it after the first test, and the SQLite file is kept
// inside it as well.
QTemporaryDir& odbcDir() {
    static QTemporaryDir dir;
    return dir;
}

// Truncates any earlier content; a failure to open is raised as DbError, the same type the
// database calls throw, so tests report both the same way.
void writeFile(const QString& path, const QString& text) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        throw DbError(QStringLiteral("cannot write ") + path);
    f.write(text.toUtf8());
}

// Reads the whole file as UTF-8; a file that cannot be opened raises DbError naming the path.
QString readFile(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw DbError(QStringLiteral("cannot read ") + path);
    return QString::fromUtf8(f.readAll());
}

// An invalid QVariant, used for the NULL cells of the fixture rows; readRows shows such values
// back as "NULL".
QVariant nullValue() { return QVariant(); }
} // namespace

// Names the target database after the process id, so test processes on one cluster each get their
// own; for example, pid 4711 gives tabel_imp_4711.
QString importTargetName() { return QStringLiteral("tabel_imp_%1").arg(QCoreApplication::applicationPid()); }

// The file that odbc.ini's "Tabel" entry names as its Database.
QString legacyFilePath() { return odbcDir().filePath(QStringLiteral("legacy.db")); }

// The static flag turns every later call into a no-op, so the files are written and the variables
// set once per process.
void useTestDataSources() {
    static bool done = false;
    if (done)
        return;
    done = true;
    const QString dir = odbcDir().path();
    // Driver files given without a folder are found in the driver manager's own driver folder.
    writeFile(dir + QStringLiteral("/odbcinst.ini"), QStringLiteral("[SQLite3]\n"
                                                                    "Description=SQLite3 ODBC Driver\n"
                                                                    "Driver=libsqlite3odbc.so\n\n"
                                                                    "[PostgreSQL UNICODE]\n"
                                                                    "Description=PostgreSQL ODBC driver\n"
                                                                    "Driver=psqlodbcw.so\n"));
    // Tabel points at the SQLite file; Tabel_PgSQL points at the local server on the port read
    // from the environment variable kPortOverrideEnv names (empty if it is unset), and at this
    // process's target database.
    writeFile(dir + QStringLiteral("/odbc.ini"),
              QStringLiteral("[Tabel]\nDriver=SQLite3\nDatabase=%1\n\n"
                             "[Tabel_PgSQL]\nDriver=PostgreSQL UNICODE\nServername=127.0.0.1\nPort=%2\n"
                             "Database=%3\nUsername=sys\nPassword=tumbrex\n")
                  .arg(legacyFilePath())
                  .arg(QString::fromLocal8Bit(qgetenv(kPortOverrideEnv)))
                  .arg(importTargetName()));
    // ODBCSYSINI names the folder holding odbcinst.ini, and ODBCINI names the odbc.ini file
    // itself; with both set, DSN lookups in this process read the files just written.
    qputenv("ODBCSYSINI", QFile::encodeName(dir));
    qputenv("ODBCINI", QFile::encodeName(dir + QStringLiteral("/odbc.ini")));
}

// Opened before it is returned, so a caller holds an opened connection it owns.
std::unique_ptr<Connection> openConnection(Connection::Driver driver, const QString& text) {
    auto c = std::make_unique<Connection>(driver);
    c->setConnectionText(text);
    c->open();
    return c;
}

// Placeholders are the lower-cased column names; for example, columns {"ID","W_ID"} give "insert
// into t (ID, W_ID) values (:id, :w_id)". Value i of each row binds to column i, and a row shorter
// than the column list binds an invalid QVariant for the rest (QList::value). All rows go in one
// transaction, committed only after the last; an exception on any row leaves it uncommitted.
void insertRows(Connection& c, const QString& table, const QStringList& columns,
                const std::vector<QVariantList>& rows) {
    QStringList holders;
    for (const QString& col : columns)
        holders << u':' + col.toLower();
    const QString sql = QStringLiteral("insert into %1 (%2) values (%3)")
                            .arg(table, columns.join(QStringLiteral(", ")), holders.join(QStringLiteral(", ")));
    Transaction tx(c);
    for (const QVariantList& row : rows) {
        QVariantMap params;
        for (int i = 0; i < columns.size(); ++i)
            params.insert(columns[i].toLower(), row.value(i));
        c.exec(sql, params);
    }
    tx.commit();
}

// Flattens each record; for example, a row (3, NULL, 0) reads "3|NULL|0". A text value "NULL"
// looks the same as a real NULL.
QStringList readRows(Connection& c, const QString& sql) {
    Dataset ds(c, QStringLiteral("rows"), sql);
    ds.open();
    QStringList out;
    for (int r = 0; r < ds.recordCount(); ++r) {
        QStringList cols;
        for (int col = 0; col < ds.fieldCount(); ++col) {
            const QVariant v = ds.valueAt(r, col);
            cols << (v.isNull() ? QStringLiteral("NULL") : v.toString());
        }
        out << cols.join(u'|');
    }
    return out;
}

// The steps run in this order because the legacy connection uses DSN=Tabel and so needs the data
// sources first. The target is made anew so every test starts from legacy_target.sql. The SQLite
// file is deleted before connecting, so no table or row left by an earlier test remains.
void LegacyImportFixture::SetUp() {
    useTestDataSources();
    // The target: a database as the import expects it, whose sessions read dates month first
    // (the server default of a plant).
    auto admin = connectToCluster(QStringLiteral("postgres"));
    // with (force) drops the database even while sessions from an earlier test are still connected
    // to it.
    admin->exec(QStringLiteral("drop database if exists %1 with (force)").arg(importTargetName()));
    admin->exec(QStringLiteral("create database %1 template template0 encoding 'UTF8'").arg(importTargetName()));
    // (for the role in the database: it outranks whatever the role or the database say elsewhere)
    admin->exec(QStringLiteral("alter role sys in database %1 set DateStyle = 'ISO, MDY'").arg(importTargetName()));
    // The program's database gets the same month-first date style, so the program connection reads
    // dates under the same setting as the target's sessions.
    admin->exec(QStringLiteral("alter role sys in database %1 set DateStyle = 'ISO, MDY'").arg(db.name()));
    // Opened after the ALTER ROLE statements, because per-database role settings take effect when
    // a session starts.
    target = connectToCluster(importTargetName());
    target->exec(readFile(QStringLiteral(TABEL_SOURCE_DIR "/tests/maintenance/legacy_target.sql")));

    QFile::remove(legacyFilePath());
    legacy = openConnection(Connection::Driver::Odbc, QStringLiteral("DSN=Tabel"));
    // Builds "d1 smallint, …, d31 smallint", the 31 day columns of H_TABEL.
    const QString days = [] {
        QStringList d;
        for (int i = 1; i <= 31; ++i)
            d << QStringLiteral("d%1 smallint").arg(i);
        return d.join(QStringLiteral(", "));
    }();
    // SQLite does not enforce the declared varchar sizes, so the source can hold values longer
    // than the target columns accept.
    for (const QString& ddl : {
             QStringLiteral("create table H_TABEL (id integer primary key autoincrement, w_id integer, "
                            "month smallint, smena smallint, year smallint, ") +
                 days + u')',
             QStringLiteral("create table IZDEL (MARKA varchar(50), ID integer primary key autoincrement, "
                            "nom varchar(100), massa decimal(19,4))"),
             QStringLiteral("create table NOMENKL (Nom varchar(150), marka varchar(7))"),
             QStringLiteral("create table OPER (ID integer primary key autoincrement, VID integer, NAIMEN smallint, "
                            "CENA decimal(19,4), I_ID integer)"),
             QStringLiteral("create table VID_OPER (VID varchar(50), ID integer primary key autoincrement)"),
             QStringLiteral("create table WORKERS (FIO varchar(50), ID integer primary key autoincrement, "
                            "ADDR varchar(100))"),
         })
        legacy->exec(ddl);
    // The legacy shift records, as they reached the program's database.
    db.exec(QStringLiteral("drop table if exists public.smena"));
    // public.smena is dropped and recreated each time; id is serial, while the fixture rows give
    // their ids explicitly.
    db.exec(
        QStringLiteral("create table public.smena (W_ID integer, I_ID integer, O_ID integer, KOL_VO integer, "
                       "BRAK smallint, DATA timestamp, SMENA smallint, ID serial primary key, CENA double precision, "
                       "color integer, time integer, ok varchar(255), vvod timestamp)"));
    // main is opened last, after public.smena exists.
    main = connectToCluster(db.name());
}

// The connections are closed before the target database is dropped. An error in the drop is
// swallowed, so a cleanup failure does not replace the test's own outcome.
void LegacyImportFixture::TearDown() {
    legacy.reset();
    target.reset();
    main.reset();
    try {
        auto admin = connectToCluster(QStringLiteral("postgres"));
        admin->exec(QStringLiteral("drop database if exists %1 with (force)").arg(importTargetName()));
    } catch (const DbError&) {
    }
}

// Inserts into the legacy SQLite file through the shared insertRows helper.
void LegacyImportFixture::addLegacyRows(const QString& table, const QStringList& columns,
                                        const std::vector<QVariantList>& rows) {
    insertRows(*legacy, table, columns, rows);
}

// Each table is filled unless its name is in emptyTables; "smena" stands for the program's
// public.smena, not for a legacy table.
void LegacyImportFixture::fillLegacy(const QStringList& emptyTables) {
    auto wanted = [&](const char* t) { return !emptyTables.contains(QString::fromLatin1(t)); };
    if (wanted("H_TABEL")) {
        QStringList cols = {QStringLiteral("id"), QStringLiteral("w_id"), QStringLiteral("month"),
                            QStringLiteral("year"), QStringLiteral("smena")};
        for (int i = 1; i <= 31; ++i)
            cols << QStringLiteral("d%1").arg(i);
        // Rows a, b and c hold id, w_id, month, year and smena in the order of cols. The loop then
        // appends d1…d31: row a holds i % 12 (d12 = 0, d13 = 1) with NULL on days 3 and 31, row b
        // holds only d5 = 11, and row c holds 8 on every day.
        QVariantList a = {1, 1, 3, 2024, 1};
        QVariantList b = {2, 2, 12, 2023, 4};
        QVariantList c = {5, 10, 1, 2024, 2};
        for (int i = 1; i <= 31; ++i) {
            a << ((i == 3 || i == 31) ? nullValue() : QVariant(i % 12));
            b << (i == 5 ? QVariant(11) : nullValue());
            c << 8;
        }
        addLegacyRows(QStringLiteral("H_TABEL"), cols, {a, b, c});
    }
    // Double quotes, apostrophes and NULLs check quoting on the way across; massa is given once as
    // a number (1.25) and once as text (0.3333).
    if (wanted("IZDEL"))
        addLegacyRows(QStringLiteral("IZDEL"), {"MARKA", "ID", "nom", "massa"},
                      {{QStringLiteral("Шкаф \"Ш-1\""), 3, QStringLiteral("Мебель корпусная"), 1.25},
                       {QStringLiteral("Стол O'Neil"), 7, QStringLiteral("Столы д'Арт"), QStringLiteral("0.3333")},
                       {QStringLiteral("Полка"), 9, nullValue(), nullValue()}});
    if (wanted("NOMENKL"))
        addLegacyRows(QStringLiteral("NOMENKL"), {"Nom", "marka"},
                      {{QStringLiteral("Кронштейн настенный"), QStringLiteral("КР-1")},
                       {QStringLiteral("Д'Арт серия"), QStringLiteral("Д'А")},
                       {QStringLiteral("Ящик"), nullValue()}});
    // Ids 1, 4 and 6 leave gaps, so copied keys can be told apart from generated ones.
    if (wanted("OPER"))
        addLegacyRows(QStringLiteral("OPER"), {"ID", "VID", "NAIMEN", "CENA", "I_ID"},
                      {{1, 2, 0, QStringLiteral("12.3456"), 3},
                       {4, 5, 1, QStringLiteral("0.1"), 7},
                       {6, 2, 0, QStringLiteral("1000000.5"), 9}});
    if (wanted("VID_OPER"))
        addLegacyRows(QStringLiteral("VID_OPER"), {"VID", "ID"},
                      {{QStringLiteral("Покраска КРАСКА"), 2},
                       {QStringLiteral("Сборка 'быстрая'"), 5},
                       {QStringLiteral("Ёлочная упаковка"), 8}});
    if (wanted("WORKERS"))
        addLegacyRows(QStringLiteral("WORKERS"), {"FIO", "ID", "ADDR"},
                      {{QStringLiteral("Иванов И.И."), 1, QStringLiteral("ул. О'Коннора, 5")},
                       {QStringLiteral("Петрова А.Б."), 2, nullValue()},
                       {QStringLiteral("Smith J."), 10, QStringLiteral("Lenina 1")}});
    // DATA holds midnight timestamps and vvod holds times of day, both as local QDateTime; row 30
    // leaves ok and vvod NULL.
    if (wanted("smena"))
        insertRows(
            db.sql(), QStringLiteral("public.smena"),
            {"ID", "W_ID", "I_ID", "O_ID", "KOL_VO", "BRAK", "SMENA", "CENA", "color", "ok", "DATA", "time", "vvod"},
            {{11, 1, 3, 1, 10, 1, 1, 12.5, 1, QStringLiteral("ok"), QDateTime(QDate(2024, 3, 5), QTime(0, 0)), 8,
              QDateTime(QDate(2024, 3, 6), QTime(10, 11, 12))},
             {12, 2, 7, 4, 250, nullValue(), 3, 0.15, 9010, QStringLiteral("no"),
              QDateTime(QDate(2024, 1, 2), QTime(0, 0)), 12, QDateTime(QDate(2024, 1, 2), QTime(0, 0))},
             {30, 10, 9, 6, 3, 0, 4, 1000000.5, 0, nullValue(), QDateTime(QDate(2024, 12, 31), QTime(23, 59, 59)), 4,
              nullValue()}});
}

// Each target gets rows that the import should clear, plus h_tabel id 0 and workers id -1, which
// the checks expect to still be there after the import.
void LegacyImportFixture::fillTargetsBefore() {
    target->exec(QStringLiteral(
        "insert into accounts_dep.h_tabel (id, w_id, smena, month, year, d1) values (0, 77, 1, 2, 2020, 5), "
        "(3, 78, 1, 2, 2020, 6);"
        "insert into accounts_dep.izdel (id, marka) values (50, 'старое изделие');"
        "insert into accounts_dep.nomenkl (nom, marka) values ('старая 1', 'С1'), ('старая 2', 'С2');"
        "insert into accounts_dep.oper (id, vid, naimen, i_id, cena) values (2, 1, 0, 1, 5);"
        "insert into accounts_dep.vid_oper (id, vid) values (40, 'старая операция');"
        "insert into accounts_dep.workers (id, fio) values (-1, 'Служебный'), (4, 'Уволенный');"
        "insert into accounts_dep.smena (id, w_id, data, ok) values (1, 4, '2019-05-06', 'ok')"));
}

// A null mainConnection falls back to the fixture's main connection; progress texts are appended
// in the order run reports them.
void LegacyImportFixture::runImport(Connection* mainConnection) {
    ImportDataSources sources;
    LegacyImport legacyImport(sources.MSA, sources.PGSQL, mainConnection ? *mainConnection : *main);
    legacyImport.progress = [this](const QString& text) { progress << text; };
    legacyImport.run();
}

/*
 * Runs LegacyImport against the fixture's data sources and checks what reaches the target: the
 * rows and keys of the seven steps (six legacy tables, then the program's smena), dates across
 * time zones, generators moved past imported keys, repeated runs, empty sources and failures. The
 * tests tell two kinds of failure apart. A refusal comes before anything is cleared, and its
 * message starts with a fixed prefix. A failing row rolls back only its own step, while earlier
 * steps stay done. Results are read with readRows and compared as '|'-joined strings, so the SQL
 * constants cast numbers and dates to text and trim trailing blanks. Tests that loop over cases
 * call TearDown and SetUp themselves, so each case starts from a fresh fixture.
 */
#include "data/db_error.h"
#include "maintenance/import_command.h"
#include "maintenance/legacy_import.h"
#include "tests/maintenance/legacy_fixture.h"

#include <QTextStream>
#include <functional>

namespace {
// Renders an expected h_tabel row in hTabelSql's column order (id, w_id, smena, month, year, then
// the days); here smena comes before month, unlike in the fixture's insert.
QString hTabelRow(int id, int wId, int smena, int month, int year, const QList<int>& days) {
    QStringList cols = {QString::number(id), QString::number(wId), QString::number(smena), QString::number(month),
                        QString::number(year)};
    for (int d : days)
        cols << QString::number(d);
    return cols.join(u'|');
}

// Selects the 31 day columns by name in order, so the row strings line up with hTabelRow.
QString hTabelSql() {
    QStringList days;
    for (int i = 1; i <= 31; ++i)
        days << QStringLiteral("d%1").arg(i);
    return QStringLiteral("select id, w_id, smena, month, year, ") + days.join(QStringLiteral(", ")) +
           QStringLiteral(" from accounts_dep.h_tabel order by id");
}

// The ::text casts fix how numbers and dates are rendered; for example, 0.1 in the target's
// oper.cena reads "0.1000". rtrim strips trailing blanks, so padded text compares equal.
const char* const kIzdelSql = "select id, marka, nom, massa::text from accounts_dep.izdel order by id";
const char* const kNomenklSql = "select id, nom, rtrim(marka) from accounts_dep.nomenkl order by id";
const char* const kOperSql = "select id, vid, naimen, i_id, cena::text from accounts_dep.oper order by id";
const char* const kVidOperSql = "select id, rtrim(vid) from accounts_dep.vid_oper order by id";
const char* const kWorkersSql = "select id, rtrim(fio), rtrim(addr) from accounts_dep.workers order by id";
const char* const kSmenaSql = "select id, w_id, i_id, o_id, kol_vo, brak, smena, cena::text, color, time, ok, "
                              "data::text, vvod::text from accounts_dep.smena order by id";

// A named subclass, so these tests are grouped under LegacyImportTest.
class LegacyImportTest : public LegacyImportFixture {};

// fillTargetsBefore runs first, so the expectations also show which old rows the import clears and
// which (keys 0 and -1) it keeps.
TEST_F(LegacyImportTest, CopiesEveryRowAndKeyOfTheSevenTablesAndLeavesKeysBelowOne) {
    fillLegacy();
    fillTargetsBefore();
    runImport();

    // Mirrors fillLegacy's rows a, b and c; the NULL source days arrive as 0, for example row a's
    // d3 and d31 and every day of row b except d5.
    QList<int> first, second, third;
    for (int i = 1; i <= 31; ++i) {
        first << ((i == 3 || i == 31) ? 0 : i % 12); // an empty day arrives as 0
        second << (i == 5 ? 11 : 0);
        third << 8;
    }
    // Row 0 was inserted with only d1 = 5 and was not imported, so its other days stay NULL and
    // read "NULL", unlike the days of imported rows.
    QList<int> old(31, 0);
    old[0] = 5;
    const QString oldRow = QStringLiteral("0|77|1|2|2020|") + [&] {
        QStringList s;
        for (int d : old)
            s << (d ? QString::number(d) : QStringLiteral("NULL"));
        return s.join(u'|');
    }();
    EXPECT_EQ(readRows(*target, hTabelSql()),
              (QStringList{oldRow, hTabelRow(1, 1, 1, 3, 2024, first), hTabelRow(2, 2, 4, 12, 2023, second),
                           hTabelRow(5, 10, 2, 1, 2024, third)}));
    // izdel keeps the source ids 3, 7 and 9; the old row 50 is gone, and the NULL massa of row 9
    // arrives as 0.
    EXPECT_EQ(
        readRows(*target, QString::fromLatin1(kIzdelSql)),
        (QStringList{"3|Шкаф \"Ш-1\"|Мебель корпусная|1.25", "7|Стол O'Neil|Столы д'Арт|0.3333", "9|Полка|NULL|0"}));
    // New keys from the target's generator, in the source's order, after the two cleared rows.
    EXPECT_EQ(readRows(*target, QString::fromLatin1(kNomenklSql)),
              (QStringList{"3|Кронштейн настенный|КР-1", "4|Д'Арт серия|Д'А", "5|Ящик|NULL"}));
    // The scale-4 text form shows trailing zeros: 0.1 reads 0.1000 and 1000000.5 reads
    // 1000000.5000.
    EXPECT_EQ(readRows(*target, QString::fromLatin1(kOperSql)),
              (QStringList{"1|2|0|3|12.3456", "4|5|1|7|0.1000", "6|2|0|9|1000000.5000"}));
    EXPECT_EQ(readRows(*target, QString::fromLatin1(kVidOperSql)),
              (QStringList{"2|Покраска КРАСКА", "5|Сборка 'быстрая'", "8|Ёлочная упаковка"}));
    // Workers id 4 was cleared, while -1 stays.
    EXPECT_EQ(readRows(*target, QString::fromLatin1(kWorkersSql)),
              (QStringList{"-1|Служебный|NULL", "1|Иванов И.И.|ул. О'Коннора, 5", "2|Петрова А.Б.|NULL",
                           "10|Smith J.|Lenina 1"}));
    // Dates keep day and month although the target's sessions read dates month first; a record
    // without a mark keeps having none (the shift log leaves such records out).
    EXPECT_EQ(readRows(*target, QString::fromLatin1(kSmenaSql)),
              (QStringList{"11|1|3|1|10|1|1|12.5|1|8|ok|2024-03-05|2024-03-06 10:11:12",
                           "12|2|7|4|250|0|3|0.15|9010|12|no|2024-01-02|2024-01-02 00:00:00",
                           "30|10|9|6|3|0|4|1000000.5|0|4|NULL|2024-12-31|NULL"}));

    // Every progress text contains " из ", so each one is a count message.
    EXPECT_EQ(progress.filter(QStringLiteral(" из ")).size(), progress.size());
    // The final "N из N" message of each step, in step order with smena last; keeping only the
    // texts that contain ": 3 из 3" drops the reports made part way through.
    const QStringList last = {"H_TABEL: 3 из 3 записей", "IZDEL: 3 из 3 записей",    "NOMENKL: 3 из 3 записей",
                              "OPER: 3 из 3 записей",    "VID_OPER: 3 из 3 записей", "WORKERS: 3 из 3 записей",
                              "smena: 3 из 3 записей"};
    QStringList lastOfEach;
    for (const QString& p : progress)
        if (p.contains(QStringLiteral(": 3 из 3")))
            lastOfEach << p;
    EXPECT_EQ(lastOfEach, last);
    EXPECT_EQ(progress.last(), QStringLiteral("smena: 3 из 3 записей"));
}

// The import run on a desk east or west of its server: the shift records' days and entry times
// arrive as the legacy rows hold them.
TEST_F(LegacyImportTest, DatesAndTimesArriveAsTheyWereOnEveryDesk) {
    fillLegacy();
    const QStringList expected = {"11|1|3|1|10|1|1|12.5|1|8|ok|2024-03-05|2024-03-06 10:11:12",
                                  "12|2|7|4|250|0|3|0.15|9010|12|no|2024-01-02|2024-01-02 00:00:00",
                                  "30|10|9|6|3|0|4|1000000.5|0|4|NULL|2024-12-31|NULL"};
    // For each zone case, the program database's server zone and the target role's timezone are
    // set, and a DeskZone for the desk zone lives for the rest of the iteration. A new program
    // connection is opened after these changes, so it starts under the new settings.
    for (const ZoneCase& z : kZoneCases) {
        SCOPED_TRACE(z.name());
        db.setServerTimeZone(QString::fromLatin1(z.server));
        target->exec(QStringLiteral("alter role sys in database %1 set timezone = '%2'")
                         .arg(importTargetName(), QString::fromLatin1(z.server)));
        DeskZone zone(QString::fromLatin1(z.desk));
        const std::unique_ptr<Connection> program = connectToCluster(db.name());
        runImport(program.get());
        EXPECT_EQ(readRows(*target, QString::fromLatin1(kSmenaSql)), expected);
    }
}

// Each insert leaves out id and takes it from the table's generator, which must end up above the
// highest imported key; for workers that key is 10. nomenkl is absent, because its keys already
// come from the generator.
TEST_F(LegacyImportTest, NextRowAddedWithAGeneratedKeyDoesNotCollideWithImportedKeys) {
    fillLegacy();
    runImport();
    struct Case {
        const char* insert;
        int above;
    };
    const Case cases[] = {
        {"insert into accounts_dep.h_tabel (w_id, month, year) values (1, 1, 2025) returning id", 5},
        {"insert into accounts_dep.izdel (marka) values ('новое') returning id", 9},
        {"insert into accounts_dep.oper (vid, naimen, i_id) values (2, 0, 3) returning id", 6},
        {"insert into accounts_dep.vid_oper (vid) values ('новая') returning id", 8},
        {"insert into accounts_dep.workers (fio) values ('Новиков') returning id", 10},
        {"insert into accounts_dep.smena (w_id, data) values (1, '2025-01-01') returning id", 30},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.insert);
        int id = 0;
        // ASSERT stops the test at the first insert that throws, for example one whose generated
        // key is already taken.
        ASSERT_NO_THROW(id = target->scalar(QString::fromLatin1(c.insert)).toInt());
        EXPECT_GT(id, c.above);
    }
}

// The workers generator is at 500 before the import and the highest imported key is 10, so it is
// left where it is and the next id is 501.
TEST_F(LegacyImportTest, GeneratorsThatAreAheadAlreadyStayWhereTheyAre) {
    fillLegacy();
    target->exec(QStringLiteral("select setval('accounts_dep.workers_id_seq', 500)"));
    runImport();
    EXPECT_EQ(target->scalar(QStringLiteral("insert into accounts_dep.workers (fio) values ('Новиков') returning id"))
                  .toInt(),
              501);
}

// progress is cleared between the runs, so its last text belongs to the second run.
TEST_F(LegacyImportTest, ASecondRunRepeatsTheTransfer) {
    fillLegacy();
    runImport();
    const QStringList before = readRows(*target, QString::fromLatin1(kSmenaSql)) + readRows(*target, hTabelSql()) +
                               readRows(*target, QString::fromLatin1(kWorkersSql));
    progress.clear();
    runImport();
    EXPECT_EQ(readRows(*target, QString::fromLatin1(kSmenaSql)) + readRows(*target, hTabelSql()) +
                  readRows(*target, QString::fromLatin1(kWorkersSql)),
              before);
    EXPECT_EQ(progress.last(), QStringLiteral("smena: 3 из 3 записей"));
}

// VID_OPER stays empty in the source: its old target row 40 is cleared without any progress text,
// while workers still has four rows (-1 kept, plus three imported).
TEST_F(LegacyImportTest, AnEmptySourceClearsItsTargetWithoutProgress) {
    fillLegacy({QStringLiteral("VID_OPER")});
    fillTargetsBefore();
    runImport();
    EXPECT_TRUE(readRows(*target, QString::fromLatin1(kVidOperSql)).isEmpty());
    EXPECT_TRUE(progress.filter(QStringLiteral("VID_OPER")).isEmpty());
    EXPECT_EQ(readRows(*target, QString::fromLatin1(kWorkersSql)).size(), 4);
}

// The 200-character name becomes the fourth WORKERS record. The steps run H_TABEL, IZDEL, NOMENKL,
// OPER, VID_OPER, WORKERS, smena, so VID_OPER is done and smena has not begun.
TEST_F(LegacyImportTest, AFailingRowStopsTheImportAndLeavesItsTableAsItWas) {
    fillLegacy();
    // A name longer than the target's column: the legacy file does not hold its declared sizes.
    addLegacyRows(QStringLiteral("WORKERS"), {"FIO", "ID", "ADDR"}, {{QString(200, u'Ж'), 11, QStringLiteral("x")}});
    fillTargetsBefore();
    try {
        runImport();
        FAIL() << "the import went through";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("accounts_dep.workers"))) << e.text().toStdString();
        EXPECT_TRUE(e.text().contains(QStringLiteral("запись 4 из 4 (id 11)"))) << e.text().toStdString();
    }
    // The failing step left its table as before; the steps before it are done, the one after it
    // did not run.
    EXPECT_EQ(readRows(*target, QString::fromLatin1(kWorkersSql)),
              (QStringList{"-1|Служебный|NULL", "4|Уволенный|NULL"}));
    EXPECT_EQ(readRows(*target, QString::fromLatin1(kVidOperSql)),
              (QStringList{"2|Покраска КРАСКА", "5|Сборка 'быстрая'", "8|Ёлочная упаковка"}));
    // smena still holds only fillTargetsBefore's row, so the last step never started.
    EXPECT_EQ(readRows(*target, QStringLiteral("select id, w_id from accounts_dep.smena")), QStringList{"1|4"});
}

// The search_path set through the admin connection applies only to sessions opened afterwards, so
// sameDatabase is opened after it. The refusal comes before any clearing: h_tabel keeps rows 0 and
// 3, and no progress is shown.
TEST_F(LegacyImportTest, RefusesWhenTheShiftSourceIsTheTableTheLastStepClears) {
    fillLegacy();
    fillTargetsBefore();
    // The program works on the target database itself, and its search path finds "smena" in
    // accounts_dep first.
    auto admin = connectToCluster(QStringLiteral("postgres"));
    admin->exec(
        QStringLiteral("alter role sys in database %1 set search_path = accounts_dep, public").arg(importTargetName()));
    auto sameDatabase = connectToCluster(importTargetName());
    try {
        runImport(sameDatabase.get());
        FAIL() << "the import went through";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("accounts_dep.smena"))) << e.text().toStdString();
        EXPECT_TRUE(e.text().startsWith(QStringLiteral("Импорт не начат"))) << e.text().toStdString();
    }
    EXPECT_EQ(readRows(*target, QStringLiteral("select id, w_id, data::text from accounts_dep.smena")),
              QStringList{"1|4|2019-05-06"});
    EXPECT_EQ(readRows(*target, QStringLiteral("select id from accounts_dep.h_tabel order by id")),
              (QStringList{"0", "3"}));
    EXPECT_TRUE(progress.isEmpty());
}

// Same database, but with a public.smena and without the search_path change, so the one row from
// public.smena replaces the target's old row 1.
TEST_F(LegacyImportTest, ReadsTheShiftRecordsOfTheSameDatabaseWhenTheirTableIsAnother) {
    fillLegacy();
    fillTargetsBefore();
    target->exec(QStringLiteral("create table public.smena (W_ID integer, I_ID integer, O_ID integer, KOL_VO integer, "
                                "BRAK smallint, DATA timestamp, SMENA smallint, ID integer, CENA double precision, "
                                "color integer, time integer, ok varchar(255), vvod timestamp);"
                                "insert into public.smena (id, w_id, data, ok) values (8, 2, '2024-02-01', 'да')"));
    auto sameDatabase = connectToCluster(importTargetName());
    runImport(sameDatabase.get());
    EXPECT_EQ(readRows(*target, QStringLiteral("select id, w_id, data::text, ok from accounts_dep.smena")),
              QStringList{"8|2|2024-02-01|да"});
}

// 3000 rows but far fewer progress texts, since reports are spaced in time; the last text still
// carries the full count. The bound of 100 leaves room on slow machines.
TEST_F(LegacyImportTest, ProgressIsShownAtMostEveryHundredMillisecondsAndAtTheEnd) {
    fillLegacy({QStringLiteral("H_TABEL")});
    std::vector<QVariantList> rows;
    for (int i = 1; i <= 3000; ++i)
        rows.push_back({i, i % 50, 1 + i % 12, 2024, 1});
    addLegacyRows(QStringLiteral("H_TABEL"), {"id", "w_id", "month", "year", "smena"}, rows);
    runImport();
    const QStringList shown = progress.filter(QStringLiteral("H_TABEL: "));
    ASSERT_FALSE(shown.isEmpty());
    EXPECT_EQ(shown.last(), QStringLiteral("H_TABEL: 3000 из 3000 записей"));
    EXPECT_LT(shown.size(), 100); // one per row would be 3000
    EXPECT_EQ(target->scalar(QStringLiteral("select count(*) from accounts_dep.h_tabel")).toInt(), 3000);
}

// The command gets the program database's arguments and writes the progress and a closing line to
// err, returning 0. After OPER is dropped from the legacy file it returns 1 and names OPER as
// unread. out is cleared between the runs while err keeps writing into it.
TEST_F(LegacyImportTest, TheCommandPrintsTheProgressAndEndsNonZeroOnFailure) {
    fillLegacy();
    QString out;
    QTextStream err(&out);
    EXPECT_EQ(runSubcommand(importSubcommand(), db.args(), err), 0);
    EXPECT_TRUE(out.contains(QStringLiteral("WORKERS: 3 из 3 записей\n"))) << out.toStdString();
    EXPECT_TRUE(out.endsWith(QStringLiteral("smena: 3 из 3 записей\nИмпорт завершён\n"))) << out.toStdString();
    EXPECT_EQ(target->scalar(QStringLiteral("select count(*) from accounts_dep.smena")).toInt(), 3);

    out.clear();
    legacy->exec(QStringLiteral("drop table OPER"));
    EXPECT_EQ(runSubcommand(importSubcommand(), db.args(), err), 1);
    EXPECT_TRUE(out.contains(QStringLiteral("OPER: источник не прочитан"))) << out.toStdString();
}

// The target tables in the order of the steps, each read whole.
QStringList targetTables(Connection& c) {
    QStringList all;
    for (const char* sql : {"select id, w_id, month from accounts_dep.h_tabel order by id", kIzdelSql, kNomenklSql,
                            kOperSql, kVidOperSql, kWorkersSql, kSmenaSql})
        all << readRows(c, QString::fromLatin1(sql)).join(u'\n');
    return all;
}

// Each case makes one value unconvertible, runs the command and checks that the message names the
// table, record, field and value. Steps before the failing one must have changed the target; the
// failing step and those after it must match the state before the run. Step numbers follow
// targetTables: 0 is H_TABEL, 3 is OPER and 6 is smena.
TEST_F(LegacyImportTest, AValueThatDoesNotConvertStopsItsStepNamingTableRowAndValue) {
    struct Case {
        const char* what;
        int step; // 0-based step that fails
        std::function<void()> arrange;
        QStringList named; // source table, row and value as the message names them
    };
    // Recreates OPER with NAIMEN of the given type, so the SQLite file can hold values the target
    // column cannot take; the second row, id 4, carries them.
    const auto recreateOper = [this](const char* naimenType, const QVariant& naimen, const QVariant& cena) {
        legacy->exec(QStringLiteral("drop table OPER"));
        legacy->exec(QStringLiteral("create table OPER (ID integer primary key autoincrement, VID integer, "
                                    "NAIMEN %1, CENA decimal(19,4), I_ID integer)")
                         .arg(QString::fromLatin1(naimenType)));
        addLegacyRows(QStringLiteral("OPER"), {"ID", "VID", "NAIMEN", "CENA", "I_ID"},
                      {{1, 2, 0, QStringLiteral("12.5"), 3}, {4, 5, naimen, cena, 7}});
    };
    // The legacy shift records with one column of another type and one row holding the value.
    const auto recreateSmena = [this](const char* column, const char* type, const QVariant& value) {
        // "using null" empties the column in every row; then only row 12 receives the value.
        db.exec(QStringLiteral("alter table public.smena alter column %1 type %2 using null")
                    .arg(QString::fromLatin1(column), QString::fromLatin1(type)));
        db.exec(QStringLiteral("update public.smena set %1 = :v where id = 12").arg(QString::fromLatin1(column)),
                {{QStringLiteral("v"), value}});
    };
    // 1e300 * 1e300 overflows to infinity. The 99999 in d5 lies outside what the target column
    // holds, and a NULL month counts as unconvertible.
    const Case cases[] = {
        {"text in a number field",
         3,
         [&] { recreateOper("varchar(10)", QStringLiteral("один"), QStringLiteral("0.1")); },
         {"OPER", "запись 2 из 2 (id 4)", "поле naimen", "«один» — не число"}},
        {"a fraction in an integer field",
         3,
         [&] { recreateOper("decimal(5,2)", QStringLiteral("0.5"), QStringLiteral("0.1")); },
         {"OPER", "запись 2 из 2 (id 4)", "поле naimen", "«0.5", "дробное"}},
        {"a number that is no finite number",
         3,
         [&] { recreateOper("smallint", 1, 1e300 * 1e300); },
         {"OPER", "запись 2 из 2 (id 4)", "поле cena", "не число"}},
        {"a number beyond the target column",
         0,
         [this] { legacy->exec(QStringLiteral("update H_TABEL set d5 = 99999 where id = 2")); },
         {"H_TABEL", "запись 2 из 3 (id 2)", "поле d5", "«99999» — вне пределов"}},
        {"a NULL in the time sheet's month",
         0,
         [this] { legacy->exec(QStringLiteral("update H_TABEL set month = null where id = 5")); },
         {"H_TABEL", "запись 3 из 3 (id 5)", "поле month", "«NULL»"}},
        {"a fraction in the pieces of a shift record",
         6,
         [&] { recreateSmena("kol_vo", "numeric(10,2)", QStringLiteral("2.5")); },
         {"smena", "запись 2 из 3 (id 12)", "поле kol_vo", "«2.5", "дробное"}},
        {"a text that is no date",
         6,
         [&] { recreateSmena("data", "varchar(20)", QStringLiteral("31.02.2024")); },
         {"smena", "запись 2 из 3 (id 12)", "поле data", "«31.02.2024» — не дата"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The fixture is rebuilt because an earlier case leaves a recreated source table and
        // partly imported targets.
        TearDown();
        SetUp();
        fillLegacy();
        fillTargetsBefore();
        c.arrange();
        const QStringList before = targetTables(*target);

        QString out;
        QTextStream err(&out);
        EXPECT_EQ(runSubcommand(importSubcommand(), db.args(), err), 1);
        for (const QString& part : c.named)
            EXPECT_TRUE(out.contains(part)) << out.toStdString();
        const QStringList after = targetTables(*target);
        // EXPECT_NE holds for finished steps because fillTargetsBefore's rows differ from the
        // imported ones.
        for (int step = 0; step < after.size(); ++step) {
            SCOPED_TRACE(step);
            if (step < c.step)
                EXPECT_NE(after[step], before[step]); // done, and stays done
            else
                EXPECT_EQ(after[step], before[step]); // rolled back, or never started
        }
    }
}

// Each case changes the target or the source so that one step cannot run, and the import must
// refuse before clearing anything: h_tabel keeps rows 0 and 3, inserted here in place of
// fillTargetsBefore, and progress stays empty. A null named marks a change the import accepts; the
// last case, a view that takes inserts and deletes, receives the izdel rows like a table.
TEST_F(LegacyImportTest, ATargetOrSourceThatCannotTakeItsStepRefusesTheImportBeforeAnythingIsCleared) {
    struct Case {
        const char* what;
        const char* targetSql; // run on the target database
        const char* legacySql; // run on the legacy file
        const char* named;     // in the refusal; nullptr: the import goes through
    };
    const Case cases[] = {
        {"products are a view over the goods, as in a plant's database",
         "create table accounts_dep.goods (id integer, caption text, massa float, grp integer);"
         "create table accounts_dep.grp (id integer, caption text);"
         "drop table accounts_dep.izdel;"
         "create view accounts_dep.izdel as select g.id, g.caption as marka, c.caption as nom, g.massa "
         "from accounts_dep.goods g left join accounts_dep.grp c on c.id = g.grp",
         nullptr, "accounts_dep.izdel (представление) не принимает добавление и удаление строк"},
        {"a target that is missing", "drop table accounts_dep.nomenkl", nullptr,
         "accounts_dep.nomenkl нет в базе данных"},
        {"a target without a column the step writes", "alter table accounts_dep.workers drop column addr", nullptr,
         "accounts_dep.workers: нет столбцов addr"},
        {"a source without a field the step copies", nullptr,
         "drop table WORKERS; create table WORKERS (FIO varchar(50), ID integer primary key autoincrement)",
         "WORKERS: в источнике нет полей addr"},
        {"a view that takes inserts and deletes itself is a target like a table",
         "create table accounts_dep.goods (id integer primary key, marka varchar(512), nom varchar(512), "
         "massa float);"
         "drop table accounts_dep.izdel;"
         "create view accounts_dep.izdel as select id, marka, nom, massa from accounts_dep.goods",
         nullptr, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        fillLegacy();
        target->exec(QStringLiteral("insert into accounts_dep.h_tabel (id, w_id, smena, month, year) values "
                                    "(0, 77, 1, 2, 2020), (3, 78, 1, 2, 2020)"));
        if (c.targetSql)
            target->exec(QString::fromLatin1(c.targetSql));
        // The legacy statements are split on ';', so each exec gets a single statement.
        if (c.legacySql)
            for (const QString& sql : QString::fromLatin1(c.legacySql).split(u';'))
                legacy->exec(sql);
        if (!c.named) {
            ASSERT_NO_THROW(runImport());
            EXPECT_EQ(readRows(*target, QString::fromLatin1(kIzdelSql)),
                      (QStringList{"3|Шкаф \"Ш-1\"|Мебель корпусная|1.25", "7|Стол O'Neil|Столы д'Арт|0.3333",
                                   "9|Полка|NULL|0"}));
            continue;
        }
        try {
            runImport();
            ADD_FAILURE() << "the import went through";
        } catch (const DbError& e) {
            EXPECT_TRUE(e.text().startsWith(QStringLiteral("Импорт не начат"))) << e.text().toStdString();
            EXPECT_TRUE(e.text().contains(QString::fromUtf8(c.named))) << e.text().toStdString();
        }
        EXPECT_EQ(readRows(*target, QStringLiteral("select id from accounts_dep.h_tabel order by id")),
                  (QStringList{"0", "3"}));
        EXPECT_TRUE(progress.isEmpty());
    }
}

// current_database confirms that the connection reached the database Tabel_PgSQL names.
TEST_F(LegacyImportTest, TheDataSourcesOwnOptionsReachTheDriver) {
    // An option of the PostgreSQL driver that the session shows; the provider's own keys and a
    // braced value go along without harm.
    auto odbc = openConnection(Connection::Driver::Odbc,
                               QStringLiteral("Provider=MSDASQL.1;Persist Security Info=False;User ID=sys;"
                                              "Data Source=Tabel_PgSQL;pqopt={application_name=tabel_import}"));
    EXPECT_EQ(odbc->scalar(QStringLiteral("show application_name")).toString(), QStringLiteral("tabel_import"));
    EXPECT_EQ(odbc->scalar(QStringLiteral("select current_database()")).toString(), importTargetName());
}

// Opening a DSN that odbc.ini does not define throws DbError, and its text quotes the DSN name.
TEST_F(LegacyImportTest, AMissingDataSourceIsNamed) {
    auto odbc = std::make_unique<Connection>(Connection::Driver::Odbc);
    odbc->setConnectionText(QStringLiteral("Data Source=Tabel_Nowhere;User ID=sys"));
    try {
        odbc->open();
        FAIL() << "opened";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.text().contains(QStringLiteral("\"Tabel_Nowhere\""))) << e.text().toStdString();
    }
}
} // namespace

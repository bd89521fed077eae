#include "tests/maintenance/legacy_fixture.h"

#include "app/db_error.h"
#include "maintenance/import_command.h"
#include "maintenance/legacy_import.h"

#include <QTextStream>

namespace {
QString hTabelRow(int id, int wId, int smena, int month, int year, const QList<int>& days) {
    QStringList cols = {QString::number(id), QString::number(wId), QString::number(smena), QString::number(month),
                        QString::number(year)};
    for (int d : days)
        cols << QString::number(d);
    return cols.join(u'|');
}

QString hTabelSql() {
    QStringList days;
    for (int i = 1; i <= 31; ++i)
        days << QStringLiteral("d%1").arg(i);
    return QStringLiteral("select id, w_id, smena, month, year, ") + days.join(QStringLiteral(", ")) +
           QStringLiteral(" from accounts_dep.h_tabel order by id");
}

const char* const kIzdelSql = "select id, marka, nom, massa::text from accounts_dep.izdel order by id";
const char* const kNomenklSql = "select id, nom, rtrim(marka) from accounts_dep.nomenkl order by id";
const char* const kOperSql = "select id, vid, naimen, i_id, cena::text from accounts_dep.oper order by id";
const char* const kVidOperSql = "select id, rtrim(vid) from accounts_dep.vid_oper order by id";
const char* const kWorkersSql = "select id, rtrim(fio), rtrim(addr) from accounts_dep.workers order by id";
const char* const kSmenaSql = "select id, w_id, i_id, o_id, kol_vo, brak, smena, cena::text, color, time, ok, "
                              "data::text, vvod::text from accounts_dep.smena order by id";

class LegacyImportTest : public LegacyImportFixture {};

TEST_F(LegacyImportTest, CopiesEveryRowAndKeyOfTheSevenTablesAndLeavesKeysBelowOne) {
    fillLegacy();
    fillTargetsBefore();
    runImport();

    QList<int> first, second, third;
    for (int i = 1; i <= 31; ++i) {
        first << ((i == 3 || i == 31) ? 0 : i % 12); // an empty day arrives as 0
        second << (i == 5 ? 11 : 0);
        third << 8;
    }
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
    EXPECT_EQ(
        readRows(*target, QString::fromLatin1(kIzdelSql)),
        (QStringList{"3|Шкаф \"Ш-1\"|Мебель корпусная|1.25", "7|Стол O'Neil|Столы д'Арт|0.3333", "9|Полка|NULL|0"}));
    // New keys from the target's generator, in the source's order, after the two cleared rows.
    EXPECT_EQ(readRows(*target, QString::fromLatin1(kNomenklSql)),
              (QStringList{"3|Кронштейн настенный|КР-1", "4|Д'Арт серия|Д'А", "5|Ящик|NULL"}));
    EXPECT_EQ(readRows(*target, QString::fromLatin1(kOperSql)),
              (QStringList{"1|2|0|3|12.3456", "4|5|1|7|0.1000", "6|2|0|9|1000000.5000"}));
    EXPECT_EQ(readRows(*target, QString::fromLatin1(kVidOperSql)),
              (QStringList{"2|Покраска КРАСКА", "5|Сборка 'быстрая'", "8|Ёлочная упаковка"}));
    EXPECT_EQ(readRows(*target, QString::fromLatin1(kWorkersSql)),
              (QStringList{"-1|Служебный|NULL", "1|Иванов И.И.|ул. О'Коннора, 5", "2|Петрова А.Б.|NULL",
                           "10|Smith J.|Lenina 1"}));
    // Dates keep day and month although the target's sessions read dates month first; a record
    // without a mark keeps having none (the shift log leaves such records out).
    EXPECT_EQ(readRows(*target, QString::fromLatin1(kSmenaSql)),
              (QStringList{"11|1|3|1|10|1|1|12.5|1|8|ok|2024-03-05|2024-03-06 10:11:12",
                           "12|2|7|4|250|0|3|0.15|9010|12|no|2024-01-02|2024-01-02 00:00:00",
                           "30|10|9|6|3|0|4|1000000.5|0|4|NULL|2024-12-31|NULL"}));

    EXPECT_EQ(progress.filter(QStringLiteral(" из ")).size(), progress.size());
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
        ASSERT_NO_THROW(id = target->scalar(QString::fromLatin1(c.insert)).toInt());
        EXPECT_GT(id, c.above);
    }
}

TEST_F(LegacyImportTest, GeneratorsThatAreAheadAlreadyStayWhereTheyAre) {
    fillLegacy();
    target->exec(QStringLiteral("select setval('accounts_dep.workers_id_seq', 500)"));
    runImport();
    EXPECT_EQ(target->scalar(QStringLiteral("insert into accounts_dep.workers (fio) values ('Новиков') returning id"))
                  .toInt(),
              501);
}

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

TEST_F(LegacyImportTest, AnEmptySourceClearsItsTargetWithoutProgress) {
    fillLegacy({QStringLiteral("VID_OPER")});
    fillTargetsBefore();
    runImport();
    EXPECT_TRUE(readRows(*target, QString::fromLatin1(kVidOperSql)).isEmpty());
    EXPECT_TRUE(progress.filter(QStringLiteral("VID_OPER")).isEmpty());
    EXPECT_EQ(readRows(*target, QString::fromLatin1(kWorkersSql)).size(), 4);
}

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
    EXPECT_EQ(readRows(*target, QStringLiteral("select id, w_id from accounts_dep.smena")), QStringList{"1|4"});
}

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

TEST_F(LegacyImportTest, TheCommandPrintsTheProgressAndEndsNonZeroOnFailure) {
    fillLegacy();
    QString out;
    QTextStream err(&out);
    EXPECT_EQ(runImportCommand(db.args(), err), 0);
    EXPECT_TRUE(out.contains(QStringLiteral("WORKERS: 3 из 3 записей\n"))) << out.toStdString();
    EXPECT_TRUE(out.endsWith(QStringLiteral("smena: 3 из 3 записей\nИмпорт завершён\n"))) << out.toStdString();
    EXPECT_EQ(target->scalar(QStringLiteral("select count(*) from accounts_dep.smena")).toInt(), 3);

    out.clear();
    legacy->exec(QStringLiteral("drop table OPER"));
    EXPECT_EQ(runImportCommand(db.args(), err), 1);
    EXPECT_TRUE(out.contains(QStringLiteral("OPER: источник не прочитан"))) << out.toStdString();
}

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

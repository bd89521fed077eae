// The month's checks: a clean month finds nothing; each kind of fault, alone in that month, is
// found by its own check with the worker, day, shift and records it concerns; the month's bounds
// hold on a plant's server settings and desks east and west of it; the headless command's table,
// workbook and exit codes.
#include "checks/month_checks.h"
#include "shift/shift_record.h"
#include "tests/checks/checks_fixture.h"
#include "tests/support/processes.h"
#include "tests/support/test_support.h"
#include "tests/support/xlsx_reader.h"

#include <QLocale>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <algorithm>
#include <cctype>
#include <gtest/gtest.h>
#include <set>

using namespace checks_fixture;

namespace {
// The program under test, run as a separate process by the CheckCommand tests; its path comes in
// through the TABEL_BINARY macro at compile time.
const QString kProgram = QStringLiteral(TABEL_BINARY);

// Collects each finding's key into a set, so several findings of one check count once and the
// comparison with a case's expected kinds ignores both order and how many findings each check
// made.
std::set<QString> keys(const std::vector<Finding>& findings) {
    std::set<QString> k;
    for (const Finding& f : findings)
        k.insert(f.key);
    return k;
}

// One line per finding, its cells joined by " | ". It is used only as a failure message, so a
// failing expectation prints everything the checks found.
std::string describe(const std::vector<Finding>& findings) {
    std::string s;
    for (const Finding& f : findings)
        s += (findingCells(f).join(QStringLiteral(" | ")) + QStringLiteral("\n")).toStdString();
    return s;
}

// Joins the finding's record ids in their stored order with commas: records {1, 2, 50} give
// "1,2,50". An empty list gives "", which the cases expect for findings that name no record.
QString ids(const Finding& f) {
    QStringList l;
    for (int id : f.records)
        l << QString::number(id);
    return l.join(u',');
}

// One fault in the clean month, and what its check must say about it.
struct FaultCase {
    // Printed for the case by PrintTo and turned into the test's name by the generator at
    // INSTANTIATE_TEST_SUITE_P.
    const char* name = "";
    // The test splits this on every ';' and runs the pieces in order after cleanMonth, so no
    // statement may hold a ';' inside a literal. No case ends with ';', so no empty statement is
    // run.
    const char* arrange = "";       // statements separated by ";"
    // Compared as a set with every key found, so any other check firing as well fails the case.
    std::vector<const char*> kinds; // every check that must fire, the first being the fault's own
    int workerId = 0;
    QDate date;
    // The cases give 0 for day totals and household work, where the finding holds no single shift.
    int shift = 0;
    const char* records = ""; // of the first finding of the fault's own check
    // The table the fault's own finding points into; checked exactly.
    FindingTable table = FindingTable::ShiftRecord;
    // Before matching, a comma between two digits is replaced by the desk's decimal point (see the
    // test body).
    const char* what = ""; // contained in that finding's wording
};

// Each case starts from the clean month, so its arrange is the only difference. Take the first
// case: on 1 March worker 1 has records 1 (8 h) and 2 (2 h), and the case adds record 50 (10 h)
// and 5 h of household work, giving "за день 25 ч." over records 1,2,50. The time sheet then holds
// 8 + 2 + 10 + 5 = 25 as well, so day-sheet fires too. In the second case the sheet holds 14 + 8 +
// the duplicate row's 8 = 30, while the records hold only 8 + 14 = 22, so only day-sheet fires.
const FaultCase kFaults[] = {
    // a day over 24 hours shows in the records and, rolled up, in the time sheet
    {"day over 24 by records",
     "insert into accounts_dep.smena (id, data, smena, w_id, i_id, o_id, cena, kol_vo, brak, "
     "color, time, ok) values (50, '2024-03-01', 3, 1, 1, 1, 12, 9, 0, 0, 10, 'ok'); update accounts_dep.h_tabel "
     "set d1 = 10 where id = 3; insert into accounts_dep.fatigue (id_o, id_p, id_nom, "
     "d_date, i_mnth, i_year, i_smena, cnt, price, i_holiday, i_night) values (7777, 1, 1, '2024-03-01', 3, 2024, 1, "
     "5, "
     "150, 0, 0); insert into accounts_dep.h_tabel (w_id, smena, i_type, month, year, d1) values (1, 0, 7777, 3, 2024, "
     "5)",
     {"day-records", "day-sheet"},
     1,
     kFriday1,
     0,
     "1,2,50",
     FindingTable::ShiftRecord,
     "за день 25 ч."},
    // a time-sheet row written twice by two desks at once: the day counts twice
    {"day over 24 by the time sheet",
     "update accounts_dep.h_tabel set d1 = 14 where id = 2; update accounts_dep.smena "
     "set time = 14 where id = 2; insert into accounts_dep.h_tabel (w_id, smena, month, year, d1) values (1, 1, 3, "
     "2024, 8)",
     {"day-sheet"},
     1,
     kFriday1,
     0,
     "",
     FindingTable::TimesheetRow,
     "за день 30 ч."},
    {"time-sheet day differs",
     "update accounts_dep.h_tabel set d1 = 7 where id = 1",
     {"sheet-differs"},
     1,
     kFriday1,
     1,
     "1",
     FindingTable::TimesheetRow,
     "в табеле 7 ч., в записях смены 8 ч."},
    {"time-sheet day without records",
     "update accounts_dep.h_tabel set d2 = 5 where id = 1",
     {"sheet-without-records"},
     1,
     QDate(2024, 3, 2),
     1,
     "",
     FindingTable::TimesheetRow,
     "в табеле 5 ч."},
    {"records without a row",
     "delete from accounts_dep.h_tabel where id = 4",
     {"records-without-sheet"},
     2,
     kFriday15,
     4,
     "5",
     FindingTable::ShiftRecord,
     "на 4 ч."},
    {"household day differs",
     "update accounts_dep.h_tabel set d15 = 5 where id = 6",
     {"household-sheet-differs"},
     2,
     kFriday15,
     0,
     "1",
     FindingTable::TimesheetRow,
     "в табеле 5 ч., в хоз. работах 4 ч."},
    {"household day without records",
     "update accounts_dep.h_tabel set d17 = 3 where id = 7",
     {"household-sheet-without-records"},
     2,
     QDate(2024, 3, 17),
     0,
     "",
     FindingTable::TimesheetRow,
     "в табеле 3 ч."},
    {"household records without a row",
     "delete from accounts_dep.h_tabel where id = 8",
     {"household-without-sheet"},
     2,
     kWednesday20,
     0,
     "3",
     FindingTable::Household,
     "на 8 ч."},
    {"not accepted",
     "update accounts_dep.smena set ok = 'no' where id = 3",
     {"not-accepted"},
     1,
     kFriday8,
     3,
     "3",
     FindingTable::ShiftRecord,
     "«no»"},
    {"duplicate",
     "insert into accounts_dep.smena (id, data, smena, w_id, i_id, o_id, cena, kol_vo, brak, color, time, "
     "ok) select 51, data, smena, w_id, i_id, o_id, cena, 1, 0, color, 4, 'ok' from accounts_dep.smena where id = 5; "
     "update accounts_dep.h_tabel set d15 = 8 where id = 4",
     {"duplicates"},
     2,
     kFriday15,
     4,
     "5,51",
     FindingTable::ShiftRecord,
     "2 записи"},
    {"price 0",
     "update accounts_dep.smena set cena = 0 where id = 1",
     {"price-zero"},
     1,
     kFriday1,
     1,
     "1",
     FindingTable::ShiftRecord,
     "цена изделия 0"},
    {"price not the price list's",
     "update accounts_dep.smena set cena = 11 where id = 5",
     {"price-list"},
     2,
     kFriday15,
     4,
     "5",
     FindingTable::ShiftRecord,
     "по прейскуранту 15,00 (в выходной 30,00)"},
    {"operation without norms",
     "delete from accounts_dep.norm where o_id = 2",
     {"price-list"},
     1,
     kSunday31,
     3,
     "4",
     FindingTable::ShiftRecord,
     "нет норм"},
    {"household price not the norm's",
     "update accounts_dep.fatigue set price = 300 where id = 2",
     {"household-price"},
     2,
     kSaturday16,
     0,
     "2",
     FindingTable::Household,
     "цена часа 300,00, по норме 360,00"},
    {"painting without a colour",
     "update accounts_dep.smena set color = 0 where id = 4",
     {"painting-colour"},
     1,
     kSunday31,
     3,
     "4",
     FindingTable::ShiftRecord,
     "цвет не указан"},
    {"painting by the product's mark",
     "update cmn_gds_and_srv.gds_and_srv set s_caption = 'Краска эмаль' where id = 1",
     {"painting-colour"},
     1,
     kFriday1,
     1,
     "1",
     FindingTable::ShiftRecord,
     "цвет не указан"},
    {"more rejects than pieces",
     "update accounts_dep.smena set brak = 6 where id = 1",
     {"rejects"},
     1,
     kFriday1,
     1,
     "1",
     FindingTable::ShiftRecord,
     "изделий 5, брака 6"},
    {"pieces with 0 hours",
     "update accounts_dep.smena set time = 0 where id = 6; update accounts_dep.h_tabel set d15 = "
     "0 where id = 5",
     {"pieces-no-hours"},
     103,
     kFriday15,
     1,
     "6",
     FindingTable::ShiftRecord,
     "изделий 7 за 0 ч."},
    {"hours with 0 pieces",
     "update accounts_dep.smena set kol_vo = 0 where id = 5",
     {"hours-no-pieces"},
     2,
     kFriday15,
     4,
     "5",
     FindingTable::ShiftRecord,
     "4 ч. без изделий"},
    {"worker no longer in the books",
     "delete from cmn_contractor.person where id = 3",
     {"worker-gone"},
     103,
     kFriday15,
     1,
     "6",
     FindingTable::ShiftRecord,
     "удалён"},
    {"household worker no longer in the books",
     "insert into accounts_dep.fatigue (id, id_o, id_p, id_nom, d_date, "
     "i_mnth, i_year, i_smena, cnt, price, i_holiday, i_night) values (60, 7777, 999, 1, '2024-03-20', 3, 2024, 1, 2, "
     "150, 0, 0); insert into accounts_dep.h_tabel (w_id, smena, i_type, month, year, d20) values (999, 0, 7777, 3, "
     "2024, 2)",
     {"household-worker-gone"},
     999,
     kWednesday20,
     0,
     "60",
     FindingTable::Household,
     "удалён"},
    {"operation price no longer in the books",
     "delete from accounts_dep.oper where id = 2",
     {"operation-gone"},
     1,
     kSunday31,
     3,
     "4",
     FindingTable::ShiftRecord,
     "расценка 2 удалена"},
    {"product no longer in the books",
     "delete from cmn_gds_and_srv.gds_and_srv where id = 2",
     {"product-gone"},
     1,
     kSunday31,
     3,
     "4",
     FindingTable::ShiftRecord,
     "изделие 2 удалено"},
    {"average piecework without piece work",
     "insert into accounts_dep.fatigue (id, id_o, id_p, id_nom, d_date, i_mnth, "
     "i_year, i_smena, cnt, price, i_holiday, i_night) values (61, 7778, 1, 1, '2024-03-20', 3, 2024, 1, 8, 0, 0, 0); "
     "insert into accounts_dep.fatigue (id, id_o, id_p, id_nom, d_date, i_mnth, i_year, i_smena, cnt, price, "
     "i_holiday, i_night) values (62, 7778, 4, 1, '2024-03-20', 3, 2024, 1, 6, 0, 0, 0); insert into "
     "cmn_contractor.person (id, s_caption) values (4, 'Козлов К.К.'); insert into accounts_dep.h_tabel (w_id, smena, "
     "i_type, month, year, d20) values (1, 0, 7778, 3, 2024, 8), (4, 0, 7778, 3, 2024, 6)",
     // worker 1 has piece work: his record at 0 is one not yet priced, not one without piece work
     {"average-without-piecework", "average-unpriced"},
     4,
     kWednesday20,
     0,
     "62",
     FindingTable::Household,
     "6 ч. ср. сдельной"},
    // entered after the last recomputation: the worker has piece work, his average is still 0
    {"average piecework not priced",
     "update accounts_dep.fatigue set price = 0 where id = 3",
     {"average-unpriced"},
     2,
     kWednesday20,
     0,
     "3",
     FindingTable::Household,
     "8 ч. ср. сдельной по цене 0, а сдельных часов за месяц 4"},
};

// Lets gtest print a case by its name in failure output instead of dumping the struct's bytes. It
// is found by argument-dependent lookup in this unnamed namespace.
void PrintTo(const FaultCase& c, std::ostream* os) { *os << c.name; }

// No setup of its own: each test builds its own TestDb and fixture month.
class MonthChecksFault : public ::testing::TestWithParam<FaultCase> {};
} // namespace

TEST(MonthChecks, ACleanMonthFindsNothingAndEveryCheckRunsOnIt) {
    TestDb db;
    cleanMonth(db);
    // checkMonth runs every check over March 2024. The neighbouring months' faults in the fixture
    // must not reach it.
    const std::vector<Finding> found = checkMonth(db.sql(), 2024, 3);
    EXPECT_TRUE(found.empty()) << describe(found);
    // With nothing found, the summary is an empty string, not a header or a "no findings" line.
    EXPECT_EQ(findingsSummary(found), QString());
    // every kind has a check of its own, named and worded
    std::set<QString> seen;
    // Keys must be unique, since insert returns false on a repeat, and each check must carry a
    // non-empty kind. Each check run alone through runMonthCheck must also find nothing on the
    // clean month.
    for (const MonthCheck& c : monthChecks()) {
        EXPECT_TRUE(seen.insert(QString::fromLatin1(c.key)).second) << c.key;
        EXPECT_FALSE(c.kind.isEmpty()) << c.key;
        EXPECT_TRUE(runMonthCheck(db.sql(), c, 2024, 3).empty()) << c.key;
    }
}

TEST_P(MonthChecksFault, IsFoundByItsOwnCheckWithItsWorkerDayAndRecords) {
    const FaultCase& fault = GetParam();
    TestDb db;
    cleanMonth(db);
    // The statements run on the same TestDb whose connection checkMonth then reads through
    // db.sql().
    for (const QString& statement : QString::fromUtf8(fault.arrange).split(u';'))
        db.exec(statement);
    const std::vector<Finding> found = checkMonth(db.sql(), 2024, 3);
    std::set<QString> expected;
    for (const char* k : fault.kinds)
        expected.insert(QString::fromLatin1(k));
    // Exactly the listed kinds fire: missing ones and extra ones both fail here.
    EXPECT_EQ(keys(found), expected) << describe(found);
    // Takes the first finding with the fault's own key, in the order checkMonth returns them. That
    // finding is the one workerId, date, shift, records, table and wording are checked against.
    const auto own = std::find_if(found.begin(), found.end(),
                                  [&](const Finding& f) { return f.key == QLatin1String(fault.kinds.front()); });
    // ASSERT rather than EXPECT, because the lines below dereference own.
    ASSERT_NE(own, found.end()) << describe(found);
    EXPECT_EQ(own->workerId, fault.workerId);
    EXPECT_EQ(own->date, fault.date);
    EXPECT_EQ(own->shift, fault.shift);
    EXPECT_EQ(ids(*own), QString::fromLatin1(fault.records));
    EXPECT_EQ(own->table, fault.table);
    // numbers in the wording follow the desk's decimal separator
    const QString what = QString::fromUtf8(fault.what)
                             .replace(QRegularExpression(QStringLiteral("(\\d),(\\d)")),
                                      QStringLiteral("\\1") + QLocale().decimalPoint() + QStringLiteral("\\2"));
    // Containment, not equality, so the finding's wording may hold more than the case names.
    EXPECT_TRUE(own->what.contains(what)) << own->what.toStdString() << " / " << what.toStdString();
    // The summary must hold the fault's kind followed by ": ". In the command test this appears as
    // "Запись не принята: 1".
    EXPECT_TRUE(findingsSummary(found).contains(own->kind + QStringLiteral(": ")))
        << findingsSummary(found).toStdString();
}

// Test names become each case name with every character that is not a letter or digit replaced by
// '_', so "price 0" runs as Kinds/MonthChecksFault.price_0/… Two case names that map to the same
// string would make gtest report a duplicate name. The cast to unsigned char keeps std::isalnum
// defined for bytes above 127.
INSTANTIATE_TEST_SUITE_P(Kinds, MonthChecksFault, ::testing::ValuesIn(kFaults),
                         [](const ::testing::TestParamInfo<FaultCase>& info) {
                             std::string n;
                             for (const char* c = info.param.name; *c; ++c)
                                 n += std::isalnum(static_cast<unsigned char>(*c)) ? *c : '_';
                             return n;
                         });

TEST(MonthChecks, NamesTheWorkerByIdOrByTheCodeOlderRecordsHold) {
    TestDb db;
    cleanMonth(db);
    // Marks record 5 (worker 2) and record 6 (worker code 103) as not accepted, so exactly two
    // findings arise and their order can be checked.
    db.exec("update accounts_dep.smena set ok = 'no' where id in (5, 6)");
    const std::vector<Finding> found = checkMonth(db.sql(), 2024, 3);
    // ASSERT before indexing found[0] and found[1].
    ASSERT_EQ(found.size(), 2U) << describe(found);
    // by name: Петров before Сидоров
    EXPECT_EQ(found[0].worker, QStringLiteral("Петров П.П."));
    // Record 6 holds 103 in w_id. The finding keeps 103 as workerId, but takes the name from the
    // person whose s_code is '103' (id 3), because person 103 does not exist.
    EXPECT_EQ(found[1].workerId, 103);
    EXPECT_EQ(found[1].worker, QStringLiteral("Сидоров С.С."));
}

TEST(MonthChecks, APriceTheRecordDialogGivesIsThePriceListsForEveryShiftAndDayOff) {
    TestDb db;
    cleanMonth(db);
    // a base price with more decimals than a record keeps
    db.exec("update accounts_dep.norm set price = 3.333333 where o_id = 1 and price = 10");
    // Clears March's shift records and piece-work time-sheet rows (i_type 0), so only the loop's
    // records remain. Household records and their rows stay as they are and stay consistent.
    db.exec("delete from accounts_dep.smena where data >= '2024-03-01' and data < '2024-04-01'");
    db.exec("delete from accounts_dep.h_tabel where i_type = 0 and month = 3");
    // Worker 1 gets records 100–107 and worker 2 gets 150–157. Their time-sheet rows take id + 200
    // and id + 400.
    int id = 100;
    for (const bool dayOff : {false, true}) {
        for (int shift = 1; shift <= 4; ++shift) {
            // Working-day records fall on 11–14 March and day-off-priced records on 5–8 March. For
            // example, shift 3 falls on 13 March, and on 7 March when priced as a day off.
            const QDate day(2024, 3, shift + (dayOff ? 4 : 10));
            record(db, id, 1, day, shift, 1, 1, price("3.333333", dayOff, shift), 1, 0, 1);
            // the same operation priced as in a shift of another factor
            record(db, id + 50, 2, day, shift, 1, 1, price("3.333333", dayOff, shift == 3 ? 4 : 3), 1, 0, 1);
            // The first pass inserts one row per worker and shift. The day-off pass fills a second
            // day in that same row rather than adding one, because two rows for one worker, shift
            // and month would count the day twice.
            for (const int worker : {1, 2}) {
                if (dayOff)
                    db.exec(QStringLiteral("update accounts_dep.h_tabel set d%1 = 1 where w_id = :w and smena = :s and "
                                           "month = 3 and i_type = 0")
                                .arg(day.day()),
                            {{"w", worker}, {"s", shift}});
                else
                    row(db, id + worker * 200, worker, shift, 0, 0, day, 1);
            }
            // Advances once per shift and day kind, after both workers' records and rows.
            ++id;
        }
    }
    const std::vector<Finding> found = checkMonth(db.sql(), 2024, 3);
    // Worker 1's prices come from price() with the same base, day kind and shift, and must all
    // pass. So the check's comparison agrees with how a record stores a six-decimal base.
    EXPECT_EQ(keys(found), std::set<QString>{QStringLiteral("price-list")}) << describe(found);
    // worker 2's eight records, none of worker 1's
    ASSERT_EQ(found.size(), 8U) << describe(found);
    for (const Finding& f : found)
        EXPECT_EQ(f.workerId, 2);
}

// The month is its calendar days whatever the server's DateStyle and time zone and the desk's:
// the neighbouring months' faults (on 29.02 and 01.04) stay out of March, and a day is named as
// it is stored.
TEST(MonthChecks, TheMonthsBoundsHoldOnAPlantsServerAndDesksEastAndWest) {
    TestDb db;
    cleanMonth(db);
    // A month-first DateStyle on the server, under which a date sent or read as ambiguous text
    // would land on the wrong day.
    db.setServerDateStyle(QStringLiteral("ISO, MDY"));
    // Record 4 has 8 h on 31 March. Setting the sheet to 7 gives one sheet-differs finding on the
    // month's last day, which must stay in March under every zone.
    db.exec("update accounts_dep.h_tabel set d31 = 7 where id = 3"); // a fault on the month's last day
    // Each zone case sets the server's time zone and, through DeskZone held for the iteration, the
    // desk's. SCOPED_TRACE names the case in any failure.
    for (const ZoneCase& zone : kZoneCases) {
        SCOPED_TRACE(zone.name());
        db.setServerTimeZone(QString::fromLatin1(zone.server));
        DeskZone desk(QString::fromLatin1(zone.desk));
        // A fresh connection opened after both zones are set, so the session starts under them.
        Connection c;
        c.setParams(connectionParams(db.args()));
        c.open();
        const std::vector<Finding> march = checkMonth(c, 2024, 3);
        ASSERT_EQ(march.size(), 1U) << describe(march);
        EXPECT_EQ(march[0].key, QStringLiteral("sheet-differs"));
        EXPECT_EQ(march[0].date, kSunday31);
        // February's findings all fall on 29 February. Record 90 (30 h, not accepted, price 0, no
        // row) gives day-records, not-accepted, price-zero and records-without-sheet. Row 90 (30
        // h, no records) gives day-sheet and sheet-without-records. Household record 90 (worker 2,
        // no row and no piece work) gives household-without-sheet and average-without-piecework.
        const std::vector<Finding> february = checkMonth(c, 2024, 2);
        std::set<QString> atEnd;
        for (const Finding& f : february) {
            EXPECT_EQ(f.date, QDate(2024, 2, 29)) << describe(february);
            atEnd.insert(f.key);
        }
        // The set is compared whole, so a March fault leaking back, or any of these going missing,
        // fails. In April, findings may only fall on the 1st or the 30th: row 91's d31 must never
        // become a date.
        EXPECT_EQ(atEnd, (std::set<QString>{QStringLiteral("day-records"), QStringLiteral("day-sheet"),
                                            QStringLiteral("sheet-without-records"),
                                            QStringLiteral("records-without-sheet"), QStringLiteral("not-accepted"),
                                            QStringLiteral("price-zero"), QStringLiteral("household-without-sheet"),
                                            QStringLiteral("average-without-piecework")}))
            << describe(february);
        // April has no 31st: the row's day past its end is no day of April
        for (const Finding& f : checkMonth(c, 2024, 4))
            EXPECT_EQ(f.date, QDate(2024, 4, f.date.day() == 1 ? 1 : 30)) << describe(checkMonth(c, 2024, 4));
    }
}

TEST(CheckCommand, PrintsTheFindingsWritesTheWorkbookAndSaysByItsExitCode) {
    TestDb db;
    cleanMonth(db);
    QTemporaryDir dir;
    // A workbook path with Cyrillic letters, so the non-ASCII file name must be written as given.
    const QString book = dir.filePath(QStringLiteral("март.xlsx"));
    const ProcessRun clean =
        runProcess(kProgram, QStringList{"check", "--month", "3", "--year", "2024", "--out", book} + db.args());
    // On a clean month the command exits 0, prints nothing on stdout and says "no findings" on
    // stderr.
    EXPECT_EQ(clean.exitCode, 0) << clean.err.toStdString();
    EXPECT_TRUE(clean.out.isEmpty()) << clean.out.toStdString();
    EXPECT_TRUE(clean.err.contains(QStringLiteral("За 03.2024 замечаний нет"))) << clean.err.toStdString();
    XlsxFile empty(book);
    ASSERT_EQ(empty.error(), QString());
    // Rows 1 and 2 hold the title and the header, so an empty result still writes a two-row
    // workbook.
    EXPECT_EQ(empty.lastRow(), 2);

    // Two faults: more rejects than pieces on record 1 (worker 1, 1 March), and record 5 (worker
    // 2, 15 March) not accepted.
    db.exec("update accounts_dep.smena set brak = 6 where id = 1");
    db.exec("update accounts_dep.smena set ok = 'no' where id = 5");
    const ProcessRun found =
        runProcess(kProgram, QStringList{"check", "--month", "3", "--year", "2024", "--out", book} + db.args());
    // Exit code 3 means findings were found. Wrong arguments give 2 and failures give 1 (see the
    // next test).
    EXPECT_EQ(found.exitCode, 3) << found.err.toStdString();
    const QStringList lines = found.out.split(u'\n', Qt::SkipEmptyParts);
    // A header line and one line per finding. The not-accepted finding on 15 March comes before
    // the rejects finding on 1 March, so the order is not by date alone.
    ASSERT_EQ(lines.size(), 3) << found.out.toStdString();
    EXPECT_TRUE(lines[0].startsWith(QStringLiteral("Что не так"))) << lines[0].toStdString();
    EXPECT_TRUE(lines[1].contains(QStringLiteral("Запись не принята"))) << lines[1].toStdString();
    EXPECT_TRUE(lines[1].contains(QStringLiteral("Петров П.П.")));
    EXPECT_TRUE(lines[1].contains(QStringLiteral("15.03.2024")));
    EXPECT_TRUE(lines[2].contains(QStringLiteral("Брака больше, чем изделий")));
    EXPECT_TRUE(lines[2].contains(QStringLiteral("изделий 5, брака 6")));
    // The per-kind count summary goes to stderr, keeping stdout to the table.
    EXPECT_TRUE(found.err.contains(QStringLiteral("Запись не принята: 1"))) << found.err.toStdString();

    XlsxFile xlsx(book);
    ASSERT_EQ(xlsx.error(), QString());
    EXPECT_EQ(xlsx.cell("A1")->value, QStringLiteral("Проверка месяца — март 2024"));
    EXPECT_TRUE(xlsx.cell("A2")->bold);
    EXPECT_EQ(xlsx.cell("A2")->value, QStringLiteral("Что не так"));
    EXPECT_EQ(xlsx.cell("A3")->value, QStringLiteral("Запись не принята"));
    EXPECT_EQ(xlsx.cell("B3")->value, QStringLiteral("Петров П.П."));
    EXPECT_TRUE(xlsx.cell("C3")->isNumber);
    EXPECT_EQ(xlsx.cell("D3")->value, QStringLiteral("15.03.2024"));
    // The date reads exactly "15.03.2024" and the cell carries a text format.
    EXPECT_TRUE(xlsx.cell("D3")->textFormat);
    EXPECT_EQ(xlsx.cell("G4")->value, QStringLiteral("1"));
    // The title row, the header and the two findings.
    EXPECT_EQ(xlsx.lastRow(), 4);
    // The title and header rows stay frozen while scrolling.
    EXPECT_EQ(xlsx.setup().frozenRows, 2);
    EXPECT_TRUE(xlsx.setup().landscape);

    // the table alone, without a workbook
    const ProcessRun plain = runProcess(kProgram, QStringList{"check", "--month", "3", "--year", "2024"} + db.args());
    EXPECT_EQ(plain.exitCode, 3) << plain.err.toStdString();
    // Without --out the same table reaches stdout with the same exit code, so writing the workbook
    // does not change it.
    EXPECT_EQ(plain.out, found.out);
}

TEST(CheckCommand, WrongLinesAndFailuresAreSaidInRussian) {
    TestDb db;
    struct Line {
        QStringList args;
        int exitCode = 0;
        const char* said = "";
    };
    // Argument errors exit with 2. A workbook path in a directory that does not exist exits with
    // 1, after the arguments are accepted.
    const Line lines[] = {
        {{"check", "--year", "2024"}, 2, "не указан --month"},
        {{"check", "--month", "13", "--year", "2024"}, 2, "--month должен быть числом от 1 до 12"},
        {{"check", "--month", "3", "--year", "24x"}, 2, "--year должен быть числом"},
        {{"check", "--month", "3", "--year", "2024", "--out", "march.pdf"}, 2, "--out: книга .xlsx"},
        {{"check", "--month", "3", "--year", "2024", "--out", "/nonexistent/dir/m.xlsx"}, 1, "Не удалось записать"},
    };
    for (const Line& l : lines) {
        // The test database's arguments are appended to every line, so each failure comes from the
        // line's own arguments and not from the connection.
        const ProcessRun r = runProcess(kProgram, l.args + db.args());
        EXPECT_EQ(r.exitCode, l.exitCode) << l.args.join(u' ').toStdString() << "\n" << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(l.said))) << r.err.toStdString();
    }
    // Given other connection arguments instead of the test database's, the command must exit with
    // 1 and say something on stderr.
    const ProcessRun away = runProcess(kProgram, {"check", "--month", "3", "--year", "2024", "nodb", "127.0.0.1"});
    EXPECT_EQ(away.exitCode, 1) << away.err.toStdString();
    EXPECT_FALSE(away.err.isEmpty());
    // --help prints the usage on stdout, including the check command's form.
    const ProcessRun help = runProcess(kProgram, {"--help"});
    EXPECT_TRUE(help.out.contains(QStringLiteral("tabel check --month M --year Y"))) << help.out.toStdString();
}

// The time-sheet rows: finding and writing a day of a piece-work or household row, clearing a day,
// and the row and month locks seen from a second client.
#include "app/data_module.h"
#include "data/db_error.h"
#include "tests/support/test_support.h"
#include "timesheets/timesheet_rows.h"

#include <functional>
#include <gtest/gtest.h>

namespace {
// Tests the time-sheet row calls against a test database. Rows are written through a helper that
// opens a transaction, locks the row, writes one day and commits; they are then read back as text
// in key order. A derived fixture takes a first lock in an open transaction on the module's
// connection. It then runs a second client whose own transaction takes another lock, and passes a
// callback that commits the first transaction. It reports whether the second client waited. Every
// key falls in March 2024 unless a test moves it a month.
const QDate kDay(2024, 3, 5);

using Module = DataModuleOn;
} // namespace

class TimesheetRowsTest : public ::testing::Test {
protected:
    TestDb db;
    Module m{db};

    // Only days 4 to 6 are read, a null day printing as "-", and rows are ordered by the key
    // columns, so the expected strings below list smena 0 rows before smena 1 and March before
    // April.
    QString rowsText() {
        QStringList out;
        Dataset q(db.sql(), QStringLiteral("q"));
        q.setSql("select w_id, smena, i_type, i_night, month, year, d4, d5, d6 from accounts_dep.h_tabel "
                 "order by w_id, smena, i_type, i_night, month");
        q.open();
        for (q.first(); !q.eof(); q.next())
            out << QStringLiteral("%1/%2/%3/%4 %5.%6: %7 %8 %9")
                       .arg(q.asString("w_id"), q.asString("smena"), q.asString("i_type"), q.asString("i_night"),
                            q.asString("month"), q.asString("year"), q.isNull("d4") ? "-" : q.asString("d4"),
                            q.isNull("d5") ? "-" : q.asString("d5"), q.isNull("d6") ? "-" : q.asString("d6"));
        return out.join('\n');
    }
    // The row lock is taken inside the same transaction as the write, so it is held until the
    // commit.
    void write(const TimesheetRowKey& k, int day, int hours) {
        Transaction tx(m.dm.ADO_DB);
        lockTimesheetRow(m.dm.ADO_DB, k);
        writeTimesheetDay(m.dm.ADO_DB, k, day, hours);
        tx.commit();
    }
};

TEST_F(TimesheetRowsTest, EachKindOfRowIsFoundByItsOwnKey) {
    const auto piece = TimesheetRowKey::piecework(12, 1, kDay);
    const auto householdDay = TimesheetRowKey::household(12, kHouseholdRow, false, kDay);
    const auto householdNight = TimesheetRowKey::household(12, kHouseholdRow, true, kDay);
    const auto average = TimesheetRowKey::household(12, kAveragePieceworkRow, false, kDay);
    write(piece, 5, 8);
    write(householdDay, 5, 3);
    write(householdNight, 5, 2);
    write(average, 5, 1);
    // a second write of a day and a later day go into the existing rows
    write(householdDay, 5, 4);
    write(householdDay, 6, 7);
    write(piece, 4, 6);
    // another month is another row
    write(TimesheetRowKey::household(12, kHouseholdRow, false, kDay.addMonths(1)), 5, 9);
    // Day 5 of the household day row was written twice, so 4 replaced 3, and day 6 went into the
    // same row. The April write made a row of its own with 9 on day 5.
    EXPECT_EQ(rowsText(), "12/0/7777/0 3.2024: - 4 7\n"
                          "12/0/7777/0 4.2024: - 9 -\n"
                          "12/0/7777/1 3.2024: - 2 -\n"
                          "12/0/7778/0 3.2024: - 1 -\n"
                          "12/1/0/0 3.2024: 6 8 -");
}

TEST_F(TimesheetRowsTest, ClearingADayKeepsTheRowAndItsOtherDays) {
    const auto k = TimesheetRowKey::household(12, kAveragePieceworkRow, true, kDay);
    write(k, 4, 3);
    write(k, 5, 2);
    clearTimesheetDay(m.dm.ADO_DB, k, 5);
    // Setting a day to 0 stores 0, not null: day 6 prints as 0 while the cleared day 5 prints as
    // "-".
    setTimesheetDay(m.dm.ADO_DB, k, 6, 0);
    EXPECT_EQ(rowsText(), "12/0/7778/1 3.2024: 3 - 0");
    // an update alone never makes a row
    setTimesheetDay(m.dm.ADO_DB, TimesheetRowKey::piecework(12, 2, kDay), 5, 4);
    clearTimesheetDay(m.dm.ADO_DB, TimesheetRowKey::household(13, kHouseholdRow, false, kDay), 5);
    // The set and the clear on keys that have no row left the table at the one row written above.
    EXPECT_EQ(db.scalar("select count(*) from accounts_dep.h_tabel").toInt(), 1);
}

TEST_F(TimesheetRowsTest, DaysOutsideTheMonthColumnsAreRefusedBeforeAnythingIsSent) {
    const auto k = TimesheetRowKey::piecework(12, 1, kDay);
    // Each of 0, 32 and -1 lies outside d1..d31. The final count shows no row was inserted for any
    // of them.
    for (int day : {0, 32, -1}) {
        EXPECT_THROW(writeTimesheetDay(m.dm.ADO_DB, k, day, 3), DbError) << day;
        EXPECT_THROW(clearTimesheetDay(m.dm.ADO_DB, k, day), DbError) << day;
    }
    EXPECT_EQ(dayColumn(1), "d1");
    EXPECT_EQ(dayColumn(31), "d31");
    EXPECT_EQ(db.scalar("select count(*) from accounts_dep.h_tabel").toInt(), 0);
}

// A second client takes a lock while the first holds one in an open transaction: does it wait?
class TimesheetLocksTest : public TimesheetRowsTest {
protected:
    bool secondWaits(const std::function<void(Connection&)>& first, const std::function<void(Connection&)>& second) {
        // The first lock lives in this transaction, so it lasts until the callback given to the
        // second client commits it.
        Transaction open(m.dm.ADO_DB);
        first(m.dm.ADO_DB);
        const SecondClient other = runSecondClient(
            db,
            [&](TDataModule6& dm) {
                Transaction tx(dm.ADO_DB);
                second(dm.ADO_DB);
                tx.commit();
            },
            [&] { open.commit(); });
        // The second client's failure is checked here, so callers only look at the wait flag.
        EXPECT_EQ(other.failure, "");
        return other.waited;
    }
};

TEST_F(TimesheetLocksTest, ARebuildOfTheMonthHoldsOffEveryWriterOfItsRows) {
    auto rebuild = [](Connection& c) { lockTimesheetMonth(c, 3, 2024, MonthLock::Exclusive); };
    const auto piece = TimesheetRowKey::piecework(12, 1, kDay);
    const auto household = TimesheetRowKey::household(13, kHouseholdRow, true, kDay);
    EXPECT_TRUE(secondWaits(rebuild, [&](Connection& c) { lockTimesheetRow(c, piece); }));
    EXPECT_TRUE(secondWaits(rebuild, [&](Connection& c) { lockTimesheetRow(c, household); }));
    // Two exclusive locks of the same month block each other as well.
    EXPECT_TRUE(secondWaits(rebuild, rebuild));
    // ... and waits for a writer that is already at work
    EXPECT_TRUE(secondWaits([&](Connection& c) { lockTimesheetRow(c, piece); }, rebuild));
    // other months go on
    EXPECT_FALSE(secondWaits(
        rebuild, [&](Connection& c) { lockTimesheetRow(c, TimesheetRowKey::piecework(12, 1, kDay.addMonths(1))); }));
    // The month lock is keyed by month and year, so March 2025 does not meet March 2024.
    EXPECT_FALSE(secondWaits(rebuild, [](Connection& c) { lockTimesheetMonth(c, 3, 2025, MonthLock::Exclusive); }));
}

TEST_F(TimesheetLocksTest, WritersOfDifferentRowsOfAMonthDoNotWaitForEachOther) {
    const auto piece = TimesheetRowKey::piecework(12, 1, kDay);
    auto lock = [](TimesheetRowKey k) { return [k](Connection& c) { lockTimesheetRow(c, k); }; };
    // The same key waits; each case below differs from it in one part of the key and does not.
    EXPECT_TRUE(secondWaits(lock(piece), lock(piece)));
    struct Case {
        TimesheetRowKey other;
        const char* what{};
    } cases[] = {
        {TimesheetRowKey::piecework(13, 1, kDay), "another worker"},
        {TimesheetRowKey::piecework(12, 2, kDay), "another shift"},
        {TimesheetRowKey::household(12, kHouseholdRow, false, kDay), "household row of the worker"},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(secondWaits(lock(piece), lock(c.other))) << c.what;
    const auto day = TimesheetRowKey::household(12, kHouseholdRow, false, kDay);
    EXPECT_TRUE(secondWaits(lock(day), lock(day)));
    // Both the night flag and the row type are part of the household key.
    EXPECT_FALSE(secondWaits(lock(day), lock(TimesheetRowKey::household(12, kHouseholdRow, true, kDay))));
    EXPECT_FALSE(secondWaits(lock(day), lock(TimesheetRowKey::household(12, kAveragePieceworkRow, false, kDay))));
}

TEST_F(TimesheetLocksTest, SeveralRowsAreLockedTogether) {
    const auto a = TimesheetRowKey::piecework(12, 1, kDay);
    const auto b = TimesheetRowKey::piecework(13, 1, kDay.addMonths(1));
    // b is listed twice and before a. The third check waits because b's row lies in April 2024,
    // whose exclusive month lock meets it.
    auto both = [&](Connection& c) { lockTimesheetRows(c, {b, a, b}); };
    EXPECT_TRUE(secondWaits(both, [&](Connection& c) { lockTimesheetRow(c, a); }));
    EXPECT_TRUE(secondWaits(both, [&](Connection& c) { lockTimesheetRow(c, b); }));
    EXPECT_TRUE(secondWaits(both, [](Connection& c) { lockTimesheetMonth(c, 4, 2024, MonthLock::Exclusive); }));
}

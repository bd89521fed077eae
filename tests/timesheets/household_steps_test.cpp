// Household records: saving and changing with the roll-up into the household rows of the time
// sheet, deleting, the hourly price uplifts, the average-piecework recomputation, two clients at once.
#include "data/dataset.h"
#include "data/db_error.h"
#include "shift/shift_record.h"
#include "tests/timesheets/household_fixture.h"
#include "timesheets/timesheet_rows.h"

#include <gtest/gtest.h>

namespace {
// The day the fixture's records are saved on; March 5 makes the time-sheet cell d5.
const QDate kDay(2024, 3, 5);
// Parses a decimal literal; the test literals are all valid, so the optional is dereferenced
// unchecked.
Decimal dec(const char* text) { return *Decimal::parse(QString::fromLatin1(text)); }
} // namespace

// A day off doubles the norm, night multiplies it by 1.2, and both give 2.4, computed exactly. For
// example, 33.333333 × 2.4 = 79.9999992 with no rounding, and toString drops trailing zeros
// ("360", not "360.0000").
TEST(HouseholdPrice, DayOffDoublesNightAddsAFifthOnExactDecimals) {
    struct Case {
        const char* norm;
        bool dayOff, night;
        const char* price;
    } cases[] = {
        {"180", false, false, "180"},
        {"180", true, false, "360"},
        {"180", false, true, "216"},
        {"180", true, true, "432"},
        {"150.5", true, true, "361.2"},
        {"0.1", false, true, "0.12"},
        {"33.333333", true, true, "79.9999992"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(householdHourPrice(dec(c.norm), c.dayOff, c.night).toString(), c.price)
            << c.norm << " day off " << c.dayOff << " night " << c.night;
}

// The label of the entry dialog tells the price per hour the record is saved with, not the norm;
// a stored record priced otherwise shows both, and the sum at the price a save writes.
TEST(HouseholdPrice, WhyTellsTheNormTheFactorsAndTheHourlyPriceSaved) {
    struct Case {
        const char* norm = nullptr;
        bool dayOff = false, night = false;
        const char* hours = nullptr;
        const char* stored = nullptr; // nullptr: a new record
        const char* why = nullptr;
    } cases[] = {
        {"150", false, false, "5", nullptr, "Норма 150,00 за час; 5 ч × 150,00 = 750,00"},
        {"180", true, false, "8", nullptr,
         "Норма 180,00 за час × 2 (выходной) = 360,00 за час; 8 ч × 360,00 = 2880,00"},
        {"180", false, true, "8", nullptr,
         "Норма 180,00 за час × 1,2 (ночные) = 216,00 за час; 8 ч × 216,00 = 1728,00"},
        {"180", true, true, "5", nullptr,
         "Норма 180,00 за час × 2 (выходной) × 1,2 (ночные) = 432,00 за час; 5 ч × 432,00 = 2160,00"},
        // the record's price keeps 4 decimals (79.9999992 is saved as 80), and the sum is on it
        {"33.333333", true, true, "3", nullptr,
         "Норма 33,3333 за час × 2 (выходной) × 1,2 (ночные) = 80,00 за час; 3 ч × 80,00 = 240,00"},
        {"150", true, false, "", nullptr, "Норма 150,00 за час × 2 (выходной) = 300,00 за час; 0 ч × 300,00 = 0,00"},
        {"150", true, false, "2", "300", "Норма 150,00 за час × 2 (выходной) = 300,00 за час; 2 ч × 300,00 = 600,00"},
        {"33.333333", true, true, "1", "80",
         "Норма 33,3333 за час × 2 (выходной) × 1,2 (ночные) = 80,00 за час; 1 ч × 80,00 = 80,00"},
        {"150", false, false, "2", "120",
         "Норма 150,00 за час. Сохранённая цена 120,00; по прейскуранту сегодня 150,00, она и будет записана; "
         "2 ч × 150,00 = 300,00"},
        {"150", true, false, "2", "150",
         "Норма 150,00 за час × 2 (выходной) = 300,00 за час. Сохранённая цена 150,00; по прейскуранту сегодня "
         "300,00, она и будет записана; 2 ч × 300,00 = 600,00"},
    };
    // A Russian locale, so decimals in the text use a comma.
    const QLocale russian(QLocale::Russian, QLocale::Russia);
    for (const Case& c : cases) {
        // A stored price of nullopt stands for a new record, so only the norm-based line is
        // written.
        const std::optional<Decimal> stored = c.stored ? std::optional<Decimal>(dec(c.stored)) : std::nullopt;
        // The saved hourly price is rounded to four decimals before the sum: 79.9999992 becomes
        // 80, and 3 h × 80 = 240. Empty hours text counts as 0 h. When the stored price equals
        // today's price, one plain line is shown. When it differs, both prices are named and the
        // sum uses today's price, the one a save writes.
        EXPECT_EQ(householdPriceWhy(dec(c.norm), c.dayOff, c.night, QString::fromLatin1(c.hours), stored, russian),
                  QString::fromUtf8(c.why))
            << c.norm << " day off " << c.dayOff << " night " << c.night << " stored " << (c.stored ? c.stored : "-");
    }
}

// At most 15 significant digits, rounded, with leading zeros not counted and trailing zeros
// dropped. So 0.0012345678901234567 becomes 0.00123456789012346, and 1234567890.123456789 keeps 10
// + 5 digits.
TEST(HouseholdPrice, StatementNumberKeepsFifteenSignificantDigits) {
    struct Case {
        const char* value;
        const char* text;
    } cases[] = {
        {"432", "432"},
        {"0.33333333333333333333", "0.333333333333333"},
        {"0.0012345678901234567", "0.00123456789012346"},
        {"1234567890.123456789", "1234567890.12346"},
        {"-2.5", "-2.5"},
        {"0", "0"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(statementNumber(dec(c.value)), c.text) << c.value;
}

class HouseholdStepsTest : public ::testing::Test {
protected:
    TestDb db;
    HouseholdPlant plant{db};
    HouseholdModule m{db};

    // A new record (no id) of 180 per hour in the frames group. The defaults give average
    // piecework on March 5 for worker 12 as day work.
    HouseholdRecord record(int hours, int kind = kAveragePiecework, bool night = false, const QDate& day = kDay,
                           int worker = HouseholdPlant::kWorker) const {
        HouseholdRecord r;
        r.workerId = worker;
        r.kind = kind;
        r.nomId = plant.frames;
        r.hours = hours;
        r.price = dec("180");
        r.night = night;
        r.date = day;
        return r;
    }
    // The newest id, i.e. the record the last successful insert made.
    int lastId() { return db.scalar("select max(id) from accounts_dep.fatigue").toInt(); }
    // Reads column d<day> of the March 2024 time-sheet row for worker, kind and night flag. The
    // result is null both when the row is missing and when the day is empty.
    QVariant cell(int day, int worker = HouseholdPlant::kWorker, int kind = kAveragePiecework, int night = 0) {
        return db.scalar(QStringLiteral("select d%1 from accounts_dep.h_tabel where w_id=:w and i_type=:k and "
                                        "i_night=:n and month=3 and year=2024")
                             .arg(day),
                         {{"w", worker}, {"k", kind}, {"n", night}});
    }
    // The number of time-sheet rows of a worker over all months and kinds.
    int rows(int worker = HouseholdPlant::kWorker) {
        return db.scalar("select count(*) from accounts_dep.h_tabel where w_id=:w", {{"w", worker}}).toInt();
    }
};

TEST_F(HouseholdStepsTest, FirstRecordOfTheMonthInsertsAHouseholdRowHoldingOnlyThatDay) {
    HouseholdRecord r = record(5);
    // 180 doubled for the day off, so the record is stored at 360.0000 with i_holiday 1.
    r.price = householdHourPrice(dec("180"), true, false);
    r.dayOff = true;
    ASSERT_EQ(saveHouseholdRecord(m.dm.ADO_DB, r), Outcome::Saved);
    EXPECT_EQ(db.scalar("select concat_ws('|', id_o, id_p, id_nom, d_date, i_mnth, i_year, i_smena, cnt, price, "
                        "i_holiday, i_night) from accounts_dep.fatigue")
                  .toString(),
              QStringLiteral("7778|12|%1|2024-03-05|3|2024|1|5|360.0000|1|0").arg(plant.frames));
    // The time-sheet row carries the record's kind in i_type, month 3 and year 2024, and the day's
    // hours in d5.
    EXPECT_EQ(db.scalar("select concat_ws('|', smena, i_type, i_night, month, year, d5) from accounts_dep.h_tabel")
                  .toString(),
              "0|7778|0|3|2024|5");
    // Exactly one of the 31 day columns is filled; the other days stay null, not 0.
    EXPECT_EQ(db.scalar("select num_nonnulls(d1,d2,d3,d4,d5,d6,d7,d8,d9,d10,d11,d12,d13,d14,d15,d16,d17,d18,d19,d20,"
                        "d21,d22,d23,d24,d25,d26,d27,d28,d29,d30,d31) from accounts_dep.h_tabel")
                  .toInt(),
              1);
}

// Saves on the same day, of the same kind and night flag, add up across groups: frames 5 + tanks 3
// = 8. A later day goes into the same row. Night work and household work each get a row of their
// own, so rows() is 3.
TEST_F(HouseholdStepsTest, RecordsOfADaySumIntoTheCellAndLaterDaysUpdateTheSameRow) {
    saveHouseholdRecord(m.dm.ADO_DB, record(5));
    HouseholdRecord tanks = record(3);
    tanks.nomId = plant.tanks;
    saveHouseholdRecord(m.dm.ADO_DB, tanks);
    saveHouseholdRecord(m.dm.ADO_DB, record(7, kAveragePiecework, false, QDate(2024, 3, 31)));
    saveHouseholdRecord(m.dm.ADO_DB, record(2, kAveragePiecework, true));
    saveHouseholdRecord(m.dm.ADO_DB, record(4, kHouseholdWork));
    EXPECT_EQ(cell(5), 8);
    EXPECT_EQ(cell(31), 7);
    EXPECT_EQ(cell(5, HouseholdPlant::kWorker, kAveragePiecework, 1), 2);
    EXPECT_EQ(cell(5, HouseholdPlant::kWorker, kHouseholdWork), 4);
    EXPECT_EQ(rows(), 3); // day and night average piecework, household work
}

// Older clients leave the night flag empty: such a record is day work in the day the save writes
// and in the register's "Ноч." column, as in the rebuild and the sheets.
TEST_F(HouseholdStepsTest, ARecordWithAnEmptyNightFlagIsDayWorkInTheSavedDayAndTheRegister) {
    saveHouseholdRecord(m.dm.ADO_DB, record(5));
    // Null flags stand for a record left by an older client.
    db.exec("update accounts_dep.fatigue set i_night=null, i_holiday=null");
    saveHouseholdRecord(m.dm.ADO_DB, record(3));
    // The 5 hours with null flags still count in the day row (night flag 0) next to the new 3,
    // giving 8.
    EXPECT_EQ(cell(5), 8);
    // The register is opened through Dataset, the way the program reads it, for the same day.
    Dataset list(m.dm.ADO_DB, QStringLiteral("list"), QString::fromUtf8(kHouseholdListSql));
    list.setParam(QStringLiteral("d_date"), kDay);
    list.open();
    ASSERT_EQ(list.recordCount(), 2);
    for (list.first(); !list.eof(); list.next()) {
        // Null flags show as empty in both columns, the same as 0.
        EXPECT_EQ(list.asString(QStringLiteral("s_night")), "");
        EXPECT_EQ(list.asString(QStringLiteral("s_holiday")), "");
    }
}

TEST_F(HouseholdStepsTest, ChangeRewritesTheDayAndKeepsTheRecordsDate) {
    saveHouseholdRecord(m.dm.ADO_DB, record(5));
    const int id = lastId();
    HouseholdRecord changed = record(2, kAveragePiecework, false, QDate(2024, 3, 20));
    // withId turns the built record into a change of the stored one.
    ASSERT_EQ(saveHouseholdRecord(m.dm.ADO_DB, withId(changed, id)), Outcome::Saved);
    // The hours are rewritten on March 5, where the record stays. The date in the change (the
    // 20th) is not written, so day 20 remains empty.
    EXPECT_EQ(cell(5), 2);
    EXPECT_TRUE(cell(20).isNull());
    EXPECT_EQ(db.scalar("select d_date from accounts_dep.fatigue").toDate(), kDay);
}

// Each case moves a record off its time-sheet row. The old day must be recomputed from the records
// left there, not just left as it was.
TEST_F(HouseholdStepsTest, ChangeMovingARecordRecomputesTheDayItLeft) {
    struct Case {
        const char* what;
        int worker, kind;
        bool night;
    } cases[] = {
        {"to another worker", HouseholdPlant::kOtherWorker, kAveragePiecework, false},
        {"to another kind", HouseholdPlant::kWorker, kHouseholdWork, false},
        {"to night work", HouseholdPlant::kWorker, kAveragePiecework, true},
    };
    for (const Case& c : cases) {
        // Both tables are emptied, so each case starts with no records and no time-sheet rows.
        db.exec("delete from accounts_dep.fatigue");
        db.exec("delete from accounts_dep.h_tabel");
        saveHouseholdRecord(m.dm.ADO_DB, record(5));
        const int moved = lastId();
        // Day 5 holds 5 + 3 = 8, and day 6 holds one record of 6.
        saveHouseholdRecord(m.dm.ADO_DB, record(3));
        saveHouseholdRecord(m.dm.ADO_DB, record(6, kAveragePiecework, false, kDay.addDays(1)));
        const int alone = lastId();
        ASSERT_EQ(saveHouseholdRecord(m.dm.ADO_DB, withId(record(5, c.kind, c.night, kDay, c.worker), moved)),
                  Outcome::Saved);
        // Moving the 5-hour record leaves 3 on the old row and puts 5 on the target row.
        EXPECT_EQ(cell(5), 3) << c.what;
        EXPECT_EQ(cell(5, c.worker, c.kind, c.night ? 1 : 0), 5) << c.what;
        // Moving the only record of a day empties that day and keeps the row's other days.
        saveHouseholdRecord(m.dm.ADO_DB, withId(record(6, c.kind, c.night, kDay.addDays(1), c.worker), alone));
        // The day the only record left is null, not 0. Day 5 of the same row keeps its 3, so the
        // row stays.
        EXPECT_TRUE(cell(6).isNull()) << c.what;
        EXPECT_EQ(cell(5), 3) << c.what;
        EXPECT_EQ(cell(6, c.worker, c.kind, c.night ? 1 : 0), 6) << c.what;
    }
}

// The change carries no snapshot of the listing, so a vanished record is reported as NotFound.
TEST_F(HouseholdStepsTest, ChangeOfARecordAnotherClientDeletedWritesNothing) {
    saveHouseholdRecord(m.dm.ADO_DB, record(5));
    const int id = lastId();
    db.exec("delete from accounts_dep.fatigue");
    // Nothing is re-inserted, and the time sheet is not recomputed: day 5 keeps the 5 it had.
    EXPECT_EQ(saveHouseholdRecord(m.dm.ADO_DB, withId(record(2), id)), Outcome::NotFound);
    EXPECT_EQ(cell(5), 5);
    EXPECT_EQ(db.scalar("select count(*) from accounts_dep.fatigue").toInt(), 0);
}

// Day 5 holds 5 and 3, and day 6 holds 6. Deleting one record leaves the rest of the day's hours.
// Deleting the last one empties the cell (null). The row stays because day 6 is still filled.
TEST_F(HouseholdStepsTest, DeleteLeavesTheRemainingHoursOrAnEmptyDayAndKeepsTheOtherDays) {
    saveHouseholdRecord(m.dm.ADO_DB, record(5));
    const int first = lastId();
    saveHouseholdRecord(m.dm.ADO_DB, record(3));
    const int second = lastId();
    saveHouseholdRecord(m.dm.ADO_DB, record(6, kAveragePiecework, false, kDay.addDays(1)));
    deleteHouseholdRecord(m.dm.ADO_DB, first, HouseholdPlant::kWorker, kAveragePiecework, false, kDay);
    EXPECT_EQ(cell(5), 3);
    deleteHouseholdRecord(m.dm.ADO_DB, second, HouseholdPlant::kWorker, kAveragePiecework, false, kDay);
    EXPECT_TRUE(cell(5).isNull());
    EXPECT_EQ(cell(6), 6);
    EXPECT_EQ(rows(), 1);
}

TEST_F(HouseholdStepsTest, DeleteOfARecordAnotherClientMovedRecomputesTheDayItStandsOn) {
    saveHouseholdRecord(m.dm.ADO_DB, record(5));
    const int id = lastId();
    // Another client moves it to worker 13 after this list was read.
    saveHouseholdRecord(m.dm.ADO_DB,
                        withId(record(5, kAveragePiecework, false, kDay, HouseholdPlant::kOtherWorker), id));
    // The worker passed is the one from before the move. The record is deleted all the same, and
    // the day it now stands on (worker 13) is emptied.
    deleteHouseholdRecord(m.dm.ADO_DB, id, HouseholdPlant::kWorker, kAveragePiecework, false, kDay);
    EXPECT_EQ(db.scalar("select count(*) from accounts_dep.fatigue").toInt(), 0);
    EXPECT_TRUE(cell(5, HouseholdPlant::kOtherWorker).isNull());
    EXPECT_TRUE(cell(5).isNull());
}

TEST_F(HouseholdStepsTest, ARecordAndItsTimeSheetDayAreOneUnit) {
    saveHouseholdRecord(m.dm.ADO_DB, record(5));
    // a time sheet that refuses the day's total (as a server's rule may): the record goes with it
    db.exec("alter table accounts_dep.h_tabel add constraint refuses_ten check (coalesce(d5, 0) < 10)");
    // The failed time-sheet write takes the record's insert with it: still one record.
    EXPECT_THROW(saveHouseholdRecord(m.dm.ADO_DB, record(6)), DbError);
    EXPECT_EQ(db.scalar("select count(*) from accounts_dep.fatigue").toInt(), 1);
    // The failed change leaves the record at 5 hours and the cell at 5.
    EXPECT_THROW(saveHouseholdRecord(m.dm.ADO_DB, withId(record(12), lastId())), DbError);
    EXPECT_EQ(db.scalar("select cnt from accounts_dep.fatigue").toInt(), 5);
    EXPECT_EQ(cell(5), 5);
}

// The household hours and the piece-work hours of a day are one worker's day: together no more
// than 24.
TEST_F(HouseholdStepsTest, AWorkersDayHoldsNoMoreThan24HoursWithHisShiftRecords) {
    using P = HouseholdPlant;
    // Worker 12 has 12 piece-work hours on the 5th. The 24 hours on the 6th and worker 13's 24
    // hours on the 5th do not count toward worker 12's 5th.
    P::shiftRecord(db, P::kWorker, kDay, 10, 0, "5", 12);
    P::shiftRecord(db, P::kWorker, kDay.addDays(1), 10, 0, "5", 24);
    P::shiftRecord(db, P::kOtherWorker, kDay, 10, 0, "5", 24);
    // The night household record adds 4, so the day now holds 16.
    ASSERT_EQ(saveHouseholdRecord(m.dm.ADO_DB, record(4, kHouseholdWork, true)), Outcome::Saved);
    const int night = lastId();
    struct Case {
        int hours = 0;
        int kind = 0;
        Outcome outcome;
    } cases[] = {
        {25, kAveragePiecework, Outcome::RecordOverDay},
        {9, kAveragePiecework, Outcome::DayOverfull}, // 12 + 4 + 9
        {9, kHouseholdWork, Outcome::DayOverfull},
    };
    // 25 hours is refused on its own, as more than a day (RecordOverDay). A 9-hour record of
    // either kind gives 16 + 9 = 25 and is refused with the other 16 hours reported.
    for (const Case& c : cases) {
        int others = -1;
        EXPECT_EQ(savedWithOthers(saveHouseholdRecord(m.dm.ADO_DB, record(c.hours, c.kind)), &others), c.outcome)
            << c.hours;
        if (c.outcome == Outcome::DayOverfull) {
            EXPECT_EQ(others, 16);
        }
    }
    // The refusals wrote nothing: still only the night record, and the average-piecework cell
    // stays empty.
    EXPECT_EQ(db.scalar("select count(*) from accounts_dep.fatigue").toInt(), 1);
    EXPECT_TRUE(cell(5).isNull());
    // 12 + 4 + 8 = 24 is allowed.
    ASSERT_EQ(saveHouseholdRecord(m.dm.ADO_DB, record(8)), Outcome::Saved) << "exactly 24";
    const int day = lastId();
    // a change that adds hours is refused; one that keeps or lowers them is not
    int others = -1;
    // In a change, the record's own old hours are left out of "others": 12 shift hours + 8 day
    // hours = 20. Adding 5 would make 25.
    EXPECT_EQ(
        savedWithOthers(saveHouseholdRecord(m.dm.ADO_DB, withId(record(5, kHouseholdWork, true), night)), &others),
        Outcome::DayOverfull);
    EXPECT_EQ(others, 20);
    // 12 + 8 + 3 = 23 passes. Then 12 + 3 + 9 = 24 passes for the 9-hour change of the day record.
    EXPECT_EQ(saveHouseholdRecord(m.dm.ADO_DB, withId(record(3, kHouseholdWork, true), night)), Outcome::Saved);
    EXPECT_EQ(saveHouseholdRecord(m.dm.ADO_DB, withId(record(9), day)), Outcome::Saved);
    // handed to a worker whose day is full: refused, the record stays his
    EXPECT_EQ(saveHouseholdRecord(m.dm.ADO_DB, withId(record(1, kAveragePiecework, false, kDay, P::kOtherWorker), day)),
              Outcome::DayOverfull);
    // The night record's 3 plus the day record's 9.
    EXPECT_EQ(db.scalar("select sum(cnt) from accounts_dep.fatigue where id_p=12").toInt(), 12);
    EXPECT_EQ(cell(5), 9);
}

TEST_F(HouseholdStepsTest, DatesAreReadDayFirstOnAServerThatReadsThemMonthFirst) {
    readDatesMonthFirst(db);
    // A new module connection opens after the role setting, so its session starts with month-first
    // dates. The dates must still land on March 5.
    HouseholdModule plantClient(db);
    // reset_val shows the session default the role setting gave this connection, as distinct from
    // what the program may set later.
    ASSERT_EQ(plantClient.dm.ADO_DB.scalar("select reset_val from pg_settings where name='DateStyle'").toString(),
              "ISO, MDY")
        << "the server's default for the session";
    saveHouseholdRecord(plantClient.dm.ADO_DB, record(5));
    EXPECT_EQ(db.scalar("select d_date from accounts_dep.fatigue").toDate(), kDay);
    EXPECT_EQ(cell(5), 5);
}

// --- average piecework recomputed from the shift records -------------------------------------------

class RecomputeTest : public HouseholdStepsTest {
protected:
    // The price is read as text, so the column's four decimals show in the comparison.
    QString price(int id) {
        return db.scalar("select price from accounts_dep.fatigue where id=:id", {{"id", id}}).toString();
    }
};

// 10 × 12.5 = 125 in 5 h, plus (4 − 1 rejects) × 10 = 30 in 3 h: 155 / 8 = 19.375 per hour. It is
// stored rounded to two decimals, 19.3800. A day off gives 38.75; night 23.25; both ×2.2 gives
// 42.625, stored as 42.63. A worker without shift records gets 0. Household work and records of
// other months keep their prices.
TEST_F(RecomputeTest, PricesEveryAverageRecordOfTheMonthFromTheWorkersEarningsPerHour) {
    // Worker 12 in March: 10 pieces at 12.5 in 5 hours and (4 - 1) at 10 in 3 hours: 155 in 8 hours.
    HouseholdPlant::shiftRecord(db, HouseholdPlant::kWorker, QDate(2024, 3, 1), 10, 0, "12.5", 5);
    HouseholdPlant::shiftRecord(db, HouseholdPlant::kWorker, QDate(2024, 3, 31), 4, 1, "10", 3);
    // Outside the month: not counted.
    HouseholdPlant::shiftRecord(db, HouseholdPlant::kWorker, QDate(2024, 2, 29), 100, 0, "100", 1);
    HouseholdPlant::shiftRecord(db, HouseholdPlant::kWorker, QDate(2024, 4, 1), 100, 0, "100", 1);
    using P = HouseholdPlant;
    struct Case {
        const char* what;
        int id;
        const char* price;
    } cases[] = {
        {"weekday", P::record(db, P::kWorker, kAveragePiecework, plant.frames, kDay, 4, "1"), "19.3800"},
        {"day off", P::record(db, P::kWorker, kAveragePiecework, plant.frames, QDate(2024, 3, 9), 4, "1", true),
         "38.7500"},
        {"night", P::record(db, P::kWorker, kAveragePiecework, plant.tanks, QDate(2024, 3, 20), 4, "1", false, true),
         "23.2500"},
        {"night of a day off",
         P::record(db, P::kWorker, kAveragePiecework, plant.tanks, QDate(2024, 3, 10), 4, "1", true, true), "42.6300"},
        {"no shift records", P::record(db, P::kIdleWorker, kAveragePiecework, plant.frames, kDay, 4, "99"), "0.0000"},
        {"household work", P::record(db, P::kWorker, kHouseholdWork, plant.frames, kDay, 4, "150"), "150.0000"},
        {"another month", P::record(db, P::kWorker, kAveragePiecework, plant.frames, QDate(2024, 4, 2), 4, "7"),
         "7.0000"},
        {"night flag left empty: day work",
         P::record(db, P::kWorker, kAveragePiecework, plant.tanks, QDate(2024, 3, 21), 4, "1"), "19.3800"},
    };
    // An empty night flag is set after the insert, as an older client leaves it. Such a record is
    // priced as day work, 19.3800.
    db.exec("update accounts_dep.fatigue set i_night=null where d_date='2024-03-21'");
    recomputeAveragePiecework(m.dm.ADO_DB, 3, 2024);
    for (const Case& c : cases)
        EXPECT_EQ(price(c.id), c.price) << c.what;
}

// What the register says of an average-piecework price is what the recomputation stores, for each
// pair of day-off and night flags and for a worker without piece work.
TEST_F(RecomputeTest, TheExplanationGivesThePriceTheRecomputationStores) {
    using P = HouseholdPlant;
    // 155 in 8 hours, as above; a record of another month is not counted.
    P::shiftRecord(db, P::kWorker, QDate(2024, 3, 1), 10, 0, "12.5", 5);
    P::shiftRecord(db, P::kWorker, QDate(2024, 3, 31), 4, 1, "10", 3);
    P::shiftRecord(db, P::kWorker, QDate(2024, 4, 1), 100, 0, "100", 1);
    struct Case {
        int worker = 0;
        bool dayOff = false, night = false;
        const char* why = nullptr;
    } cases[] = {
        {P::kWorker, false, false, "Ср. сдельная за 03.2024: сдельно 155,00 р. за 8 ч = 19,375 за час"},
        {P::kWorker, true, false,
         "Ср. сдельная за 03.2024: сдельно 155,00 р. за 8 ч = 19,375 за час × 2 (выходной) = 38,75 за час"},
        {P::kWorker, false, true,
         "Ср. сдельная за 03.2024: сдельно 155,00 р. за 8 ч = 19,375 за час × 1,2 (ночные) = 23,25 за час"},
        {P::kWorker, true, true,
         "Ср. сдельная за 03.2024: сдельно 155,00 р. за 8 ч = 19,375 за час × 2,2 (выходной и ночные) = 42,63 "
         "за час"},
        {P::kIdleWorker, true, false, "Ср. сдельная за 03.2024: сдельных часов за месяц нет, цена 0,00"},
    };
    const QLocale russian(QLocale::Russian, QLocale::Russia);
    std::vector<int> ids;
    // Each case gets its own average-piecework record on March 5, priced 1, before the
    // recomputation.
    for (const Case& c : cases)
        ids.push_back(P::record(db, c.worker, kAveragePiecework, plant.frames, kDay, 4, "1", c.dayOff, c.night));
    recomputeAveragePiecework(m.dm.ADO_DB, 3, 2024);
    for (size_t i = 0; i < ids.size(); ++i) {
        const Case& c = cases[i];
        // The explanation is built from the month's piecework as read from the shift records, the
        // same input as the recomputation.
        const PieceworkMonth piecework = readPieceworkMonth(m.dm.ADO_DB, c.worker, 3, 2024);
        const Decimal stored = dec(price(ids[i]).toLatin1().constData());
        // Both sides are rounded to four decimals, so the formula's price and the stored price
        // must agree.
        EXPECT_EQ(averagePieceworkPrice(piecework, c.dayOff, c.night).rounded(4).toString(),
                  stored.rounded(4).toString())
            << c.why;
        EXPECT_EQ(averagePieceworkWhy(piecework, 3, 2024, c.dayOff, c.night, stored, russian),
                  QString::fromUtf8(c.why));
    }
    // A price the recomputation has not set yet is shown beside what it would set.
    EXPECT_EQ(averagePieceworkWhy(readPieceworkMonth(m.dm.ADO_DB, P::kWorker, 3, 2024), 3, 2024, true, false, dec("1"),
                                  russian),
              "Ср. сдельная за 03.2024: сдельно 155,00 р. за 8 ч = 19,375 за час × 2 (выходной) = 38,75 за час. "
              "Сохранённая цена 1,00; пересчёт даст 38,75");
}

// Shift records point at product 101. The prices must stay 19.38 by day and 23.25 at night whether
// the catalogue grows by a thousand products or loses every one, 101 included.
TEST_F(RecomputeTest, ThePricesDoNotDependOnTheProductCatalogue) {
    using P = HouseholdPlant;
    P::shiftRecord(db, P::kWorker, QDate(2024, 3, 1), 10, 0, "12.5", 5);
    P::shiftRecord(db, P::kWorker, QDate(2024, 3, 31), 4, 1, "10", 3);
    const int day = P::record(db, P::kWorker, kAveragePiecework, plant.frames, kDay, 4, "1");
    const int night = P::record(db, P::kWorker, kAveragePiecework, plant.tanks, kDay, 4, "1", false, true);
    struct Case {
        const char* catalogue;
        const char* change;
    } cases[] = {
        {"the plant's two products", nullptr},
        {"a thousand products more", "insert into cmn_gds_and_srv.gds_and_srv (id, s_caption, id_msm_bs, massa) "
                                     "select 1000 + g, 'Изделие ' || g, 6, 1 from generate_series(1, 1000) g"},
        {"no products at all", "delete from cmn_gds_and_srv.gds_and_srv"},
    };
    for (const Case& c : cases) {
        if (c.change)
            db.exec(QString::fromUtf8(c.change));
        // Prices go back to 1 before each round, so a value left from the previous round cannot
        // pass.
        db.exec("update accounts_dep.fatigue set price=1");
        recomputeAveragePiecework(m.dm.ADO_DB, 3, 2024);
        EXPECT_EQ(price(day), "19.3800") << c.catalogue;
        EXPECT_EQ(price(night), "23.2500") << c.catalogue;
    }
}

// 10 × 3 in 2 h = 15 per hour for December 2024. Counting the January 1st record would give (30 +
// 500) / 4 = 132.5, so the period ends before January 1st. Records of other months keep their
// price of 1.
TEST_F(RecomputeTest, DecemberTakesTheShiftRecordsUpToTheFirstOfJanuary) {
    using P = HouseholdPlant;
    P::shiftRecord(db, P::kWorker, QDate(2024, 12, 31), 10, 0, "3", 2);
    P::shiftRecord(db, P::kWorker, QDate(2025, 1, 1), 10, 0, "50", 2);
    P::shiftRecord(db, P::kWorker, QDate(2023, 12, 15), 10, 0, "70", 2);
    const int december = P::record(db, P::kWorker, kAveragePiecework, plant.frames, QDate(2024, 12, 2), 3, "1");
    const int january = P::record(db, P::kWorker, kAveragePiecework, plant.frames, QDate(2025, 1, 2), 3, "1");
    const int lastYear = P::record(db, P::kWorker, kAveragePiecework, plant.frames, QDate(2023, 12, 2), 3, "1");
    recomputeAveragePiecework(m.dm.ADO_DB, 12, 2024);
    EXPECT_EQ(price(december), "15.0000");
    EXPECT_EQ(price(january), "1.0000");
    EXPECT_EQ(price(lastYear), "1.0000");
}

TEST_F(RecomputeTest, DatesAreReadDayFirstOnAServerThatReadsThemMonthFirst) {
    readDatesMonthFirst(db);
    HouseholdModule plantClient(db);
    ASSERT_EQ(plantClient.dm.ADO_DB.scalar("select reset_val from pg_settings where name='DateStyle'").toString(),
              "ISO, MDY")
        << "the server's default for the session";
    using P = HouseholdPlant;
    // Month first, "01.4.2024" would be the 4th of January and leave March out.
    P::shiftRecord(db, P::kWorker, QDate(2024, 3, 20), 10, 0, "6", 3);
    // 10 × 6 in 3 h = 20 per hour, but only if the March 20th shift record falls inside March.
    const int id = P::record(db, P::kWorker, kAveragePiecework, plant.frames, kDay, 3, "1");
    recomputeAveragePiecework(plantClient.dm.ADO_DB, 3, 2024);
    EXPECT_EQ(price(id), "20.0000");
}

// --- two clients at once ------------------------------------------------------------------------

TEST_F(HouseholdStepsTest, TwoClientsSavingTheFirstRecordsOfAMonthMakeOneRow) {
    // The first desk's save stays uncommitted inside this transaction, including the time-sheet
    // row it inserts for March.
    Transaction open(m.dm.ADO_DB);
    saveHouseholdRecord(m.dm.ADO_DB, record(5));
    // The second client saves March 6 while the first holds its row. The last lambda commits the
    // first transaction, and the second must have waited for that. It then fills the same row
    // instead of inserting a second one.
    const SecondClient other = runSecondClient(
        db,
        [&](TDataModule6& dm) { saveHouseholdRecord(dm.ADO_DB, record(3, kAveragePiecework, false, kDay.addDays(1))); },
        [&] { open.commit(); });
    EXPECT_TRUE(other.waited) << "the second client did not wait for the first";
    EXPECT_EQ(other.failure, "");
    EXPECT_EQ(rows(), 1);
    EXPECT_EQ(cell(5), 5);
    EXPECT_EQ(cell(6), 3);
}

TEST_F(HouseholdStepsTest, TwoDesksCannotBothFillTheSameWorkersDay) {
    // The first desk has 20 piece-work hours of the worker's day written and not committed; the
    // second adds 5 hours of household work: another time-sheet row, the same day.
    Transaction open(m.dm.ADO_DB);
    // Worker 12's 20 hours of shift work, written uncommitted by the first desk.
    ShiftRecord pieces;
    pieces.workerId = HouseholdPlant::kWorker;
    pieces.productId = 101;
    pieces.price = dec("5");
    pieces.quantity = QStringLiteral("10");
    pieces.rejects = QStringLiteral("0");
    pieces.hours = QStringLiteral("20");
    pieces.date = kDay;
    ASSERT_EQ(saveShiftRecord(m.dm.ADO_DB, asSaved(pieces, 0, kDay)), Outcome::Saved);
    int outcome = -1;
    // The second desk adds 5 hours: 20 + 5 = 25. It must wait for the commit and then see the 20
    // hours, or both saves would pass.
    const SecondClient other = runSecondClient(
        db, [&](TDataModule6& dm) { outcome = saveHouseholdRecord(dm.ADO_DB, record(5)).kind; },
        [&] { open.commit(); });
    EXPECT_TRUE(other.waited) << "the second desk did not wait for the first";
    EXPECT_EQ(other.failure, "");
    EXPECT_EQ(static_cast<Outcome::Kind>(outcome), Outcome::DayOverfull);
    // The refused save wrote no household record.
    EXPECT_EQ(db.scalar("select count(*) from accounts_dep.fatigue").toInt(), 0);
}

TEST_F(HouseholdStepsTest, SavesAndDeletesWaitForARebuildOfTheMonth) {
    saveHouseholdRecord(m.dm.ADO_DB, record(5));
    const int id = lastId();
    // Step 0 saves and step 1 deletes. Each must wait while another transaction holds the month
    // exclusively.
    for (int step = 0; step < 2; ++step) {
        Transaction rebuild(m.dm.ADO_DB);
        lockTimesheetMonth(m.dm.ADO_DB, 3, 2024, MonthLock::Exclusive);
        const SecondClient other = runSecondClient(
            db,
            [&](TDataModule6& dm) {
                if (step == 0)
                    saveHouseholdRecord(dm.ADO_DB, record(3));
                else
                    deleteHouseholdRecord(dm.ADO_DB, id, HouseholdPlant::kWorker, kAveragePiecework, false, kDay);
            },
            [&] { rebuild.commit(); });
        EXPECT_TRUE(other.waited) << "step " << step << " did not wait for the rebuild";
        EXPECT_EQ(other.failure, "");
    }
    // After both steps, the 5-hour record is deleted and the 3-hour one is saved.
    EXPECT_EQ(cell(5), 3);
}

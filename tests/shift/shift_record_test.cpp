// Saving and deleting shift records with the roll-up of the worker's day into the time sheet,
// the duplicate rule, the price rule, and two clients saving at the same moment.
#include "data/db_error.h"
#include "tests/shift/shift_fixture.h"
#include "timesheets/household_steps.h"

#include <QLocale>
#include <gtest/gtest.h>

namespace {
const QDate kDay(2024, 3, 5);
const QDate kToday(2024, 3, 7);
} // namespace

class ShiftRecordTest : public ::testing::Test {
protected:
    TestDb db;
    ShiftPlant plant{db};
    ShiftModule m{db};

    ShiftRecord record(int hours, const QDate& day = kDay, int oper = 0, int worker = ShiftPlant::kWorker) const {
        ShiftRecord r;
        r.workerId = worker;
        r.productId = ShiftPlant::kFrame;
        r.operId = oper == 0 ? plant.welding : oper;
        r.price = *Decimal::parse(u"12.5");
        r.quantity = QStringLiteral("10");
        r.rejects = QStringLiteral("1");
        r.hours = QString::number(hours);
        r.shift = 1;
        r.date = day;
        return r;
    }
    Outcome save(const ShiftRecord& r, int changedId = 0) {
        return saveShiftRecord(m.dm.ADO_DB, asSaved(r, changedId, kToday));
    }
    int lastId() { return db.scalar("select max(id) from accounts_dep.smena").toInt(); }
    // The day's cell of worker 12's row for shift 1 of March 2024 (null when empty).
    QVariant cell(int day, int worker = ShiftPlant::kWorker, int shift = 1) {
        return db.scalar(QStringLiteral("select d%1 from accounts_dep.h_tabel where w_id=:w and smena=:s and month=3 "
                                        "and year=2024")
                             .arg(day),
                         {{"w", worker}, {"s", shift}});
    }
    int rows(int worker = ShiftPlant::kWorker) {
        return db.scalar("select count(*) from accounts_dep.h_tabel where w_id=:w", {{"w", worker}}).toInt();
    }
};

TEST(ShiftPrice, DayOffAndShiftFactorsRoundedHalfToEvenWithAPoint) {
    const RussianLocale russian;
    struct Case {
        const char* base; // the lowest norm price as the server sends it
        bool dayOff;
        int shift;
        const char* stored;
    } cases[] = {
        {"10", false, 1, "10"},
        {"10", false, 2, "10"},
        {"10", false, 3, "12"},
        {"10", false, 4, "15"},
        {"10", true, 1, "20"},
        {"10", true, 2, "20"},
        {"10", true, 3, "24"},
        {"10", true, 4, "30"},
        {"0.3333333333333333", false, 1, "0.3333"},
        {"12.34567", true, 3, "29.6296"}, // 29.629608
        {"1.23445", false, 1, "1.2344"},  // a half goes to the even neighbour
        {"1.23455", false, 1, "1.2346"},
        {"0.00005", false, 1, "0"},
        {"2.675", false, 4, "4.0125"},    // exactly 4.0125 on the digits, nothing to round
        {"0.6172225", true, 3, "1.4813"}, // 1.481334: the product is taken on the digits
        // Norm prices keep any number of decimals: read into a double these become 1.00015 and
        // 1.000175 (x 2 = 2.00035), true halves that round up.
        {"1.00014999999999999999", false, 1, "1.0001"},
        {"1.000174999999999999999", true, 1, "2.0003"},
        // more digits than a double holds at all
        {"12345678901234.56785", false, 1, "12345678901234.5678"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(storedPriceText(shiftRecordPrice(*Decimal::parse(QString::fromLatin1(c.base)), c.dayOff, c.shift)),
                  c.stored)
            << c.base << " day off " << c.dayOff << " shift " << c.shift;
}

TEST_F(ShiftRecordTest, NewRecordIsStoredMarkedNoWithTheRoundedPrice) {
    ShiftRecord r = record(4);
    r.price = Decimal::fromDouble(1.0 / 3.0);
    r.colour = 9010;
    ASSERT_EQ(save(r), Outcome::Saved);
    EXPECT_EQ(db.scalar("select concat_ws('|', w_id, i_id, o_id, cena, kol_vo, brak, data, smena, color, time, "
                        "vvod::date, ok, prize, id_doc, id_doc_item, f_gds_qty_use, id_gds_use, id_cons_use) "
                        "from accounts_dep.smena")
                  .toString(),
              QStringLiteral("12|101|%1|0.3333|10|1|2024-03-05|1|9010|4|2024-03-07|no|0|0|0|0|0|0").arg(plant.welding));
}

TEST_F(ShiftRecordTest, RollUpExampleOfTwoRecordsAndADelete) {
    ASSERT_EQ(save(record(4)), Outcome::Saved);
    EXPECT_EQ(cell(5).toInt(), 4);
    ASSERT_EQ(save(record(3, kDay, plant.painting)), Outcome::Saved);
    const int threeHours = lastId();
    EXPECT_EQ(rows(), 1);
    EXPECT_EQ(cell(5).toInt(), 7);
    EXPECT_EQ(db.scalar("select concat_ws('|', smena, w_id, month, year, i_type, i_night) from accounts_dep.h_tabel")
                  .toString(),
              "1|12|3|2024|0|0");

    EXPECT_EQ(deleteShiftRecord(m.dm.ADO_DB, threeHours), Outcome::Deleted);
    EXPECT_EQ(db.scalar("select count(*) from accounts_dep.smena").toInt(), 1);
    EXPECT_EQ(cell(5).toInt(), 4);
    EXPECT_EQ(rows(), 1);
}

// A plant's server reads date texts month first unless told otherwise; the program's session reads
// them day first whatever the server's default.
TEST(ShiftRecordOnAPlantServer, DatesAreReadDayFirstUnderIsoMdy) {
    TestDb db;
    ShiftPlant plant(db);
    db.setServerDateStyle(QStringLiteral("ISO, MDY"));
    ShiftModule m(db);
    ASSERT_EQ(m.dm.ADO_DB.scalar(QStringLiteral("select '05.03.2024'::date")).toDate(), QDate(2024, 3, 5));
    ShiftRecord r;
    r.workerId = ShiftPlant::kWorker;
    r.productId = ShiftPlant::kFrame;
    r.operId = plant.welding;
    r.price = Decimal::fromInt(10);
    r.quantity = r.rejects = r.hours = QStringLiteral("1");
    for (const QDate& day : {QDate(2024, 3, 5), QDate(2024, 3, 13), QDate(2024, 3, 31)}) {
        r.date = day;
        ASSERT_EQ(saveShiftRecord(m.dm.ADO_DB, asSaved(r, 0, day)), Outcome::Saved) << day.toString().toStdString();
        EXPECT_EQ(
            db.scalar("select count(*) from accounts_dep.smena where data=:d and vvod::date=:d", {{"d", day}}).toInt(),
            1)
            << day.toString().toStdString();
        EXPECT_EQ(
            db.scalar(QStringLiteral("select d%1 from accounts_dep.h_tabel where w_id=12").arg(day.day())).toInt(), 1);
    }
    // a new session after the connection is re-opened reads them day first as well
    m.dm.ADO_DB.open();
    EXPECT_EQ(m.dm.ADO_DB.scalar(QStringLiteral("select '12.01.2024'::date")).toDate(), QDate(2024, 1, 12));
}

TEST_F(ShiftRecordTest, FirstAndLastDayOfTheMonthAndZeroHours) {
    ASSERT_EQ(save(record(8, QDate(2024, 3, 1))), Outcome::Saved);
    EXPECT_EQ(cell(1).toInt(), 8);
    EXPECT_TRUE(cell(2).isNull()) << "a day never written stays empty";
    ASSERT_EQ(save(record(6, QDate(2024, 3, 31))), Outcome::Saved);
    EXPECT_EQ(cell(31).toInt(), 6);
    EXPECT_EQ(cell(1).toInt(), 8);
    ASSERT_EQ(save(record(0, QDate(2024, 3, 15))), Outcome::Saved);
    EXPECT_FALSE(cell(15).isNull());
    EXPECT_EQ(cell(15).toInt(), 0);
    EXPECT_EQ(rows(), 1);
    // another shift and another month each have a row of their own
    ShiftRecord night = record(5);
    night.shift = 3;
    ASSERT_EQ(save(night), Outcome::Saved);
    ASSERT_EQ(save(record(2, QDate(2024, 4, 5))), Outcome::Saved);
    EXPECT_EQ(cell(5, ShiftPlant::kWorker, 3).toInt(), 5);
    EXPECT_EQ(rows(), 3);
}

TEST_F(ShiftRecordTest, DeletingTheLastRecordOfADayEmptiesOnlyThatDay) {
    ASSERT_EQ(save(record(4)), Outcome::Saved);
    ASSERT_EQ(save(record(2, kDay.addDays(1))), Outcome::Saved);
    const int second = lastId();
    EXPECT_EQ(deleteShiftRecord(m.dm.ADO_DB, second), Outcome::Deleted);
    EXPECT_EQ(rows(), 1);
    EXPECT_TRUE(cell(6).isNull());
    EXPECT_EQ(cell(5).toInt(), 4);
    // a day whose remaining records have 0 hours shows 0, as a rebuild would
    ASSERT_EQ(save(record(0, kDay, plant.painting)), Outcome::Saved);
    EXPECT_EQ(deleteShiftRecord(m.dm.ADO_DB, db.scalar("select id from accounts_dep.smena where time=4").toInt()),
              Outcome::Deleted);
    EXPECT_FALSE(cell(5).isNull());
    EXPECT_EQ(cell(5).toInt(), 0);
}

TEST_F(ShiftRecordTest, ChangeRewritesTheNewDayAndRecomputesTheDayItLeft) {
    ASSERT_EQ(save(record(4)), Outcome::Saved);
    const int id = lastId();
    db.exec("update accounts_dep.smena set ok='ok', prize=5, id_doc=77 where id=:id", {{"id", id}});
    ASSERT_EQ(save(record(6), id), Outcome::Saved);
    EXPECT_EQ(cell(5).toInt(), 6);
    // moved to another day: the new day gets its total, the old one loses the hours in the same step
    ASSERT_EQ(save(record(6, kDay.addDays(2)), id), Outcome::Saved);
    EXPECT_EQ(cell(7).toInt(), 6);
    EXPECT_TRUE(cell(5).isNull()) << "no record is left on the 5th";
    EXPECT_EQ(db.scalar("select concat_ws('|', data, time, ok, prize, id_doc, vvod::date) from accounts_dep.smena")
                  .toString(),
              "2024-03-07|6|ok|0|0|2024-03-07");
}

TEST_F(ShiftRecordTest, AMoveToAnotherWorkerShiftOrDateLeavesEachDayItsOwnTotal) {
    // worker 12 keeps a 2-hour painting on the 5th in shift 1 whatever happens to the welding
    ASSERT_EQ(save(record(2, kDay, plant.painting)), Outcome::Saved);
    ASSERT_EQ(save(record(4)), Outcome::Saved);
    const int id = lastId();
    ASSERT_EQ(cell(5).toInt(), 6);
    struct Case {
        const char* what;
        std::function<void(ShiftRecord&)> move;
        int worker, shift, day; // where the 4 hours land
    } cases[] = {
        {"to worker 13", [](ShiftRecord& r) { r.workerId = ShiftPlant::kOtherWorker; }, ShiftPlant::kOtherWorker, 1, 5},
        {"back to worker 12", [](ShiftRecord&) {}, ShiftPlant::kWorker, 1, 5},
        {"to shift 3", [](ShiftRecord& r) { r.shift = 3; }, ShiftPlant::kWorker, 3, 5},
        {"to the 20th in shift 2 of worker 13",
         [](ShiftRecord& r) {
             r.shift = 2;
             r.workerId = ShiftPlant::kOtherWorker;
             r.date = QDate(2024, 3, 20);
         },
         ShiftPlant::kOtherWorker, 2, 20},
        {"home again", [](ShiftRecord&) {}, ShiftPlant::kWorker, 1, 5},
    };
    for (const Case& c : cases) {
        ShiftRecord r = record(4);
        c.move(r);
        ASSERT_EQ(save(r, id), Outcome::Saved) << c.what;
        // every (worker, shift, day) cell of March equals the hours of its records
        EXPECT_EQ(db.scalar("select count(*) from accounts_dep.h_tabel h, generate_series(1, 31) d "
                            "where h.month=3 and h.year=2024 and coalesce((to_jsonb(h)->>('d'||d))::int, -1) <> "
                            "coalesce((select sum(time) from accounts_dep.smena s where s.w_id=h.w_id and "
                            "s.smena=h.smena and s.data=make_date(2024, 3, d)), -1)")
                      .toInt(),
                  0)
            << c.what;
        EXPECT_EQ(cell(c.day, c.worker, c.shift).toInt(), c.worker == ShiftPlant::kWorker && c.shift == 1 ? 6 : 4)
            << c.what;
    }
    EXPECT_EQ(cell(5).toInt(), 6);
    EXPECT_TRUE(cell(20, ShiftPlant::kOtherWorker, 2).isNull());
    EXPECT_TRUE(cell(5, ShiftPlant::kOtherWorker, 1).isNull());
    EXPECT_TRUE(cell(5, ShiftPlant::kWorker, 3).isNull());
}

TEST_F(ShiftRecordTest, AChangeOrDeleteOfARecordAnotherClientDeletedWritesNothing) {
    ASSERT_EQ(save(record(4)), Outcome::Saved);
    const int id = lastId();
    db.exec("delete from accounts_dep.smena where id=:id", {{"id", id}});
    db.exec("delete from accounts_dep.h_tabel");
    // a change onto another day would otherwise write a 0-hour day there
    EXPECT_EQ(save(record(6, kDay.addDays(1)), id), Outcome::NotFound);
    EXPECT_EQ(deleteShiftRecord(m.dm.ADO_DB, id), Outcome::NotFound);
    EXPECT_EQ(rows(), 0);
    EXPECT_EQ(db.scalar("select count(*) from accounts_dep.smena").toInt(), 0);
}

TEST_F(ShiftRecordTest, DeleteRecomputesTheDayTheRecordIsStoredOn) {
    ASSERT_EQ(save(record(4)), Outcome::Saved);
    const int id = lastId();
    // another client has moved the record to the 9th since this client listed it on the 5th
    ASSERT_EQ(save(record(4, kDay.addDays(4)), id), Outcome::Saved);
    ASSERT_EQ(cell(9).toInt(), 4);
    EXPECT_EQ(deleteShiftRecord(m.dm.ADO_DB, id), Outcome::Deleted);
    EXPECT_TRUE(cell(9).isNull());
    EXPECT_TRUE(cell(5).isNull());
}

TEST_F(ShiftRecordTest, DuplicateRuleForNewAndChangedRecords) {
    ASSERT_EQ(save(record(4)), Outcome::Saved);
    const int first = lastId();
    struct Case {
        const char* what;
        std::function<void(ShiftRecord&)> change;
        Outcome expected;
    } cases[] = {
        {"the same record again", [](ShiftRecord&) {}, Outcome::Duplicate},
        {"other hours, quantity and price only",
         [](ShiftRecord& r) {
             r.hours = "2";
             r.quantity = "99";
             r.price = Decimal::fromInt(1);
         },
         Outcome::Duplicate},
        {"other colour", [](ShiftRecord& r) { r.colour = 3020; }, Outcome::Saved},
        {"other worker", [](ShiftRecord& r) { r.workerId = ShiftPlant::kOtherWorker; }, Outcome::Saved},
        {"other operation", [this](ShiftRecord& r) { r.operId = plant.painting; }, Outcome::Saved},
        {"other product", [](ShiftRecord& r) { r.productId = ShiftPlant::kTank; }, Outcome::Saved},
        {"other date", [](ShiftRecord& r) { r.date = kDay.addDays(1); }, Outcome::Saved},
        {"other shift", [](ShiftRecord& r) { r.shift = 2; }, Outcome::Saved},
    };
    int expectedRecords = 1;
    for (const Case& c : cases) {
        ShiftRecord r = record(4);
        c.change(r);
        EXPECT_EQ(save(r), c.expected) << c.what;
        expectedRecords += c.expected == Outcome::Saved ? 1 : 0;
        EXPECT_EQ(db.scalar("select count(*) from accounts_dep.smena").toInt(), expectedRecords) << c.what;
    }
    // A change is compared with the other records only.
    ShiftRecord same = record(5);
    EXPECT_EQ(save(same, first), Outcome::Saved) << "unchanged key, own id excluded";
    ShiftRecord other = record(5);
    other.colour = 3020; // the values of another record of the same shift and date
    EXPECT_EQ(save(other, first), Outcome::Duplicate);
    EXPECT_EQ(db.scalar("select color from accounts_dep.smena where id=:id", {{"id", first}}).toInt(), 0);
    EXPECT_EQ(cell(5).toInt(), 5 + 4 + 4 + 4) << "rows of worker 12, shift 1, 05.03: own 5, colour, operation, product";
}

TEST_F(ShiftRecordTest, ARefusedRollUpLeavesNoRecordBehind) {
    // a time sheet that refuses the day's total (as a server's rule may): the record goes with it
    db.exec("alter table accounts_dep.h_tabel add constraint refuses_ten check (coalesce(d5, 0) < 10)");
    EXPECT_THROW(save(record(12)), DbError);
    EXPECT_EQ(db.scalar("select count(*) from accounts_dep.smena").toInt(), 0);
    EXPECT_EQ(rows(), 0);
    // the connection is usable again at once
    ASSERT_EQ(save(record(4)), Outcome::Saved);
    const int id = lastId();
    EXPECT_THROW(save(record(12), id), DbError);
    EXPECT_EQ(db.scalar("select time from accounts_dep.smena").toInt(), 4);
    EXPECT_EQ(cell(5).toInt(), 4);
}

TEST_F(ShiftRecordTest, ValuesNoRecordCanHaveAreRefusedBeforeAnythingIsWritten) {
    struct Case {
        const char* quantity = nullptr;
        const char* rejects = nullptr;
        int hours = 0;
        Outcome outcome;
    } cases[] = {
        {"2", "3", 4, Outcome::RejectsOverQuantity}, // worth less than nothing
        {"0", "1", 4, Outcome::RejectsOverQuantity},
        {"10", "1", 25, Outcome::RecordOverDay}, // more than a day in one record
        {"999999999", "9999", 9999, Outcome::RecordOverDay},
    };
    ASSERT_EQ(save(record(4, kDay.addDays(1))), Outcome::Saved);
    const int kept = lastId();
    for (const Case& c : cases) {
        ShiftRecord r = record(c.hours);
        r.quantity = QString::fromLatin1(c.quantity);
        r.rejects = QString::fromLatin1(c.rejects);
        EXPECT_EQ(save(r), c.outcome) << c.quantity << " " << c.rejects << " " << c.hours;
        EXPECT_EQ(save(r, kept), c.outcome) << "change: " << c.quantity << " " << c.rejects << " " << c.hours;
    }
    EXPECT_EQ(db.scalar("select count(*) from accounts_dep.smena").toInt(), 1);
    EXPECT_EQ(db.scalar("select concat_ws('|', kol_vo, brak, time, data) from accounts_dep.smena").toString(),
              "10|1|4|2024-03-06");
    EXPECT_TRUE(cell(5).isNull());
    // as many rejects as pieces, and a whole day, are real records
    ShiftRecord all = record(24);
    all.rejects = all.quantity;
    EXPECT_EQ(save(all), Outcome::Saved);
}

// A worker's day is all his hours: every shift, overtime and his household records.
TEST_F(ShiftRecordTest, AWorkersDayHoldsNoMoreThan24HoursOverAllHisWork) {
    ShiftRecord first = record(10);
    ASSERT_EQ(save(first), Outcome::Saved);
    ShiftRecord overtime = record(8);
    overtime.shift = 4;
    ASSERT_EQ(save(overtime), Outcome::Saved);
    db.exec("insert into accounts_dep.fatigue (id_o, id_p, id_nom, d_date, i_mnth, i_year, i_smena, cnt, price) "
            "values (7777, 12, 1, '2024-03-05', 3, 2024, 1, 4, 100)");
    // records of another worker or another day do not count
    ASSERT_EQ(save(record(20, kDay, 0, ShiftPlant::kOtherWorker)), Outcome::Saved);
    ASSERT_EQ(save(record(20, kDay.addDays(1))), Outcome::Saved);

    ShiftRecord second = record(3, kDay, plant.tankWelding);
    second.productId = ShiftPlant::kTank;
    second.shift = 2;
    int others = -1;
    EXPECT_EQ(savedWithOthers(saveShiftRecord(m.dm.ADO_DB, asSaved(second, 0, kToday)), &others), Outcome::DayOverfull);
    EXPECT_EQ(others, 22);
    EXPECT_EQ(db.scalar("select count(*) from accounts_dep.smena where w_id=12 and data='2024-03-05'").toInt(), 2);
    EXPECT_TRUE(cell(5, ShiftPlant::kWorker, 2).isNull()) << "no time-sheet day for the refused record";

    second.hours = QStringLiteral("2"); // exactly 24
    ASSERT_EQ(save(second), Outcome::Saved);
    const int secondId = lastId();
    EXPECT_EQ(cell(5, ShiftPlant::kWorker, 2).toInt(), 2);

    // a change that adds an hour is refused, one that takes the record's hours away is not
    second.hours = QStringLiteral("3");
    others = -1;
    EXPECT_EQ(savedWithOthers(saveShiftRecord(m.dm.ADO_DB, asSaved(second, secondId, kToday)), &others),
              Outcome::DayOverfull);
    EXPECT_EQ(others, 22);
    EXPECT_EQ(db.scalar("select time from accounts_dep.smena where id=:id", {{"id", secondId}}).toInt(), 2);
    EXPECT_EQ(cell(5, ShiftPlant::kWorker, 2).toInt(), 2);
    second.hours = QStringLiteral("1");
    EXPECT_EQ(save(second, secondId), Outcome::Saved);
    // moved to a day that has 20 hours already: 1 fits, the whole first record does not
    second.date = kDay.addDays(1);
    EXPECT_EQ(save(second, secondId), Outcome::Saved);
    first.date = kDay.addDays(1);
    first.colour = 3; // not the 20 hours' own record
    const int firstId = db.scalar("select id from accounts_dep.smena where w_id=12 and data='2024-03-05' and "
                                  "smena=1")
                            .toInt();
    EXPECT_EQ(save(first, firstId), Outcome::DayOverfull);
    EXPECT_EQ(db.scalar("select data::text from accounts_dep.smena where id=:id", {{"id", firstId}}).toString(),
              "2024-03-05");
}

TEST_F(ShiftRecordTest, ADayAlreadyOverfullKeepsItsRecordsChangeable) {
    // left so by an older program: 20 and 10 hours in one day
    ASSERT_EQ(save(record(20)), Outcome::Saved);
    ShiftRecord r = record(4);
    r.shift = 2;
    ASSERT_EQ(save(r), Outcome::Saved);
    const int id = lastId();
    db.exec("update accounts_dep.smena set time=10 where id=:id", {{"id", id}});
    r.hours = QStringLiteral("10");
    r.quantity = QStringLiteral("12");
    EXPECT_EQ(save(r, id), Outcome::Saved) << "the same hours, another quantity";
    r.hours = QStringLiteral("11");
    EXPECT_EQ(save(r, id), Outcome::DayOverfull) << "an hour more on a day of 30";
    r.hours = QStringLiteral("6");
    EXPECT_EQ(save(r, id), Outcome::Saved) << "fewer hours bring the day nearer to 24";
    EXPECT_EQ(
        db.scalar("select concat_ws('|', kol_vo, time) from accounts_dep.smena where id=:id", {{"id", id}}).toString(),
        "12|6");
}

TEST_F(ShiftRecordTest, TypedNumbersMustBeDigits) {
    for (const char* bad : {"", "1;delete from accounts_dep.smena", "-1", "1.5", "١"}) {
        ShiftRecord r = record(4);
        r.quantity = QString::fromUtf8(bad);
        EXPECT_ANY_THROW(save(r)) << bad;
    }
    EXPECT_EQ(db.scalar("select count(*) from accounts_dep.smena").toInt(), 0);
}

// Two clients: the first has saved inside a transaction it has not committed yet; the second
// saves on its own connection and must wait for it instead of counting past its row.
class TwoClientsTest : public ShiftRecordTest {
protected:
    // Runs the second client's save in a thread (a connection belongs to the thread that opens it)
    // and lets the first client commit only once the second waits on the lock.
    Outcome raceAgainstOpenTransaction(const ShiftRecord& first, const ShiftRecord& second) {
        Transaction open(m.dm.ADO_DB);
        EXPECT_EQ(save(first), Outcome::Saved);
        int outcome = -1;
        const SecondClient other = runSecondClient(
            db, [&](TDataModule6& dm) { outcome = saveShiftRecord(dm.ADO_DB, asSaved(second, 0, kToday)).kind; },
            [&] { open.commit(); });
        EXPECT_TRUE(other.waited) << "the second client did not wait for the first";
        EXPECT_EQ(other.failure, "");
        return static_cast<Outcome::Kind>(outcome);
    }
};

TEST_F(TwoClientsTest, FirstRecordsOfAMonthMakeOneTimeSheetRow) {
    EXPECT_EQ(raceAgainstOpenTransaction(record(4), record(3, kDay.addDays(1))), Outcome::Saved);
    EXPECT_EQ(rows(), 1);
    EXPECT_EQ(cell(5).toInt(), 4);
    EXPECT_EQ(cell(6).toInt(), 3);
}

TEST_F(TwoClientsTest, TwoDesksCannotBothFillTheSameWorkersDay) {
    // The first desk has 20 hours of the worker's day written (shift 1, or household work) and
    // not committed; the second adds 5 in another shift, or changes a record there to 5: another
    // time-sheet row, the same day, which must not reach 25.
    ShiftRecord other = record(1, kDay, plant.tankWelding);
    other.productId = ShiftPlant::kTank;
    other.shift = 2;
    ASSERT_EQ(save(other), Outcome::Saved);
    const int otherId = lastId();
    for (const bool household : {false, true}) {
        for (const bool change : {false, true}) {
            SCOPED_TRACE(std::string(household ? "household" : "shift 1") + (change ? ", change" : ", add"));
            ShiftRecord second = other;
            second.hours = QStringLiteral("5");
            if (!change)
                second.colour = 7; // a record of its own
            int outcome = -1;
            {
                Transaction open(m.dm.ADO_DB);
                if (household) {
                    HouseholdRecord h;
                    h.workerId = ShiftPlant::kWorker;
                    h.nomId = 1;
                    h.hours = 20;
                    h.date = kDay;
                    ASSERT_EQ(saveHouseholdRecord(m.dm.ADO_DB, h), Outcome::Saved);
                } else {
                    ASSERT_EQ(save(record(20)), Outcome::Saved);
                }
                const SecondClient desk = runSecondClient(
                    db,
                    [&](TDataModule6& dm) {
                        outcome = saveShiftRecord(dm.ADO_DB, asSaved(second, change ? otherId : 0, kToday)).kind;
                    },
                    [&] { open.commit(); });
                EXPECT_TRUE(desk.waited) << "the second desk did not wait for the first";
                EXPECT_EQ(desk.failure, "");
            }
            EXPECT_EQ(static_cast<Outcome::Kind>(outcome), Outcome::DayOverfull);
            EXPECT_EQ(db.scalar("select sum(time) from accounts_dep.smena where w_id=12 and data='2024-03-05' and "
                                "smena=2")
                          .toInt(),
                      1);
            db.exec("delete from accounts_dep.smena where smena=1");
            db.exec("delete from accounts_dep.fatigue");
        }
    }
}

TEST_F(TwoClientsTest, TheSameRecordSavedTwiceIsKeptOnce) {
    EXPECT_EQ(raceAgainstOpenTransaction(record(4), record(4)), Outcome::Duplicate);
    EXPECT_EQ(db.scalar("select count(*) from accounts_dep.smena").toInt(), 1);
    EXPECT_EQ(cell(5).toInt(), 4);
}

TEST_F(ShiftRecordTest, CommittedWritesAnnounceTheirDaysAndRefusedOnesNothing) {
    QList<Change> heard;
    QObject::connect(&m.dm.ADO_DB.notices(), &Notices::changed, [&](const Change& c) { heard << c; });
    auto days = [&] {
        QStringList out;
        for (const Change& c : heard)
            out << (c.kind == Change::ShiftRecords ? QStringLiteral("records %1/%2").arg(c.day.day()).arg(c.shift)
                    : c.kind == Change::Timesheet  ? QStringLiteral("sheet %1.%2").arg(c.month).arg(c.year)
                                                   : QStringLiteral("other"));
        heard.clear();
        return out.join(u", ");
    };
    const Outcome added = save(record(4));
    ASSERT_EQ(added, Outcome::Saved);
    const int id = lastId();
    EXPECT_EQ(added.id, id) << "a new record's id";
    EXPECT_EQ(days(), "records 5/1, sheet 3.2024");
    EXPECT_EQ(save(record(4)), Outcome::Duplicate);
    EXPECT_EQ(days(), "");
    EXPECT_EQ(save(record(6), id), Outcome::Saved);
    EXPECT_EQ(days(), "records 5/1, sheet 3.2024");
    EXPECT_EQ(save(record(20, kDay, plant.painting)), Outcome::DayOverfull) << "6 + 20 hours";
    EXPECT_EQ(days(), "") << "a refused write is rolled back and announces nothing";
    // a move announces the day it reaches and the day it left
    EXPECT_EQ(save(record(6, kDay.addDays(1)), id), Outcome::Saved);
    EXPECT_EQ(days(), "records 6/1, sheet 3.2024, records 5/1, sheet 3.2024");
    EXPECT_EQ(setAcceptMark(m.dm.ADO_DB, id, QStringLiteral("ok")), Outcome::Saved);
    EXPECT_EQ(days(), "records 6/1");
    EXPECT_EQ(deleteShiftRecord(m.dm.ADO_DB, id), Outcome::Deleted);
    EXPECT_EQ(days(), "records 6/1, sheet 3.2024");
    EXPECT_EQ(deleteShiftRecord(m.dm.ADO_DB, id), Outcome::NotFound);
    EXPECT_EQ(setAcceptMark(m.dm.ADO_DB, id, QStringLiteral("ok")), Outcome::NotFound);
    EXPECT_EQ(days(), "");
}

// What the dialog tells the user about a price must be the arithmetic the record is saved with:
// the same norm, factors and rounding, then the amount from the pieces left after rejects.
TEST(ShiftRecordPriceWhy, TellsTheNormTheFactorsAndTheAmount) {
    struct Case {
        const char* name;
        const char* lowest;
        int norms;
        bool dayOff;
        int shift;
        const char* quantity;
        const char* rejects;
        const char* why;
    };
    const Case cases[] = {
        {"plain", "10", 2, false, 1, "5", "1", "Норма 10,00 (наименьшая из 2); (5 − 1) × 10,00 = 40,00"},
        {"day off", "10", 2, true, 2, "5", "1",
         "Норма 10,00 (наименьшая из 2) × 2 (выходной) = 20,00; (5 − 1) × 20,00 = 80,00"},
        {"shift 3", "10", 2, false, 3, "5", "0",
         "Норма 10,00 (наименьшая из 2) × 1,2 (3-я смена) = 12,00; (5 − 0) × 12,00 = 60,00"},
        {"overtime", "10", 3, false, 4, "5", "1",
         "Норма 10,00 (наименьшая из 3) × 1,5 (сверхурочно) = 15,00; (5 − 1) × 15,00 = 60,00"},
        {"day off and shift 3", "10", 2, true, 3, "5", "1",
         "Норма 10,00 (наименьшая из 2) × 2 (выходной) × 1,2 (3-я смена) = 24,00; (5 − 1) × 24,00 = 96,00"},
        {"one norm only", "0.125", 1, true, 3, "1000", "0",
         "Норма 0,125 × 2 (выходной) × 1,2 (3-я смена) = 0,30; (1000 − 0) × 0,30 = 300,00"},
        // the price is saved with 4 decimals, and the amount is taken on that price
        {"stored rounding", "1.23445", 1, false, 1, "1000", "0", "Норма 1,2344; (1000 − 0) × 1,2344 = 1234,40"},
        {"no norms", "0", 0, true, 3, "5", "1", "Нормы нет: цена 0,00; (5 − 1) × 0,00 = 0,00"},
        {"quantity and rejects empty", "10", 1, false, 1, "", "", "Норма 10,00; (0 − 0) × 10,00 = 0,00"},
    };
    const QLocale russian(QLocale::Russian, QLocale::Russia);
    for (const Case& c : cases) {
        const PriceNorms norms{*Decimal::parse(QString::fromLatin1(c.lowest)), c.norms};
        EXPECT_EQ(shiftRecordPriceWhy(norms, c.dayOff, c.shift, QString::fromLatin1(c.quantity),
                                      QString::fromLatin1(c.rejects), std::nullopt, russian),
                  QString::fromUtf8(c.why))
            << c.name;
    }
}

TEST(ShiftRecordPriceWhy, AStoredPriceThePriceListNoLongerGivesShowsBoth) {
    const QLocale russian(QLocale::Russian, QLocale::Russia);
    const PriceNorms norms{Decimal::fromInt(10), 1};
    EXPECT_EQ(
        shiftRecordPriceWhy(norms, false, 1, QStringLiteral("5"), QStringLiteral("1"), Decimal::fromInt(12), russian),
        QStringLiteral("Норма 10,00. Сохранённая цена 12,00; по прейскуранту сегодня 10,00; (5 − 1) × 12,00 = "
                       "48,00"));
    // the same price as today's: nothing more to say
    EXPECT_EQ(
        shiftRecordPriceWhy(norms, true, 1, QStringLiteral("5"), QStringLiteral("1"), Decimal::fromInt(20), russian),
        QStringLiteral("Норма 10,00 × 2 (выходной) = 20,00; (5 − 1) × 20,00 = 80,00"));
}

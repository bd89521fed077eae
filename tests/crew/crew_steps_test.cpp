// A crew's shift saved at once: the even split, every worker's record with its day rolled up,
// a refused worker keeping the whole crew out, a closed month, and two desks saving the same crew.
#include "closing/month_close.h"
#include "tests/crew/crew_fixture.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

namespace {
const QDate kDay(2024, 3, 9); // a Saturday
const QDate kToday(2024, 3, 11);
const QString kNotSaved = QStringLiteral("Бригада не записана, ни одна запись не сохранена:");
} // namespace

// Examples: 10 over 3 is 3 each with remainder 1, giving {4,3,3}. 2 over 5 gives the two units to
// the first two workers. Zero parts gives an empty list.
TEST(CrewSplit, ATotalGoesEvenlyWithTheRemainderToTheFirstWorkers) {
    const struct {
        long long total = 0;
        int parts = 0;
        QList<long long> shares;
    } cases[] = {
        {10, 3, {4, 3, 3}}, {9, 3, {3, 3, 3}}, {11, 3, {4, 4, 3}},  {2, 5, {1, 1, 0, 0, 0}}, {0, 2, {0, 0}},
        {7, 1, {7}},        {5, 0, {}},        {999999999, 30, {}}, // checked by its sum and spread below
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.total << " / " << c.parts);
        const QList<long long> shares = splitEvenly(c.total, c.parts);
        // The exact list is compared only when the case gives one, or for zero parts, where the
        // empty list is the expected answer.
        if (!c.shares.isEmpty() || c.parts == 0) {
            EXPECT_EQ(shares, c.shares);
        }
        ASSERT_EQ(shares.size(), c.parts);
        long long sum = 0;
        for (long long s : shares)
            sum += s;
        // With zero parts nothing is handed out, so the sum is 0 whatever the total.
        EXPECT_EQ(sum, c.parts == 0 ? 0 : c.total);
        if (!shares.isEmpty()) {
            EXPECT_LE(shares.first() - shares.last(), 1);
            EXPECT_TRUE(std::is_sorted(shares.rbegin(), shares.rend())) << "the larger shares come first";
        }
    }
}

// Each test gets a fresh database, plant and shift module. Saves go through the module's
// connection c(), while db.scalar reads the results separately.
class CrewTest : public ::testing::Test {
protected:
    TestDb db;
    CrewPlant plant{db};
    ShiftModule m{db};

    Connection& c() { return m.dm.ADO_DB; }
    // A welding crew in the third shift of a Saturday: 10 × 2 × 1.2 = 24 a piece.
    Crew welding(QList<CrewMember> members) const {
        Crew crew;
        crew.operId = plant.welding;
        crew.productId = ShiftPlant::kFrame;
        crew.price = shiftRecordPrice(Decimal::fromInt(10), true, 3);
        crew.shift = 3;
        crew.date = kDay;
        crew.entered = kToday;
        crew.members = std::move(members);
        return crew;
    }
    int records() { return db.scalar("select count(*) from accounts_dep.smena").toInt(); }
    // Renders March 2024 sheet rows as worker:shift:hours, using column d9 for the 9th, kDay's
    // day. Workers without a row are simply absent.
    QString sheet() {
        return db
            .scalar("select coalesce(string_agg(w_id || ':' || smena || ':' || coalesce(d9::text, '-'), ' ' order by "
                    "w_id, smena), '') from accounts_dep.h_tabel where month=3 and year=2024")
            .toString();
    }
    // A record entered before the crew: worker, shift, hours (welding on the frame unless said).
    void existing(int worker, int shift, int hours, int oper = 0, int colour = 0) {
        ShiftRecord r;
        r.workerId = worker;
        r.productId = ShiftPlant::kFrame;
        r.operId = oper == 0 ? plant.welding : oper;
        r.price = Decimal::fromInt(10);
        r.quantity = QStringLiteral("1");
        r.rejects = QStringLiteral("0");
        r.hours = QString::number(hours);
        r.colour = colour;
        r.shift = shift;
        r.date = kDay;
        r.entered = kToday;
        ASSERT_EQ(saveShiftRecord(c(), r), Outcome::Saved);
    }
};

TEST_F(CrewTest, EveryWorkerGetsHisRecordAtTheDaysPriceAndHisDayRolledUp) {
    existing(ShiftPlant::kWorker, 3, 2, plant.tankWelding); // the worker's day holds 2 hours already
    QSignalSpy notices(&c().notices(), &Notices::changed);
    const Outcome saved =
        saveCrew(c(), welding({member(ShiftPlant::kWorker, "4", "6", "1"), member(ShiftPlant::kOtherWorker, "3", "8"),
                               member(CrewPlant::kThird, "3", "7")}));
    ASSERT_EQ(saved, Outcome::Saved) << saved.message.toStdString();
    EXPECT_EQ(saved.id, 3);
    // Each member keeps his own quantity, rejects and hours; only the price is shared.
    EXPECT_EQ(db.scalar("select string_agg(concat_ws('/', w_id, i_id, cena, kol_vo, brak, time, color, smena, "
                        "data, vvod::date, ok), ' ' order by w_id) from accounts_dep.smena where o_id=:o",
                        {{"o", plant.welding}})
                  .toString()
                  .toStdString(),
              "12/101/24/4/1/6/0/3/2024-03-09/2024-03-11/no "
              "13/101/24/3/0/8/0/3/2024-03-09/2024-03-11/no "
              "14/101/24/3/0/7/0/3/2024-03-09/2024-03-11/no");
    EXPECT_EQ(sheet(), "12:3:8 13:3:8 14:3:7");
    // The shift log of the day and shift and the month's sheet are told, after the commit.
    bool recordsTold = false;
    // Each spied signal holds the emitted Change as its first argument. One matching the day and
    // shift 3 is enough.
    for (const QList<QVariant>& n : notices) {
        const Change change = n.first().value<Change>();
        recordsTold = recordsTold || (change.kind == Change::ShiftRecords && change.day == kDay && change.shift == 3);
    }
    EXPECT_TRUE(recordsTold);
}

// In each case only Petrov's member is invalid, in a different way. The message names him alone,
// yet nobody's record, sheet day or notice remains.
TEST_F(CrewTest, ARefusedWorkerKeepsTheWholeCrewOutAndIsNamedWithTheReason) {
    const struct {
        const char* name = nullptr;
        std::function<void()> arrange;
        CrewMember petrov;
        Outcome::Kind kind = Outcome::Saved;
        QString reason;
    } cases[] = {
        {"duplicate", [this] { existing(ShiftPlant::kOtherWorker, 3, 1); }, member(ShiftPlant::kOtherWorker, "3"),
         Outcome::Duplicate, QStringLiteral("Позиция с такими параметрами уже заведена!")},
        {"rejects over quantity",
         {},
         member(ShiftPlant::kOtherWorker, "3", "8", "5"),
         Outcome::RejectsOverQuantity,
         QStringLiteral("Брак (5) больше количества (3). Запись не сохранена.")},
        {"record over a day",
         {},
         member(ShiftPlant::kOtherWorker, "3", "25"),
         Outcome::RecordOverDay,
         QStringLiteral("Время (25 ч.) больше, чем часов в сутках (24). Запись не сохранена.")},
        {"day overfull", [this] { existing(ShiftPlant::kOtherWorker, 1, 20, plant.tankWelding); },
         member(ShiftPlant::kOtherWorker, "3", "8"), Outcome::DayOverfull,
         QStringLiteral("У работника за 09.03.2024 уже 20 ч. (все смены и хоз. работы); с этой записью (8 ч.) было бы "
                        "28 ч., а в сутках 24 часа. Запись не сохранена.")},
        {"empty quantity",
         {},
         member(ShiftPlant::kOtherWorker, ""),
         Outcome::Empty,
         QStringLiteral("не заполнено: Кол-во")},
        {"not a number",
         {},
         member(ShiftPlant::kOtherWorker, "3", "8 "),
         Outcome::BadNumber,
         QStringLiteral("Время «8 » — не целое неотрицательное число до 4 цифр")},
    };
    for (const auto& tc : cases) {
        SCOPED_TRACE(tc.name);
        // The tables are emptied per case so that one case's arranged or saved records cannot
        // decide the next case.
        db.exec("delete from accounts_dep.smena");
        db.exec("delete from accounts_dep.h_tabel");
        if (tc.arrange)
            tc.arrange();
        const int before = records();
        const QString sheetBefore = sheet();
        QSignalSpy notices(&c().notices(), &Notices::changed);
        const Outcome o =
            saveCrew(c(), welding({member(ShiftPlant::kWorker, "4"), tc.petrov, member(CrewPlant::kThird, "3")}));
        EXPECT_EQ(o, tc.kind);
        EXPECT_EQ(o.message, kNotSaved + QStringLiteral("\nПетров П.П.: ") + tc.reason);
        EXPECT_EQ(records(), before) << "nobody's record stays";
        EXPECT_EQ(sheet(), sheetBefore) << "nobody's day changes";
        EXPECT_TRUE(notices.isEmpty()) << "a rolled-back crew tells nobody";
    }
}

TEST_F(CrewTest, EveryRefusedWorkerIsListedInTheCrewsOrder) {
    // Sidorov's rejects of 3 exceed his quantity of 2. Petrov has no colour although painting
    // needs one. Ivanov's second entry repeats his first record of the same crew, so it is refused
    // as a duplicate.
    Crew painting = welding({member(ShiftPlant::kWorker, "4", "8", "0", 5), member(CrewPlant::kThird, "2", "8", "3", 5),
                             member(ShiftPlant::kOtherWorker, "4"), member(ShiftPlant::kWorker, "1", "1", "0", 5)});
    painting.operId = plant.painting;
    painting.colourNeeded = true;
    const Outcome o = saveCrew(c(), painting);
    EXPECT_EQ(o, Outcome::RejectsOverQuantity) << "the first refused worker's kind";
    EXPECT_EQ(o.message.toStdString(),
              (kNotSaved + QStringLiteral("\nСидоров С.С.: Брак (3) больше количества (2). Запись не сохранена."
                                          "\nПетров П.П.: не заполнено: Цвет"
                                          "\nИванов И.И.: Позиция с такими параметрами уже заведена!"))
                  .toStdString())
        << "the same worker twice is a duplicate of his own first record";
    EXPECT_EQ(records(), 0);
}

TEST_F(CrewTest, AClosedMonthTakesNoCrew) {
    ASSERT_EQ(closeMonth(db.sql(), 2024, 3), Outcome::Saved);
    const Outcome o = saveCrew(c(), welding({member(ShiftPlant::kWorker, "4")}));
    EXPECT_EQ(o, Outcome::MonthClosed);
    EXPECT_EQ(o.message, monthClosedText(2024, 3));
    EXPECT_EQ(records(), 0);
    // With no members the result is Empty even though March is closed, so the empty crew is found
    // before the closed month.
    EXPECT_EQ(saveCrew(c(), welding({})), Outcome::Empty);
}

TEST_F(CrewTest, TwoDesksSavingTheSameCrewAtOnceSaveItOnce) {
    // This desk saves its crew and holds the transaction open; the other desk saves an overlapping
    // crew in the opposite order meanwhile, waits, and is refused whole once this desk commits.
    const Crew mine = welding(
        {member(ShiftPlant::kWorker, "4"), member(ShiftPlant::kOtherWorker, "3"), member(CrewPlant::kThird, "3")});
    const Crew theirs = welding({member(CrewPlant::kFourth, "5"), member(CrewPlant::kThird, "5"),
                                 member(ShiftPlant::kOtherWorker, "5"), member(ShiftPlant::kWorker, "5")});
    Outcome otherDesk;
    // The transaction is opened before this desk's save, so its records stay uncommitted until the
    // commit callback runs while the other desk waits.
    Transaction tx(c());
    ASSERT_EQ(saveCrew(c(), mine), Outcome::Saved);
    const SecondClient other = runSecondClient(
        db, [&](TDataModule6& dm) { otherDesk = saveCrew(dm.ADO_DB, theirs); }, [&] { tx.commit(); });
    EXPECT_EQ(other.failure, "");
    EXPECT_TRUE(other.waited) << "the other desk waited for this one's crew";
    // The other crew holds Kuznetsov, who conflicts with nobody, but the whole crew is refused.
    // Only its three clashing workers are listed, in that crew's order.
    EXPECT_EQ(otherDesk, Outcome::Duplicate);
    const QString duplicate = QStringLiteral("Позиция с такими параметрами уже заведена!");
    EXPECT_EQ(otherDesk.message, kNotSaved + "\nСидоров С.С.: " + duplicate + "\nПетров П.П.: " + duplicate +
                                     "\nИванов И.И.: " + duplicate);
    EXPECT_EQ(
        db.scalar("select string_agg(w_id || ':' || kol_vo, ' ' order by w_id) from accounts_dep.smena").toString(),
        "12:4 13:3 14:3");
    // Only this desk's crew is in the sheet: 8 hours each for workers 12, 13 and 14.
    EXPECT_EQ(sheet(), "12:3:8 13:3:8 14:3:8");
}

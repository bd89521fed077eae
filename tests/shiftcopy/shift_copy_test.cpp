// Copying a shift's records to another date and shift: priced for the target, duplicates and
// overfull days left out and listed, quantities and hours kept or cleared, the workers' days rolled
// up with the copies, a closed month refused, and dates that hold on a plant's server.
#include "closing/month_close.h"
#include "data/notices.h"
#include "shiftcopy/shift_copy.h"
#include "tests/shift/shift_fixture.h"

#include <gtest/gtest.h>

namespace {
const QDate kDay(2024, 3, 5);     // a Tuesday: the shift copied
const QDate kTarget(2024, 3, 13); // a Wednesday (past the 12th: a month-first reading would fail)
const QDate kToday(2024, 3, 7);
} // namespace

class ShiftCopyTest : public ::testing::Test {
protected:
    TestDb db;
    ShiftPlant plant{db};
    ShiftModule m{db};

    // A stored record; its price is what it was priced at once, not what the norms give now.
    int stored(int worker, int oper, int hours, const QDate& day = kDay, int shift = 1, int colour = 0,
               int product = ShiftPlant::kFrame) {
        return db
            .scalar("insert into accounts_dep.smena (data, smena, w_id, i_id, o_id, cena, kol_vo, brak, color, time, "
                    "ok, vvod, prize, id_doc, id_doc_item, f_gds_qty_use, id_gds_use, id_cons_use) values (:d, :s, :w, "
                    ":i, :o, 99, 10, 1, :c, :t, 'ok', '2024-03-01', 0, 0, 0, 0, 0, 0) returning id",
                    {{"d", day}, {"s", shift}, {"w", worker}, {"i", product}, {"o", oper}, {"c", colour}, {"t", hours}})
            .toInt();
    }
    ShiftCopy copyTo(const QDate& to, int shift = 1, bool dayOff = false) const {
        ShiftCopy c;
        c.fromDate = kDay;
        c.fromShift = 1;
        c.toDate = to;
        c.toShift = shift;
        c.toDayOff = dayOff;
        c.keepQuantities = true;
        c.keepHours = true;
        c.entered = kToday;
        return c;
    }
    // The copies on a day and shift as "worker|operation|price|quantity|rejects|hours|mark|entered", by worker
    // and operation.
    QStringList copies(const QDate& day, int shift = 1) {
        QStringList lines;
        const Rows rows = db.sql().rows(
            "select concat_ws('|', w_id, o_id, cena, kol_vo, brak, time, ok, to_char(vvod, 'DD.MM.YYYY')) as line "
            "from accounts_dep.smena where data=:d and smena=:s order by w_id, o_id",
            {{"d", day}, {"s", shift}});
        for (int i = 0; i < rows.size(); ++i)
            lines << rows[i].text("line");
        return lines;
    }
    // A worker's day in his piece-work row of the shift (null when empty).
    QVariant sheetDay(int worker, const QDate& day, int shift = 1) {
        return db.scalar(QStringLiteral("select d%1 from accounts_dep.h_tabel where w_id=:w and smena=:s and month=:m "
                                        "and year=:y")
                             .arg(day.day()),
                         {{"w", worker}, {"s", shift}, {"m", day.month()}, {"y", day.year()}});
    }
    int records() { return db.scalar("select count(*) from accounts_dep.smena").toInt(); }
};

// The price is the operation's lowest norm today (10 of the welding's 10 and 12.5; 1/3 for the
// painting) with the target's factors, rounded as the record dialog rounds it; the stale 99 of the
// source goes.
TEST_F(ShiftCopyTest, CopiesArePricedForTheTargetsDayOffAndShift) {
    stored(ShiftPlant::kWorker, plant.welding, 4);
    stored(ShiftPlant::kOtherWorker, plant.painting, 3, kDay, 1, 5);
    const struct Case {
        bool dayOff;
        int shift;
        const char* welding;
        const char* painting;
    } cases[] = {
        {false, 1, "10", "0.3333"}, {false, 2, "10", "0.3333"}, {false, 3, "12", "0.4"}, {true, 1, "20", "0.6667"},
        {true, 3, "24", "0.8"},     {false, 4, "15", "0.5"},    {true, 4, "30", "1"},
    };
    QDate to = kTarget;
    for (const Case& c : cases) {
        SCOPED_TRACE(QStringLiteral("day off %1, shift %2").arg(c.dayOff).arg(c.shift).toStdString());
        const ShiftCopyOutcome done = copyShift(m.dm.ADO_DB, copyTo(to, c.shift, c.dayOff));
        ASSERT_EQ(done.outcome, Outcome::Saved);
        EXPECT_EQ(done.copies.size(), 2);
        EXPECT_TRUE(done.skipped.empty());
        EXPECT_EQ(copies(to, c.shift),
                  (QStringList{QStringLiteral("12|%1|%2|10|1|4|no|07.03.2024").arg(plant.welding).arg(c.welding),
                               QStringLiteral("13|%1|%2|10|1|3|no|07.03.2024").arg(plant.painting).arg(c.painting)}));
        to = to.addDays(1);
    }
    // the source stays as it was
    EXPECT_EQ(copies(kDay).join(' ').count(QStringLiteral("|99|")), 2);
}

// What the target has already (same worker, operation, product and colour) is not entered twice:
// it is left out and named; the rest go in with their days rolled up. A second copy adds nothing.
TEST_F(ShiftCopyTest, DuplicatesOnTheTargetAreLeftOutAndListed) {
    stored(ShiftPlant::kWorker, plant.welding, 4);
    stored(ShiftPlant::kWorker, plant.painting, 3, kDay, 1, 5);
    stored(ShiftPlant::kOtherWorker, plant.welding, 8);
    stored(ShiftPlant::kWorker, plant.welding, 2, kTarget);
    stored(ShiftPlant::kWorker, plant.painting, 1, kTarget, 1, 6); // another colour: no duplicate
    rollUpDayAfterSave(m.dm.ADO_DB, ShiftPlant::kWorker, 1, kTarget);
    ASSERT_EQ(sheetDay(ShiftPlant::kWorker, kTarget).toInt(), 3);

    const ShiftCopy copy = copyTo(kTarget);
    const ShiftCopyOutcome done = copyShift(m.dm.ADO_DB, copy);
    ASSERT_EQ(done.outcome, Outcome::Saved);
    EXPECT_EQ(done.copies.size(), 2);
    ASSERT_EQ(done.skipped.size(), 1U);
    EXPECT_EQ(done.skipped[0].reason, SkippedRecord::Duplicate);
    EXPECT_EQ(skippedLine(done.skipped[0]), QStringLiteral("Иванов И.И. (Рама-1; Сварка) — такая запись уже есть"));
    EXPECT_EQ(shiftCopyReport(copy, done),
              QStringLiteral("Скопировано записей: 2 (смена №1 за 13.03.2024, отметка «no»).\n\nПропущено записей: "
                             "1\n• Иванов И.И. (Рама-1; Сварка) — такая запись уже есть"));
    EXPECT_EQ(records(), 7);
    EXPECT_EQ(sheetDay(ShiftPlant::kWorker, kTarget).toInt(), 2 + 1 + 3);
    EXPECT_EQ(sheetDay(ShiftPlant::kOtherWorker, kTarget).toInt(), 8);
    EXPECT_EQ(db.scalar("select count(*) from accounts_dep.h_tabel").toInt(), 2);

    const ShiftCopyOutcome again = copyShift(m.dm.ADO_DB, copy);
    EXPECT_EQ(again.outcome, Outcome::Saved);
    EXPECT_TRUE(again.copies.isEmpty());
    EXPECT_EQ(again.skipped.size(), 3U);
    EXPECT_TRUE(shiftCopyReport(copy, again).startsWith(QStringLiteral("Ничего не скопировано")));
    EXPECT_EQ(records(), 7);
}

// Two records of the source with one key (older data) would make a duplicate between themselves.
TEST_F(ShiftCopyTest, TwoSourceRecordsOfOneKeyGiveOneCopy) {
    stored(ShiftPlant::kWorker, plant.welding, 4);
    stored(ShiftPlant::kWorker, plant.welding, 2);
    const ShiftCopyOutcome done = copyShift(m.dm.ADO_DB, copyTo(kTarget));
    EXPECT_EQ(done.copies.size(), 1);
    ASSERT_EQ(done.skipped.size(), 1U);
    EXPECT_EQ(done.skipped[0].reason, SkippedRecord::Duplicate);
    EXPECT_EQ(sheetDay(ShiftPlant::kWorker, kTarget).toInt(), 4);
}

// Cleared quantities and hours are 0, and the day in the sheet says 0, not empty.
TEST_F(ShiftCopyTest, ClearedQuantitiesAndHoursAreZero) {
    stored(ShiftPlant::kWorker, plant.welding, 4);
    ShiftCopy copy = copyTo(kTarget, 2);
    copy.keepQuantities = false;
    copy.keepHours = false;
    ASSERT_EQ(copyShift(m.dm.ADO_DB, copy).copies.size(), 1);
    EXPECT_EQ(copies(kTarget, 2), QStringList{QStringLiteral("12|%1|10|0|0|0|no|07.03.2024").arg(plant.welding)});
    EXPECT_FALSE(sheetDay(ShiftPlant::kWorker, kTarget, 2).isNull());
    EXPECT_EQ(sheetDay(ShiftPlant::kWorker, kTarget, 2).toInt(), 0);

    copy.toShift = 3;
    copy.keepQuantities = false;
    copy.keepHours = true;
    ASSERT_EQ(copyShift(m.dm.ADO_DB, copy).copies.size(), 1);
    EXPECT_EQ(copies(kTarget, 3), QStringList{QStringLiteral("12|%1|12|0|0|4|no|07.03.2024").arg(plant.welding)});
    EXPECT_EQ(sheetDay(ShiftPlant::kWorker, kTarget, 3).toInt(), 4);
}

// Only the records chosen; one another desk deleted meanwhile is named as gone.
TEST_F(ShiftCopyTest, OnlyTheChosenRecordsAndTheGoneOnesNamed) {
    stored(ShiftPlant::kWorker, plant.welding, 4);
    const int other = stored(ShiftPlant::kOtherWorker, plant.welding, 8);
    const int gone = stored(ShiftPlant::kOtherWorker, plant.tankWelding, 1, kDay, 1, 0, ShiftPlant::kTank);
    db.exec("delete from accounts_dep.smena where id=:id", {{"id", gone}});
    ShiftCopy copy = copyTo(kTarget);
    copy.recordIds = {other, gone};
    const ShiftCopyOutcome done = copyShift(m.dm.ADO_DB, copy);
    EXPECT_EQ(done.copies.size(), 1);
    EXPECT_EQ(copies(kTarget), QStringList{QStringLiteral("13|%1|10|10|1|8|no|07.03.2024").arg(plant.welding)});
    ASSERT_EQ(done.skipped.size(), 1U);
    EXPECT_EQ(done.skipped[0].reason, SkippedRecord::Gone);
    EXPECT_EQ(done.skipped[0].recordId, gone);
}

// A worker's day holds 24 hours at most, his household work and other shifts counted: a copy that
// would pass them is left out and says by how much; his copies that fit go in.
TEST_F(ShiftCopyTest, ACopyThatWouldOverfillTheWorkersDayIsLeftOut) {
    stored(ShiftPlant::kWorker, plant.welding, 8);
    stored(ShiftPlant::kWorker, plant.painting, 4, kDay, 1, 5);
    stored(ShiftPlant::kWorker, plant.tankWelding, 2, kDay, 1, 0, ShiftPlant::kTank);
    stored(ShiftPlant::kWorker, plant.welding, 6, kTarget, 2);
    db.exec("insert into accounts_dep.fatigue (id_o, id_p, d_date, cnt, price) values (1, 12, :d, 8, 0)",
            {{"d", kTarget}});
    const ShiftCopyOutcome done = copyShift(m.dm.ADO_DB, copyTo(kTarget));
    // 14 hours before: 8 fits (22), 4 does not (26), 2 does (24)
    EXPECT_EQ(done.copies.size(), 2);
    ASSERT_EQ(done.skipped.size(), 1U);
    EXPECT_EQ(done.skipped[0].reason, SkippedRecord::DayOverfull);
    EXPECT_EQ(skippedLine(done.skipped[0]),
              QStringLiteral("Иванов И.И. (Рама-1; Окраска) — в сутках было бы 26 ч. (уже 22 ч., запись 4 ч.), а в "
                             "сутках 24 часа"));
    EXPECT_EQ(sheetDay(ShiftPlant::kWorker, kTarget).toInt(), 10);
}

// A closed target month takes nothing, and the user is told so in the month close's words.
TEST_F(ShiftCopyTest, AClosedTargetMonthTakesNothing) {
    stored(ShiftPlant::kWorker, plant.welding, 4);
    db.exec("insert into accounts_dep.tabel_month (i_year, i_month, b_closed) values (2024, 4, true)");
    const ShiftCopy copy = copyTo(QDate(2024, 4, 1));
    const ShiftCopyOutcome done = copyShift(m.dm.ADO_DB, copy);
    EXPECT_EQ(done.outcome, Outcome::MonthClosed);
    EXPECT_TRUE(done.copies.isEmpty());
    EXPECT_EQ(shiftCopyReport(copy, done), monthClosedText(2024, 4));
    EXPECT_EQ(records(), 1);
    EXPECT_EQ(db.scalar("select count(*) from accounts_dep.h_tabel").toInt(), 0);
    // the open month next to it takes the copy
    EXPECT_EQ(copyShift(m.dm.ADO_DB, copyTo(QDate(2024, 3, 31))).copies.size(), 1);
}

// Nothing to copy is said as such; the lists hear of a copy only once it is committed.
TEST_F(ShiftCopyTest, AnEmptyShiftAndTheNoticesOfACopy) {
    EXPECT_EQ(copyShift(m.dm.ADO_DB, copyTo(kTarget)).outcome, Outcome::Empty);
    stored(ShiftPlant::kWorker, plant.welding, 4);
    QList<Change> heard;
    QObject::connect(&m.dm.ADO_DB.notices(), &Notices::changed, [&](const Change& c) { heard << c; });
    ASSERT_EQ(copyShift(m.dm.ADO_DB, copyTo(kTarget, 3)).copies.size(), 1);
    ASSERT_EQ(heard.size(), 2);
    EXPECT_EQ(heard[0].kind, Change::ShiftRecords);
    EXPECT_EQ(heard[0].day, kTarget);
    EXPECT_EQ(heard[0].shift, 3);
    EXPECT_EQ(heard[1].kind, Change::Timesheet);
    EXPECT_EQ(heard[1].month, 3);
}

// A plant's server reads date texts month first and keeps its own time zone; desks east and west
// of it copy onto the same calendar day.
TEST(ShiftCopyOnAPlantServer, TheTargetDayHoldsUnderIsoMdyEastAndWest) {
    TestDb db;
    ShiftPlant plant(db);
    db.setServerDateStyle(QStringLiteral("ISO, MDY"));
    db.exec("insert into accounts_dep.smena (data, smena, w_id, i_id, o_id, cena, kol_vo, brak, color, time, ok, vvod, "
            "prize, id_doc, id_doc_item, f_gds_qty_use, id_gds_use, id_cons_use) values ('2024-03-05', 1, 12, 101, :o, "
            "10, 10, 1, 0, 4, 'ok', '2024-03-01', 0, 0, 0, 0, 0, 0)",
            {{"o", plant.welding}});
    int shift = 1;
    for (const ZoneCase& zone : kFewZoneCases) {
        SCOPED_TRACE(zone.name());
        db.setServerTimeZone(QString::fromLatin1(zone.server));
        const DeskZone desk(QString::fromLatin1(zone.desk));
        ShiftModule m(db);
        ShiftCopy copy;
        copy.fromDate = kDay;
        copy.toDate = kTarget;
        copy.toShift = ++shift;
        copy.entered = kToday;
        ASSERT_EQ(copyShift(m.dm.ADO_DB, copy).copies.size(), 1);
        EXPECT_EQ(db.scalar("select count(*) from accounts_dep.smena where data='2024-03-13' and smena=:s and "
                            "vvod::date='2024-03-07'",
                            {{"s", shift}})
                      .toInt(),
                  1);
        EXPECT_EQ(db.scalar("select d13 from accounts_dep.h_tabel where w_id=12 and smena=:s and month=3 and "
                            "year=2024",
                            {{"s", shift}})
                      .toInt(),
                  4);
    }
}

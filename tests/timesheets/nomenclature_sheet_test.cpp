// The average-piecework sheet by nomenclature group: per-group lines from the month's records,
// the grouping with its footers, and the agreement with the month's sheet by worker.
#include "tests/timesheets/household_fixture.h"
#include "timesheets/monthly_sheet.h"
#include "timesheets/nomenclature_sheet.h"
#include "timesheets/timesheet_rebuild.h"

#include <gtest/gtest.h>

namespace {
using P = HouseholdPlant;

QString line(const Dataset& ds, int row) {
    QStringList days;
    // All 31 day columns are read whatever the month's length; days the month lacks come back null
    // and drop out like days without work.
    for (int d = 1; d <= 31; ++d)
        if (!ds.valueAt(row, QStringLiteral("d%1").arg(d)).isNull())
            days << QStringLiteral("d%1=%2").arg(d).arg(ds.valueAt(row, QStringLiteral("d%1").arg(d)).toString());
    QStringList parts;
    for (const char* f : {"s_nom", "fio", "s_night", "i_time", "f_price", "average_price"})
        parts << ds.valueAt(row, QString::fromLatin1(f)).toString();
    // Fields are joined by '|', then a space and the filled days as dN=value, so a row that worked
    // only on the 5th ends with " d5=3".
    return parts.join(u'|') + QStringLiteral(" ") + days.join(u' ');
}
} // namespace

// Members are built in declaration order, so db comes first and sheet, which needs the module's
// connection, follows m; each test gets a fresh fixture and so a fresh database.
class NomenclatureSheetTest : public ::testing::Test {
protected:
    TestDb db;
    HouseholdPlant plant{db};
    HouseholdModule m{db};
    Dataset sheet{m.dm.ADO_DB, QStringLiteral("H_Tabel"), nomenclatureSheetSql()};

    void fillMarch() { fillAveragePieceworkMarch(db, plant); }
    // The month and year parameters are set before reopen, which lets one test read the same
    // dataset for several months in turn.
    void open(int month, int year) {
        setNomenclatureSheetMonth(sheet, month, year);
        sheet.reopen();
    }
};

// Lines come one per group, worker and night flag, day before night; the average is money over
// hours, e.g. 1300.00 / 7 = 185.714 shown as 185.71, and the hours equal the day cells, 4 + 2 + 1
// = 7.
TEST_F(NomenclatureSheetTest, EachLineHoldsItsGroupsShareOfTheWorkersMonth) {
    fillMarch();
    open(3, 2024);
    ASSERT_EQ(sheet.recordCount(), 4);
    EXPECT_EQ(line(sheet, 0), "Баки|Иванов И.И.|дн.|3|570.00|190.00 d5=3");
    EXPECT_EQ(line(sheet, 1), "Баки|Иванов И.И.|ноч.|2|432.00|216.00 d7=2");
    EXPECT_EQ(line(sheet, 2), "Каркасы|Иванов И.И.|дн.|7|1300.00|185.71 d5=4 d6=2 d31=1");
    EXPECT_EQ(line(sheet, 3), "Каркасы|Петров П.П.|дн.|8|1204.40|150.55 d5=8");
}

TEST_F(NomenclatureSheetTest, GroupsAddUpToTheMonthsSheetByWorker) {
    fillMarch();
    // The household rows of the time sheet as the records make them.
    rebuildHouseholdRows(m.dm.ADO_DB, 3, 2024);
    open(3, 2024);
    // The monthly average-piecework sheet by worker, as its window reads it.
    Dataset byWorker(m.dm.ADO_DB, QStringLiteral("H_Tabel7778"), monthlySheetSql(SheetMode::AveragePiecework));
    setSheetParams(byWorker, SheetMode::AveragePiecework, 3, 2024);
    byWorker.open();
    // Three rows: one worker's day and night work and the other worker's day work.
    ASSERT_EQ(byWorker.recordCount(), 3);
    for (int w = 0; w < byWorker.recordCount(); ++w) {
        Decimal money;
        qint64 hours = 0;
        std::map<int, qint64> days;
        for (int r = 0; r < sheet.recordCount(); ++r) {
            // A group line counts toward a by-worker row only when both the worker id and the
            // night flag match; matching on id alone would add night money into the day row.
            if (sheet.valueAt(r, QStringLiteral("id")).toInt() != byWorker.valueAt(w, QStringLiteral("id")).toInt() ||
                sheet.valueAt(r, QStringLiteral("i_night")).toInt() !=
                    byWorker.valueAt(w, QStringLiteral("i_night")).toInt())
                continue;
            money = money + *Decimal::parse(sheet.valueAt(r, QStringLiteral("f_price")).toString());
            hours += sheet.valueAt(r, QStringLiteral("i_time")).toLongLong();
            // Days 5, 6, 7 and 31 are the only ones the March records fill.
            for (int d : {5, 6, 7, 31})
                days[d] += sheet.valueAt(r, QStringLiteral("d%1").arg(d)).toLongLong();
        }
        // For the first worker's day row: 570.00 + 1300.00 = 1870.00 over 3 + 7 = 10 hours.
        EXPECT_EQ(money.toFixed(2), byWorker.valueAt(w, QStringLiteral("f_price")).toString()) << w;
        EXPECT_EQ(hours, byWorker.valueAt(w, QStringLiteral("i_time")).toLongLong()) << w;
        for (int d : {5, 6, 7, 31})
            EXPECT_EQ(days[d], byWorker.valueAt(w, QStringLiteral("d%1").arg(d)).toLongLong()) << w << " day " << d;
    }
    // And the group footers add up to the month's average-piecework money once.
    Decimal footers;
    // Only footers are added; the rows inside each group would count the same money a second time.
    for (const GroupedLine& g : groupNomenclatureSheet(sheet))
        if (g.kind == GroupedLine::Kind::Footer)
            footers = footers + g.sum;
    Dataset price8(m.dm.ADO_DB, QStringLiteral("price8"), footerKindSql(kAveragePiecework));
    setFooterParams(price8, 3, 2024, 1);
    price8.open();
    EXPECT_EQ(footers.toFixed(2), price8.asDecimal(QStringLiteral("price")));
    // 1002.00 for one group plus 2504.40 for the other, equal to the four lines' money 570.00 +
    // 432.00 + 1300.00 + 1204.40.
    EXPECT_EQ(footers.toFixed(2), "3506.40");
}

// Another client or an older program may leave a record's night flag empty: every sheet counts it
// as day work, in the same line as the records flagged 0.
TEST_F(NomenclatureSheetTest, ARecordWithAnEmptyNightFlagIsDayWorkInEverySheet) {
    fillMarch();
    const int id = P::record(db, P::kWorker, kAveragePiecework, plant.frames, QDate(2024, 3, 5), 1, "100");
    // The flag is nulled straight in the table after record() wrote it, so the rebuild meets the
    // null as left by another client.
    db.exec("update accounts_dep.fatigue set i_night=null where id=:id", {{"id", id}});

    rebuildHouseholdRows(m.dm.ADO_DB, 3, 2024);
    // Ordered by the flag so the 0 row comes first; two rows means the null record joined the 0
    // row instead of forming a third.
    Dataset rows(m.dm.ADO_DB, QStringLiteral("rows"),
                 QStringLiteral("select i_night, d5 from accounts_dep.h_tabel where w_id=12 and i_type=7778 and "
                                "month=3 and year=2024 order by i_night"));
    rows.open();
    ASSERT_EQ(rows.recordCount(), 2);
    EXPECT_EQ(rows.valueAt(0, QStringLiteral("i_night")).toInt(), 0);
    EXPECT_EQ(rows.valueAt(0, QStringLiteral("d5")).toInt(), 8) << "frames 4 + tanks 3 + the unflagged 1";
    EXPECT_EQ(rows.valueAt(1, QStringLiteral("i_night")).toInt(), 1);

    Dataset byWorker(m.dm.ADO_DB, QStringLiteral("H_Tabel7778"), monthlySheetSql(SheetMode::AveragePiecework));
    setSheetParams(byWorker, SheetMode::AveragePiecework, 3, 2024);
    byWorker.open();
    QStringList workers;
    for (int r = 0; r < byWorker.recordCount(); ++r) {
        QStringList parts;
        for (const char* f : {"id", "s_night", "i_time", "f_price", "average_price", "d5"})
            parts << byWorker.valueAt(r, QString::fromLatin1(f)).toString();
        workers << parts.join(u'|');
    }
    // Sorting keeps the comparison independent of the order the by-worker query returns.
    workers.sort();
    // The extra hour at 100 lifts the day row to 1870.00 + 100.00 = 1970.00 over 11 hours, and
    // 1970.00 / 11 = 179.09.
    EXPECT_EQ(workers.join(u' ').toStdString(),
              "12|дн.|11|1970.00|179.09|8 12|ноч.|2|432.00|216.00|0 13|дн.|8|1204.40|150.55|8");

    open(3, 2024);
    ASSERT_EQ(sheet.recordCount(), 4) << "no line of its own";
    // The frames line takes the same hour: 1400.00 over 8 hours gives 175.00, and d5 goes from 4
    // to 5.
    EXPECT_EQ(line(sheet, 2), "Каркасы|Иванов И.И.|дн.|8|1400.00|175.00 d5=5 d6=2 d31=1");
}

TEST_F(NomenclatureSheetTest, MonthsWithoutRecordsAreEmptyAndDecemberEndsAtTheNewYear) {
    fillMarch();
    // May has no records, so the sheet is empty and grouping it yields no heading or footer.
    open(5, 2024);
    EXPECT_EQ(sheet.recordCount(), 0);
    EXPECT_TRUE(groupNomenclatureSheet(sheet).empty());
    P::record(db, P::kWorker, kAveragePiecework, plant.frames, QDate(2024, 12, 31), 2, "100");
    // This record falls on the next year's first day and stays out of December, leaving only the 2
    // hours of the 31st.
    P::record(db, P::kWorker, kAveragePiecework, plant.frames, QDate(2025, 1, 1), 3, "100");
    open(12, 2024);
    ASSERT_EQ(sheet.recordCount(), 1);
    EXPECT_EQ(line(sheet, 0), "Каркасы|Иванов И.И.|дн.|2|200.00|100.00 d31=2");
}

// Each run of equal keys forms a block: a heading with the key, the row indexes, then a footer
// summing the rows' values.
TEST(Grouping, BlocksOfConsecutiveKeysWithHeadingsAndSummedFooters) {
    const QStringList keys{"А", "А", "Б", "В", "В", "В"};
    const QStringList values{"1.10", "2.205", "0", "1", "2", "-0.5"};
    const auto lines = groupConsecutive(
        static_cast<int>(keys.size()), [&](int r) { return keys[r]; },
        [&](int r) { return *Decimal::parse(values[r]); });
    QStringList shown;
    for (const GroupedLine& l : lines) {
        switch (l.kind) {
        case GroupedLine::Kind::Heading: shown << "[" + l.group + "]"; break;
        case GroupedLine::Kind::Row: shown << QString::number(l.row); break;
        case GroupedLine::Kind::Footer: shown << "=" + l.sum.toString(); break;
        }
    }
    // Traced: А sums 1.10 + 2.205 = 3.305, Б holds only 0, В sums 1 + 2 - 0.5 = 2.5; sums print
    // without padding to a fixed scale.
    EXPECT_EQ(shown.join(u' '), "[А] 0 1 =3.305 [Б] 2 =0 [В] 3 4 5 =2.5");
    // With no rows the result is empty, with no lone heading or footer.
    EXPECT_TRUE(groupConsecutive(
                    0, [&](int r) { return keys[r]; }, [&](int) { return Decimal(); })
                    .empty());
}

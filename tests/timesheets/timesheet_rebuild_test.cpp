// Rebuilding a month of the time sheet: the rows against a row-by-row build of the same month,
// repeated rebuilds, the other family of rows kept, a failure part-way, and a save that meets a
// rebuild of its month.
#include "closing/month_close.h"
#include "data/db_error.h"
#include "shift/shift_record.h"
#include "tests/timesheets/timesheet_fixture.h"
#include "timesheets/timesheet_rebuild.h"
#include "timesheets/timesheet_rows.h"

#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {
QString n(qint64 v) { return QString::number(v); }

// The month built as it always was: delete, then for each day and each worker of the day's
// source one count and one update or insert.
void rowByRowHousehold(Connection& c, int month, int year) {
    c.exec("delete from accounts_dep.h_tabel where smena=0 and month=" + n(month) + " and year=" + n(year));
    const int days = QDate(year, month, 1).daysInMonth();
    for (int i = 1; i <= days; ++i) {
        Dataset dt(c, "dt",
                   " select f.id_p, f.id_o, f.i_night, sum(f.cnt) as tim from accounts_dep.fatigue f where "
                   "f.d_date =:data group by f.id_p, f.id_o, f.i_night order by id_p;");
        dt.setParam("data", QDate(year, month, i));
        dt.open();
        for (dt.first(); !dt.eof(); dt.next()) {
            const QString w = dt.asString("id_p"), k = dt.asString("id_o"), nt = dt.asString("i_night"),
                          h = dt.asString("tim");
            const int cnt =
                c.scalar("select count(w_id) as cnt from accounts_dep.h_tabel h_tabel where w_id=" + w +
                         " and i_type=" + k + " and i_night=" + nt + " and month=" + n(month) + " and year=" + n(year))
                    .toInt();
            if (cnt != 0)
                c.exec("update accounts_dep.h_tabel set d" + n(i) + "=" + h + " where w_id=" + w + " and i_type=" + k +
                       " and i_night=" + nt + " and month=" + n(month) + " and year=" + n(year));
            else
                c.exec("insert into accounts_dep.h_tabel(i_type, w_id, i_night, month, year, d" + n(i) + ") values(" +
                       k + ", " + w + ", " + nt + ", " + n(month) + ", " + n(year) + ", " + h + ")");
        }
    }
}

void rowByRowPiecework(Connection& c, int month, int year) {
    c.exec("delete from accounts_dep.h_tabel where smena>0 and month=" + n(month) + " and year=" + n(year));
    const int days = QDate(year, month, 1).daysInMonth();
    for (int i = 1; i <= days; ++i) {
        Dataset dt(
            c, "dt",
            " select smena, w_id, sum(time) as tim from accounts_dep.smena where data=:data group by smena,w_id;");
        dt.setParam("data", QDate(year, month, i));
        dt.open();
        for (dt.first(); !dt.eof(); dt.next()) {
            const QString s = dt.asString("smena"), w = dt.asString("w_id"), h = dt.asString("tim");
            const int cnt = c.scalar("select count(w_id) as cnt from accounts_dep.h_tabel h_tabel where w_id=" + w +
                                     " and smena=" + s + " and month=" + n(month) + " and year=" + n(year))
                                .toInt();
            if (cnt != 0)
                c.exec("update accounts_dep.h_tabel set d" + n(i) + "='" + h + "' where w_id=" + w + " and smena=" + s +
                       " and month=" + n(month) + " and year=" + n(year));
            else
                c.exec("insert into accounts_dep.h_tabel(smena, w_id, month, year, d" + n(i) + ") values(" + s + ", " +
                       w + ", " + n(month) + ", " + n(year) + ", " + h + ")");
        }
    }
}
} // namespace

class RebuildTest : public ::testing::Test {
protected:
    TestDb db;
    SheetPlant plant{db};
    SheetModule m{db};

    // February 2024 (leap) with neighbours: records on the 1st and the 29th, day and night, both
    // kinds, two shifts of one worker, a record moved away from its row, stale and doubled rows.
    void SetUp() override {
        for (int w : {12, 13, 14})
            plant.worker(w, QStringLiteral("Рабочий %1").arg(w));
        const QDate feb1(2024, 2, 1), feb29(2024, 2, 29);
        plant.household(12, feb1, 7777, 3);
        plant.household(12, feb1, 7777, 2);       // two records of one day add up
        plant.household(12, feb1, 7777, 4, true); // night: a row of its own
        plant.household(12, feb29, 7778, 6);      // average piecework: a row of its own
        plant.household(13, QDate(2024, 2, 14), 7777, 0);
        plant.household(14, feb29, 7777, 8, true);
        plant.household(13, QDate(2024, 1, 31), 7777, 5); // other months stay out
        plant.household(13, QDate(2024, 3, 1), 7777, 5);
        plant.record(12, feb1, 1, 4);
        plant.record(12, feb1, 1, 3);
        plant.record(12, feb1, 2, 5);
        plant.record(13, feb29, 3, 12);
        plant.record(14, QDate(2024, 2, 10), 4, 0);
        plant.record(14, QDate(2024, 3, 1), 1, 7);
        // rows the rebuilds must put right: a day that lost its record, a doubled row, a row of
        // another month that must stay
        plant.row(13, 1, 0, 0, 2, 2024, {{5, 8}});
        plant.row(12, 1, 0, 0, 2, 2024, {{1, 2}});
        plant.row(12, 1, 0, 0, 2, 2024, {{1, 2}});
        plant.row(14, 0, 7777, 0, 2, 2024, {{3, 7}});
        plant.row(12, 0, 7777, 0, 2, 2024, {{2, 1}});
        plant.row(12, 0, 7777, 0, 2, 2024, {{2, 1}});
        plant.row(12, 1, 0, 0, 3, 2024, {{1, 9}});
        plant.row(12, 0, 7777, 0, 3, 2024, {{1, 9}});
    }
};

TEST_F(RebuildTest, TheRowsAreThoseOfTheRowByRowBuild) {
    const QStringList start = plant.rows();
    Transaction expected(db.sql());
    rowByRowHousehold(db.sql(), 2, 2024);
    rowByRowPiecework(db.sql(), 2, 2024);
    const QStringList reference = plant.rows();
    db.sql().rollback();
    ASSERT_EQ(plant.rows(), start);

    std::vector<int> householdDays, pieceDays;
    rebuildHouseholdRows(m.dm.ADO_DB, 2, 2024, [&](int day, int days) {
        EXPECT_EQ(days, 29);
        householdDays.push_back(day);
    });
    rebuildPieceworkRows(m.dm.ADO_DB, 2, 2024, [&](int day, int) { pieceDays.push_back(day); });
    EXPECT_EQ(plant.rows(), reference);
    EXPECT_EQ(householdDays.size(), 29u);
    EXPECT_EQ(pieceDays.back(), 29);
    // what the reference holds, spelled out for the cases that matter
    const QString empty = QStringLiteral(" -").repeated(27);
    EXPECT_TRUE(reference.contains("12/0/7777/0 2.2024: 5" + QStringLiteral(" -").repeated(30)));
    EXPECT_TRUE(reference.contains("12/0/7777/1 2.2024: 4" + QStringLiteral(" -").repeated(30)));
    EXPECT_TRUE(reference.contains("12/0/7778/0 2.2024:" + QStringLiteral(" -").repeated(28) + " 6 - -"));
    EXPECT_TRUE(reference.contains("12/1/0/0 2.2024: 7" + QStringLiteral(" -").repeated(30)));
    EXPECT_TRUE(reference.contains("14/4/0/0 2.2024:" + QStringLiteral(" -").repeated(9) + " 0" +
                                   QStringLiteral(" -").repeated(21)));
    EXPECT_EQ(plant.rows("month=2 and w_id=13 and smena=1").size(), 0) << "the row without records went";
    EXPECT_EQ(plant.rows("month=3").size(), 2) << "other months stay";
}

TEST_F(RebuildTest, RebuildingTwiceGivesTheSameRows) {
    rebuildHouseholdRows(m.dm.ADO_DB, 2, 2024);
    rebuildPieceworkRows(m.dm.ADO_DB, 2, 2024);
    const QStringList once = plant.rows();
    rebuildPieceworkRows(m.dm.ADO_DB, 2, 2024);
    rebuildHouseholdRows(m.dm.ADO_DB, 2, 2024);
    EXPECT_EQ(plant.rows(), once);
}

TEST_F(RebuildTest, EachRebuildKeepsTheOtherFamilyOfRows) {
    const QStringList pieceBefore = plant.rows("smena>0");
    rebuildHouseholdRows(m.dm.ADO_DB, 2, 2024);
    EXPECT_EQ(plant.rows("smena>0"), pieceBefore);
    const QStringList householdAfter = plant.rows("smena=0");
    rebuildPieceworkRows(m.dm.ADO_DB, 2, 2024);
    EXPECT_EQ(plant.rows("smena=0"), householdAfter);
}

TEST_F(RebuildTest, AMonthWithoutRecordsLosesItsRowsOfThatFamilyOnly) {
    rebuildHouseholdRows(m.dm.ADO_DB, 4, 2024);
    plant.row(12, 0, 7777, 0, 4, 2024, {{1, 1}});
    plant.row(12, 2, 0, 0, 4, 2024, {{1, 1}});
    rebuildHouseholdRows(m.dm.ADO_DB, 4, 2024);
    EXPECT_EQ(plant.rows("month=4"), QStringList{"12/2/0/0 4.2024: 1" + QStringLiteral(" -").repeated(30)});
}

TEST_F(RebuildTest, DecemberReadsItsOwnThirtyOneDays) {
    plant.household(12, QDate(2023, 12, 31), 7777, 2);
    plant.household(12, QDate(2024, 1, 1), 7777, 3);
    plant.record(12, QDate(2023, 12, 31), 2, 6);
    int last = 0;
    rebuildHouseholdRows(m.dm.ADO_DB, 12, 2023, [&](int day, int) { last = day; });
    rebuildPieceworkRows(m.dm.ADO_DB, 12, 2023);
    EXPECT_EQ(last, 31);
    EXPECT_EQ(plant.rows("month=12"), (QStringList{"12/0/7777/0 12.2023:" + QStringLiteral(" -").repeated(30) + " 2",
                                                   "12/2/0/0 12.2023:" + QStringLiteral(" -").repeated(30) + " 6"}));
}

TEST_F(RebuildTest, AFailurePartWayLeavesTheMonthAsItWas) {
    // hours beyond what a day's cell holds: the month is read to the end, then refused
    plant.household(13, QDate(2024, 2, 20), 7777, 40000);
    plant.record(13, QDate(2024, 2, 20), 2, 40000);
    const QStringList before = plant.rows();
    EXPECT_THROW(rebuildHouseholdRows(m.dm.ADO_DB, 2, 2024), DbError);
    EXPECT_THROW(rebuildPieceworkRows(m.dm.ADO_DB, 2, 2024), DbError);
    EXPECT_EQ(plant.rows(), before);
    // the connection goes on
    db.exec("delete from accounts_dep.fatigue where cnt=40000");
    rebuildHouseholdRows(m.dm.ADO_DB, 2, 2024);
    EXPECT_NE(plant.rows(), before);
}

TEST_F(RebuildTest, ReadsDatesTheSameOnAServerThatReadsMonthFirst) {
    db.exec(QStringLiteral("alter database \"%1\" set DateStyle = 'ISO, MDY'").arg(db.name()));
    SheetModule plantLike(db);
    plantLike.dm.ADO_DB.exec("set DateStyle = 'ISO, MDY'");
    Transaction expected(db.sql());
    rowByRowHousehold(db.sql(), 2, 2024);
    rowByRowPiecework(db.sql(), 2, 2024);
    const QStringList reference = plant.rows();
    db.sql().rollback();
    rebuildHouseholdRows(plantLike.dm.ADO_DB, 2, 2024);
    rebuildPieceworkRows(plantLike.dm.ADO_DB, 2, 2024);
    EXPECT_EQ(plant.rows(), reference);
}

// A rebuild holds its month; a shift record saved meanwhile from another client waits, and its day
// is in the time sheet afterwards.
TEST_F(RebuildTest, ASaveInTheMonthWaitsForTheRebuild) {
    Transaction rebuildTx(m.dm.ADO_DB);
    rebuildPieceworkRows(m.dm.ADO_DB, 2, 2024); // joins the open transaction: the month stays locked
    const SecondClient other = runSecondClient(
        db,
        [](TDataModule6& dm) {
            ShiftRecord r;
            r.workerId = 14;
            r.productId = 1;
            r.operId = 1;
            r.price = Decimal::fromInt(2);
            r.quantity = "3";
            r.rejects = "0";
            r.hours = "9";
            r.shift = 1;
            r.date = QDate(2024, 2, 12);
            saveShiftRecord(dm.ADO_DB, asSaved(r, 0, QDate(2024, 2, 12)));
        },
        [&] { rebuildTx.commit(); });
    EXPECT_TRUE(other.waited) << "the save did not wait for the rebuild";
    EXPECT_EQ(other.failure, "");
    EXPECT_EQ(db.scalar("select d12 from accounts_dep.h_tabel where w_id=14 and smena=1 and month=2").toInt(), 9);
}

namespace {
// Each row of the time sheet as "w/smena/type/night id xmin ctid": the same text after a rebuild
// means the row was not written at all.
QStringList rowVersions(TestDb& db) {
    QStringList out;
    const QVariant all = db.scalar(
        "select string_agg(concat_ws(' ', w_id || '/' || smena || '/' || i_type || '/' || i_night, id, xmin, ctid), "
        "'|' order by w_id, smena, i_type, i_night, id) from accounts_dep.h_tabel");
    return all.toString().split(u'|', Qt::SkipEmptyParts);
}

struct DiffCase {
    bool piecework;
    bool withHistory; // the database has the objects of db/upgrade.sql (month close, history)
    std::string name() const {
        return std::string(piecework ? "Piecework" : "Household") + (withHistory ? "WithHistory" : "Bare");
    }
    friend void PrintTo(const DiffCase& c, std::ostream* os) { *os << c.name(); }
};
} // namespace

// A rebuild writes only the rows that differ from the month's records: of a month that has not
// changed nothing at all (no row version, no history entry), of a changed record exactly its
// worker's row, in place, with the history saying which days changed.
class RebuildWritesTheDifference : public ::testing::TestWithParam<DiffCase> {
protected:
    TestDb db;
    SheetPlant plant{db};
    SheetModule m{db};
    // March 2024: Иванов (12) on the 4th and 5th, Петров (13) on the 6th, Сидоров (14) on the 7th,
    // and a row of the other family for Иванов that the rebuild leaves alone.
    void SetUp() override {
        if (!GetParam().withHistory)
            db.load(QStringLiteral(TABEL_SOURCE_DIR "/bench/plant/without-upgrade.sql"));
        for (int w : {12, 13, 14})
            plant.worker(w, QStringLiteral("Рабочий %1").arg(w));
        const int days[][2] = {{12, 4}, {12, 5}, {13, 6}, {14, 7}};
        for (const auto& [w, d] : days) {
            if (GetParam().piecework)
                plant.record(w, QDate(2024, 3, d), 1, 4);
            else
                plant.household(w, QDate(2024, 3, d), 7777, 4);
        }
        plant.row(12, GetParam().piecework ? 0 : 2, GetParam().piecework ? 7777 : 0, 0, 3, 2024, {{1, 1}});
        rebuild();
    }
    int rebuild() {
        return GetParam().piecework ? rebuildPieceworkRows(m.dm.ADO_DB, 3, 2024)
                                    : rebuildHouseholdRows(m.dm.ADO_DB, 3, 2024);
    }
    // The worker's records in March get the hours, as an older client or psql would write them:
    // the time sheet is left to the rebuild.
    void setHours(int worker, int hours) {
        db.exec(GetParam().piecework ? "update accounts_dep.smena set time = :h where w_id = :w"
                                     : "update accounts_dep.fatigue set cnt = :h where id_p = :w",
                {{"h", hours}, {"w", worker}});
    }
    void dropRecords(int worker) {
        db.exec(GetParam().piecework ? "delete from accounts_dep.smena where w_id = :w"
                                     : "delete from accounts_dep.fatigue where id_p = :w",
                {{"w", worker}});
    }
    QString family() const { return GetParam().piecework ? QStringLiteral("smena>0") : QStringLiteral("smena=0"); }
    // The time sheet's history since the mark: "action worker old new" each, oldest first.
    QStringList sheetHistory(qint64 after) {
        if (!GetParam().withHistory)
            return {};
        const QVariant all = db.scalar(
            "select string_agg(concat_ws(' ', c_action, i_worker, j_old::text, j_new::text), '|' order by id) from "
            "accounts_dep.tabel_history where s_table = 'accounts_dep.h_tabel' and id > :a",
            {{"a", after}});
        return all.toString().split(u'|', Qt::SkipEmptyParts);
    }
    qint64 historyMark() {
        return GetParam().withHistory
                   ? db.scalar("select coalesce(max(id), 0) from accounts_dep.tabel_history").toLongLong()
                   : 0;
    }
    qint64 rowId(int worker) {
        return db.scalar("select id from accounts_dep.h_tabel where w_id = :w and " + family(), {{"w", worker}})
            .toLongLong();
    }
};

TEST_P(RebuildWritesTheDifference, AnUnchangedMonthWritesNothing) {
    const QStringList versions = rowVersions(db);
    const QStringList rows = plant.rows();
    const qint64 mark = historyMark();
    EXPECT_EQ(rebuild(), 3) << "the month's rows are counted all the same";
    EXPECT_EQ(rowVersions(db), versions);
    EXPECT_EQ(plant.rows(), rows);
    EXPECT_EQ(sheetHistory(mark), QStringList{});
}

TEST_P(RebuildWritesTheDifference, AChangedRecordRewritesItsWorkersRowInPlace) {
    const qint64 petrov = rowId(13);
    const QStringList others = rowVersions(db).filter(QRegularExpression(QStringLiteral("^1[24]/")));
    const qint64 mark = historyMark();
    setHours(13, 9);
    rebuild();
    EXPECT_EQ(rowId(13), petrov) << "the row keeps its id";
    EXPECT_EQ(rowVersions(db).filter(QRegularExpression(QStringLiteral("^1[24]/"))), others);
    EXPECT_EQ(plant.rows("w_id=13"),
              QStringList{QStringLiteral("13/%1 3.2024:").arg(GetParam().piecework ? "1/0/0" : "0/7777/0") +
                          QStringLiteral(" -").repeated(5) + " 9" + QStringLiteral(" -").repeated(25)});
    if (GetParam().withHistory) {
        EXPECT_EQ(sheetHistory(mark), QStringList{"U 13 {\"d6\": 4} {\"d6\": 9}"});
    }
}

TEST_P(RebuildWritesTheDifference, AWorkerWithoutRecordsLosesHisRowAndANewOneGetsHis) {
    const QStringList ivanov = rowVersions(db).filter(QRegularExpression(QStringLiteral("^12/")));
    const qint64 mark = historyMark();
    dropRecords(14);
    if (GetParam().piecework)
        plant.record(13, QDate(2024, 3, 8), 2, 5);
    else
        plant.household(13, QDate(2024, 3, 8), 7777, 5, true);
    EXPECT_EQ(rebuild(), 3);
    EXPECT_EQ(plant.rows("w_id=14"), QStringList{});
    EXPECT_EQ(plant.rows("w_id=13").size(), 2);
    EXPECT_EQ(rowVersions(db).filter(QRegularExpression(QStringLiteral("^12/"))), ivanov)
        << "Иванов's rows, of both families, are not written";
    if (GetParam().withHistory) {
        const QStringList history = sheetHistory(mark);
        ASSERT_EQ(history.size(), 2) << history.join(u'\n').toStdString();
        EXPECT_TRUE(history.filter(QRegularExpression(QStringLiteral("^D 14 .*\"d7\": 4"))).size() == 1)
            << history.join(u'\n').toStdString();
        EXPECT_TRUE(history.filter(QRegularExpression(QStringLiteral("^I 13 .*\"d8\": 5"))).size() == 1)
            << history.join(u'\n').toStdString();
    }
}

TEST_P(RebuildWritesTheDifference, ADoubledRowAndHandTypedDaysArePutRight) {
    // what a hand or an older client left: a second row under Петров's key, a day without records
    // on Иванов's row
    db.exec("insert into accounts_dep.h_tabel (w_id, smena, i_type, i_night, month, year, d6) select w_id, smena, "
            "i_type, i_night, month, year, 1 from accounts_dep.h_tabel where w_id = 13 and " +
            family());
    db.exec("update accounts_dep.h_tabel set d20 = 7 where w_id = 12 and " + family());
    const qint64 petrov = rowId(13);
    rebuild();
    EXPECT_EQ(
        plant.rows("w_id in (12, 13) and " + family()),
        (QStringList{QStringLiteral("12/%1 3.2024: - - - 4 4").arg(GetParam().piecework ? "1/0/0" : "0/7777/0") +
                         QStringLiteral(" -").repeated(26),
                     QStringLiteral("13/%1 3.2024: - - - - - 4").arg(GetParam().piecework ? "1/0/0" : "0/7777/0") +
                         QStringLiteral(" -").repeated(25)}));
    EXPECT_EQ(rowId(13), petrov) << "the older of the two rows stays";
}

TEST_P(RebuildWritesTheDifference, AClosedMonthRefusesItsRebuildEvenUnchanged) {
    if (!GetParam().withHistory) {
        EXPECT_NO_THROW(rebuild()) << "a database without the month close has no closed months";
        return;
    }
    db.exec("insert into accounts_dep.tabel_month (i_year, i_month, b_closed) values (2024, 3, true)");
    const QStringList versions = rowVersions(db);
    try {
        rebuild();
        ADD_FAILURE() << "the rebuild of a closed month went through";
    } catch (const DbError& e) {
        EXPECT_EQ(e.text(), monthClosedText(2024, 3));
    }
    EXPECT_EQ(rowVersions(db), versions);
}

INSTANTIATE_TEST_SUITE_P(Families, RebuildWritesTheDifference,
                         ::testing::Values(DiffCase{true, true}, DiffCase{true, false}, DiffCase{false, true},
                                           DiffCase{false, false}),
                         [](const auto& info) { return info.param.name(); });

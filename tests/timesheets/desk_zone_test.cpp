// A desk in another time zone than its server: a month of the time sheets, a day of the household
// register and the shift log, and the month's rebuilds are calendar dates, the same rows whatever
// the desk's zone and the server's.
#include "app/data_module.h"
#include "tests/support/processes.h"
#include "tests/timesheets/timesheet_fixture.h"
#include "timesheets/household_steps.h"
#include "timesheets/monthly_sheet.h"
#include "timesheets/nomenclature_sheet.h"
#include "timesheets/shift_sheet.h"
#include "timesheets/timesheet_rebuild.h"

#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>
#include <map>

namespace {

// November with records on both sides of both month ends, each day with amounts of its own: 31.10
// and 01.12 outside, 01.11 and 30.11 inside, so a month one day off changes every total.
void fillMonthEnds(SheetPlant& plant) {
    plant.worker(12, QStringLiteral("Иванов И.И."));
    plant.worker(13, QStringLiteral("Петров П.П."));
    // The product, group and operation the fixture's records name (1), so the shift log and the
    // household register list them.
    TestDb& db = plant.db;
    db.exec("insert into cmn_classifier.item (id, s_caption) values (1, 'Каркасы')");
    db.exec("insert into cmn_gds_and_srv.gds_and_srv (id, s_caption, id_msm_bs, massa, id_class_item) values "
            "(1, 'Рама-1', 6, 1, 1)");
    const int welding = db.scalar("insert into accounts_dep.vid_oper (vid) values ('Сварка') returning id").toInt();
    db.exec("insert into accounts_dep.oper (id, vid, naimen, i_id, cena_new) values (1, :k, 0, 1, 1)",
            {{"k", welding}});
    const struct {
        QDate day;
        int hours = 0;
        int pieces = 0;
        const char* price = nullptr;
    } days[] = {{{2024, 10, 31}, 1, 1000, "1000"},
                {{2024, 11, 1}, 2, 100, "100"},
                {{2024, 11, 30}, 3, 10, "10"},
                {{2024, 12, 1}, 4, 10000, "10000"}};
    for (const auto& d : days) {
        plant.record(12, d.day, 1, d.hours, d.pieces, 0, 1.5);
        plant.household(13, d.day, 7777, d.hours, false, d.price);
        plant.household(13, d.day, 7778, d.hours + 10, true, d.price);
    }
    plant.row(12, 1, 0, 0, 10, 2024, {{31, 1}});
    plant.row(12, 1, 0, 0, 11, 2024, {{1, 2}, {30, 3}});
    plant.row(12, 1, 0, 0, 12, 2024, {{1, 4}});
    plant.row(13, 0, 7777, 0, 11, 2024, {{1, 2}, {30, 3}});
    plant.row(13, 0, 7778, 1, 11, 2024, {{1, 12}, {30, 13}});
}

class DeskZoneSheetTest : public ::testing::Test {
protected:
    // What each statement of a month or a day reads, and what the month's rebuilds write, on a desk
    // in the given zone over a data module of its own.
    std::map<std::string, QStringList> monthRows(const QString& deskZone) {
        DeskZone zone(deskZone);
        ScriptedMessenger messenger;
        ConnectedDataModule dm(db.name());
        Connection& c = dm.ADO_DB;
        std::map<std::string, QStringList> out;
        auto read = [&](const std::string& name, const QString& sql, const std::function<void(Dataset&)>& set) {
            Dataset ds(c, QString::fromStdString(name), sql);
            set(ds);
            ds.open();
            // Compared by what they show: a rebuild may add a row under a new key.
            out[name] = datasetRows(ds, {QStringLiteral("id")});
        };
        for (SheetMode mode :
             {SheetMode::Piecework, SheetMode::Household, SheetMode::AveragePiecework, SheetMode::General})
            read(sheetModeInfo(mode).dataset, monthlySheetSql(mode),
                 [&](Dataset& ds) { setSheetParams(ds, mode, 11, 2024); });
        read("price", footerPieceworkSql(), [](Dataset& ds) { setFooterParams(ds, 11, 2024, 1); });
        read("price7", footerKindSql(7777), [](Dataset& ds) { setFooterParams(ds, 11, 2024, 1); });
        read("price8", footerKindSql(7778), [](Dataset& ds) { setFooterParams(ds, 11, 2024, 1); });
        read("all_price", footerTotalSql(), [](Dataset& ds) { setFooterParams(ds, 11, 2024, 2); });
        read("shifts", shiftSheetsSql(), [](Dataset& ds) { setShiftSheetParams(ds, 11, 2024); });
        read("nomenclature", nomenclatureSheetSql(), [](Dataset& ds) { setNomenclatureSheetMonth(ds, 11, 2024); });
        read("household month", QString::fromLatin1(kHouseholdMonthSql), [](Dataset& ds) {
            ds.setParam(QStringLiteral("d1"), QDate(2024, 11, 1));
            ds.setParam(QStringLiteral("d2"), QDate(2024, 12, 1));
        });
        for (const QDate& day : {QDate(2024, 11, 1), QDate(2024, 11, 30)}) {
            const std::string on = day.toString(QStringLiteral(" dd.MM")).toStdString();
            read("register" + on, QString::fromUtf8(kHouseholdListSql),
                 [&](Dataset& ds) { ds.setParam(QStringLiteral("d_date"), day); });
            Dataset& log = dm.smena(1);
            log.close();
            log.setParam(QStringLiteral("data"), day);
            log.setParam(QStringLiteral("ok"), QStringLiteral("ta")); // as after an administrator's login
            log.open();
            out["shift log" + on] = datasetRows(log);
        }
        rebuildPieceworkRows(dm.ADO_DB, 11, 2024);
        rebuildHouseholdRows(dm.ADO_DB, 11, 2024);
        out["rebuilt rows"] = plant.rows();
        return out;
    }

    TestDb db;
    SheetPlant plant{db};
};

TEST_F(DeskZoneSheetTest, MonthAndDayStatementsReadTheSameRowsOnEveryDesk) {
    fillMonthEnds(plant);
    for (const ZoneCase& z : kZoneCases) {
        SCOPED_TRACE(z.name());
        db.setServerTimeZone(QString::fromLatin1(z.server));
        const auto reference = monthRows(QString::fromLatin1(z.server));
        // The reference holds November alone: 2 + 3 pieces-worth of hours rebuilt, 100 + 10 pieces
        // at 1.50 in the footer.
        EXPECT_EQ(reference.at("price").join(u'\n'), QStringLiteral("price=165.00"));
        EXPECT_TRUE(reference.at("rebuilt rows").join(u'\n').contains(QStringLiteral("12/1/0/0 11.2024: 2 ")))
            << reference.at("rebuilt rows").join(u'\n').toStdString();
        const auto desk = monthRows(QString::fromLatin1(z.desk));
        for (const auto& [name, rows] : reference)
            EXPECT_FALSE(rows.isEmpty()) << name << " reads nothing";
        for (const auto& [name, rows] : reference)
            EXPECT_TRUE(firstDifference(desk.at(name), rows).empty())
                << name << ": " << firstDifference(desk.at(name), rows);
    }
}

TEST_F(DeskZoneSheetTest, HeadlessSheetsWriteWhatADeskInTheServersZoneWrites) {
    fillMonthEnds(plant);
    QTemporaryDir dir;
    const QStringList outputs = {QStringLiteral("piecework.xlsx"),   QStringLiteral("household.xlsx"),
                                 QStringLiteral("average.xlsx"),     QStringLiteral("general.xlsx"),
                                 QStringLiteral("shifts.xlsx"),      QStringLiteral("shifts.pdf"),
                                 QStringLiteral("nomenclature.xlsx")};
    auto runAll = [&](const QString& deskZone) {
        DeskZone zone(deskZone);
        std::map<QString, QString> texts;
        for (const QString& o : outputs) {
            const QString out = dir.filePath(o);
            const ProcessRun run =
                runProcess(QStringLiteral(TABEL_BINARY),
                           QStringList{QStringLiteral("timesheet"), o.section(u'.', 0, 0), QStringLiteral("--month"),
                                       QStringLiteral("11"), QStringLiteral("--year"), QStringLiteral("2024"),
                                       QStringLiteral("--out"), out} +
                               QStringList{db.name(), QStringLiteral("127.0.0.1")});
            EXPECT_EQ(run.exitCode, 0) << o.toStdString() << ": " << run.err.toStdString();
            texts[o] = outputText(out);
            EXPECT_FALSE(texts[o].isEmpty()) << o.toStdString();
        }
        return texts;
    };
    expectEveryDeskWritesWhatTheServersZoneWrites(db, outputs, runAll);
}

} // namespace

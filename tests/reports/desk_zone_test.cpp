// A desk in another time zone than its server: the period of every report and of the output by
// product is a calendar date, the same rows whatever the desk's zone and the server's.
#include "data/connection.h"
#include "data/dataset.h"
#include "reports/report_layouts.h"
#include "reports/summary_excel.h"
#include "tests/reports/report_fixture.h"
#include "tests/support/processes.h"

#include <QTemporaryDir>
#include <functional>
#include <gtest/gtest.h>

namespace {

// The March of the plant with records on both sides of both month ends: 29.02 and 01.04 lie
// outside, 01.03 and 31.03 inside, each with amounts of its own, so a period one day off changes
// every total.
void fillMonthEnds(ReportPlant& plant) {
    plant.fill();
    plant.fatigue({2024, 2, 29}, plant.ivanov, 7777, plant.brackets, 4, QStringLiteral("1000"), 0);
    plant.fatigue({2024, 3, 1}, plant.petrov, 7777, plant.brackets, 5, QStringLiteral("7"), 0);
    plant.fatigue({2024, 3, 31}, plant.petrov, 7778, plant.shelves, 1, QStringLiteral("70"), 1);
}

class DeskZoneReportTest : public ::testing::Test {
protected:
    // The rows of the four reports and of the output by product for March, read on a desk in the
    // given zone over a connection of its own.
    std::map<std::string, QStringList> periodRows(const QString& deskZone) {
        DeskZone zone(deskZone);
        const std::unique_ptr<Connection> connection = connectToCluster(db.name());
        std::map<std::string, QStringList> out;
        const struct {
            const char* name;
            ReportKind kind;
        } reports[] = {{"worker", ReportKind::WorkerSummary},
                       {"worker-detail", ReportKind::WorkerDetail},
                       {"product", ReportKind::ProductSummary},
                       {"product-detail", ReportKind::ProductDetail}};
        for (const auto& r : reports) {
            ReportLayout layout(*connection, r.kind);
            setPeriodParams(layout.dataset(), ReportPlant::from(), ReportPlant::to());
            layout.dataset().open();
            out[r.name] = datasetRows(layout.dataset());
        }
        Dataset XLS_Rep(*connection, QStringLiteral("XLS_Rep"), QString::fromUtf8(kSummaryExcelSql));
        setPeriodParams(XLS_Rep, ReportPlant::from(), ReportPlant::to());
        XLS_Rep.open();
        out["excel"] = datasetRows(XLS_Rep);
        return out;
    }

    TestDb db;
    ReportPlant plant{db};
};

TEST_F(DeskZoneReportTest, PeriodStatementsReadTheSameRowsOnEveryDesk) {
    fillMonthEnds(plant);
    for (const ZoneCase& z : kZoneCases) {
        SCOPED_TRACE(z.name());
        db.setServerTimeZone(QString::fromLatin1(z.server));
        const auto reference = periodRows(QString::fromLatin1(z.server));
        // The reference itself holds the month's ends and nothing beyond them: 31.03's 5 shelves
        // are in; the hundred КР-1 brackets of 01.04 and of 29.02 are out (109 with those of 06.03).
        const QString product = reference.at("product").join(u'\n');
        EXPECT_TRUE(product.contains(QStringLiteral("kolvo=5|"))) << product.toStdString();
        EXPECT_FALSE(product.contains(QStringLiteral("kolvo=209|"))) << product.toStdString();
        for (const auto& [name, rows] : reference)
            EXPECT_FALSE(rows.isEmpty()) << name << " reads nothing";
        const auto desk = periodRows(QString::fromLatin1(z.desk));
        for (const auto& [name, rows] : reference)
            EXPECT_TRUE(firstDifference(desk.at(name), rows).empty())
                << name << ": " << firstDifference(desk.at(name), rows);
    }
}

TEST_F(DeskZoneReportTest, HeadlessReportsWriteWhatADeskInTheServersZoneWrites) {
    fillMonthEnds(plant);
    QTemporaryDir dir;
    const QStringList commands = {QStringLiteral("worker"), QStringLiteral("worker-detail"), QStringLiteral("product"),
                                  QStringLiteral("product-detail"), QStringLiteral("excel")};
    auto runAll = [&](const QString& deskZone) {
        DeskZone zone(deskZone);
        std::map<QString, QString> texts;
        for (const QString& c : commands) {
            const QString out = dir.filePath(c + (c == u"excel" ? QStringLiteral(".xlsx") : QStringLiteral(".pdf")));
            const ProcessRun run = runProcess(QStringLiteral(TABEL_BINARY),
                                              QStringList{QStringLiteral("report"), c, QStringLiteral("--from"),
                                                          QStringLiteral("01.03.2024"), QStringLiteral("--to"),
                                                          QStringLiteral("01.04.2024"), QStringLiteral("--out"), out} +
                                                  db.args());
            EXPECT_EQ(run.exitCode, 0) << c.toStdString() << ": " << run.err.toStdString();
            texts[c] = outputText(out);
            EXPECT_FALSE(texts[c].isEmpty()) << c.toStdString();
        }
        return texts;
    };
    expectEveryDeskWritesWhatTheServersZoneWrites(db, commands, runAll);
}

} // namespace

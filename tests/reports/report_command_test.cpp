// The headless "tabel report" command, run as its own process against a test database.
#include "data/connection.h"
#include "reports/engine/painter.h"
#include "reports/report_layouts.h"
#include "tests/reports/report_fixture.h"
#include "tests/support/processes.h"
#include "tests/support/xlsx_reader.h"

#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {

// Runs the built binary as a separate process and collects its exit code, stdout and stderr.
ProcessRun tabel(const QStringList& args) { return runProcess(QStringLiteral(TABEL_BINARY), args); }

// Each test gets its own database, filled with the hand-worked plant before it runs, and a
// temporary folder for outputs.
class ReportCommandTest : public ::testing::Test {
protected:
    void SetUp() override { plant.fill(); }
    // The same March as ReportPlant::from() and to(); the shift dated 1 April falls outside it.
    QStringList period() const {
        return {QStringLiteral("--from"), QStringLiteral("01.03.2024"), QStringLiteral("--to"),
                QStringLiteral("01.04.2024")};
    }
    // db is declared before plant, so the reference plant holds is to a database that is already
    // constructed.
    TestDb db;
    ReportPlant plant{db};
    QTemporaryDir dir;
};

TEST_F(ReportCommandTest, WritesThePagesTheLayoutPrepares) {
    // Maps each command-line report name to the layout kind rebuilt in process below.
    const struct {
        const char* name;
        ReportKind kind;
    } reports[] = {{"worker", ReportKind::WorkerSummary},
                   {"worker-detail", ReportKind::WorkerDetail},
                   {"product", ReportKind::ProductSummary},
                   {"product-detail", ReportKind::ProductDetail}};
    // A connection of this process's own, to build the expected PDF from the same database.
    const std::unique_ptr<Connection> connection = connectToCluster(db.name());
    Connection& conn = *connection;
    for (const auto& r : reports) {
        const QString out = dir.filePath(QString::fromLatin1(r.name) + QStringLiteral(".pdf"));
        // "--kind blanks" must choose what applyProductKindFilter index 2 chooses below.
        const ProcessRun run = tabel(
            QStringList{QStringLiteral("report"), QString::fromLatin1(r.name)} + period() +
            QStringList{QStringLiteral("--kind"), QStringLiteral("blanks"), QStringLiteral("--out"), out} + db.args());
        ASSERT_EQ(run.exitCode, 0) << r.name << ": " << run.err.toStdString();
        // On success the command reports its page count on stderr.
        EXPECT_TRUE(run.err.contains(QStringLiteral("страниц: "))) << run.err.toStdString();

        // What the window would show: the same layout over the same filtered rows.
        ReportLayout layout(conn, r.kind);
        setPeriodParams(layout.dataset(), ReportPlant::from(), ReportPlant::to());
        applyProductKindFilter(layout.dataset(), 2);
        layout.dataset().open();
        // The title is set here as well, so both PDFs carry the same heading.
        layout.QRLabel1 = reportTitle(r.kind, ReportPlant::from(), ReportPlant::to());
        const QString mine = dir.filePath(QStringLiteral("mine.pdf"));
        // writePdf hands its own text measurer to prepare, so this PDF is laid out with the same
        // widths as the command's.
        report::writePdf(mine, layout.layout(), [&](const report::TextMeasurer& m) { return layout.prepare(m); });
        const QString text = pdfText(out);
        EXPECT_FALSE(text.isEmpty());
        EXPECT_EQ(text.toStdString(), pdfText(mine).toStdString()) << r.name;
        EXPECT_TRUE(text.contains(layout.QRLabel1.trimmed())) << r.name;
        // Finished products are left out by the blanks filter.
        EXPECT_FALSE(text.contains(QStringLiteral("Готовая продукция"))) << r.name;
    }
    // hand-worked totals of the blanks: 15.50 + 4.50 with all household 600 and average piecework 180
    const QString detail = pdfText(dir.filePath(QStringLiteral("worker-detail.pdf")));
    // The decimal point comes from the default locale, the one the amounts are printed with.
    const QString point = QLocale().decimalPoint();
    // 800.00 = 15.50 + 4.50 + 600 + 180; 20.00 below is the blanks' piecework alone, 15.50 + 4.50.
    EXPECT_TRUE(detail.contains(QStringLiteral("800") + point + QStringLiteral("00"))) << detail.toStdString();
    EXPECT_TRUE(detail.contains(QStringLiteral("20") + point + QStringLiteral("00"))) << detail.toStdString();
}

TEST_F(ReportCommandTest, ExcelWritesTheWorkbookOfTheWindow) {
    const QString out = dir.filePath(QStringLiteral("out.xlsx"));
    const ProcessRun run = tabel(QStringList{QStringLiteral("report"), QStringLiteral("excel")} + period() +
                                 QStringList{QStringLiteral("--out"), out} + db.args());
    ASSERT_EQ(run.exitCode, 0) << run.err.toStdString();
    XlsxFile x(out);
    ASSERT_TRUE(x.error().isEmpty()) << x.error().toStdString();
    EXPECT_EQ(x.cell(QStringLiteral("A1"))->value, QStringLiteral("Наименование"));
    // A title row and five data rows; no kind filter is passed, so every product kind is listed.
    EXPECT_EQ(x.lastRow(), 6);
    QStringList seconds;
    for (int row = 2; row <= 6; ++row)
        seconds << x.cell(XlsxFile::ref(2, row))->value;
    EXPECT_TRUE(seconds.contains(QStringLiteral("Сварка (цвет: 9010)"))) << seconds.join(u'|').toStdString();
}

TEST_F(ReportCommandTest, WrongLinesAndFailuresExitNonZeroWithTheReason) {
    // Without --out the command refuses the line with exit code 2 and names the missing option.
    const ProcessRun noOut =
        tabel(QStringList{QStringLiteral("report"), QStringLiteral("worker")} + period() + db.args());
    EXPECT_EQ(noOut.exitCode, 2);
    EXPECT_TRUE(noOut.err.contains(QStringLiteral("--out"))) << noOut.err.toStdString();
    // 31.02.2024 is no real date; no database arguments are given, so only parsing is reached.
    const ProcessRun badDate =
        tabel({QStringLiteral("report"), QStringLiteral("worker"), QStringLiteral("--from"),
               QStringLiteral("31.02.2024"), QStringLiteral("--to"), QStringLiteral("01.04.2024"),
               QStringLiteral("--out"), dir.filePath(QStringLiteral("x.pdf"))});
    EXPECT_EQ(badDate.exitCode, 2);
    EXPECT_TRUE(badDate.err.contains(QStringLiteral("tabel report: не дата ДД.ММ.ГГГГ: 31.02.2024\nИспользование:\n")))
        << badDate.err.toStdString();
    // An unknown report name is a bad command line too, exit code 2.
    const ProcessRun badKind = tabel(QStringList{QStringLiteral("report"), QStringLiteral("monthly")} + period());
    EXPECT_EQ(badKind.exitCode, 2);
    EXPECT_TRUE(badKind.err.contains(QStringLiteral("неизвестный отчёт monthly"))) << badKind.err.toStdString();
    // A database that cannot be reached is a failure rather than a bad line: exit code 1, still
    // prefixed with the command's name.
    const ProcessRun noDatabase = tabel(QStringList{QStringLiteral("report"), QStringLiteral("worker")} + period() +
                                        QStringList{QStringLiteral("--out"), dir.filePath(QStringLiteral("x.pdf")),
                                                    QStringLiteral("no_such_database"), QStringLiteral("127.0.0.1")});
    EXPECT_EQ(noDatabase.exitCode, 1);
    EXPECT_TRUE(noDatabase.err.contains(QStringLiteral("tabel report:"))) << noDatabase.err.toStdString();
    // Help goes to stdout with exit code 0 and lists every report name.
    const ProcessRun help = tabel({QStringLiteral("--help")});
    EXPECT_EQ(help.exitCode, 0);
    EXPECT_TRUE(help.out.contains(QStringLiteral("tabel report <worker|worker-detail|product|product-detail|excel>")));
}

} // namespace

// The headless "tabel timesheet" command, run as its own process against a test database: the
// workbooks and the printed sheet it writes are those of the windows.
#include "reports/engine/engine.h"
#include "reports/engine/painter.h"
#include "reports/excel_export.h"
#include "tests/support/processes.h"
#include "tests/support/xlsx_reader.h"
#include "tests/timesheets/timesheet_fixture.h"
#include "timesheets/monthly_sheet.h"
#include "timesheets/shift_sheet.h"

#include <QFileInfo>
#include <QTemporaryDir>
#include <gtest/gtest.h>

namespace {
// Runs the built binary as a separate process and returns its exit code, stdout and stderr.
ProcessRun tabel(const QStringList& args) { return runProcess(QStringLiteral(TABEL_BINARY), args); }

// A read error is reported without stopping the test, and whatever texts were read are still
// returned.
QStringList cells(const QString& path) {
    XlsxFile book(path);
    EXPECT_EQ(book.error(), "") << path.toStdString();
    return book.cellTexts();
}
} // namespace

class TimesheetCommandTest : public ::testing::Test {
protected:
    TestDb db;
    SheetPlant plant{db};
    SheetModule m{db};
    QTemporaryDir dir;

    // 29 February 2024 is the last day of a leap-year February. Иванов gets a piece-work record
    // and a shift-1 row on it. Петров gets two household entries, 7777 and 7778, each with a
    // shift-0 row.
    void SetUp() override {
        plant.worker(12, "Иванов И.И.");
        plant.worker(13, "Петров П.П.");
        const QDate d(2024, 2, 29);
        plant.record(12, d, 1, 8, 10, 1, 2.5);
        plant.row(12, 1, 0, 0, 2, 2024, {{29, 8}});
        plant.household(13, d, 7777, 3, true, "50");
        plant.household(13, d, 7778, 2, false, "70");
        plant.row(13, 0, 7777, 1, 2, 2024, {{29, 3}});
        plant.row(13, 0, 7778, 0, 2, 2024, {{29, 2}});
    }
    // The database name and host come last, as positional arguments after the options.
    QStringList args(const QString& sheet, const QString& out) {
        return {"timesheet", sheet, "--month", "2", "--year", "2024", "--out", out, db.name(), "127.0.0.1"};
    }
};

// For each sheet kind, the workbook the command writes must match cell for cell the one
// exportMonthlySheet writes in this process from a dataset set up the same way.
TEST_F(TimesheetCommandTest, WorkbooksAreThoseTheWindowsExport) {
    const struct {
        const char* sheet;
        SheetMode mode;
    } cases[] = {{"piecework", SheetMode::Piecework},
                 {"household", SheetMode::Household},
                 {"average", SheetMode::AveragePiecework},
                 {"general", SheetMode::General}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.sheet);
        const QString out = dir.filePath(QString::fromLatin1(c.sheet) + ".xlsx");
        const ProcessRun r = tabel(args(c.sheet, out));
        ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
        // the same sheet exported in this process, as the window does
        FakeSpreadsheetApp app;
        ExcelExport excel(ExcelExport::Variant::Formatted, m.messenger, &app);
        ExcelApp handle;
        Dataset sheet(m.dm.ADO_DB, "sheet", monthlySheetSql(c.mode));
        setSheetParams(sheet, c.mode, 2, 2024);
        sheet.open();
        ASSERT_EQ(
            exportMonthlySheet(sheet, c.mode, "Февраль 2024", monthlySheetBookTitle(c.mode, 2, 2024), excel, handle),
            1);
        ASSERT_EQ(app.opened.size(), 1);
        EXPECT_TRUE(QFileInfo(app.opened.front()).fileName().endsWith(QStringLiteral(" — февраль 2024.xlsx")));
        const QStringList got = cells(out);
        EXPECT_EQ(got, cells(app.opened.front()));
        EXPECT_TRUE(got.contains("A1=Февраль 2024!@"));
        EXPECT_GT(got.size(), 36);
    }
}

TEST_F(TimesheetCommandTest, TheSheetByShiftsAsWorkbookAndAsPrint) {
    const QString xlsx = dir.filePath("shifts.xlsx");
    ProcessRun r = tabel(args("shifts", xlsx));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    const QStringList got = cells(xlsx);
    EXPECT_TRUE(got.contains("A3=Иванов И.И.@"));
    // AD is column 30, which is day 29 at column 1 + day. It holds Иванов's 8.
    EXPECT_TRUE(got.contains("AD3=8")) << got.join(' ').toStdString();
    // Петров's total, 5, is his household rows 3 and 2 added on one line.
    EXPECT_TRUE(got.contains("AG4=5"));

    const QString pdf = dir.filePath("shifts.pdf");
    // The same command with a .pdf path prints the sheet instead. Its text must equal that of a
    // PDF written here from shiftSheetLayout and the month totals.
    r = tabel(args("shifts", pdf));
    ASSERT_EQ(r.exitCode, 0) << r.err.toStdString();
    // the pages the window's print lays out on the same device
    Dataset totals(m.dm.ADO_DB, "H_Tabel", monthTotalsSql());
    setMonthTotalsParams(totals, 2, 2024);
    totals.open();
    const report::Layout layout = shiftSheetLayout("Февраль 2024 г.");
    const report::DatasetRows rows(totals);
    const QString own = dir.filePath("own.pdf");
    report::writePdf(own, layout, [&](const report::TextMeasurer& tm) { return report::run(layout, rows, tm); });
    const QString text = pdfText(pdf);
    EXPECT_EQ(text, pdfText(own));
    EXPECT_TRUE(text.contains("Февраль 2024 г.")) << text.toStdString();
    EXPECT_TRUE(text.contains("Петров П.П.")) << text.toStdString();
}

// Usage errors end with 2, and a database that cannot be opened ends with 1. Each case must state
// its reason on stderr. A .pdf output is refused for every sheet but shifts.
TEST_F(TimesheetCommandTest, AWrongLineSaysWhyAndWritesNothing) {
    const struct {
        QStringList args;
        int exitCode{};
        const char* says{};
    } cases[] = {
        {{"timesheet", "weekly", "--month", "2", "--year", "2024", "--out", "x.xlsx"}, 2, "неизвестный табель weekly"},
        {{"timesheet", "general", "--month", "13", "--year", "2024", "--out", "x.xlsx"},
         2,
         "--month: месяц от 1 до 12, а не 13"},
        {{"timesheet", "general", "--month", "2", "--out", "x.xlsx"}, 2, "нужны --month и --year"},
        {{"timesheet", "general", "--month", "2", "--year", "2024", "--out", "x.pdf"},
         2,
         "в .pdf печатается только табель по сменам"},
        {{"timesheet", "general", "--month", "2", "--year", "2024"}, 2, "нужен --out"},
        {{"timesheet", "general", "--month", "2", "--year", "2024", "--out", "x.xlsx", "nosuchdb", "127.0.0.1"},
         1,
         "tabel timesheet:"},
    };
    for (const auto& c : cases) {
        // Paths starting with "x." are moved into the temporary directory. Its emptiness
        // afterwards then shows that no failing line wrote a file.
        QStringList a = c.args;
        for (QString& s : a)
            if (s.startsWith("x."))
                s = dir.filePath(s);
        const ProcessRun r = tabel(a);
        EXPECT_EQ(r.exitCode, c.exitCode) << c.says;
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.says))) << r.err.toStdString();
    }
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
    const ProcessRun help = tabel({"--help"});
    EXPECT_TRUE(help.out.contains("tabel timesheet <piecework|household|average|general|shifts>"));
}

// Every headless command goes through the one table: "tabel --help" shows each command's lines,
// "tabel <command> --help" only its own, and a line the table's parser refuses (an unknown option,
// an option without its value, one argument too many) ends with 2 and the usage, writing nothing.
TEST(HeadlessCommands, OneTableAnswersHelpAndRefusesStrangeLines) {
    // The top-level help ends with 0 and prints the synopsis line of every command.
    const ProcessRun help = tabel({"--help"});
    EXPECT_EQ(help.exitCode, 0);
    for (const char* synopsis :
         {"Использование:\n", "  tabel [<база> <сервер>]\n", "  tabel --maintenance [<база> <сервер>]\n",
          "  tabel report <worker|worker-detail|product|product-detail|excel>\n",
          "  tabel timesheet <piecework|household|average|general|shifts> --month M --year Y\n",
          "  tabel timesheet nomenclature --month M --year Y --out ФАЙЛ.xlsx [<база> <сервер>]\n",
          "  tabel import [<база> <сервер>]\n"})
        EXPECT_TRUE(help.out.contains(QString::fromUtf8(synopsis))) << synopsis << help.out.toStdString();

    QTemporaryDir dir;
    const QString out = dir.filePath("x.xlsx");
    // says is the reason expected on stderr, and usage is a piece of the usage text expected with
    // it.
    const struct {
        QStringList args;
        int exitCode{};
        const char* says{};
        const char* usage{};
    } cases[] = {
        {{"timesheet", "nomenclature", "--help"}, 0, "", "tabel timesheet nomenclature --month M"},
        {{"report", "--help"}, 0, "", "tabel report <worker|"},
        {{"timesheet", "general", "--month", "2", "--year", "2024", "--out", out, "--colour", "red"},
         2,
         "tabel timesheet: Неизвестный параметр «colour»",
         "tabel timesheet <piecework|"},
        {{"timesheet", "nomenclature", "--month", "2", "--year", "2024", "--out"},
         2,
         "tabel timesheet nomenclature: Отсутствует значение после «--out»",
         "tabel timesheet nomenclature --month M"},
        {{"timesheet", "general", "--month", "2", "--year", "2024", "--out", out, "db", "127.0.0.1", "5432"},
         2,
         "tabel timesheet: лишние аргументы: general db 127.0.0.1 5432",
         "tabel timesheet <piecework|"},
        {{"import", "db", "127.0.0.1", "extra"}, 2, "tabel import: лишние аргументы", "tabel import [<база>"},
        {{"report", "excel", "--from", "01.02.2024", "--to", "01.03.2024", "--out", out, "--kind"},
         2,
         "tabel report: Отсутствует значение после «--kind»",
         "tabel report <worker|"},
    };
    for (const auto& c : cases) {
        const ProcessRun r = tabel(c.args);
        const std::string line = c.args.join(u' ').toStdString();
        EXPECT_EQ(r.exitCode, c.exitCode) << line << "\n" << r.err.toStdString();
        EXPECT_TRUE(r.err.contains(QString::fromUtf8(c.says))) << line << "\n" << r.err.toStdString();
        // the usage goes with the reason to stderr; asked for, to stdout
        EXPECT_TRUE((c.exitCode == 0 ? r.out : r.err).contains(QString::fromUtf8(c.usage)))
            << line << "\n"
            << r.out.toStdString() << r.err.toStdString();
    }
    // No refused line created the output file in the temporary directory.
    EXPECT_TRUE(QDir(dir.path()).entryList(QDir::Files).isEmpty());
}

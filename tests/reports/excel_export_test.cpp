// The spreadsheet export component: workbooks read back from the written files, the messages and
// results of its failures, and the files it leaves.
#include "data/number_text.h"
#include "reports/excel_export.h"
#include "tests/support/test_support.h"
#include "tests/support/xlsx_reader.h"

#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cmath>
#include <gtest/gtest.h>
#include <optional>
#include <vector>

namespace {

// libxlsxwriter stores a width w as the pixel-rounded (7w + 5) / 7.
double storedWidth(double width) { return (std::floor(width * 7 + 0.5) + 5) / 7; }

// Each test gets a fresh application, messenger and handle. Both variants write through the same
// messenger and application, so messages and opened files from either land in the same lists.
class ExcelExportTest : public ::testing::Test {
protected:
    // Tests switch its installed, hasFolder and starts flags to simulate a missing application, a
    // missing workbook folder or an application that cannot start. Every path handed over to it is
    // appended to opened.
    FakeSpreadsheetApp app;
    // Collects every message shown, with its kind, title and text. Tests clear it before each
    // check so that only the messages of the call under test are counted.
    ScriptedMessenger messenger;
    ExcelExport formatted{ExcelExport::Variant::Formatted, messenger, &app};
    ExcelExport plain{ExcelExport::Variant::Plain, messenger, &app};
    // Holds the workbook state from ExcelOpen through ExcelWrite to ExcelVisible. Some tests pass
    // this one handle to both variants in turn.
    ExcelApp handle;
    // Holds the summaryReports and timeSheetByShifts handles that the PlainExcel and
    // FormattedExcel wrappers bind to.
    ExcelHandles modules; // the program's own handles

    // The last workbook handed to the application, read back.
    XlsxFile lastOpened() {
        // EXPECT rather than ASSERT, because a value must still be returned. An empty list gives
        // an XlsxFile on an empty path, whose error() then fails the caller's check.
        EXPECT_FALSE(app.opened.isEmpty());
        return XlsxFile(app.opened.isEmpty() ? QString() : app.opened.back());
    }
};

TEST_F(ExcelExportTest, FormattedWritesKeepTextBoldAndFitColumns) {
    // An empty path with a title makes a new workbook named after the title (checked as
    // Табель.xlsx below). A return of 1 means success.
    ASSERT_EQ(formatted.ExcelOpen(QString(), handle, QStringLiteral("Табель")), 1);
    // Arguments: sheet, column, row, text, asText, autoFit, bold.
    EXPECT_EQ(formatted.ExcelWrite(1, 1, 1, "Фамилия, имя, отчество", false, true, true, handle), 1);
    EXPECT_EQ(formatted.ExcelWrite(1, 2, 1, "Таб. №", false, true, true, handle), 1);
    EXPECT_EQ(formatted.ExcelWrite(1, 1, 2, "Иванов", false, true, false, handle), 1);
    // asText puts a text format on B2, so the leading zeros of 007 survive.
    EXPECT_EQ(formatted.ExcelWrite(1, 2, 2, "007", true, true, false, handle), 1);   // as typed
    // Without asText the value is still stored as a string and not as the number 7, but the cell
    // carries no text format.
    EXPECT_EQ(formatted.ExcelWrite(1, 3, 2, "007", false, false, false, handle), 1); // a text all the same
    // The decimal comma keeps 12,5 a string. Bold applies even though the column is not fitted.
    EXPECT_EQ(formatted.ExcelWrite(1, 4, 2, "12,5", false, false, true, handle), 1);
    // A long value written without fitting widens the column at its next fit.
    EXPECT_EQ(formatted.ExcelWrite(1, 5, 2, "без подгонки, но длинный текст", false, false, false, handle), 1);
    // Fitting column E here measures every text already in the column, including the 30-character
    // E2 written above without fitting.
    EXPECT_EQ(formatted.ExcelWrite(1, 5, 3, "x", false, true, false, handle), 1);
    // The text format stays on the cell: a later value without asText is still kept as typed.
    EXPECT_EQ(formatted.ExcelWrite(1, 2, 2, "0042", false, true, false, handle), 1);
    // An empty text neither writes nor formats: the cell keeps its value and bold face.
    EXPECT_EQ(formatted.ExcelWrite(1, 1, 1, "", true, true, false, handle), 1);
    EXPECT_EQ(formatted.ExcelWrite(1, 6, 9, "", true, true, true, handle), 1);
    // Nothing is written to disk or handed to the application until ExcelVisible(true).
    EXPECT_TRUE(app.opened.isEmpty()) << "nothing is shown before the export is made visible";
    // Writes the workbook and hands its path to the application, which adds one entry to
    // app.opened.
    EXPECT_EQ(formatted.ExcelVisible(true, handle), 1);
    EXPECT_TRUE(messenger.messages.empty()) << messenger.texts().join('\n').toStdString();

    ASSERT_EQ(app.opened.size(), 1);
    EXPECT_EQ(QFileInfo(app.opened[0]).fileName(), "Табель.xlsx");
    XlsxFile x(app.opened[0]);
    ASSERT_TRUE(x.error().isEmpty()) << x.error().toStdString();
    EXPECT_EQ(x.sheetNames(), QStringList{"Лист1"});

    struct Expected {
        const char* ref;
        const char* value;
        bool isNumber, textFormat, bold;
    };
    const Expected expected[] = {
        {"A1", "Фамилия, имя, отчество", false, false, true},
        {"B1", "Таб. №", false, false, true},
        {"A2", "Иванов", false, false, false},
        {"B2", "0042", false, true, false},
        {"C2", "007", false, false, false},
        {"D2", "12,5", false, false, true},
        {"E2", "без подгонки, но длинный текст", false, false, false},
        {"E3", "x", false, false, false},
    };
    for (const Expected& e : expected) {
        SCOPED_TRACE(e.ref);
        auto c = x.cell(e.ref);
        ASSERT_TRUE(c.has_value());
        EXPECT_EQ(c->value, QString::fromUtf8(e.value));
        EXPECT_EQ(c->isNumber, e.isNumber);
        EXPECT_EQ(c->textFormat, e.textFormat);
        EXPECT_EQ(c->bold, e.bold);
    }
    EXPECT_EQ(x.cells().size(), 8) << "the empty texts wrote no cell";

    // Column widths: each fitted column fits its widest text (bold is wider); unfitted ones keep
    // the spreadsheet's default.
    ASSERT_TRUE(x.columnWidth(1).has_value());
    // Column A's widest text is the 22-character bold header. The expected width goes through the
    // same rounding as storage: a width of 10 becomes (floor(70.5) + 5) / 7 = 75 / 7 ≈ 10.714.
    EXPECT_NEAR(*x.columnWidth(1), storedWidth(fittedColumnWidth(22, true)), 0.01);
    ASSERT_TRUE(x.columnWidth(2).has_value());
    // The widest text in column B is the 6-character bold header Таб. №, since 0042 and 007 are
    // shorter.
    EXPECT_NEAR(*x.columnWidth(2), storedWidth(fittedColumnWidth(6, true)), 0.01);
    // Columns C and D were never written with autoFit, so no width is stored for them and the
    // default applies.
    EXPECT_FALSE(x.columnWidth(3).has_value());
    EXPECT_FALSE(x.columnWidth(4).has_value());
    ASSERT_TRUE(x.columnWidth(5).has_value());
    // Column E fits the 30-character unbolded E2, not the one-character E3 that asked for the fit.
    EXPECT_NEAR(*x.columnWidth(5), storedWidth(fittedColumnWidth(30, false)), 0.01);
    EXPECT_GT(*x.columnWidth(1), *x.columnWidth(2));
}

TEST_F(ExcelExportTest, PlainWritesStoreValuesOnly) {
    // No title is given here, so the file name is not checked.
    ASSERT_EQ(plain.ExcelOpen(QString(), handle), 1);
    // asText, autoFit and bold are all asked for and all have no effect.
    EXPECT_EQ(plain.ExcelWrite(1, 1, 1, "Марка", true, true, true, handle), 1);
    EXPECT_EQ(plain.ExcelWrite(1, 1, 2, "007", true, true, true, handle), 1);
    EXPECT_EQ(plain.ExcelWrite(1, 2, 2, "12,5", true, true, true, handle), 1);
    // A text starting with = must not become a formula even in the plain variant.
    EXPECT_EQ(plain.ExcelWrite(1, 3, 2, "=1+2", true, true, true, handle), 1);
    // The return value is not checked here. lastOpened() reads back whatever was handed to the
    // application.
    plain.ExcelVisible(true, handle);
    XlsxFile x = lastOpened();
    ASSERT_TRUE(x.error().isEmpty()) << x.error().toStdString();
    for (const char* ref : {"A1", "A2", "B2", "C2"}) {
        SCOPED_TRACE(ref);
        auto c = x.cell(ref);
        ASSERT_TRUE(c.has_value());
        EXPECT_FALSE(c->bold);
        EXPECT_FALSE(c->textFormat);
    }
    // A text is stored as written, never read as a number: numbers go out typed.
    EXPECT_FALSE(x.cell("A2")->isNumber);
    EXPECT_EQ(x.cell("A2")->value, "007");
    EXPECT_FALSE(x.cell("B2")->isNumber);
    EXPECT_EQ(x.cell("B2")->value, "12,5");
    // A formula-looking text is a plain string, never a formula.
    EXPECT_FALSE(x.cell("C2")->isNumber);
    EXPECT_EQ(x.cell("C2")->value, "=1+2");
    // Although every write asked for autoFit, the plain variant stores no column widths.
    for (int column = 1; column <= 3; ++column)
        EXPECT_FALSE(x.columnWidth(column).has_value());
}

TEST_F(ExcelExportTest, OpenFailuresShowTheirMessagesAndReturnMinusOne) {
    struct Case {
        const char* name{};
        bool installed{}, hasFolder{};
        QStringList texts;
    };
    // With no application and no folder, both messages appear in this order. With the application
    // present but no folder, only the workbook message appears.
    const Case cases[] = {
        {"no application, nowhere to keep the workbook",
         false,
         false,
         {"Невозможно открыть Microsoft Excel.", "Ошибка открытия файла Microsoft Excel."}},
        {"no workbook", true, false, {"Ошибка открытия файла Microsoft Excel."}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each variant is rebuilt over the broken application through variant(), so both are
        // checked against the same failure.
        for (ExcelExport* excel : {&plain, &formatted}) {
            FakeSpreadsheetApp broken;
            broken.installed = c.installed;
            broken.hasFolder = c.hasFolder;
            ExcelExport e(excel->variant(), messenger, &broken);
            ExcelApp h;
            messenger.clear();
            // A failed open returns -1, and every message it shows is an Error titled Ошибка.
            EXPECT_EQ(e.ExcelOpen(QString(), h), -1);
            EXPECT_EQ(messenger.texts(), c.texts);
            for (const Message& m : messenger.messages) {
                EXPECT_EQ(m.kind, Message::Error);
                EXPECT_EQ(m.title, "Ошибка");
            }
            // Without a workbook a write has no sheet, and there is nothing to show.
            messenger.clear();
            // After a failed open the handle has no sheet, so the write fails with the wrong-sheet
            // title and one message.
            EXPECT_EQ(e.ExcelWrite(1, 1, 1, "x", false, false, false, h), -1);
            ASSERT_EQ(messenger.messages.size(), 1u);
            EXPECT_EQ(messenger.messages[0].title, "Ошибочный номер листа Microsoft Excel");
            // Showing a handle with no workbook still returns 1 and hands nothing over.
            EXPECT_EQ(e.ExcelVisible(true, h), 1);
            EXPECT_TRUE(broken.opened.isEmpty());
        }
    }
    // No application object at all behaves as a missing application.
    ExcelExport none(ExcelExport::Variant::Plain, messenger, nullptr);
    messenger.clear();
    EXPECT_EQ(none.ExcelOpen(QString(), handle), -1);
    EXPECT_EQ(messenger.messages.size(), 2u);
    // An existing file cannot be opened for writing here.
    messenger.clear();
    // A non-empty path makes ExcelOpen return -1 with only the file message, even though the
    // application and folder are available.
    EXPECT_EQ(formatted.ExcelOpen(QStringLiteral("/tmp/some.xlsx"), handle), -1);
    EXPECT_EQ(messenger.texts(), QStringList{"Ошибка открытия файла Microsoft Excel."});
}

// Here the application is missing but the folder exists. The open succeeds after one warning, and
// on showing, the file is kept and its path reported.
TEST_F(ExcelExportTest, WithoutAnApplicationTheWorkbookIsKeptAndTheUserToldWhere) {
    for (ExcelExport* excel : {&plain, &formatted}) {
        SCOPED_TRACE(excel == &plain ? "plain" : "formatted");
        FakeSpreadsheetApp missing;
        missing.installed = false;
        ExcelExport e(excel->variant(), messenger, &missing);
        ExcelApp h;
        messenger.clear();
        // Still returns 1 while showing the missing-application message.
        ASSERT_EQ(e.ExcelOpen(QString(), h, QStringLiteral("Цены операций")), 1);
        EXPECT_EQ(messenger.texts(), QStringList{"Невозможно открыть Microsoft Excel."});
        // The cell stores the number 2.5, not its display text 2,50, so it reads back as 2.5.
        EXPECT_EQ(e.ExcelWriteNumber(1, 1, 1, 2.5, QStringLiteral("2,50"), false, false, h), 1);
        messenger.clear();
        EXPECT_EQ(e.ExcelVisible(true, h), 1);
        EXPECT_TRUE(missing.opened.isEmpty()) << "there is nothing to open it with";
        // writtenFiles() on the handle lists every file written for it, even when nothing could
        // open them.
        ASSERT_EQ(h.writtenFiles().size(), 1u);
        const QString path = h.writtenFiles()[0];
        EXPECT_EQ(QFileInfo(path).fileName(), "Цены операций.xlsx");
        // Exactly one Information message follows, and its text includes the full path of the kept
        // file.
        ASSERT_EQ(messenger.messages.size(), 1u);
        EXPECT_EQ(messenger.messages[0].kind, Message::Information);
        EXPECT_TRUE(messenger.messages[0].text.contains(path)) << messenger.messages[0].text.toStdString();
        XlsxFile x(path);
        ASSERT_TRUE(x.error().isEmpty()) << x.error().toStdString();
        EXPECT_EQ(x.cell("A1")->value, "2.5");
    }
}

// Both variants export the same title to the same application. The plain one writes first, so the
// formatted one gets a (2) suffix.
TEST_F(ExcelExportTest, AFinishedSheetFreezesBoldsFitsAndPrintsItsHeader) {
    for (ExcelExport* excel : {&plain, &formatted}) {
        SCOPED_TRACE(excel == &plain ? "plain" : "formatted");
        ExcelApp h;
        // workbookTitle joins the name and the month with a dash, giving Табель сделка — декабрь
        // 2026.
        ASSERT_EQ(excel->ExcelOpen(QString(), h, workbookTitle("Табель сделка", workbookMonth(12, 2026))), 1);
        // A title row above the column titles, as the monthly sheets have.
        excel->ExcelWrite(1, 1, 1, "Декабрь 2026", true, false, false, h);
        excel->ExcelWrite(1, 1, 2, "Фамилия И.О.", true, false, false, h);
        excel->ExcelWrite(1, 2, 2, "Итого (р.)", true, false, false, h);
        excel->ExcelWrite(1, 3, 2, "Итого (ч.)", true, false, false, h);
        // Marks rows 1 and 2 of sheet 1 as the header. The checks below show the result: those
        // rows are bolded, frozen and repeated on printed pages, and column 1 is frozen too.
        excel->ExcelHeaderRow(1, 2, h);
        excel->ExcelWrite(1, 1, 3, "Константинопольский К.К.", true, false, false, h);
        // moneyNumberFormat(Thousands::Together) gives 0.00 and Grouped gives #,##0.00. A call
        // without a format leaves General, as C3 shows.
        excel->ExcelWriteNumber(1, 2, 3, 12951.6, "12951,60", false, false, h, moneyNumberFormat(Thousands::Together));
        excel->ExcelWriteNumber(1, 3, 3, 167.5, "167,5", false, false, h);
        excel->ExcelWriteNumber(1, 2, 4, 777455.65, "777 455,65", false, false, h,
                                moneyNumberFormat(Thousands::Grouped));
        excel->ExcelVisible(true, h);
        ASSERT_FALSE(h.writtenFiles().empty());
        // The second export of the same sheet and month lands beside the first.
        EXPECT_EQ(QFileInfo(h.writtenFiles().back()).fileName(),
                  excel == &plain ? "Табель сделка — декабрь 2026.xlsx" : "Табель сделка — декабрь 2026 (2).xlsx");
        XlsxFile x(h.writtenFiles().back());
        ASSERT_TRUE(x.error().isEmpty()) << x.error().toStdString();

        // The header cells are bold in both variants, although every write asked for bold false.
        for (const char* ref : {"A1", "A2", "B2", "C2"})
            EXPECT_TRUE(x.cell(ref)->bold) << ref;
        EXPECT_FALSE(x.cell("A3")->bold);
        struct Typed {
            const char* ref;
            const char* value;
            const char* format;
        };
        for (const Typed& t :
             {Typed{"B3", "12951.6", "0.00"}, Typed{"C3", "167.5", "General"}, Typed{"B4", "777455.65", "#,##0.00"}}) {
            SCOPED_TRACE(t.ref);
            ASSERT_TRUE(x.cell(t.ref).has_value());
            EXPECT_TRUE(x.cell(t.ref)->isNumber);
            EXPECT_EQ(x.cell(t.ref)->value, t.value);
            EXPECT_EQ(x.cell(t.ref)->numberFormat, t.format);
        }
        // Every column as wide as its widest text, fitted or not.
        ASSERT_TRUE(x.columnWidth(1).has_value());
        // Column 1 is sized to the 24-character unbolded name in row 3, wider than the bold
        // 12-character header. Widths are set here although no write asked for autoFit.
        EXPECT_NEAR(*x.columnWidth(1), storedWidth(fittedColumnWidth(24, false)), 0.01);
        ASSERT_TRUE(x.columnWidth(2).has_value());
        // GE rather than an exact width: the bold header Итого (р.) and the grouped 777 455,65
        // both have 10 characters, and bold is wider.
        EXPECT_GE(*x.columnWidth(2), fittedColumnWidth(10, false));
        const XlsxFile::Setup& setup = x.setup();
        // Two header rows and the first column are frozen.
        EXPECT_EQ(setup.frozenRows, 2);
        EXPECT_EQ(setup.frozenColumns, 1);
        EXPECT_TRUE(setup.landscape);
        EXPECT_TRUE(setup.fitToPage);
        EXPECT_EQ(setup.fitToWidth, 1);
        // One page wide with any number of pages tall: a height of 0 leaves the page count free.
        EXPECT_EQ(setup.fitToHeight, 0);
        // Rows 1 to 2 of the sheet repeat on every printed page.
        EXPECT_EQ(setup.printTitles, "'Лист1'!$1:$2");
    }
}

TEST(WorkbookTitle, SaysWhatAndForWhen) {
    const struct {
        QDate from, to;
        const char* when = "";
    } cases[] = {
        {QDate(2026, 12, 1), QDate(2027, 1, 1), "декабрь 2026"},
        {QDate(2024, 3, 1), QDate(2024, 4, 1), "март 2024"},
        {QDate(2024, 3, 1), QDate(2024, 3, 16), "01.03.2024–15.03.2024"},
        {QDate(2024, 3, 2), QDate(2024, 4, 2), "02.03.2024–01.04.2024"},
        {QDate(2024, 3, 2), QDate(2024, 3, 3), "02.03.2024"},
        {QDate(2024, 3, 2), QDate(2024, 3, 2), "02.03.2024"},
    };
    // A span from the 1st to the 1st of the next month names the month and year. Otherwise the
    // exclusive end date is shown minus one day. A one-day span, or from equal to to, gives a
    // single date.
    for (const auto& c : cases)
        EXPECT_EQ(workbookPeriod(c.from, c.to), QString::fromUtf8(c.when));
    EXPECT_EQ(workbookTitle("Выпуск продукции", workbookPeriod(QDate(2024, 3, 1), QDate(2024, 4, 1))),
              "Выпуск продукции — март 2024");
}

// Showing before any open returns 1, leaves the handle empty and shows or opens nothing.
TEST_F(ExcelExportTest, VisibleBeforeAnyOpenDoesNothing) {
    EXPECT_EQ(formatted.ExcelVisible(true, handle), 1);
    EXPECT_EQ(formatted.ExcelVisible(false, handle), 1);
    EXPECT_TRUE(handle.isEmpty());
    EXPECT_TRUE(messenger.messages.empty());
    EXPECT_TRUE(app.opened.isEmpty());
}

TEST_F(ExcelExportTest, WriteFailuresNameSheetColumnAndRow) {
    ASSERT_EQ(formatted.ExcelOpen(QString(), handle), 1);
    struct Case {
        int sheet, column, row;
        QString text;
        const char* message;
        const char* title;
    };
    // A sheet other than 1 gets the wrong-sheet title. Columns outside 1..16384, rows outside
    // 1..1048576 and texts longer than 32767 characters get the general title. Every message names
    // the sheet, column and row.
    const Case cases[] = {
        {2, 3, 4, "x", "Ошибка при записи: лист 2, столбец 3, строка 4", "Ошибочный номер листа Microsoft Excel"},
        {0, 1, 1, "x", "Ошибка при записи: лист 0, столбец 1, строка 1", "Ошибочный номер листа Microsoft Excel"},
        {1, 0, 5, "x", "Ошибка при записи: лист 1, столбец 0, строка 5", "Ошибка Microsoft Excel"},
        {1, 2, 0, "x", "Ошибка при записи: лист 1, столбец 2, строка 0", "Ошибка Microsoft Excel"},
        {1, 16385, 1, "x", "Ошибка при записи: лист 1, столбец 16385, строка 1", "Ошибка Microsoft Excel"},
        {1, 1, 1048577, "x", "Ошибка при записи: лист 1, столбец 1, строка 1048577", "Ошибка Microsoft Excel"},
        {1, 1, 1, QString(32768, 'a'), "Ошибка при записи: лист 1, столбец 1, строка 1", "Ошибка Microsoft Excel"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.message);
        for (ExcelExport* excel : {&plain, &formatted}) {
            messenger.clear();
            // Both variants write to the handle opened by the formatted one, and each fails the
            // same way.
            EXPECT_EQ(excel->ExcelWrite(c.sheet, c.column, c.row, c.text, true, true, true, handle), -1);
            ASSERT_EQ(messenger.messages.size(), 1u);
            EXPECT_EQ(messenger.messages[0].kind, Message::Error);
            EXPECT_EQ(messenger.messages[0].text, QString::fromUtf8(c.message));
            EXPECT_EQ(messenger.messages[0].title, QString::fromUtf8(c.title));
            // An empty text is checked before anything else: no message, 1.
            messenger.clear();
            // An empty text returns 1 with no message, even at coordinates that fail otherwise.
            EXPECT_EQ(excel->ExcelWrite(c.sheet, c.column, c.row, QString(), true, true, true, handle), 1);
            EXPECT_TRUE(messenger.messages.empty());
        }
    }
    // The last cell the spreadsheet has is still written.
    messenger.clear();
    // XFD1048576 is the 16384th column and the 1048576th row, the last cell that is accepted.
    EXPECT_EQ(formatted.ExcelWrite(1, 16384, 1048576, "край", false, false, false, handle), 1);
    // 32767 characters is the longest text accepted; one more fails above.
    EXPECT_EQ(formatted.ExcelWrite(1, 1, 1, QString(32767, 'a'), false, false, false, handle), 1);
    formatted.ExcelVisible(true, handle);
    XlsxFile x = lastOpened();
    ASSERT_TRUE(x.error().isEmpty()) << x.error().toStdString();
    EXPECT_EQ(x.cell("XFD1048576")->value, "край");
    EXPECT_EQ(x.cell("A1")->value.size(), 32767);
    // Only the two successful writes left cells; every failed write left nothing.
    EXPECT_EQ(x.cells().size(), 2);
}

TEST_F(ExcelExportTest, EveryExportGetsAFileOfItsOwn) {
    // Two exports in the same second, the first still open in the application.
    for (const char* value : {"первая", "вторая"}) {
        // Reopening the same handle with the same title while the first file is still open in the
        // application must not overwrite that file.
        ASSERT_EQ(plain.ExcelOpen(QString(), handle, QStringLiteral("Цены операций")), 1);
        plain.ExcelWrite(1, 1, 1, QString::fromUtf8(value), false, false, false, handle);
        plain.ExcelVisible(true, handle);
    }
    ASSERT_EQ(app.opened.size(), 2);
    EXPECT_EQ(QFileInfo(app.opened[0]).fileName(), "Цены операций.xlsx");
    // The second file takes a (2) suffix beside the first.
    EXPECT_EQ(QFileInfo(app.opened[1]).fileName(), "Цены операций (2).xlsx");
    EXPECT_EQ(XlsxFile(app.opened[0]).cell("A1")->value, "первая");
    EXPECT_EQ(XlsxFile(app.opened[1]).cell("A1")->value, "вторая");
    // Showing again without a change opens nothing new.
    plain.ExcelVisible(true, handle);
    EXPECT_EQ(app.opened.size(), 2);

    // A workbook made while the previous one was still hidden is shown with it.
    ASSERT_EQ(formatted.ExcelOpen(QString(), handle), 1);
    formatted.ExcelWrite(1, 1, 1, "скрытая", false, false, false, handle);
    // ExcelVisible(false) writes and hands over nothing, and the hidden workbook stays pending.
    formatted.ExcelVisible(false, handle);
    ASSERT_EQ(formatted.ExcelOpen(QString(), handle), 1);
    formatted.ExcelWrite(1, 1, 1, "последняя", false, false, false, handle);
    // The second open has not shown the hidden workbook either.
    EXPECT_EQ(app.opened.size(), 2);
    formatted.ExcelVisible(true, handle);
    // One showing hands over both pending workbooks, in the order they were made.
    ASSERT_EQ(app.opened.size(), 4);
    EXPECT_EQ(XlsxFile(app.opened[2]).cell("A1")->value, "скрытая");
    EXPECT_EQ(XlsxFile(app.opened[3]).cell("A1")->value, "последняя");
    // The files written for the shared handle, across both variants, are exactly those handed to
    // the application, in the same order.
    EXPECT_EQ(QStringList(handle.writtenFiles().begin(), handle.writtenFiles().end()), app.opened);
    for (const QString& f : app.opened)
        EXPECT_TRUE(QFileInfo(f).isFile()) << f.toStdString();
    EXPECT_TRUE(messenger.messages.empty());
}

TEST_F(ExcelExportTest, AFailedHandOverIsReportedNotHidden) {
    ASSERT_EQ(formatted.ExcelOpen(QString(), handle), 1);
    formatted.ExcelWrite(1, 1, 1, "данные", false, false, false, handle);

    // The folder has gone: nothing is written, the workbook waits for the next try.
    app.hasFolder = false;
    EXPECT_THROW(formatted.ExcelVisible(true, handle), SpreadsheetError);
    EXPECT_TRUE(app.opened.isEmpty());
    app.hasFolder = true;
    // Once the folder is back, the same workbook is written and opened with its data.
    EXPECT_EQ(formatted.ExcelVisible(true, handle), 1);
    ASSERT_EQ(app.opened.size(), 1);
    EXPECT_EQ(XlsxFile(app.opened[0]).cell("A1")->value, "данные");

    // The application cannot be started: the error names the written file, which stays.
    ASSERT_EQ(formatted.ExcelOpen(QString(), handle), 1);
    formatted.ExcelWrite(1, 1, 1, "ещё", false, false, false, handle);
    // The file is written and handed over (opened has two entries), but the application does not
    // start, so ExcelVisible throws.
    app.starts = false;
    try {
        formatted.ExcelVisible(true, handle);
        ADD_FAILURE() << "a workbook that did not open was reported as shown";
    } catch (const SpreadsheetError& e) {
        ASSERT_EQ(app.opened.size(), 2);
        // The error text contains the written path, and the file is left on disk.
        EXPECT_TRUE(e.text().contains(app.opened[1])) << e.text().toStdString();
        EXPECT_TRUE(QFileInfo(app.opened[1]).isFile());
    }
}

TEST_F(ExcelExportTest, MarksAndNamesStayAsTypedInEveryVariant) {
    // Values that a spreadsheet would read as a number, an exponent, a decimal, a negative, a
    // grouped number or a formula.
    const char* const marks[] = {"0012", "1E5", "12.10", "-7", "1 234", "=1+2"};
    for (ExcelExport* excel : {&plain, &formatted}) {
        ExcelApp own;
        ASSERT_EQ(excel->ExcelOpen(QString(), own), 1);
        int row = 0;
        for (const char* mark : marks)
            EXPECT_EQ(excel->ExcelWriteText(1, 1, ++row, QString::fromLatin1(mark), own), 1);
        excel->ExcelVisible(true, own);
        XlsxFile x = lastOpened();
        ASSERT_TRUE(x.error().isEmpty()) << x.error().toStdString();
        row = 0;
        for (const char* mark : marks) {
            // XlsxFile::ref turns column 1 and a row number into a reference such as A3.
            auto c = x.cell(XlsxFile::ref(1, ++row));
            ASSERT_TRUE(c.has_value()) << mark;
            EXPECT_FALSE(c->isNumber) << mark;
            EXPECT_EQ(c->value, QString::fromLatin1(mark));
            // where the variant formats, the cell is text-formatted so an edit keeps it a text too
            EXPECT_EQ(c->textFormat, excel == &formatted) << mark;
        }
    }
    // the module handles' writers take the same path
    PlainExcel reports(messenger, &app, modules);
    ASSERT_EQ(reports.ExcelOpen(QString()), 1);
    reports.ExcelWriteText(1, 1, 1, "0012");
    reports.ExcelVisible(true);
    // A leading-zero mark written through the wrapper still reads back as typed.
    EXPECT_EQ(lastOpened().cell("A1")->value, "0012");
}

// The desktop's opener is waited for: a handler that is set but broken is an error the user sees.
TEST(DesktopSpreadsheetApp, ABrokenOpenerIsReportedAndAWorkingOneIsNot) {
    QTemporaryDir temp;
    // Writes a shell script owned and executable only by the user, and returns its path for use as
    // the opener.
    auto script = [&](const char* name, const char* body) {
        QString path = temp.filePath(QString::fromLatin1(name));
        QFile f(path);
        EXPECT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(QByteArray("#!/bin/sh\n") + body + "\n");
        f.close();
        f.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        return path;
    };
    DesktopSpreadsheetApp desktop;
    // An opener that prints an error and exits with status 4 makes open() return false.
    desktop.opener = script("broken", "echo 'no application for this file' >&2; exit 4");
    EXPECT_FALSE(desktop.open(temp.filePath("book.xlsx")));
    desktop.opener = script("works", "exit 0");
    EXPECT_TRUE(desktop.open(temp.filePath("book.xlsx")));
    // A path with no program behind it also makes open() return false.
    desktop.opener = temp.filePath("missing");
    EXPECT_FALSE(desktop.open(temp.filePath("book.xlsx")));
    // an opener that runs the application in its foreground has opened it
    desktop.opener = script("foreground", "sleep 3");
    desktop.openerWaitMs = 300;
    EXPECT_TRUE(desktop.open(temp.filePath("book.xlsx")));
}

// A failed second open must leave the first workbook on the handle.
TEST_F(ExcelExportTest, AFailedOpenKeepsTheHandle) {
    ASSERT_EQ(plain.ExcelOpen(QString(), handle), 1);
    // Gone, and nowhere to keep a workbook either.
    app.installed = false;
    app.hasFolder = false;
    // The open fails with -1, yet the handle still holds the first workbook.
    EXPECT_EQ(plain.ExcelOpen(QString(), handle), -1);
    EXPECT_FALSE(handle.isEmpty());
    // The first workbook is still the one written to.
    EXPECT_EQ(plain.ExcelWrite(1, 1, 1, "первая", false, false, false, handle), 1);
    ASSERT_NE(handle.activeWorkbook(), nullptr);
    // findCell takes sheet, column and row, so the write went to the first workbook.
    EXPECT_EQ(handle.activeWorkbook()->findCell(1, 1, 1)->text, "первая");
}

TEST(ExcelHolders, ModuleHandlesLiveWithTheApplication) {
    FakeSpreadsheetApp app;
    ScriptedMessenger messenger;
    ExcelHandles handles;
    {
        // The summary reports and the price list share one handle...
        PlainExcel reports(messenger, &app, handles);
        ASSERT_EQ(reports.ExcelOpen(QString()), 1);
        reports.ExcelWrite(1, 1, 1, "отчёт");
    }
    PlainExcel priceList(messenger, &app, handles);
    // A new PlainExcel over the same handles sees the workbook left by the first one.
    EXPECT_FALSE(priceList.handle().isEmpty());
    EXPECT_EQ(&priceList.handle(), &handles.summaryReports);
    // Showing from the second wrapper hands over what the first wrapper wrote.
    priceList.ExcelVisible(true);
    ASSERT_EQ(app.opened.size(), 1);
    EXPECT_EQ(XlsxFile(app.opened[0]).cell("A1")->value, "отчёт");
    // ... the time sheet by shifts has its own.
    FormattedExcel shifts(messenger, &app, handles);
    EXPECT_TRUE(shifts.handle().isEmpty());
    // Showing an empty handle returns 1 and opens nothing, so opened stays at one entry.
    EXPECT_EQ(shifts.ExcelVisible(true), 1);
    ASSERT_EQ(shifts.ExcelOpen(QString()), 1);
    EXPECT_EQ(&shifts.handle(), &handles.timeSheetByShifts);
    EXPECT_EQ(shifts.ExcelWrite(1, 1, 1, "007", true, true, true), 1);
    shifts.ExcelVisible(true);
    ASSERT_EQ(app.opened.size(), 2);
    auto c = XlsxFile(app.opened[1]).cell("A1");
    ASSERT_TRUE(c.has_value());
    // The formatted wrapper honours asText and bold, and the value stays a string.
    EXPECT_TRUE(c->textFormat && c->bold && !c->isNumber);
}

} // namespace

namespace {

// The desktop's folder for workbooks: per user, closed to others, and never one planted by someone
// else in the shared temporary folder.
TEST(DesktopSpreadsheetApp, KeepsWorkbooksInAFolderOfTheUser) {
    // TMPDIR is redirected to a temporary folder so the workbook folder is made inside it. The old
    // value is restored at the end.
    QTemporaryDir temp;
    const QByteArray oldTmp = qgetenv("TMPDIR");
    qputenv("TMPDIR", temp.path().toUtf8());
    DesktopSpreadsheetApp desktop;
    const QString folder = desktop.workbookFolder();
    ASSERT_FALSE(folder.isEmpty());
    // The folder sits directly inside the temporary folder.
    EXPECT_EQ(QFileInfo(folder).absolutePath(), QFileInfo(temp.path()).absoluteFilePath());
    EXPECT_TRUE(QFileInfo(folder).fileName().startsWith("tabel-"));
    // No group or other permission bits are set: only the owner can read, write or enter it.
    EXPECT_EQ(QFile::permissions(folder) & (QFileDevice::ReadGroup | QFileDevice::WriteGroup | QFileDevice::ExeGroup |
                                            QFileDevice::ReadOther | QFileDevice::WriteOther | QFileDevice::ExeOther),
              QFileDevice::Permissions());
    EXPECT_EQ(desktop.workbookFolder(), folder) << "the same folder every time";

    // A link put in its place is not followed.
    QDir(folder).removeRecursively();
    QTemporaryDir elsewhere;
    ASSERT_TRUE(QFile::link(elsewhere.path(), folder));
    // Seeing the link in its place, workbookFolder() returns an empty path rather than the link's
    // target.
    EXPECT_TRUE(desktop.workbookFolder().isEmpty());
    // An empty old value is taken to mean TMPDIR was unset, so it is removed rather than set to
    // empty.
    if (oldTmp.isEmpty())
        qunsetenv("TMPDIR");
    else
        qputenv("TMPDIR", oldTmp);
}

} // namespace

// The summary reports window: its controls, the menu item's period, the role limits, the four
// report buttons through the preview, and the spreadsheet export.
#include "app/data_module.h"
#include "app/login_window.h"
#include "app/main_window.h"
#include "data/sql_params.h"
#include "reports/report_layout_windows.h"
#include "reports/report_preview.h"
#include "reports/summary_excel.h"
#include "reports/summary_reports_window.h"
#include "tests/reports/report_fixture.h"
#include "tests/support/xlsx_reader.h"

#include <QAction>
#include <QApplication>
#include <QDateEdit>
#include <QDir>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <gtest/gtest.h>

namespace {

// Takes the prepared pages instead of showing a preview that waits for the user.
class RecordingPreview : public ReportPreview {
public:
    // Records the layout name and runs the prepare callback once with a FixedTextMeasurer, so each
    // report button click leaves one PageModel behind. Nothing is displayed, so no event loop
    // blocks the test.
    void show(const report::Layout& layout,
              const std::function<report::PageModel(const report::TextMeasurer&)>& prepare) override {
        layouts << layout.name;
        models.push_back(prepare(report::FixedTextMeasurer()));
    }
    // layouts and models grow together: index i of both belongs to the i-th preview request, in
    // click order.
    QStringList layouts;
    std::vector<report::PageModel> models;
};

// Each test builds its own AppHarness and RecordingPreview. The recorder is installed in the
// forms' services before any button is clicked, so every report goes to it instead of to a real
// dialog.
class SummaryReportsWindowTest : public ::testing::Test {
protected:
    // The connection is asserted first because every later step reads or writes the database. The
    // window pointer is fetched only after the preview has been installed.
    void SetUp() override {
        ASSERT_TRUE(h.connected);
        h.forms->services.reportPreview = &preview;
        w = h.forms->Form18;
        ASSERT_NE(w, nullptr);
    }
    // Looks up a child of the window by object name. The default type is QPushButton because most
    // lookups are buttons; other control types are passed explicitly.
    template <typename T = QPushButton> T* ctl(const char* name) { return named<T>(w, QString::fromLatin1(name)); }
    RadioGroup* kind() { return ctl<RadioGroup>("RadioGroup1"); }
    // Sets both date pickers. The reports and the export read their period from these two
    // controls.
    void setPeriod(const QDate& from, const QDate& to) {
        ctl<QDateEdit>("DTPicker1")->setDate(from);
        ctl<QDateEdit>("DTPicker2")->setDate(to);
    }
    // Types the code into the login form's edit and calls its click handler directly. The role
    // tests then read the enable state that the login leaves on this window.
    void login(const QString& code) {
        h.forms->Form23->Edit1->setText(code);
        h.forms->Form23->Button1Click();
    }
    AppHarness h;
    RecordingPreview preview;
    TForm18* w = nullptr;
};

// Checks names, captions and starting state. The Excel caption reads "0 из 0" before any export
// has run.
TEST_F(SummaryReportsWindowTest, ControlsAndCaptions) {
    EXPECT_EQ(w->objectName(), QStringLiteral("TForm18"));
    EXPECT_EQ(w->windowTitle(), QStringLiteral("Отчеты (8)"));
    const struct {
        const char* name;
        const char* caption;
    } buttons[] = {{"Button4", "Отчет по рабочим"},
                   {"Button2", "Отчет по продукции"},
                   {"Button1", "Детальный отчет по рабочим"},
                   {"Button3", "Детальный отчет по продукции"},
                   {"Button6", "Excel (0 из 0)"},
                   {"Button5", "Выход"}};
    for (const auto& b : buttons) {
        auto* button = named<QPushButton>(w, QString::fromLatin1(b.name));
        ASSERT_NE(button, nullptr) << b.name;
        EXPECT_EQ(button->text(), QString::fromUtf8(b.caption));
    }
    ASSERT_NE(named<RadioGroup>(w, QStringLiteral("RadioGroup1")), nullptr);
    EXPECT_EQ(kind()->ItemIndex(), 0);
    EXPECT_EQ(kind()->findChild<QGroupBox*>()->title(), QStringLiteral("Вид продукции"));
    EXPECT_EQ(kind()->item(1)->text(), QStringLiteral("Готовая продукция"));
    EXPECT_EQ(named<QGroupBox>(w, QStringLiteral("GroupBox1"))->title(), QStringLiteral("Период отбора"));
    EXPECT_EQ(named<QLabel>(w, QStringLiteral("Label1"))->text(), QStringLiteral("с"));
    EXPECT_EQ(named<QLabel>(w, QStringLiteral("Label2"))->text(), QStringLiteral("по"));
    EXPECT_NE(named<QDateEdit>(w, QStringLiteral("DTPicker1")), nullptr);
    EXPECT_NE(named<QDateEdit>(w, QStringLiteral("DTPicker2")), nullptr);
    // The four layout windows must already be in the forms' creation order, because the report
    // buttons preview through them.
    for (const char* layout : {"TForm16", "TForm17", "TForm20", "TForm21"})
        EXPECT_TRUE(h.forms->creationOrder.contains(QString::fromLatin1(layout))) << layout;
}

// The expected period runs from the first day of the previous month to the first day of the
// current one. For example, 2025-01-15 gives 2024-12-01 to 2025-01-01, which crosses a year
// boundary.
TEST_F(SummaryReportsWindowTest, TheMenuItemPresetsThePreviousMonth) {
    const struct {
        QDate today, from, to;
    } cases[] = {{{2024, 3, 5}, {2024, 2, 1}, {2024, 3, 1}},
                 {{2025, 1, 15}, {2024, 12, 1}, {2025, 1, 1}},
                 {{2024, 12, 31}, {2024, 11, 1}, {2024, 12, 1}}};
    for (const auto& c : cases) {
        h.clock.date = c.today;
        // Resets the pickers to a far-off date, so values left over from the previous case cannot
        // make the check pass.
        setPeriod({2000, 1, 1}, {2000, 1, 1});
        QDate shownFrom, shownTo;
        // The queued action runs while the window is shown modally. It reads the pickers as shown,
        // then returns Rejected so the menu trigger can return.
        h.modal.actions.push_back([&](QDialog& d) {
            EXPECT_EQ(d.objectName(), QStringLiteral("TForm18"));
            shownFrom = ctl<QDateEdit>("DTPicker1")->date();
            shownTo = ctl<QDateEdit>("DTPicker2")->date();
            return int(QDialog::Rejected);
        });
        h.forms->Form1->N10->trigger();
        EXPECT_EQ(shownFrom, c.from) << c.today.toString().toStdString();
        EXPECT_EQ(shownTo, c.to) << c.today.toString().toStdString();
    }
}

// After this login, Button3 is the only enabled button. The kind group stays enabled and keeps
// index 0.
TEST_F(SummaryReportsWindowTest, ForemanGetsOnlyTheDetailedReportByProduct) {
    login(QStringLiteral("vindoku"));
    EXPECT_FALSE(ctl("Button1")->isEnabled());
    EXPECT_FALSE(ctl("Button2")->isEnabled());
    EXPECT_FALSE(ctl("Button4")->isEnabled());
    EXPECT_FALSE(ctl("Button6")->isEnabled());
    EXPECT_TRUE(ctl("Button3")->isEnabled());
    EXPECT_TRUE(kind()->isEnabled());
    EXPECT_EQ(kind()->ItemIndex(), 0);
}

// Button3 is again the only enabled button, but the kind group is forced to index 1 and disabled.
TEST_F(SummaryReportsWindowTest, WarehouseKeeperReportsOnlyOnFinishedProducts) {
    login(QStringLiteral("tromb"));
    EXPECT_FALSE(ctl("Button1")->isEnabled());
    EXPECT_FALSE(ctl("Button2")->isEnabled());
    EXPECT_FALSE(ctl("Button4")->isEnabled());
    EXPECT_FALSE(ctl("Button6")->isEnabled());
    EXPECT_TRUE(ctl("Button3")->isEnabled());
    EXPECT_EQ(kind()->ItemIndex(), 1);
    EXPECT_FALSE(kind()->isEnabled());
}

// Each code gets its own AppHarness, because a login changes the enable state of the shared
// window. Every listed control must stay enabled.
TEST_F(SummaryReportsWindowTest, AdministratorAndPlannerKeepEverything) {
    for (const char* code : {"63527140", "plutar"}) {
        AppHarness other;
        ASSERT_TRUE(other.connected);
        other.forms->Form23->Edit1->setText(QString::fromLatin1(code));
        other.forms->Form23->Button1Click();
        TForm18* f = other.forms->Form18;
        for (const char* name : {"Button1", "Button2", "Button3", "Button4", "Button6", "RadioGroup1"}) {
            auto* c = named<QWidget>(f, QString::fromLatin1(name));
            EXPECT_TRUE(c->isEnabled()) << code << " " << name;
        }
    }
}

// The buttons are clicked in the order 4, 2, 1, 3, which produces the layouts TForm16, TForm17,
// TForm20 and TForm21. That order is what lets models[i] be checked against prefixes[i].
TEST_F(SummaryReportsWindowTest, EachButtonPreviewsItsLayoutForThePeriodAndKind) {
    ReportPlant plant(h.db);
    plant.fill();
    setPeriod(ReportPlant::from(), ReportPlant::to());
    kind()->item(2)->click(); // blanks
    // The header ends with both dates in the locale's short format, joined by " по ". Each header
    // line is therefore prefix + from + " по " + to.
    const QString dates = QLocale().toString(ReportPlant::from(), QLocale::ShortFormat) + QStringLiteral(" по ") +
                          QLocale().toString(ReportPlant::to(), QLocale::ShortFormat);
    ctl("Button4")->click();
    ctl("Button2")->click();
    ctl("Button1")->click();
    ctl("Button3")->click();
    // Any message raised by the four reports fails the test, and the joined texts are printed to
    // show what was said.
    EXPECT_TRUE(h.messenger.messages.empty()) << h.messenger.texts().join('\n').toStdString();
    ASSERT_EQ(preview.layouts, QStringList({"TForm16", "TForm17", "TForm20", "TForm21"}));
    const char* prefixes[] = {"   Отчет по рабочим за период с ", "   Отчет по продукции за период с ",
                              "   Детальный отчет по рабочим за период с ",
                              "   Детальный отчет по продукции за период с "};
    // Each report header must hold exactly one QRLabel1 text, carrying its own prefix.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(preview.models[i].texts(QStringLiteral("reportHeader"), QStringLiteral("QRLabel1")),
                  QStringList({QString::fromUtf8(prefixes[i]) + dates}));
    // blanks only, while the all-worker household total stays whole
    EXPECT_EQ(preview.models[0].texts(QStringLiteral("detail"), QStringLiteral("kind")),
              QStringList({"Заготовки", "Заготовки"}));
    // The first report shows two workerFooter sums.
    EXPECT_EQ(preview.models[0].texts(QStringLiteral("workerFooter"), QStringLiteral("summa")).size(), 2);
    // The detailed worker report has one household total in its report footer.
    EXPECT_EQ(preview.models[2].texts(QStringLiteral("reportFooter"), QStringLiteral("household")).size(), 1);
    EXPECT_EQ(preview.models[3].texts(QStringLiteral("detail"), QStringLiteral("marka")),
              QStringList({"ПЛ-1", "ПЛ-1"}));
    // the datasets are closed again, their filters left as set
    EXPECT_FALSE(h.forms->Form16->t_Report.isOpen());
    EXPECT_FALSE(h.forms->Form21->i_Report.isOpen());
    Dataset& items = h.forms->Form21->i_Report;
    // The kind filter set through item 2 is still set on the closed dataset.
    EXPECT_TRUE(items.filtered());
    // Reopening applies the kept filter, so every row must have naimen equal to 1. The empty check
    // keeps the loop from passing with no rows at all.
    items.open(); // reopened, it still shows the blanks only
    ASSERT_FALSE(items.isEmpty());
    for (int r = 0; r < items.recordCount(); ++r)
        EXPECT_EQ(items.valueAt(r, QStringLiteral("naimen")).toInt(), 1) << r;
    // Closed again so that the later click on Button3 starts from the same state.
    items.close();
    // every date parameter: odd ones the first day, even ones the day after the period
    Dataset& detail = h.forms->Form20->w_Report;
    // sqlParameterNames lists the detail query's parameters. For each name, mid(4) drops the first
    // four characters and parses the rest as a number. An odd number expects the period start and
    // an even one the period end; for example, a suffix of 3 expects from and 4 expects to.
    const QStringList periodParams = sqlParameterNames(detail.sql());
    ASSERT_FALSE(periodParams.isEmpty());
    for (const QString& name : periodParams)
        EXPECT_EQ(detail.param(name).toDate(), name.mid(4).toInt() % 2 == 1 ? ReportPlant::from() : ReportPlant::to())
            << name.toStdString();

    // "Все" switches the filter off again
    kind()->item(0)->click();
    // Choosing item 0 and previewing again clears the filter. Without the filter the product
    // detail shows five marka rows instead of two.
    ctl("Button3")->click();
    EXPECT_FALSE(h.forms->Form21->i_Report.filtered());
    EXPECT_EQ(preview.models.back().texts(QStringLiteral("detail"), QStringLiteral("marka")).size(), 5);
}

// A period whose start equals its end selects nothing, yet the preview still yields a model with
// exactly one page.
TEST_F(SummaryReportsWindowTest, AnEmptyPeriodStillPreviews) {
    setPeriod({2024, 3, 1}, {2024, 3, 1});
    ctl("Button1")->click();
    ASSERT_EQ(preview.models.size(), 1u);
    EXPECT_EQ(preview.models[0].pages.size(), 1u);
}

// Exporting the filled period sets the caption to "5 из 5" and opens one workbook. That workbook
// has the header row plus five data rows, so its last row is 6.
TEST_F(SummaryReportsWindowTest, ExcelWritesTheOutputByProductAndCountsInItsCaption) {
    ReportPlant plant(h.db);
    plant.fill();
    setPeriod(ReportPlant::from(), ReportPlant::to());
    ctl("Button6")->click();
    EXPECT_TRUE(h.messenger.messages.empty()) << h.messenger.texts().join('\n').toStdString();
    EXPECT_EQ(ctl("Button6")->text(), QStringLiteral("Excel (5 из 5)"));
    ASSERT_EQ(h.spreadsheet.opened.size(), 1);
    // XlsxFile parses the opened file. An empty error means the workbook could be read.
    XlsxFile x(h.spreadsheet.opened[0]);
    ASSERT_TRUE(x.error().isEmpty()) << x.error().toStdString();
    const QStringList header = {"Наименование", "Операция", "Вид продукции", "Коробки", "Кол-во"};
    // XlsxFile::ref takes the column and then the row, both starting at 1, so ref(1, 1) is A1.
    for (int c = 0; c < 5; ++c)
        EXPECT_EQ(x.cell(XlsxFile::ref(c + 1, 1))->value, header[c]);
    EXPECT_EQ(x.lastRow(), 6);
    // Typed numbers under a bold header that stays in view.
    for (int r = 2; r <= 6; ++r) {
        EXPECT_TRUE(x.cell(XlsxFile::ref(4, r))->isNumber) << r;
        EXPECT_TRUE(x.cell(XlsxFile::ref(5, r))->isNumber) << r;
        EXPECT_FALSE(x.cell(XlsxFile::ref(3, r))->isNumber) << r;
    }
    EXPECT_TRUE(x.cell("A1")->bold);
    // Both the header row and the first column stay in view when scrolling.
    EXPECT_EQ(x.setup().frozenRows, 1);
    EXPECT_EQ(x.setup().frozenColumns, 1);
    EXPECT_TRUE(QFileInfo(h.spreadsheet.opened[0]).fileName().startsWith(QStringLiteral("Выпуск продукции — ")));
    QStringList rows;
    for (int r = 2; r <= 6; ++r) {
        QStringList cells;
        for (int c = 1; c <= 5; ++c)
            cells << x.cell(XlsxFile::ref(c, r))->value;
        rows << cells.join(u'|');
    }
    // Sorting makes the check independent of row order. Joining each row with '|' compares all
    // five cells at once, with values such as 2.25 and 54.5 kept unrounded.
    rows.sort();
    // boxes are the good pieces times the product's weight, not rounded; the colour in words
    EXPECT_EQ(
        rows,
        QStringList({"Кронштейны|Покраска КРАСКА (грунт)|Готовая продукция|10|20",
                     "Кронштейны|Сварка|Готовая продукция|2.25|9", "Кронштейны|Сварка|Готовая продукция|54.5|109",
                     "Полки|Покраска КРАСКА (цвет: 9010)|Заготовки|12|6", "Полки|Сварка (цвет: 9010)|Заготовки|10|5"}));
}

// With no data, the export still writes and opens a workbook holding only the header row, and the
// caption stays "0 из 0".
TEST_F(SummaryReportsWindowTest, ExcelOfAnEmptyPeriodWritesTheHeaderOnly) {
    setPeriod({2024, 3, 1}, {2024, 3, 1});
    ctl("Button6")->click();
    EXPECT_EQ(ctl("Button6")->text(), QStringLiteral("Excel (0 из 0)"));
    ASSERT_EQ(h.spreadsheet.opened.size(), 1);
    XlsxFile x(h.spreadsheet.opened[0]);
    EXPECT_EQ(x.lastRow(), 1);
}

// Without a spreadsheet application, nothing is opened and the workbook remains in the folder,
// named after the period's month. Exactly two messages appear: the first says Excel cannot be
// opened, the second names the kept file.
TEST_F(SummaryReportsWindowTest, ExcelWithoutASpreadsheetApplicationKeepsTheWorkbookForTheUser) {
    h.spreadsheet.installed = false;
    setPeriod({2024, 3, 1}, {2024, 4, 1});
    ctl("Button6")->click();
    EXPECT_TRUE(h.spreadsheet.opened.isEmpty());
    EXPECT_EQ(QDir(h.spreadsheet.folder.path()).entryList(QDir::Files),
              QStringList{QStringLiteral("Выпуск продукции — март 2024.xlsx")});
    ASSERT_EQ(h.messenger.messages.size(), 2u);
    EXPECT_EQ(h.messenger.messages[0].text, QStringLiteral("Невозможно открыть Microsoft Excel."));
    EXPECT_TRUE(h.messenger.messages[1].text.contains(QStringLiteral("Выпуск продукции — март 2024.xlsx")));
    EXPECT_EQ(ctl("Button6")->text(), QStringLiteral("Excel (0 из 0)"));
}

// The preview shows the whole first page at once, from its top, under the report's own title,
// and a PDF saved from it is proposed under the report's name and period.
TEST_F(SummaryReportsWindowTest, TheRealPreviewOpensMaximisedOnTheWholeFirstPageUnderTheReportsTitle) {
    // With no preview service set, the window falls back to the real print preview dialog.
    h.forms->services.reportPreview = nullptr; // the print preview dialog itself
    ReportPlant plant(h.db);
    plant.fill();
    setPeriod(ReportPlant::from(), ReportPlant::to());
    bool seen = false;
    bool maximised = false;
    QPrintPreviewWidget::ZoomMode zoom = QPrintPreviewWidget::CustomZoom;
    int pages = 0;
    int currentPage = 0;
    QString title;
    QString docName;
    // The dialog runs its own loop: look inside once it is up, then close it.
    std::function<void()> inspect = [&] {
        auto* dialog = qobject_cast<QPrintPreviewDialog*>(QApplication::activeModalWidget());
        if (!dialog) {
            QTimer::singleShot(20, inspect);
            return;
        }
        seen = true;
        maximised = dialog->windowState().testFlag(Qt::WindowMaximized);
        title = dialog->windowTitle();
        docName = dialog->printer()->docName();
        // If the preview widget is not found, zoom stays CustomZoom and the FitInView check fails.
        if (auto* preview = dialog->findChild<QPrintPreviewWidget*>()) {
            zoom = preview->zoomMode();
            pages = preview->pageCount();
            currentPage = preview->currentPage();
        }
        dialog->reject();
    };
    // Scheduled before the click, because the click does not return until the dialog has closed.
    QTimer::singleShot(20, inspect);
    ctl("Button3")->click();
    EXPECT_TRUE(seen);
    EXPECT_TRUE(maximised);
    EXPECT_EQ(zoom, QPrintPreviewWidget::FitInView);
    EXPECT_EQ(pages, 1);
    EXPECT_EQ(currentPage, 1);
    // The expected title must contain the year, so an empty or date-less title cannot match by
    // accident.
    const QString expected = reportTitle(ReportKind::ProductDetail, ReportPlant::from(), ReportPlant::to());
    EXPECT_TRUE(expected.contains(QStringLiteral("2024"))) << expected.toStdString();
    EXPECT_EQ(title, expected);
    // The proposed PDF name is the title plus ".pdf".
    EXPECT_EQ(docName, expected + QStringLiteral(".pdf"));
    // The real preview also leaves the product dataset closed.
    EXPECT_FALSE(h.forms->Form21->i_Report.isOpen());
}

// The proposed file name keeps the whole title, dates included, and nothing a file name cannot hold.
TEST(ReportPreviewFileName, KeepsTheTitleAndItsDates) {
    struct Case {
        QString title;
        QString file;
    };
    // The em dash and dots are kept, slashes become hyphens, and an empty title falls back to
    // report.pdf.
    const Case cases[] = {
        {QStringLiteral("Отчет по работникам с 01.03.2024 по 01.04.2024"),
         QStringLiteral("Отчет по работникам с 01.03.2024 по 01.04.2024.pdf")},
        {QStringLiteral("Табель по сменам — Декабрь 2026 г."), QStringLiteral("Табель по сменам — Декабрь 2026 г.pdf")},
        {QStringLiteral("Отчет с 01/03/24 по 01/04/24"), QStringLiteral("Отчет с 01-03-24 по 01-04-24.pdf")},
        {QString(), QStringLiteral("report.pdf")},
    };
    for (const Case& c : cases)
        EXPECT_EQ(pdfFileNameOf(c.title), c.file) << c.title.toStdString();
}

// Button5 is clicked from inside the modal action and must hide the dialog at once. The window is
// shown once, as TForm18.
TEST_F(SummaryReportsWindowTest, ExitClosesTheWindow) {
    h.modal.actions.push_back([&](QDialog& d) {
        EXPECT_TRUE(d.isVisible());
        ctl("Button5")->click();
        EXPECT_FALSE(d.isVisible());
        return int(QDialog::Rejected);
    });
    h.forms->Form1->N10->trigger();
    EXPECT_EQ(h.modal.shown, QStringList({"TForm18"}));
}

// excelOperationText trims trailing spaces and adds no suffix for 0 or -3. It gives "(грунт)" for
// 1 and "(цвет: 9010)" for 9010. printedColourSuffix words the same colours differently: a single
// space for 0, " (грунт)" for 1, and " (RAL: 9010)" for 9010.
TEST(SummaryExcel, OperationTextAndKindText) {
    EXPECT_EQ(excelOperationText(QStringLiteral("Сварка   "), 0), QStringLiteral("Сварка"));
    EXPECT_EQ(excelOperationText(QStringLiteral("Сварка"), -3), QStringLiteral("Сварка"));
    EXPECT_EQ(excelOperationText(QStringLiteral("Сварка"), 1), QStringLiteral("Сварка (грунт)"));
    EXPECT_EQ(excelOperationText(QStringLiteral("Сварка"), 9010), QStringLiteral("Сварка (цвет: 9010)"));
    EXPECT_EQ(printedColourSuffix(0), QStringLiteral(" "));
    EXPECT_EQ(printedColourSuffix(1), QStringLiteral(" (грунт)"));
    EXPECT_EQ(printedColourSuffix(9010), QStringLiteral(" (RAL: 9010)"));
}

} // namespace

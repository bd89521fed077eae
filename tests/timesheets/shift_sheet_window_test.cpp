// The time sheet by shifts: the drawing rule of a day cell, the three shift tabs, the opener from
// the main window, the piece-work rebuild and the month's export with all shifts added up.
#include "app/main_window.h"
#include "data/dataset.h"
#include "reports/engine/engine.h"
#include "reports/excel_export.h"
#include "reports/report_preview.h"
#include "tests/support/xlsx_reader.h"
#include "tests/timesheets/frozen_sides.h"
#include "tests/timesheets/timesheet_fixture.h"
#include "timesheets/day_cells.h"
#include "timesheets/day_sheet_grid.h"
#include "timesheets/shift_sheet_report.h"
#include "timesheets/shift_sheet_window.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTabWidget>
#include <QTimer>
#include <gtest/gtest.h>

// The table spells out the rule: a day outside the month is Hidden whatever it stores; inside it,
// a day off is Red even at zero or empty, and a working day is Silver at zero or empty and Normal
// from 1 up; from 8 the text is bold, and from 9 the cell is green too. For example, 8 on a
// weekday gives Normal, bold, not green, and 9 gives Normal, bold, green.
TEST(ShiftSheetDayCell, ColourAndWeightByValueDayOffAndMonth) {
    using T = DayCellLook::Text;
    struct Case {
        std::optional<int> value;
        bool weekend{}, inside{};
        T text{};
        bool bold{}, green{};
    } cases[] = {
        {0, false, true, T::Silver, false, false},
        {std::nullopt, false, true, T::Silver, false, false}, // an empty day counts 0
        {0, true, true, T::Red, false, false},
        {std::nullopt, true, true, T::Red, false, false},
        {1, false, true, T::Normal, false, false},
        {7, false, true, T::Normal, false, false},
        {7, true, true, T::Red, false, false},
        {8, false, true, T::Normal, true, false},
        {8, true, true, T::Red, true, false},
        {9, false, true, T::Normal, true, true},
        {12, true, true, T::Red, true, true},
        // days the month lacks show nothing, whatever is stored there
        {0, false, false, T::Hidden, false, false},
        {12, false, false, T::Hidden, false, false},
        {8, false, false, T::Hidden, false, false},
    };
    // The failure message prints -1 for an empty day so that it cannot be mistaken for a stored
    // zero.
    for (const Case& c : cases) {
        const DayCellLook look = shiftSheetDayCell(c.value, c.weekend, c.inside);
        EXPECT_EQ(look, (DayCellLook{c.text, c.bold, c.green}))
            << (c.value ? *c.value : -1) << " weekend " << c.weekend << " inside " << c.inside;
    }
    // The titles checked here: a working day in the month is Normal, a day off in the month Red,
    // and a working day outside the month Silver.
    EXPECT_EQ(dayTitle(false, true), DayTitle::Normal);
    EXPECT_EQ(dayTitle(true, true), DayTitle::Red);
    EXPECT_EQ(dayTitle(false, false), DayTitle::Silver);
}

// Each test gets a fresh harness with its own database and forms. plant writes workers, records
// and time-sheet rows into that database. Workers 12, 13 and 14 exist before every test body runs.
class ShiftSheetTest : public ::testing::Test {
protected:
    AppHarness h;
    SheetPlant plant{h.db};
    TForm19& form() { return *h.forms->Form19; }
    // ctl finds a child of the window by object name and casts it to T, which is QPushButton
    // unless given.
    template <typename T = QPushButton> T* ctl(const QString& name) { return named<T>(&form(), name); }
    // The grids of the three tabs are named DBGrid1 to DBGrid3, so shift numbers 1 to 3 map
    // straight onto the names.
    DaySheetGrid* grid(int shift) { return ctl<DaySheetGrid>(QStringLiteral("DBGrid%1").arg(shift)); }

    void SetUp() override {
        // ASSERT stops SetUp here, so no worker is planted into a database that is not there.
        ASSERT_TRUE(h.connected);
        plant.worker(12, "Иванов И.И.");
        plant.worker(13, "Петров П.П.");
        plant.worker(14, "Сидоров С.С.");
    }
    // Opens the window from the main window's menu for the date shown there.
    void whileOpen(const QDate& mainDate, const std::function<void()>& action) {
        // The window takes its month and year from this date, so it must be set before the menu
        // action fires.
        h.forms->Form1->DateT->setDate(mainDate);
        // The harness runs the queued action while the window is shown modally. Capturing action
        // by reference is valid only because trigger() below returns after the window has closed.
        h.modal.actions.push_back([&](QDialog&) {
            action();
            return 0;
        });
        h.forms->Form1->N13->trigger();
        // A queued action that is still there means no dialog ran it. An empty messenger means the
        // opener reported nothing to the user.
        ASSERT_TRUE(h.modal.actions.empty()) << "the window was not shown";
        EXPECT_TRUE(h.messenger.messages.empty()) << h.messenger.texts().join('|').toStdString();
    }
    // Returns the displayed text of field in every row of that shift's grid, from top to bottom.
    QStringList column(int shift, const QString& field) {
        QStringList out;
        DaySheetGrid* g = grid(shift);
        for (int r = 0; r < g->model()->rowCount(); ++r)
            out << g->cellText(r, field);
        return out;
    }
    // Reads one data role, such as the colour or font the model gives a cell, from row and field
    // of that shift's grid.
    QVariant role(int shift, int row, const QString& field, int role) {
        DaySheetGrid* g = grid(shift);
        return g->model()->index(row, g->columnOf(field)).data(role);
    }
};

// Only workers with a record in the month are listed, one row per shift. Shift 1 shows Иванов and
// Петров with totals 8 and 3. Петров's shift-2 row is on tab 2. Сидоров's shift-3 row has no
// record, so tab 3 is empty.
TEST_F(ShiftSheetTest, TabsListTheShiftsRowsOfWorkersWithRecords) {
    const QDate d(2024, 4, 3);
    plant.record(12, d, 1, 8);
    plant.record(13, d, 2, 5);
    plant.record(13, d, 1, 3);
    plant.row(12, 1, 0, 0, 4, 2024, {{3, 8}});
    plant.row(13, 2, 0, 0, 4, 2024, {{3, 5}});
    plant.row(13, 1, 0, 0, 4, 2024, {{3, 3}});
    plant.row(14, 3, 0, 0, 4, 2024, {{3, 7}}); // a row without records in the month: not listed
    whileOpen(d, [&] {
        EXPECT_EQ(form().windowTitle(), "Табель по времени");
        EXPECT_EQ(ctl<QTabWidget>("PageControl1")->tabText(0), "Смена №1");
        EXPECT_EQ(ctl<QTabWidget>("PageControl1")->tabText(2), "Смена №3");
        EXPECT_EQ(ctl<QComboBox>("ComboBox1")->currentText(), "Апрель");
        EXPECT_EQ(ctl<QComboBox>("ComboBox2")->currentText(), "2024");
        EXPECT_EQ(column(1, "fio"), (QStringList{"Иванов И.И.", "Петров П.П."}));
        EXPECT_EQ(column(1, "summ"), (QStringList{"8", "3"}));
        EXPECT_EQ(column(2, "fio"), QStringList{"Петров П.П."});
        EXPECT_EQ(column(3, "fio"), QStringList{});
        EXPECT_EQ(ctl("Button2")->text(), "Excel");
    });
    // The shift datasets are closed again once the window has gone.
    EXPECT_FALSE(h.forms->DataModule6->H_Tabel_1.isOpen());
    EXPECT_FALSE(h.forms->DataModule6->H_Tabel_3.isOpen());
}

// A change notice refreshes a tab only when its date falls in the shown month. The notice dated 31
// March leaves the April tab as it was. The one dated 3 April brings Петров onto tab 2, and tab 1
// keeps Иванов.
TEST_F(ShiftSheetTest, RecordsCommittedInTheShownMonthShowOnEveryShiftTab) {
    const QDate d(2024, 4, 3);
    plant.record(12, d, 1, 8);
    plant.row(12, 1, 0, 0, 4, 2024, {{3, 8}});
    whileOpen(d, [&] {
        EXPECT_EQ(column(2, "fio"), QStringList{});
        // Another window saves a record of the second shift and its time-sheet day.
        plant.record(13, d, 2, 5);
        plant.row(13, 2, 0, 0, 4, 2024, {{3, 5}});
        h.forms->DataModule6->ADO_DB.announce(Change::records(QDate(2024, 3, 31), 2));
        EXPECT_EQ(column(2, "fio"), QStringList{}) << "a day of another month";
        h.forms->DataModule6->ADO_DB.announce(Change::records(d, 2));
        EXPECT_EQ(column(2, "fio"), QStringList{"Петров П.П."});
        EXPECT_EQ(column(2, "summ"), QStringList{"5"});
        EXPECT_EQ(column(1, "fio"), QStringList{"Иванов И.И."});
    });
    // Closed with the window: a notice now opens nothing.
    h.forms->DataModule6->ADO_DB.announce(Change::records(d, 2));
    // After the window closes, a notice no longer reopens the shift-2 dataset.
    EXPECT_FALSE(h.forms->DataModule6->H_Tabel_2.isOpen());
}

TEST_F(ShiftSheetTest, DayCellsAndTitlesAreDrawnByTheirRule) {
    // April 2024 has 30 days; the 6th and 7th are Saturday and Sunday
    plant.record(12, QDate(2024, 4, 1), 1, 0);
    // Stored days: 0 on the 1st (a weekday) and on the 6th (a Saturday), nothing on the 7th, 8 on
    // the 2nd, 12 on the 3rd and 5 on the 4th. The 31st, which April lacks, holds 9.
    plant.row(12, 1, 0, 0, 4, 2024, {{1, 0}, {6, 0}, {2, 8}, {3, 12}, {4, 5}, {31, 9}});
    whileOpen(QDate(2024, 4, 15), [&] {
        EXPECT_EQ(role(1, 0, "d1", Qt::ForegroundRole).value<QColor>(), kSilver);
        EXPECT_EQ(role(1, 0, "d6", Qt::ForegroundRole).value<QColor>(), kWeekendRed);
        EXPECT_EQ(role(1, 0, "d7", Qt::ForegroundRole).value<QColor>(), kWeekendRed) << "empty day off";
        EXPECT_TRUE(role(1, 0, "d2", Qt::FontRole).value<QFont>().bold());
        EXPECT_FALSE(role(1, 0, "d2", Qt::BackgroundRole).isValid());
        EXPECT_TRUE(role(1, 0, "d3", Qt::FontRole).value<QFont>().bold());
        EXPECT_EQ(role(1, 0, "d3", Qt::BackgroundRole).value<QColor>(), kLightGreen);
        // At 5 the cell sets no foreground or font role, so it is drawn with the grid's defaults.
        EXPECT_FALSE(role(1, 0, "d4", Qt::ForegroundRole).isValid());
        EXPECT_FALSE(role(1, 0, "d4", Qt::FontRole).isValid());
        EXPECT_EQ(role(1, 0, "summ", Qt::BackgroundRole).value<QColor>(), kPaleBlue);
        // the 31st: visible, its value in the background colour, its title silver
        DaySheetGrid& g = *grid(1);
        EXPECT_FALSE(g.isColumnHidden(g.columnOf("d31")));
        // The 31st stays a visible column, but its 9 is written in the Base colour of the palette,
        // so nothing shows.
        EXPECT_EQ(role(1, 0, "d31", Qt::ForegroundRole).value<QColor>(), g.palette().color(QPalette::Base));
        EXPECT_FALSE(role(1, 0, "d31", Qt::BackgroundRole).isValid());
        auto title = [&](int day) {
            return g.model()->headerData(g.columnOf(QString("d%1").arg(day)), Qt::Horizontal, Qt::ForegroundRole);
        };
        EXPECT_EQ(title(31).value<QColor>(), kSilver);
        EXPECT_EQ(title(6).value<QColor>(), kWeekendRed);
        EXPECT_FALSE(title(5).isValid());
        // to a 31-day month: the 31st is a day again
        ctl<QComboBox>("ComboBox1")->setCurrentIndex(4);
        emit ctl<QComboBox>("ComboBox1")->activated(4); // the user chooses May
        EXPECT_FALSE(title(31).isValid());
        // The April row does not belong to May, so the tab empties.
        EXPECT_EQ(column(1, "fio"), QStringList{});
    });
}

// The year box snaps a date outside its years to the nearest one it has: 2031 shows 2025 and 2001
// shows 2007. The month box always shows the date's month.
TEST_F(ShiftSheetTest, TheOpenerNeverSearchesForAYearTheBoxLacks) {
    struct Case {
        QDate date;
        QString year;
    } cases[] = {{QDate(2024, 3, 5), "2024"}, {QDate(2031, 6, 1), "2025"}, {QDate(2001, 1, 1), "2007"}};
    for (const Case& c : cases) {
        // Each case opens and closes the window anew.
        whileOpen(c.date, [&] { EXPECT_EQ(ctl<QComboBox>("ComboBox2")->currentText(), c.year); });
        EXPECT_EQ(ctl<QComboBox>("ComboBox1")->currentIndex(), c.date.month() - 1);
    }
}

// A record on 31 December lists its worker. One on 1 January of the next year does not, even
// though that worker has a December row.
TEST_F(ShiftSheetTest, DecemberTakesRecordsUpToTheFirstOfJanuary) {
    plant.record(12, QDate(2023, 12, 31), 1, 6);
    plant.record(13, QDate(2024, 1, 1), 1, 6);
    plant.row(12, 1, 0, 0, 12, 2023, {{31, 6}});
    plant.row(13, 1, 0, 0, 12, 2023, {{30, 6}});
    whileOpen(QDate(2023, 12, 20), [&] { EXPECT_EQ(column(1, "fio"), QStringList{"Иванов И.И."}); });
}

// Rebuild recreates the shift rows from the month's records. Иванов's two shift-1 records on 4
// March, 4 and 5 hours, become 9 on d4. His stale day 2 is dropped. Петров's row, which has no
// records, goes. The household row with 7777 and shift 0 is left alone.
TEST_F(ShiftSheetTest, RebuildShowsExactlyTheWorkersAndDaysWithRecords) {
    const QDate d(2024, 3, 4);
    plant.record(12, d, 1, 4);
    plant.record(12, d, 1, 5);
    plant.record(14, d.addDays(1), 3, 7);
    plant.row(13, 1, 0, 0, 3, 2024, {{4, 8}});    // no records: goes
    plant.row(12, 1, 0, 0, 3, 2024, {{2, 3}});    // stale day: goes
    plant.row(12, 0, 7777, 0, 3, 2024, {{2, 3}}); // household row: stays
    // The time in the done line comes from this harness clock.
    h.clock.time = QTime(9, 7);
    whileOpen(d, [&] {
        EXPECT_EQ(ctl<QLabel>("DoneLine")->text(), "");
        ctl("Button1")->click();
        // Иванов's first shift and Сидоров's third
        EXPECT_EQ(ctl<QLabel>("DoneLine")->text(), "Перестроено: 2 строки, 05.03.2024 09:07");
        EXPECT_FALSE(ctl<QProgressBar>("PB")->isVisible());
        // The bar runs over the 31 days of March and is hidden once the rebuild ends.
        EXPECT_EQ(ctl<QProgressBar>("PB")->maximum(), 31);
        EXPECT_EQ(column(1, "fio"), QStringList{"Иванов И.И."});
        EXPECT_EQ(column(1, "d4"), QStringList{"9"});
        EXPECT_EQ(column(1, "d2"), QStringList{""});
        EXPECT_EQ(column(3, "fio"), QStringList{"Сидоров С.С."});
    });
    // After the window closes, the household row and the two rebuilt shift rows are all that
    // remain of March.
    EXPECT_EQ(plant.rows("month=3 and smena=0").size(), 1);
    EXPECT_EQ(plant.rows("month=3 and smena>0").size(), 2);
}

TEST_F(ShiftSheetTest, TheNameAndTheMonthsHoursStayBesideTheDaysOfEveryShift) {
    // Each shift gets a record and a row on the 31st, so every tab has a last day to scroll to.
    for (int shift = 1; shift <= 3; ++shift) {
        plant.record(11 + shift, QDate(2024, 3, 31), shift, 8);
        plant.row(11 + shift, shift, 0, 0, 3, 2024, {{31, 8}});
    }
    whileOpen(QDate(2024, 3, 4), [&] {
        // made narrower than the days need
        form().resize(700, 520);
        for (int shift = 1; shift <= 3; ++shift) {
            SCOPED_TRACE(shift);
            ctl<QTabWidget>("PageControl1")->setCurrentIndex(shift - 1);
            // Processing events lets the newly shown tab lay out its grid before its geometry is
            // checked.
            QApplication::processEvents();
            DaySheetGrid& g = *grid(shift);
            expectSidesBesideTheLastDay(g, g.model()->index(0, g.columnOf("d31")), {"Фамилия И. О."}, {"Итого"});
        }
    });
}

// The export adds up every March row per name, across shifts and household rows. Иванов's day 1 is
// 4 + 3 = 7 in B3, namesake 15's 5 on day 2 lands in C3, and his 31st holds 2. His total is 4 + 3
// + 5 + 2 = 14. Петров's April row is ignored.
TEST_F(ShiftSheetTest, ExportAddsEveryRowOfTheMonthPerWorkerName) {
    plant.worker(15, "Иванов И.И."); // a namesake: one line with the other
    plant.row(12, 1, 0, 0, 3, 2024, {{1, 4}, {31, 2}});
    plant.row(12, 2, 0, 0, 3, 2024, {{1, 3}});
    plant.row(15, 0, 7777, 0, 3, 2024, {{2, 5}});
    plant.row(13, 1, 0, 0, 3, 2024, {{3, 8}});
    plant.row(13, 1, 0, 0, 4, 2024, {{3, 8}}); // another month
    whileOpen(QDate(2024, 3, 10), [&] {
        ctl("Button2")->click();
        // The button text counts the exported lines: two names give "2 из 2".
        EXPECT_EQ(ctl("Button2")->text(), "Excel (2 из 2)");
    });
    EXPECT_FALSE(h.forms->Form15->H_Tabel->isOpen());
    ASSERT_EQ(h.spreadsheet.opened.size(), 1);
    XlsxFile book(h.spreadsheet.opened.front());
    ASSERT_EQ(book.error(), "");
    QStringList got = book.cellTexts();
    got.sort();
    QStringList expected{"A1=Март 2024!@",
                         "A2=Фамилия И.О.!@",
                         "AG2=Итого!@",
                         "A3=Иванов И.И.@",
                         "A4=Петров П.П.@",
                         "B3=7",
                         "C3=5",
                         "AF3=2",
                         "AG3=14",
                         "D4=8",
                         "AG4=8"};
    // Days go in columns 1 + day on row 2: day 1 in B, day 31 in AF. All 31 are written, even in a
    // shorter month, and AG holds the total.
    for (int d = 1; d <= 31; ++d)
        expected << XlsxFile::ref(1 + d, 2) + "=" + QString::number(d) + "!";
    expected.sort();
    EXPECT_EQ(got, expected);
    EXPECT_EQ(QFileInfo(h.spreadsheet.opened.front()).fileName(), "Табель по сменам — март 2024.xlsx");
    // The two title rows and the name column are frozen. The sheet prints landscape, with rows 1
    // and 2 repeated on every page.
    EXPECT_EQ(book.setup().frozenRows, 2);
    EXPECT_EQ(book.setup().frozenColumns, 1);
    EXPECT_TRUE(book.setup().landscape);
    EXPECT_EQ(book.setup().printTitles, "'Лист1'!$1:$2");
}

// The print preview seam: lays the report out on fixed text widths and keeps the pages.
class PagesPreview : public ReportPreview {
public:
    // Holds the page model from the last show, and shown counts how many times the report was
    // asked to be shown.
    report::PageModel pages;
    int shown = 0;
    void show(const report::Layout&,
              const std::function<report::PageModel(const report::TextMeasurer&)>& prepare) override {
        // The pages are laid out at once, without any window, so tests can inspect them.
        pages = prepare(report::FixedTextMeasurer());
        ++shown;
    }
};

class ShiftSheetPrintTest : public ShiftSheetTest {
protected:
    PagesPreview preview;
    void SetUp() override {
        ShiftSheetTest::SetUp();
        // Set after the base SetUp, so the forms built by the harness print through this preview.
        h.forms->services.reportPreview = &preview;
    }
};

// The page dump must equal the stored reference text. If the reference is missing or differs, the
// new dump is written to report-candidates in the working directory for review, and the test
// fails.
TEST_F(ShiftSheetPrintTest, ThePrintedMonthMatchesItsReviewedReference) {
    plant.worker(15, "Иванов И.И.");
    plant.row(12, 1, 0, 0, 3, 2024, {{1, 4}, {31, 2}});
    plant.row(12, 2, 0, 0, 3, 2024, {{1, 3}});
    plant.row(15, 0, 7777, 0, 3, 2024, {{2, 5}});
    plant.row(13, 1, 0, 0, 3, 2024, {{3, 8}, {4, 12}});
    plant.row(14, 3, 0, 0, 4, 2024, {{3, 8}}); // another month
    whileOpen(QDate(2024, 3, 10), [&] { ctl("Button6")->click(); });
    ASSERT_EQ(preview.shown, 1);
    EXPECT_FALSE(h.forms->Form15->H_Tabel->isOpen());
    // The period label of the report holds the month with " г.".
    EXPECT_EQ(h.forms->Form15->QRLabel33, "Март 2024 г.");
    const QString got = preview.pages.dump();
    const QString path = QStringLiteral(TABEL_SOURCE_DIR "/tests/timesheets/references/shift_sheet_march_2024.txt");
    QFile ref(path);
    if (!ref.open(QIODevice::ReadOnly) || QString::fromUtf8(ref.readAll()) != got) {
        QDir().mkpath(QStringLiteral("report-candidates"));
        QFile out(QStringLiteral("report-candidates/shift_sheet_march_2024.txt"));
        if (out.open(QIODevice::WriteOnly))
            out.write(got.toUtf8());
        FAIL() << "the page model differs from the reviewed reference " << path.toStdString()
               << " (candidate in build/tests/timesheets/report-candidates)";
    }
}

// Forty workers with one February row each do not fit on one landscape page, so the report takes
// two. Each page repeats the period and the day titles, with "31" even in February. The footer
// band numbers the pages 1 and 2, and all 40 names print once.
TEST_F(ShiftSheetPrintTest, EveryPageRepeatsThePeriodAndDaysAndIsNumbered) {
    for (int w = 100; w < 140; ++w) {
        plant.worker(w, QStringLiteral("Рабочий %1").arg(w));
        plant.row(w, 1, 0, 0, 2, 2024, {{1, 1}});
    }
    whileOpen(QDate(2024, 2, 10), [&] { ctl("Button6")->click(); });
    const report::PageModel& m = preview.pages;
    ASSERT_EQ(m.pages.size(), 2u);
    EXPECT_EQ(m.orientation, report::Orientation::Landscape);
    EXPECT_EQ(m.fontFamily, "Arial");
    EXPECT_EQ(m.texts("QRGroup1", "QRLabel33"), (QStringList{"Февраль 2024 г.", "Февраль 2024 г."}));
    EXPECT_EQ(m.texts("QRGroup1", "QRLabel31"), (QStringList{"31", "31"}));
    EXPECT_EQ(m.texts("QRBand2", "page"), (QStringList{"1", "2"}));
    EXPECT_EQ(m.texts("QRBand1", "fio").size(), 40);
    for (const report::Page& p : m.pages)
        EXPECT_EQ(p.find("QRGroup1", "QRLabel33").front()->rect.top(), 1.0) << "the period heads page " << p.number;
}

// The export lets the window handle events after each row; what the user presses meanwhile must not
// touch the month's totals under it nor start a second export.
TEST_F(ShiftSheetPrintTest, PrintRefreshExportAndTheBoxesWaitWhileTheExportRuns) {
    plant.row(12, 1, 0, 0, 3, 2024, {{1, 4}});
    plant.row(13, 1, 0, 0, 3, 2024, {{3, 8}});
    plant.row(14, 2, 0, 0, 3, 2024, {{5, 2}});
    whileOpen(QDate(2024, 3, 10), [&] {
        TForm19& f = form();
        const QList<QWidget*> guarded{ctl("Button6"), ctl("Button2"), ctl("Button5"), ctl<QComboBox>("ComboBox1"),
                                      ctl<QComboBox>("ComboBox2")};
        QStringList enabledDuring;
        bool pressed = false;
        // This runs only when the export handles events. At that moment it records which guarded
        // controls are enabled, expecting none, and then presses print, refresh and export.
        QTimer::singleShot(0, &f, [&] {
            pressed = true;
            for (QWidget* w : guarded)
                if (w->isEnabled())
                    enabledDuring << w->objectName();
            // Qt ignores click() on a disabled button. These presses therefore check that the
            // disabling is what keeps them out.
            ctl("Button6")->click();
            ctl("Button5")->click();
            ctl("Button2")->click();
        });
        // click() returns only when the export is done, so the checks after it see the state after
        // the export.
        ctl("Button2")->click();
        EXPECT_TRUE(pressed) << "the export handled no events";
        EXPECT_EQ(enabledDuring, QStringList{});
        for (QWidget* w : guarded)
            EXPECT_TRUE(w->isEnabled()) << w->objectName().toStdString() << " after the export";
        // Only one export ran, covering the three names. The preview was never shown and a single
        // workbook was opened.
        EXPECT_EQ(ctl("Button2")->text(), "Excel (3 из 3)");
    });
    EXPECT_EQ(preview.shown, 0);
    EXPECT_FALSE(h.forms->Form15->H_Tabel->isOpen());
    ASSERT_EQ(h.spreadsheet.opened.size(), 1);
    XlsxFile book(h.spreadsheet.opened.front());
    ASSERT_EQ(book.error(), "");
    QStringList names;
    // A missing name cell becomes an empty string, so a gap in the rows would show up in the list.
    for (int r = 3; r <= book.lastRow(); ++r)
        names << (book.cell(XlsxFile::ref(1, r)) ? book.cell(XlsxFile::ref(1, r))->value : QString());
    EXPECT_EQ(names, (QStringList{"Иванов И.И.", "Петров П.П.", "Сидоров С.С."}));
}

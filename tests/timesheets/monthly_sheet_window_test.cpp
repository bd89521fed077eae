// The monthly time sheet window in its four modes: what each lists, its columns by month, the
// footer totals, the year box, the export and the household rebuild, opened through the menu.
#include "app/main_window.h"
#include "reports/excel_export.h"
#include "tests/support/xlsx_reader.h"
#include "tests/timesheets/frozen_sides.h"
#include "tests/timesheets/timesheet_fixture.h"
#include "timesheets/day_cells.h"
#include "timesheets/day_sheet_grid.h"
#include "timesheets/monthly_sheet_window.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFileInfo>
#include <QLabel>
#include <QLocale>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTest>
#include <gtest/gtest.h>

namespace {
// Decimal text as the user's system shows it.
QString shown(QString text) { return text.replace('.', QLocale::system().decimalPoint()); }
} // namespace

// Three workers are set up for every test; the sheet window is reached only through the main
// window's menu.
class MonthlySheetTest : public ::testing::Test {
protected:
    AppHarness h;
    SheetPlant plant{h.db};
    // Form27 is the monthly sheet window, and its grid is the DaySheetGrid named "DBGrid".
    TForm27& form() { return *h.forms->Form27; }
    DaySheetGrid& grid() { return *named<DaySheetGrid>(&form(), "DBGrid"); }
    template <typename T = QPushButton> T* ctl(const char* name) {
        return named<T>(&form(), QString::fromLatin1(name));
    }
    QComboBox* month() { return ctl<QComboBox>("ComboBox1"); }
    QComboBox* year() { return ctl<QComboBox>("cb_year"); }
    QLabel* total(const char* name) { return ctl<QLabel>(name); }

    void SetUp() override {
        // Without a database connection nothing below can be checked.
        ASSERT_TRUE(h.connected);
        plant.worker(12, "Иванов И.И.");
        plant.worker(13, "Петров П.П.");
        plant.worker(14, "Сидоров С.С.");
    }
    // Opens the window through a menu item, runs the action inside, and closes it.
    void whileOpen(QAction* item, const std::function<void()>& action) {
        // The action runs while the window is shown modally. Holding action by reference is sound
        // because trigger() returns only after the window closes. Returning 0 closes it.
        h.modal.actions.push_back([&](QDialog&) {
            action();
            return 0;
        });
        item->trigger();
        // An empty queue shows that the window was shown; any message it raised fails the test
        // with its text.
        ASSERT_TRUE(h.modal.actions.empty()) << "the window was not shown";
        EXPECT_TRUE(h.messenger.messages.empty()) << h.messenger.texts().join('|').toStdString();
    }
    // This gives one field's cell texts down all rows, in grid order.
    QStringList column(const QString& field) {
        QStringList out;
        for (int r = 0; r < grid().model()->rowCount(); ++r)
            out << grid().cellText(r, field);
        return out;
    }
    void selectMonth(int month, int year) {
        // the user chooses the year, then the month, from the lists
        this->year()->setCurrentText(QString::number(year));
        // Qt emits activated only on user interaction, so it is emitted by hand after each
        // programmatic choice.
        emit this->year()->activated(this->year()->currentIndex());
        this->month()->setCurrentIndex(month - 1);
        emit this->month()->activated(month - 1);
    }
    // This is the grid column of the field dN for a day of the month.
    int dayColumn(int day) { return grid().columnOf(QStringLiteral("d%1").arg(day)); }
};

TEST_F(MonthlySheetTest, EachMenuItemOpensItsModeAndPutsTheColumnsBack) {
    struct Case {
        QAction* item;
        QString caption;
        int nameWidth; // March: no day hidden
        bool night, hourPrice;
    } cases[] = {
        {h.forms->Form1->N9, "Табель сделка (27)", 238, false, true},
        {h.forms->Form1->N14, "Табель хоз. работы (27)", 208, true, true},
        {h.forms->Form1->N18, "Табель ср. сдельная (27)", 208, true, true},
        {h.forms->Form1->N17, "Общий табель (27)", 304, false, false},
    };
    // Each mode sets its own name width and column visibility. After closing, the grid must be
    // back at 208 with columns 1 and 35 shown and its dataset closed, so that the next mode starts
    // from the same state.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.caption.toStdString());
        whileOpen(c.item, [&] {
            EXPECT_EQ(form().windowTitle(), c.caption);
            EXPECT_EQ(grid().columnWidth(0), c.nameWidth);
            EXPECT_EQ(grid().isColumnHidden(1), !c.night);
            EXPECT_EQ(grid().isColumnHidden(35), !c.hourPrice);
            EXPECT_EQ(month()->currentText(), "Март");
            EXPECT_EQ(year()->currentText(), "2024");
            EXPECT_TRUE(grid().dataset()->isOpen());
        });
        EXPECT_EQ(grid().columnWidth(0), 208);
        EXPECT_FALSE(grid().isColumnHidden(1));
        EXPECT_FALSE(grid().isColumnHidden(35));
        EXPECT_FALSE(grid().dataset()->isOpen()) << "the sheet is closed";
    }
    // Four opens show the same window four times.
    EXPECT_EQ(h.modal.shown, QStringList(4, "TForm27"));
}

TEST_F(MonthlySheetTest, HouseholdModesListDayAndNightApartWithTheirOwnMoney) {
    const QDate d(2024, 3, 5);
    // There are two records of kind 7777 on the 5th, 3 h at 100 by day and 2 h at 120 at night,
    // and one of kind 7778 on the 6th, 4 h at 50.
    plant.household(12, d, 7777, 3, false, "100");
    plant.household(12, d, 7777, 2, true, "120");
    plant.household(12, d.addDays(1), 7778, 4, false, "50");
    // These are the sheet lines, one per kind and night flag, with their hours by day.
    plant.row(12, 0, 7777, 0, 3, 2024, {{5, 3}});
    plant.row(12, 0, 7777, 1, 3, 2024, {{5, 2}});
    plant.row(12, 0, 7778, 0, 3, 2024, {{6, 4}});
    whileOpen(h.forms->Form1->N14, [&] {
        EXPECT_EQ(column("fio"), (QStringList{"Иванов И.И.", "Иванов И.И."}));
        EXPECT_EQ(column("s_night"), (QStringList{"дн.", "ноч."}));
        EXPECT_EQ(column("d5"), (QStringList{"3", "2"}));
        EXPECT_EQ(column("i_time"), (QStringList{"3", "2"}));
        // money with two decimals and the user's decimal separator
        EXPECT_EQ(column("f_price"), (QStringList{shown("300.00"), shown("240.00")}));
        EXPECT_EQ(column("average_price"), (QStringList{shown("100.00"), shown("120.00")}));
        // 300 + 240 = 540. The 7778 record gives 4 × 50 = 200, counted even though it is not a
        // line of this mode.
        EXPECT_EQ(total("DBText2")->text(), shown("540.00"));
        EXPECT_EQ(total("DBText1")->text(), shown("200.00"));
        EXPECT_EQ(total("DBText3")->text(), "");
        // no priced shift record in the month: the total is the household part
        EXPECT_EQ(total("DBText4")->text(), shown("740.00"));
    });
    // The N18 mode lists only the 7778 line, at 4 × 50 = 200.
    whileOpen(h.forms->Form1->N18, [&] {
        EXPECT_EQ(column("fio"), QStringList{"Иванов И.И."});
        EXPECT_EQ(column("d6"), QStringList{"4"});
        EXPECT_EQ(column("f_price"), QStringList{shown("200.00")});
    });
}

TEST_F(MonthlySheetTest, PieceworkAndGeneralSheets) {
    const QDate d(2024, 3, 5);
    // 3 hours, 7 good pieces at 1.4275 = 9.9925 -> 9.99; per hour 3.330833 -> 3.33
    plant.record(12, d, 1, 3, 8, 1, 1.4275);
    plant.row(12, 1, 0, 0, 3, 2024, {{5, 3}});
    // rows but no records: listed with empty hours and money, 0 per hour
    plant.row(13, 2, 0, 0, 3, 2024, {{7, 8}});
    // 2 h at 10.005 = 20.01. It is not a line of the piecework mode, but it is counted in the
    // total.
    plant.household(12, d, 7777, 2, false, "10.005");
    plant.row(12, 0, 7777, 0, 3, 2024, {{5, 2}});
    whileOpen(h.forms->Form1->N9, [&] {
        EXPECT_EQ(column("fio"), (QStringList{"Иванов И.И.", "Петров П.П."}));
        // Петров's line has no records, so his hours and money are empty.
        EXPECT_EQ(column("i_time"), (QStringList{"3", ""}));
        EXPECT_EQ(column("f_price"), (QStringList{shown("9.99"), ""}));
        EXPECT_EQ(column("average_price"), (QStringList{shown("3.33"), shown("0.00")}));
        EXPECT_EQ(column("d5"), (QStringList{"3", ""}));
        EXPECT_EQ(total("DBText3")->text(), shown("9.99"));
        // 9.9925 + 20.01 = 30.0025 -> 30
        EXPECT_EQ(total("DBText4")->text(), shown("30.00"));
    });
    whileOpen(h.forms->Form1->N17, [&] {
        // one line per worker; every row of the month adds into the days
        EXPECT_EQ(column("fio"), (QStringList{"Иванов И.И.", "Петров П.П."}));
        // Иванов's 5th adds his 3 shift hours and his 2 household hours.
        EXPECT_EQ(column("d5"), (QStringList{"5", ""}));
        EXPECT_EQ(column("i_time"), (QStringList{"5", "0"}));
        // each part rounded before they are added: 9.99 + 20.01
        EXPECT_EQ(column("f_price"), (QStringList{shown("30.00"), shown("0.00")}));
    });
}

// The footer totals the month's priced records, whether or not their workers have lines in the
// sheet, and also in a month whose sheet has no lines yet.
TEST_F(MonthlySheetTest, TheFooterCountsEveryPricedRecordOfTheMonth) {
    // 1.005 + 2.005 = 3.01 in DBText3, including the worker who has no line.
    plant.record(12, QDate(2024, 3, 5), 1, 1, 1, 0, 1.005);
    plant.record(14, QDate(2024, 3, 6), 1, 1, 1, 0, 2.005); // no line in the sheet
    plant.record(14, QDate(2024, 3, 7), 1, 1, 1, 0, -4);    // a correction: not in the footer
    plant.row(12, 1, 0, 0, 3, 2024, {{5, 1}});
    // 2 × 10.50 = 21.00 goes into DBText1.
    plant.household(14, QDate(2024, 3, 6), 7778, 2, false, "10.50");
    plant.record(14, QDate(2024, 4, 2), 1, 1, 2, 0, 2.75); // April has records but no lines
    whileOpen(h.forms->Form1->N9, [&] {
        selectMonth(3, 2024);
        EXPECT_EQ(column("fio"), (QStringList{"Иванов И.И."}));
        EXPECT_EQ(total("DBText3")->text(), shown("3.01"));
        EXPECT_EQ(total("DBText1")->text(), shown("21.00"));
        EXPECT_EQ(total("DBText2")->text(), "");
        // 3.01 + 21.00 = 24.01; the −4 correction is left out of every total.
        EXPECT_EQ(total("DBText4")->text(), shown("24.01"));
        selectMonth(4, 2024);
        EXPECT_EQ(grid().model()->rowCount(), 0);
        // April has no lines, yet its 2 × 2.75 = 5.50 is totalled.
        EXPECT_EQ(total("DBText3")->text(), shown("5.50"));
        EXPECT_EQ(total("DBText1")->text(), "");
        EXPECT_EQ(total("DBText4")->text(), shown("5.50"));
    });
}

TEST_F(MonthlySheetTest, DaysOfTheMonthWeekendsAndTheNameColumn) {
    // A line in January 2023 puts that year in the year box.
    plant.row(12, 1, 0, 0, 1, 2023, {{1, 1}});
    whileOpen(h.forms->Form1->N9, [&] {
        // March 2024: the 2nd and 3rd are Saturday and Sunday
        auto titleColour = [&](int day) {
            return grid().model()->headerData(dayColumn(day), Qt::Horizontal, Qt::ForegroundRole);
        };
        EXPECT_EQ(titleColour(2).value<QColor>(), kWeekendRed);
        EXPECT_EQ(titleColour(3).value<QColor>(), kWeekendRed);
        EXPECT_FALSE(titleColour(4).isValid());
        selectMonth(2, 2024);
        EXPECT_TRUE(grid().isColumnHidden(dayColumn(30)));
        EXPECT_TRUE(grid().isColumnHidden(dayColumn(31)));
        EXPECT_FALSE(grid().isColumnHidden(dayColumn(29)));
        // February 2024 hides days 30 and 31, and the name column grows 20 pixels per hidden day:
        // 238 + 2 × 20.
        EXPECT_EQ(grid().columnWidth(0), 238 + 40);
        EXPECT_EQ(titleColour(3).value<QColor>(), kWeekendRed) << "Saturday 3 February";
        EXPECT_FALSE(titleColour(5).isValid());
        // repeated changes never widen the name column further
        selectMonth(2, 2024);
        selectMonth(4, 2024);
        // April hides only the 31st, giving 238 + 20 from the base width rather than from
        // February's.
        EXPECT_EQ(grid().columnWidth(0), 238 + 20);
        EXPECT_TRUE(grid().isColumnHidden(dayColumn(31)));
        selectMonth(3, 2024);
        EXPECT_EQ(grid().columnWidth(0), 238);
        for (int d = 1; d <= 31; ++d)
            EXPECT_FALSE(grid().isColumnHidden(dayColumn(d))) << d;
        // 2023 is not a leap year, so the 29th is hidden as well.
        selectMonth(2, 2023);
        EXPECT_TRUE(grid().isColumnHidden(dayColumn(29)));
    });
}

TEST_F(MonthlySheetTest, WeekendCellsAreRedAndTotalsOnPaleBlue) {
    // This puts 4 hours on Saturday 2 March and on Monday the 4th, so the two cells can be
    // compared.
    plant.record(12, QDate(2024, 3, 2), 1, 4);
    plant.row(12, 1, 0, 0, 3, 2024, {{2, 4}, {4, 4}});
    whileOpen(h.forms->Form1->N9, [&] {
        auto cell = [&](int column, int role) { return grid().model()->index(0, column).data(role); };
        EXPECT_EQ(cell(dayColumn(2), Qt::ForegroundRole).value<QColor>(), kWeekendRed);
        EXPECT_FALSE(cell(dayColumn(4), Qt::ForegroundRole).isValid());
        // The money column sits on pale blue and the hours column is bold.
        EXPECT_EQ(cell(grid().columnOf("f_price"), Qt::BackgroundRole).value<QColor>(), kPaleBlue);
        EXPECT_TRUE(cell(grid().columnOf("i_time"), Qt::FontRole).value<QFont>().bold());
    });
}

TEST_F(MonthlySheetTest, DecemberEndsOnTheFirstOfJanuary) {
    // The 7 hours of 1 January stay out of December, whose total is the 5 hours of the 31st.
    plant.record(12, QDate(2023, 12, 31), 1, 5);
    plant.record(12, QDate(2024, 1, 1), 1, 7);
    plant.row(12, 1, 0, 0, 12, 2023, {{31, 5}});
    whileOpen(h.forms->Form1->N9, [&] {
        selectMonth(12, 2023);
        EXPECT_EQ(column("i_time"), QStringList{"5"});
        EXPECT_EQ(column("d31"), QStringList{"5"});
    });
}

TEST_F(MonthlySheetTest, TheYearBoxOffersTodaysYearBeforeItHasRows) {
    plant.row(12, 1, 0, 0, 3, 2021, {{1, 1}});
    // The clock is set to January 2025, later than any line in the sheet.
    h.clock.date = QDate(2025, 1, 15);
    whileOpen(h.forms->Form1->N17, [&] {
        QStringList years;
        for (int i = 0; i < year()->count(); ++i)
            years << year()->itemText(i);
        // The box offers the years that have lines, then today's year. It opens on today's month,
        // which has no lines and empty totals.
        EXPECT_EQ(years, (QStringList{"2021", "2025"}));
        EXPECT_EQ(year()->currentText(), "2025");
        EXPECT_EQ(month()->currentText(), "Январь");
        EXPECT_EQ(grid().model()->rowCount(), 0);
        EXPECT_EQ(total("DBText4")->text(), "");
    });
}

TEST_F(MonthlySheetTest, ExportWritesAllDaysAndCountsTheRows) {
    plant.household(12, QDate(2024, 2, 5), 7777, 3, false, "100");
    plant.household(13, QDate(2024, 2, 5), 7777, 2, true, "12.5");
    // The hours on the 31st of February are hidden in the grid, yet the export writes them at AG3.
    plant.row(12, 0, 7777, 0, 2, 2024, {{5, 3}, {31, 6}});
    plant.row(13, 0, 7777, 1, 2, 2024, {{5, 2}});
    whileOpen(h.forms->Form1->N14, [&] {
        selectMonth(2, 2024);
        grid().setCurrentIndex(grid().model()->index(1, 0)); // the user stands on the second row
        ctl("Button2")->click();
        // The button counts the rows written, 2 of 2, and goes back to "Excel" once the window
        // closes.
        EXPECT_EQ(ctl("Button2")->text(), "Excel (2 из 2)");
        EXPECT_EQ(grid().currentIndex().row(), 1) << "the grid stays on its row";
        EXPECT_TRUE(grid().dataset()->isOpen());
        EXPECT_EQ(column("fio").size(), 2) << "the grid shows the sheet again";
        EXPECT_TRUE(ctl("Button5")->isEnabled());
    });
    EXPECT_EQ(ctl("Button2")->text(), "Excel");
    ASSERT_EQ(h.spreadsheet.opened.size(), 1);
    XlsxFile book(h.spreadsheet.opened.front());
    ASSERT_EQ(book.error(), "");
    QStringList got = book.cellTexts();
    got.sort();
    // Row 1 holds the month title and row 2 the headers, with day d in column 2 + d (C for the
    // 1st, AG for the 31st). The lines start at row 3, and AI4 = 2 × 12.5 = 25.
    QStringList expected{"A1=Февраль 2024!@",
                         "A2=Фамилия И.О.!@",
                         "AH2=Итого (ч.)!@",
                         "AI2=Итого (р.)!@",
                         "AJ2=Час (р.)!@",
                         "A3=Иванов И.И.@",
                         "A4=Петров П.П.@",
                         "B3=дн.@",
                         "B4=ноч.@",
                         "G3=3",
                         "G4=2",
                         "AG3=6",
                         "AH3=3",
                         "AH4=2",
                         "AI3=300",
                         "AI4=25",
                         "AJ3=100",
                         "AJ4=12.5"};
    for (int d = 1; d <= 31; ++d)
        expected << XlsxFile::ref(2 + d, 2) + "=" + QString::number(d) + "!";
    expected.sort();
    EXPECT_EQ(got, expected);
    // Hours and money are number cells the spreadsheet adds up; names and kinds stay texts.
    for (const char* ref : {"C2", "G3", "AG3", "AH4", "AI3", "AJ4"})
        EXPECT_TRUE(book.cell(ref).value_or(XlsxFile::Cell{}).isNumber) << ref;
    XlsxFile::Cell missing;
    missing.isNumber = true; // a cell that is not there fails the check below
    for (const char* ref : {"A1", "A3", "B4", "AH2"})
        EXPECT_FALSE(book.cell(ref).value_or(missing).isNumber) << ref;
    // Money reads with two decimals, hours as counted; the workbook is named for its sheet and month,
    // and keeps the names and the day titles in view.
    for (const char* ref : {"AI3", "AI4", "AJ3", "AJ4"})
        EXPECT_EQ(book.cell(ref).value_or(XlsxFile::Cell{}).numberFormat, "0.00") << ref;
    for (const char* ref : {"G3", "AH3"})
        EXPECT_EQ(book.cell(ref).value_or(XlsxFile::Cell{}).numberFormat, "General") << ref;
    // The file is named from the mode's title and the chosen month.
    EXPECT_EQ(QFileInfo(h.spreadsheet.opened.front()).fileName(), "Табель хоз. работы — февраль 2024.xlsx");
    EXPECT_EQ(book.setup().frozenRows, 2);
    EXPECT_EQ(book.setup().frozenColumns, 1);
    EXPECT_TRUE(book.setup().landscape);
    EXPECT_EQ(book.setup().fitToWidth, 1);
    EXPECT_EQ(book.setup().printTitles, "'Лист1'!$1:$2");
    EXPECT_TRUE(book.columnWidth(35).has_value());
}

TEST_F(MonthlySheetTest, RebuildFromTheWindowShowsTheRebuiltRows) {
    // Only Иванов has a household record. Петров's household line has none, and Сидоров's is a
    // shift line.
    plant.household(12, QDate(2024, 3, 5), 7777, 3);
    plant.row(13, 0, 7777, 0, 3, 2024, {{1, 9}});
    plant.row(14, 1, 0, 0, 3, 2024, {{1, 9}});
    whileOpen(h.forms->Form1->N14, [&] {
        EXPECT_EQ(column("fio"), QStringList{"Петров П.П."});
        ctl("Button3")->click();
        // The progress bar is hidden again when the rebuild finishes.
        EXPECT_FALSE(ctl<QProgressBar>("PB")->isVisible());
        EXPECT_EQ(ctl<QProgressBar>("PB")->maximum(), 31);
        // The rebuild swaps Петров's line for Иванов's, built from the record.
        EXPECT_EQ(column("fio"), QStringList{"Иванов И.И."});
        EXPECT_EQ(column("d5"), QStringList{"3"});
    });
    // Сидоров's shift line is left by the household rebuild.
    EXPECT_EQ(plant.rows("smena>0").size(), 1);
}

TEST_F(MonthlySheetTest, RebuildSaysHowManyRowsItWroteAndWhen) {
    const QDate d(2024, 3, 5);
    plant.household(12, d, 7777, 3);
    plant.household(12, d, 7777, 2, true);
    plant.household(13, d.addDays(1), 7777, 4);
    plant.household(13, d.addDays(2), 7777, 1);
    plant.row(14, 0, 7777, 0, 3, 2024, {{1, 9}}); // no records: goes
    h.clock.time = QTime(9, 7);
    whileOpen(h.forms->Form1->N14, [&] {
        EXPECT_EQ(ctl<QLabel>("DoneLine")->text(), "");
        ctl("Button3")->click();
        // Иванов's day and night rows and Петров's day row
        EXPECT_EQ(ctl<QLabel>("DoneLine")->text(), "Перестроено: 3 строки, 05.03.2024 09:07");
        EXPECT_EQ(column("fio").size(), 3);
    });
    // Three household lines remain after the rebuild.
    EXPECT_EQ(plant.rows("smena=0").size(), 3);
}

TEST_F(MonthlySheetTest, TheNameAndTheTotalsStayBesideTheDaysScrolledToTheLast) {
    // More workers than the grid shows at once, each with hours on the 31st.
    for (int w = 0; w < 40; ++w) {
        plant.worker(100 + w, QStringLiteral("Работник %1").arg(w, 2, 10, QChar('0')));
        plant.row(100 + w, 1, 0, 0, 3, 2024, {{31, w % 9 + 1}});
    }
    whileOpen(h.forms->Form1->N9, [&] {
        // at its size every day fits beside the name; made narrower, the days scroll
        form().resize(760, 560);
        QApplication::processEvents();
        // Row 30 on the 31st is the last worker's last day, the cell the frozen sides are checked
        // against.
        const QModelIndex lastDay = grid().model()->index(30, dayColumn(31));
        expectSidesBesideTheLastDay(grid(), lastDay, {"Фамилия И. О."}, {"Итого (р.)", "Итого (ч.)", "Час (р.)"});
        ASSERT_GT(grid().rowAt(0), 0) << "the lines scrolled";
        auto* left = named<QTableView>(&grid(), QStringLiteral("DBGridFrozenLeft"));
        auto* right = named<QTableView>(&grid(), QStringLiteral("DBGridFrozenRight"));
        // The frozen left view is exactly as wide as the name column.
        EXPECT_EQ(left->width(), grid().columnWidth(0));
        // At each height both frozen views show the same line as the grid.
        for (int y : {5, 100, 300}) {
            const int row = grid().rowAt(y);
            EXPECT_EQ(left->indexAt(QPoint(5, y)).data().toString(), grid().cellText(row, "fio"));
            EXPECT_EQ(right->indexAt(QPoint(5, y)).data().toString(), grid().cellText(row, "f_price"));
        }

        // A click on a name chooses the worker's line in the grid; the days stay at the 31st, also
        // when the line is moved on with the keyboard.
        const int scrolled = grid().horizontalScrollBar()->value();
        // The click is made in the frozen name view, not in the grid.
        const int row = left->rowAt(45);
        QTest::mouseClick(left->viewport(), Qt::LeftButton, {}, QPoint(10, 45));
        EXPECT_EQ(grid().currentIndex().row(), row);
        EXPECT_EQ(grid().dataset()->recNo(), row + 1);
        EXPECT_TRUE(right->selectionModel()->isRowSelected(row, {}));
        EXPECT_EQ(grid().horizontalScrollBar()->value(), scrolled);
        QTest::keyClick(&grid(), Qt::Key_Down);
        EXPECT_EQ(grid().dataset()->recNo(), row + 2);
        EXPECT_EQ(grid().horizontalScrollBar()->value(), scrolled);
        // After the move the frozen view stays level with the grid.
        EXPECT_EQ(left->rowAt(45), grid().rowAt(45));
    });
}

TEST_F(MonthlySheetTest, ACommittedChangeOfTheShownMonthIsReadAgainOnTheSameLine) {
    plant.row(12, 1, 0, 0, 3, 2024, {{5, 3}});
    plant.row(13, 1, 0, 0, 3, 2024, {{5, 4}});
    struct Case {
        const char* what = nullptr;
        Change change;
        bool reread = false;
    } cases[] = {
        {"records of a day of the month", Change::records(QDate(2024, 3, 31), 2), true},
        {"household records of a day of the month", Change::household(QDate(2024, 3, 1)), true},
        {"the month's sheet", Change::timesheet(3, 2024), true},
        {"records of the next month", Change::records(QDate(2024, 4, 1)), false},
        {"the same month a year before", Change::timesheet(3, 2023), false},
        {"a worker of the sheet", Change::book(Change::Workers, 12), false},
    };
    whileOpen(h.forms->Form1->N9, [&] {
        grid().dataset()->setRecNo(2);
        int hours = 3;
        QString shownHours = "3";
        for (const Case& c : cases) {
            SCOPED_TRACE(c.what);
            // Each case raises Иванов's day 5 by one and announces a change. The grid shows the
            // new value only for changes to the shown month, and keeps the old one otherwise.
            h.db.exec("update accounts_dep.h_tabel set d5=:h where w_id=12", {{"h", ++hours}});
            h.forms->DataModule6->ADO_DB.announce(c.change);
            if (c.reread)
                shownHours = QString::number(hours);
            EXPECT_EQ(column("d5"), (QStringList{shownHours, "4"}));
            EXPECT_EQ(grid().dataset()->recNo(), 2);
        }
        // The plant's totals below the sheet follow as well.
        plant.record(12, QDate(2024, 3, 5), 1, 3, 8, 1, 1.4275);
        EXPECT_EQ(total("DBText3")->text(), "");
        h.forms->DataModule6->ADO_DB.announce(Change::records(QDate(2024, 3, 5), 1));
        EXPECT_EQ(total("DBText3")->text(), shown("9.99"));
    });
}

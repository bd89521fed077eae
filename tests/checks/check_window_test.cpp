// The month's checks through their window: opened from the main menu, the month chosen, the
// findings in the grid; a double click leads to the record in the shift log or to the household
// register of its day; the findings exported to a workbook.
#include "app/data_module.h"
#include "app/db_grid.h"
#include "app/main_window.h"
#include "checks/check_window.h"
#include "data/dataset.h"
#include "tests/checks/checks_fixture.h"
#include "tests/support/test_support.h"
#include "tests/support/xlsx_reader.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QFileInfo>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QSpinBox>
#include <QTableWidget>
#include <gtest/gtest.h>

using namespace checks_fixture;

namespace {
// Fixture whose harness runs cleanMonth on the database before start-up, so every finding a test
// expects comes from its own changes.
class CheckWindowTest : public ::testing::Test {
protected:
    AppHarness h{true, [](TestDb& db) { cleanMonth(db); }};

    TForm34& w() { return *h.forms->Form34; }
    QTableWidget& grid() { return *named<QTableWidget>(&w(), "StringGrid1"); }
    QString label() { return named<QLabel>(&w(), "Label1")->text(); }
    // Chooses March 2024 and presses "Проверить".
    void checkMarch() {
        auto* months = named<QComboBox>(&w(), "ComboBox1");
        // Index 2 is March, as the label's text in the tests below confirms; index 1 is February.
        months->setCurrentIndex(2);
        named<QSpinBox>(&w(), "SpinEdit1")->setValue(2024);
        named<QPushButton>(&w(), "Button1")->click();
    }
    // Collects a row's texts, using an empty string for cells without an item, so the list always
    // has one entry per column.
    QStringList line(int row) {
        QStringList cells;
        for (int c = 0; c < grid().columnCount(); ++c)
            cells << (grid().item(row, c) ? grid().item(row, c)->text() : QString());
        return cells;
    }
    // Selects the row first, then emits cellDoubleClicked, as a real double click would after
    // selecting it.
    void doubleClick(int row) {
        grid().setCurrentCell(row, 0);
        emit grid().cellDoubleClicked(row, 0);
    }
};
} // namespace

TEST_F(CheckWindowTest, OffersTheMonthBeforeTodayAndFindsNothingInACleanMonth) {
    h.modal.actions.push_back([&](QDialog& d) {
        EXPECT_EQ(d.windowTitle(), QStringLiteral("Проверка месяца (34)"));
        // today is 05.03.2024: February is the month about to be paid
        EXPECT_EQ(named<QComboBox>(&d, "ComboBox1")->currentIndex(), 1);
        EXPECT_EQ(named<QSpinBox>(&d, "SpinEdit1")->value(), 2024);
        EXPECT_EQ(named<QPushButton>(&d, "Button1")->text(), QStringLiteral("Проверить"));
        checkMarch();
        EXPECT_EQ(grid().rowCount(), 0);
        EXPECT_EQ(label(), QStringLiteral("За март 2024 замечаний нет"));
        // With no findings the export button stays disabled.
        EXPECT_FALSE(named<QPushButton>(&d, "Button2")->isEnabled());
        return QDialog::Rejected;
    });
    h.forms->Form1->N34->trigger();
    EXPECT_EQ(h.modal.shown, QStringList{"TForm34"});
    EXPECT_TRUE(h.messenger.messages.empty()) << h.messenger.texts().join(u'\n').toStdString();
}

TEST_F(CheckWindowTest, ADoubleClickShowsTheRecordInTheShiftLogAndTheWindowKeepsItsFindings) {
    // Marking shift record 5 as not accepted gives the first finding; the record added below, with
    // 6 items and 7 rejects, gives the second.
    h.db.exec("update accounts_dep.smena set ok = 'no' where id = 5");
    // a second record in the log of that day and shift, after Иванов's
    record(h.db, 41, 2, kFriday8, 3, 1, 1, price("10", true, 3), 6, 7, 8);
    row(h.db, 41, 2, 3, 0, 0, kFriday8, 8);
    h.modal.actions.push_back([&](QDialog&) {
        checkMarch();
        EXPECT_EQ(label(), QStringLiteral("За март 2024 замечаний: 2"));
        EXPECT_EQ(grid().rowCount(), 2);
        EXPECT_EQ(line(0), (QStringList{"Запись не принята", "Петров П.П.", "2", "15.03.2024", "4", "запись смены", "5",
                                        "отметка «no»: мастер запись не принял"}));
        EXPECT_EQ(line(1)[0], QStringLiteral("Брака больше, чем изделий"));
        EXPECT_EQ(line(1)[7], QStringLiteral("изделий 6, брака 7"));
        doubleClick(1);
        // The modal call returns whatever result the double click left on the window.
        return w().result();
    });
    h.forms->Form1->N34->trigger();
    TForm1& log = *h.forms->Form1;
    // After the double click the main window shows the finding's day with shift 3 selected and
    // record 41 current; recNo counts from 1 and the grid row from 0.
    EXPECT_EQ(log.DateT->date(), kFriday8);
    EXPECT_TRUE(log.RadioButton3->isChecked());
    EXPECT_EQ(log.CurSmena, 3);
    EXPECT_EQ(log.smenaQuery(3).recordCount(), 2);
    EXPECT_EQ(log.smenaQuery(3).asInt(QStringLiteral("id")), 41);
    EXPECT_EQ(log.DBGrid2->currentIndex().row(), log.smenaQuery(3).recNo() - 1);
    // opened again: the same findings, until checked again
    h.modal.actions.push_back([&](QDialog&) {
        EXPECT_EQ(grid().rowCount(), 2);
        EXPECT_EQ(named<QComboBox>(&w(), "ComboBox1")->currentIndex(), 2);
        return QDialog::Rejected;
    });
    log.N34->trigger();
    EXPECT_TRUE(h.messenger.messages.empty()) << h.messenger.texts().join(u'\n').toStdString();
}

TEST_F(CheckWindowTest, AHouseholdFindingOpensTheRegisterOfItsDay) {
    // A price of 300 on household entry 2 gives one finding, which leads to the register window
    // TForm25.
    h.db.exec("update accounts_dep.fatigue set price = 300 where id = 2");
    QDate shown;
    h.modal.actions.push_back([&](QDialog&) {
        checkMarch();
        EXPECT_EQ(grid().rowCount(), 1);
        // Queued inside the first action, so it answers the register window that the double click
        // opens modally over the findings.
        h.modal.actions.push_back([&](QDialog& registerWindow) {
            shown = named<QDateEdit>(&registerWindow, "DTPcker1")->date();
            return QDialog::Rejected;
        });
        doubleClick(0);
        EXPECT_TRUE(w().isVisible()); // the register came and went over the findings
        return QDialog::Rejected;
    });
    h.forms->Form1->N34->trigger();
    EXPECT_EQ(h.modal.shown, (QStringList{"TForm34", "TForm25"}));
    EXPECT_EQ(shown, kSaturday16);
}

TEST_F(CheckWindowTest, ExportsTheFindingsToAFinishedWorkbook) {
    // Two unaccepted records give two finding rows, for Иванов and Петров.
    h.db.exec("update accounts_dep.smena set ok = 'no' where id in (1, 5)");
    h.modal.actions.push_back([&](QDialog&) {
        checkMarch();
        named<QPushButton>(&w(), "Button2")->click();
        return QDialog::Rejected;
    });
    h.forms->Form1->N34->trigger();
    ASSERT_EQ(h.spreadsheet.opened.size(), 1) << h.messenger.texts().join(u'\n').toStdString();
    // The file name is the workbook's title plus .xlsx.
    EXPECT_EQ(QFileInfo(h.spreadsheet.opened[0]).fileName(), QStringLiteral("Проверка месяца — март 2024.xlsx"));
    // The path the harness recorded as opened is read back from disk.
    XlsxFile book(h.spreadsheet.opened[0]);
    ASSERT_EQ(book.error(), QString());
    EXPECT_EQ(book.cell("A1")->value, QStringLiteral("Проверка месяца — март 2024"));
    EXPECT_EQ(book.cell("H2")->value, QStringLiteral("Подробно"));
    EXPECT_TRUE(book.cell("H2")->bold);
    EXPECT_EQ(book.cell("B3")->value, QStringLiteral("Иванов И.И."));
    EXPECT_EQ(book.cell("B4")->value, QStringLiteral("Петров П.П."));
    // Row 1 holds the title, row 2 the bold header and rows 3 and 4 the findings, so 4 is the last
    // row and the first two rows stay frozen.
    EXPECT_EQ(book.lastRow(), 4);
    EXPECT_EQ(book.setup().frozenRows, 2);
    EXPECT_TRUE(book.setup().fitToPage);
}

// The change history window through its named controls: opened from the main menu for a period,
// narrowed to a worker, exported; opened for the record the shift log, the household register
// and a reference list stand on; and on a database without the history.
#include "app/db_grid.h"
#include "app/login_window.h"
#include "app/main_window.h"
#include "closing/month_close.h"
#include "history/history_window.h"
#include "refbooks/operation_kinds_list.h"
#include "tests/history/history_fixture.h"
#include "tests/support/xlsx_reader.h"
#include "timesheets/household_register.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QTest>
#include <gtest/gtest.h>

namespace {
const QDate kDay(2024, 3, 5);

// The grid's lines: who|table|record|action|field|was|became.
QStringList gridLines(QDialog& w) {
    // Columns 0 (when) and 2 (desk) are skipped, so the lines do not depend on the clock; the desk
    // is checked on its own.
    auto* grid = named<QTableWidget>(&w, "HistoryGrid");
    QStringList out;
    for (int r = 0; r < grid->rowCount(); ++r) {
        QStringList cells;
        for (int c : {1, 3, 4, 5, 6, 7, 8})
            cells << grid->item(r, c)->text();
        out << cells.join(u'|');
    }
    return out;
}

// Returns the grid's history action by object name, or nullptr when the grid has none.
QAction* historyItem(QWidget* grid) {
    for (QAction* a : grid->actions())
        if (a->objectName() == u"HistoryAction")
            return a;
    return nullptr;
}
} // namespace

class HistoryWindowTest : public ::testing::Test {
protected:
    // Timestamps are rewritten to 10:00 UTC on 4 March plus one minute per id, so every write
    // falls in the window's month and later ids are always newer.
    HistoryWindowTest() {
        // the history's writes of this test in March 2024, the window's month
        h.db.exec("update accounts_dep.tabel_history set d_when = timestamptz '2024-03-04 10:00:00+00' + id * interval "
                  "'1 min'");
    }
    // Writes Иванов's shift record, changes its quantity from 10 to 12, and adds Петров's
    // household record, all from desk-7 under the foreman's role.
    static void arrange(TestDb& db) {
        HistoryPlant plant(db);
        HistoryDesk desk(db, QStringLiteral("Бригадир"), QStringLiteral("desk-7"), QStringLiteral("petrov"));
        const int id = desk.shiftRecord(HistoryPlant::kIvanov, kDay, 10, "2.5");
        desk.c.exec(QStringLiteral("update accounts_dep.smena set kol_vo = 12 where id = :id"), {{"id", id}});
        desk.householdRecord(HistoryPlant::kPetrov, kDay, 8);
    }
    RussianLocale russian;
    AppHarness h{true, arrange};
    // The shift table holds a single record here, so its id is read without a filter.
    int recordId() { return h.db.scalar("select id from accounts_dep.smena").toInt(); }
};

// The period window is checked before and after each filter change, and its export is compared
// with the grid.
TEST_F(HistoryWindowTest, APeriodFromTheMainMenuNarrowedToAWorkerAndExported) {
    h.modal.actions.push_back([&](QDialog& w) {
        EXPECT_EQ(w.windowTitle(), "История изменений");
        // The period opens from the first of the month to 5 March.
        EXPECT_EQ(named<QDateEdit>(&w, "DateFrom")->date(), QDate(2024, 3, 1));
        EXPECT_EQ(named<QDateEdit>(&w, "DateTo")->date(), kDay);
        EXPECT_FALSE(named<QLabel>(&w, "RecordLabel")->isVisible());
        const QStringList all = gridLines(w);
        // the newest first: the household record, the change, then the added shift record's fields
        EXPECT_EQ(all.value(0).section(u'|', 0, 3),
                  QStringLiteral("Бригадир|Хоз. работы|№ %1, Петров П.П., 05.03.2024|Добавлена")
                      .arg(h.db.scalar("select id from accounts_dep.fatigue").toInt()));
        EXPECT_TRUE(all.contains(
            QStringLiteral("Бригадир|Смены|№ %1, Иванов И.И., 05.03.2024|Изменена|Кол-во|10|12").arg(recordId())))
            << all.join('\n').toStdString();
        EXPECT_EQ(named<QTableWidget>(&w, "HistoryGrid")->item(0, 2)->text(), "desk-7 (petrov)");
        // Three writes (two inserts and one update) make the change count; every changed field
        // adds a line.
        EXPECT_EQ(named<QLabel>(&w, "StateLabel")->text(), QStringLiteral("Изменений: 3, строк: %1").arg(all.size()));

        auto* workers = named<QComboBox>(&w, "WorkerBox");
        workers->setCurrentIndex(workers->findText("Иванов И.И."));
        named<QPushButton>(&w, "ShowButton")->click();
        const QStringList ivanov = gridLines(w);
        EXPECT_EQ(ivanov.filter("Петров").size(), 0) << ivanov.join('\n').toStdString();
        // Only Петров's household lines drop out; everything else is Иванов's.
        EXPECT_EQ(ivanov.size(), all.size() - all.filter("|Хоз. работы|№").size());

        auto* tables = named<QComboBox>(&w, "TableBox");
        tables->setCurrentIndex(tables->findText("Хоз. работы"));
        named<QPushButton>(&w, "ShowButton")->click();
        // Иванов with the household table leaves nothing, and the export button turns off with an
        // empty grid.
        EXPECT_EQ(gridLines(w), QStringList{});
        EXPECT_EQ(named<QLabel>(&w, "StateLabel")->text(), "Изменений нет");
        EXPECT_FALSE(named<QPushButton>(&w, "ExcelButton")->isEnabled());

        tables->setCurrentIndex(0);
        named<QLineEdit>(&w, "DeskEdit")->setText("desk-8");
        named<QPushButton>(&w, "ShowButton")->click();
        EXPECT_EQ(gridLines(w), QStringList{});
        // The desk filter ignores case, so "DESK-7" brings back Иванов's lines.
        named<QLineEdit>(&w, "DeskEdit")->setText("DESK-7");
        named<QPushButton>(&w, "ShowButton")->click();
        EXPECT_EQ(gridLines(w), ivanov);
        // Exporting after the last Show writes the lines now on the grid.
        named<QPushButton>(&w, "ExcelButton")->click();
        return int(QDialog::Rejected);
    });
    h.forms->Form1->NHistory->trigger();
    EXPECT_EQ(h.modal.shown, QStringList{"TForm33"});
    EXPECT_EQ(h.messenger.texts(), QStringList{});
    // The export opens exactly one workbook, named after the window's title and period.
    ASSERT_EQ(h.spreadsheet.opened.size(), 1);
    EXPECT_TRUE(h.spreadsheet.opened.front().endsWith(
        workbookTitle("История изменений", workbookPeriod(QDate(2024, 3, 1), QDate(2024, 3, 6))) + ".xlsx"))
        << h.spreadsheet.opened.front().toStdString();
    const XlsxFile book(h.spreadsheet.opened.front());
    ASSERT_EQ(book.error(), QString());
    EXPECT_EQ(book.cell("I1")->value, "Стало");
    EXPECT_TRUE(book.cell("I1")->bold);
    EXPECT_EQ(book.setup().frozenRows, 1);
    // The first data row is Иванов's quantity change from 10 to 12.
    EXPECT_EQ(book.cell("G2")->value, "Кол-во");
    EXPECT_EQ(book.cell("H2")->value, "10");
    EXPECT_EQ(book.cell("B2")->value, "Бригадир");
}

TEST_F(HistoryWindowTest, TheShiftLogOpensTheHistoryOfItsRecordByMenuAndByCtrlH) {
    // The clock is set to the record's day so the shift log shows that day's record.
    h.clock.date = kDay;
    const QString expected = QStringLiteral("История записи: Смены № %1").arg(recordId());
    QStringList seen;
    auto look = [&](QDialog& w) {
        seen << named<QLabel>(&w, "RecordLabel")->text();
        const QStringList lines = gridLines(w);
        EXPECT_EQ(lines.value(0).section(u'|', 3), "Изменена|Кол-во|10|12");
        EXPECT_EQ(lines.value(1).section(u'|', 3), "Добавлена|Дата||05.03.2024");
        EXPECT_EQ(lines.filter("|Хоз. работы|№").size(), 0);
        return int(QDialog::Rejected);
    };
    // A login is typed and Button1Click submits it; the first modal window that follows is handled
    // by the next action.
    h.forms->Form23->Edit1->setText("vindoku"); // the foreman
    h.modal.actions.push_back([&](QDialog&) {
        TForm1& main = *h.forms->Form1;
        main.activateWindow();
        EXPECT_TRUE(QTest::qWaitForWindowActive(&main));
        DBGrid* grid = main.DBGrid2;
        // The shift log grid holds the day's single record, which becomes the current row.
        EXPECT_EQ(grid->model()->rowCount(), 1);
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(0, 0));
        QAction* item = historyItem(grid);
        EXPECT_TRUE(item);
        if (!item)
            return int(QDialog::Rejected);
        EXPECT_EQ(item->text(), "История изменений");
        EXPECT_EQ(item->shortcut(), QKeySequence("Ctrl+H"));
        // Each way of opening, the menu item and Ctrl+H, gets its own look action, so both must
        // show the same record.
        h.modal.actions.push_back(look);
        item->trigger();
        h.modal.actions.push_back(look);
        QTest::keyClick(grid, Qt::Key_H, Qt::ControlModifier);
        // Drops any look action a way of opening did not use, so it cannot answer a later window.
        h.modal.actions.clear();
        return int(QDialog::Rejected);
    });
    h.forms->Form23->Button1Click();
    EXPECT_EQ(seen, (QStringList{expected, expected}));
    EXPECT_EQ(h.messenger.texts(), QStringList{});
}

// The household register and the operation kinds list each open the history of their current
// record.
TEST_F(HistoryWindowTest, TheRegisterAndTheListsOpenTheHistoryOfTheirRecord) {
    const int kind = h.db.scalar("insert into accounts_dep.vid_oper (vid) values ('Сварка') returning id").toInt();
    // Changed through the test's own database handle, so the writer shows as the session user.
    h.db.exec("update accounts_dep.vid_oper set vid = 'Сварка шва' where id = :id", {{"id", kind}});
    QStringList seen;
    auto look = [&](QDialog& w) {
        seen << named<QLabel>(&w, "RecordLabel")->text() + u'\n' + gridLines(w).join(u'\n');
        return int(QDialog::Rejected);
    };
    // Makes the first row current and triggers its history item; when the grid has no item,
    // nothing opens and the size check below fails.
    auto openHistoryOf = [&](QDialog& window) {
        auto* grid = named<DBGrid>(&window, "DBGrid1");
        grid->setCurrentIndex(grid->model()->index(0, 0));
        h.modal.actions.push_back(look);
        if (QAction* item = historyItem(grid))
            item->trigger();
        return int(QDialog::Rejected);
    };
    h.modal.actions.push_back(openHistoryOf);
    h.forms->Form25->openForDay(kDay);
    h.modal.actions.push_back(openHistoryOf);
    h.forms->Form8->openForBrowse();
    const int household = h.db.scalar("select id from accounts_dep.fatigue").toInt();
    ASSERT_EQ(seen.size(), 2) << seen.join("\n\n").toStdString();
    EXPECT_TRUE(seen[0].startsWith(QStringLiteral("История записи: Хоз. работы № %1\n").arg(household)))
        << seen[0].toStdString();
    EXPECT_TRUE(seen[0].contains("|Добавлена|ФИО||Петров П.П.")) << seen[0].toStdString();
    EXPECT_TRUE(seen[0].contains("|Добавлена|Цена||150,00")) << seen[0].toStdString();
    EXPECT_TRUE(seen[0].contains("|Добавлена|Номенклатура||Баки")) << seen[0].toStdString();
    EXPECT_TRUE(seen[0].contains("|Добавлена|Работа||Хоз. работы")) << seen[0].toStdString();
    // i_night 1 is shown as "+".
    EXPECT_TRUE(seen[0].contains("|Добавлена|Ноч.||+")) << seen[0].toStdString();
    // The operation kind's two writes, newest first, with "sys" replaced by the session user who
    // made them.
    EXPECT_EQ(seen[1], QStringLiteral("История записи: Операции № %1\n").arg(kind) +
                           QStringLiteral("sys|Операции|№ %1|Изменена|Операция|Сварка|Сварка шва\n"
                                          "sys|Операции|№ %1|Добавлена|Операция||Сварка")
                               .arg(kind)
                               .replace("sys", h.db.scalar("select session_user").toString()));
}

// Both ways of opening the history must refuse the same way on a database without its objects.
TEST(HistoryWindowWithoutObjects, SaysTheDatabaseLacksTheHistoryAndWhatAddsIt) {
    AppHarness h(true,
                 [](TestDb& db) { db.load(QStringLiteral(TABEL_SOURCE_DIR "/bench/plant/without-upgrade.sql")); });
    h.forms->Form1->NHistory->trigger();
    h.forms->Form33->openForRecord(QString::fromLatin1(HistoryTable::kShiftRecords), 1);
    EXPECT_EQ(h.modal.shown, QStringList{});
    // No window is shown, and each attempt gives one message naming what is missing.
    EXPECT_EQ(h.messenger.texts(), (QStringList{monthCloseMissingText(), monthCloseMissingText()}));
}

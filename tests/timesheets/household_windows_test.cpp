// The household works register and its entry dialog through their controls: opening from the
// main window, the weekend rule, add with the picks and the checks, change, delete with the
// question, the recomputation, and what the database holds afterwards.
#include "app/data_module.h"
#include "app/db_grid.h"
#include "app/main_window.h"
#include "refbooks/nomenclature_groups_list.h"
#include "tests/timesheets/household_fixture.h"
#include "timesheets/household_entry_dialog.h"
#include "timesheets/household_register.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {
using P = HouseholdPlant;
// kDay is a weekday and kSaturday a day off, so the register sees the weekend rule both ways;
// 2024-03-10, used below, is the Sunday after kDay.
const QDate kDay(2024, 3, 5); // a Tuesday
const QDate kSaturday(2024, 3, 9);
// These are the dialog's two refusals in the order it checks them: kFillAll when the worker or the
// group pick is missing, and kNoHours only once both are chosen.
const QString kFillAll = QStringLiteral("Все поля должны быть заполнены!");
const QString kNoHours = QStringLiteral("Нужно завести количество!");
} // namespace

// Each test gets a fresh harness with its database, forms, queued modal answers and recorded
// messages. RussianLocale lives for the whole test, and the expected texts below write decimals
// with a comma, as in "19,375".
class HouseholdWindowsTest : public ::testing::Test {
protected:
    AppHarness h;
    // plant is built from h.db, so it must stay declared after h. Its tanks and frames ids are the
    // groups that the picks and records use.
    HouseholdPlant plant{h.db};
    RussianLocale russian;

    // The main window's activation runs before any test uses its date or buttons. Anything it
    // reports is cleared so that each test's message checks start from none.
    void SetUp() override {
        h.forms->Form1->FormActivate();
        h.messenger.clear();
    }

    // Form25 is the register and Form24 the entry dialog; the controls below are found in them by
    // object name.
    TForm25& reg() { return *h.forms->Form25; }
    TForm24& dialog() { return *h.forms->Form24; }
    QLineEdit* edit(const char* name) { return named<QLineEdit>(&dialog(), QString::fromLatin1(name)); }
    QPushButton* button(QWidget* w, const char* name) { return named<QPushButton>(w, QString::fromLatin1(name)); }
    QDateEdit* regDay() { return named<QDateEdit>(&reg(), "DTPcker1"); }
    QCheckBox* regDayOff() { return named<QCheckBox>(&reg(), "CBox1"); }
    DBGrid* regGrid() { return named<DBGrid>(&reg(), "DBGrid1"); }
    QComboBox* workKind() { return named<QComboBox>(&dialog(), "cb_type_work"); }
    // The dialog's CBox1 is the night box and the register's CBox1 is the day-off box; the same
    // name is looked up in different windows.
    QCheckBox* nightBox() { return named<QCheckBox>(&dialog(), "CBox1"); }
    // The user clicks a row of the register (1-based, as the list numbers them).
    void standOn(int row) { regGrid()->setCurrentIndex(regGrid()->model()->index(row - 1, 0)); }
    // This turns the grid's 0-based row back into the 1-based number that standOn takes.
    int currentRow() { return regGrid()->currentIndex().row() + 1; }
    // Each row becomes its eight shown fields joined with "|", in list order. An empty cell leaves
    // two bars side by side, as in "...|648||+".
    QStringList listRows() {
        QStringList rows;
        auto* grid = named<DBGrid>(&reg(), "DBGrid1");
        for (int r = 0; r < grid->model()->rowCount(); ++r) {
            QStringList cells;
            for (const char* f : {"fio", "s_caption", "vid", "price", "cnt", "summ", "s_holiday", "s_night"})
                cells << grid->cellText(r, QString::fromLatin1(f));
            rows << cells.join(u'|');
        }
        return rows;
    }
    // This reads one day column dN of the March 2024 row of accounts_dep.h_tabel, keyed by worker,
    // kind and night flag. The delete test checks that an emptied day reads back as null.
    QVariant cell(int day, int worker, int kind, int night = 0) {
        return h.db.scalar(QStringLiteral("select d%1 from accounts_dep.h_tabel where w_id=:w and i_type=:k and "
                                          "i_night=:n and month=3 and year=2024")
                               .arg(day),
                           {{"w", worker}, {"k", kind}, {"n", night}});
    }
    // Shows the register for a day from the main window and runs the action inside it.
    void inRegister(const QDate& day, const std::function<void()>& action) {
        // The register opens on the main window's date, so the date is set before the button is
        // clicked.
        h.forms->Form1->DateT->setDate(day);
        // The action is queued to run while the register is shown modally. It is copied into the
        // closure so that it outlives this call's argument. It hands back whatever result the
        // window already holds.
        h.modal.actions.push_back([action](QDialog& w) {
            action();
            return w.result();
        });
        // The main window's Button5 shows the register; the queued action runs inside that modal
        // call.
        h.forms->Form1->Button5->click();
    }
    // The answer for the worker list (TForm5) is queued before the dialog's Button3 shows that
    // list. The answer moves the workers table to id and presses the list's Button2, after which
    // Edit1 shows the worker's name.
    void pickWorker(int id) {
        h.modal.actions.push_back([this, id](QDialog& list) {
            EXPECT_EQ(list.objectName(), "TForm5");
            EXPECT_TRUE(h.forms->DataModule6->Workers.locate("id", id));
            button(&list, "Button2")->click();
            return QDialog::Accepted;
        });
        button(&dialog(), "Button3")->click();
    }
    // This works like pickWorker but for the group list (TForm26) behind Button4. The list must be
    // 460 wide while it is shown, and the add test expects it back at 585 afterwards.
    void pickGroup(int id) {
        h.modal.actions.push_back([this, id](QDialog& list) {
            EXPECT_EQ(list.objectName(), "TForm26");
            EXPECT_EQ(list.width(), 460);
            // Only the groups in use are offered.
            EXPECT_EQ(h.forms->Form26->dataset().recordCount(), 2);
            EXPECT_TRUE(h.forms->Form26->dataset().locate("id", id));
            button(&list, "Button3")->click();
            return QDialog::Accepted;
        });
        button(&dialog(), "Button4")->click();
    }
};

TEST_F(HouseholdWindowsTest, OpensOnTheMainWindowsDayWithItsRecordsAndTheWeekendRule) {
    // After worker, kind and group come the day, the hours, the price as text, then the day-off
    // and night flags. The listed rows show these as "+|+" and "+|".
    P::record(h.db, P::kOtherWorker, kHouseholdWork, plant.tanks, kSaturday, 4, "300", true);
    P::record(h.db, P::kWorker, kAveragePiecework, plant.frames, kSaturday, 2, "19.375", true, true);
    P::record(h.db, P::kWorker, kAveragePiecework, plant.frames, kDay, 8, "180");
    inRegister(kSaturday, [&] {
        EXPECT_EQ(reg().windowTitle(), "Хоз. работы (25)");
        EXPECT_EQ(regDay()->date(), kSaturday);
        EXPECT_TRUE(regDayOff()->isChecked());
        EXPECT_TRUE(regDayOff()->font().bold());
        EXPECT_EQ(regDayOff()->palette().color(QPalette::Window), QColor(255, 0, 0));
        // Each sum is price times hours: 19.375 × 2 = 38.75 and 300 × 4 = 1200. The stored price
        // keeps its three decimals in the list.
        EXPECT_EQ(listRows(), (QStringList{"Иванов И.И.|Каркасы|Ср. сдел.|19,375|2|38,75|+|+",
                                           "Петров П.П.|Баки|Хоз. работы|300|4|1200|+|"}));
        auto* grid = named<DBGrid>(&reg(), "DBGrid1");
        QStringList titles;
        for (int c = 0; c < grid->model()->columnCount(); ++c)
            titles << grid->model()->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        EXPECT_EQ(titles.join(u','), "ФИО,Номенклатура,Работа,Цена,Кол-во,Итого,Вых.,Ноч.");
        EXPECT_EQ(grid->model()->index(0, 6).data(Qt::TextAlignmentRole).value<Qt::Alignment>(), Qt::AlignCenter);
        // A weekday clears the box even when it was ticked by hand; a Sunday ticks it.
        regDay()->setDate(kDay);
        EXPECT_FALSE(regDayOff()->isChecked());
        EXPECT_FALSE(regDayOff()->font().bold());
        // Only the weekday's one record is listed after the date moves.
        EXPECT_EQ(listRows().size(), 1);
        // The box is ticked by hand and the date moved to Wednesday 6 March: the box follows the
        // date, not its previous state.
        regDayOff()->setChecked(true);
        regDay()->setDate(kDay.addDays(1));
        EXPECT_FALSE(regDayOff()->isChecked());
        regDay()->setDate(QDate(2024, 3, 10));
        EXPECT_TRUE(regDayOff()->isChecked());
    });
    // Only the register was shown modally; the action opened nothing more.
    EXPECT_EQ(h.modal.shown, QStringList{"TForm25"});
}

TEST_F(HouseholdWindowsTest, AddChecksInOrderPicksAndSavesWithTheUpliftsAndTheDay) {
    // This inserts an excluded group, which pickGroup must not find among the two offered.
    h.db.exec("insert into cmn_classifier.item (s_caption, b_excluded) values ('Старые', 1)");
    inRegister(kSaturday, [&] {
        h.modal.actions.push_back([&](QDialog& w) {
            EXPECT_EQ(w.objectName(), "TForm24");
            EXPECT_EQ(w.windowTitle(), "Хоз. работы/среднесдельная (24)");
            // The dialog opens empty: no worker, "0" hours and the household kind.
            EXPECT_EQ(edit("Edit1")->text(), "");
            EXPECT_EQ(edit("Edit6")->text(), "0");
            EXPECT_EQ(workKind()->currentText(), "Хоз. работы");
            // The price box shows the hourly price a save writes: the norm 150 doubled on the day off.
            EXPECT_EQ(edit("DBEdit1")->text(), "300");
            EXPECT_TRUE(nightBox()->isEnabled());
            EXPECT_FALSE(nightBox()->isChecked());
            // Nothing chosen and no hours: the missing fields come first.
            button(&w, "Button1")->click();
            pickWorker(P::kWorker);
            EXPECT_EQ(edit("Edit1")->text(), "Иванов И.И.");
            button(&w, "Button1")->click(); // still no group
            pickGroup(plant.tanks);
            EXPECT_EQ(h.forms->Form26->width(), 585) << "the narrowed list is restored";
            EXPECT_EQ(edit("Edit2")->text(), "Баки");
            button(&w, "Button1")->click(); // no hours
            // Two refusals for the missing picks come before the one for the hours, and nothing is
            // written yet.
            EXPECT_EQ(h.messenger.texts(), (QStringList{kFillAll, kFillAll, kNoHours}));
            EXPECT_EQ(h.db.scalar("select count(*) from accounts_dep.fatigue").toInt(), 0);
            // The letter is dropped and the 5 lands after the "0" already in the box.
            QTest::keyClicks(edit("Edit6"), "x5"); // digits only
            EXPECT_EQ(edit("Edit6")->text(), "05");
            // 5 h × 300 = 1500 at the household norm doubled for Saturday.
            EXPECT_EQ(edit("DBEdit2")->text(), "1500");
            workKind()->setCurrentIndex(workKind()->findText("Ср. сдел."));
            // The average-piecework norm 180, doubled for the day off, is 360; 5 × 360 = 1800.
            EXPECT_EQ(edit("DBEdit1")->text(), "360");
            EXPECT_EQ(edit("DBEdit2")->text(), "1800");
            nightBox()->setChecked(true);
            // The night uplift of 1.2 gives 360 × 1.2 = 432, and 5 × 432 = 2160.
            EXPECT_EQ(edit("DBEdit1")->text(), "432");
            EXPECT_EQ(edit("DBEdit2")->text(), "2160");
            // Every check now passes, so this click saves and closes the dialog.
            button(&w, "Button1")->click();
            return w.result();
        });
        // The register's Button5 opens the entry dialog for a new record.
        button(&reg(), "Button5")->click();
        EXPECT_EQ(listRows(), QStringList{"Иванов И.И.|Баки|Ср. сдел.|432|5|2160|+|+"});
    });
    // Modal windows appear in this order: register, dialog, worker list, group list.
    EXPECT_EQ(h.modal.shown, (QStringList{"TForm25", "TForm24", "TForm5", "TForm26"}));
    // The saved record holds the ids 7778 and 12, the tanks group, the Saturday with its month and
    // year, smena 1, 5 hours at 432, and both flags set.
    EXPECT_EQ(h.db.scalar("select concat_ws('|', id_o, id_p, id_nom, d_date, i_mnth, i_year, i_smena, cnt, price, "
                          "i_holiday, i_night) from accounts_dep.fatigue")
                  .toString(),
              QStringLiteral("7778|12|%1|2024-03-09|3|2024|1|5|432.0000|1|1").arg(plant.tanks));
    // The save also puts the 5 hours into day 9 of the worker's night row for the month.
    EXPECT_EQ(cell(9, P::kWorker, kAveragePiecework, 1), 5);
}

TEST_F(HouseholdWindowsTest, PriceWhySaysTheHourlyPriceTheRecordIsSavedWith) {
    // The same entry is saved once on a weekday and once on a Saturday; each pass then reads back
    // the record of its own day.
    for (const QDate& day : {kDay, kSaturday}) {
        inRegister(day, [&] {
            h.modal.actions.push_back([&](QDialog& w) {
                QLabel* why = named<QLabel>(&w, "PriceWhy");
                pickWorker(P::kWorker);
                pickGroup(plant.tanks);
                edit("Edit6")->setText("5");
                // On the weekday the norm stands alone; on Saturday the doubling appears as its
                // own step before the hourly price.
                EXPECT_EQ(why->text(), day == kDay ? QStringLiteral("Норма 150,00 за час; 5 ч × 150,00 = 750,00")
                                                   : QStringLiteral("Норма 150,00 за час × 2 (выходной) = 300,00 за "
                                                                    "час; 5 ч × 300,00 = 1500,00"));
                workKind()->setCurrentIndex(workKind()->findText("Ср. сдел."));
                nightBox()->setChecked(true);
                // Uplifts apply day off first, then night: 180 × 2 × 1.2 = 432 on Saturday, and
                // only 180 × 1.2 = 216 on the weekday.
                EXPECT_EQ(why->text(), day == kDay
                                           ? QStringLiteral("Норма 180,00 за час × 1,2 (ночные) = 216,00 за "
                                                            "час; 5 ч × 216,00 = 1080,00")
                                           : QStringLiteral("Норма 180,00 за час × 2 (выходной) × 1,2 "
                                                            "(ночные) = 432,00 за час; 5 ч × 432,00 = 2160,00"));
                EXPECT_TRUE(why->wordWrap());
                // The label wraps, so even the longest explanation keeps the dialog within 1366
                // pixels.
                EXPECT_LE(w.sizeHint().width(), 1366);
                button(&w, "Button1")->click();
                return w.result();
            });
            button(&reg(), "Button5")->click();
        });
        // what the label said is what the record holds
        EXPECT_EQ(h.db.scalar("select price from accounts_dep.fatigue where d_date=:d", {{"d", day}}).toString(),
                  day == kDay ? "216.0000" : "432.0000");
    }
}

TEST_F(HouseholdWindowsTest, ChangeKeepsTheNightFlagTheRowNumberAndRewritesTheDay) {
    P::record(h.db, P::kOtherWorker, kHouseholdWork, plant.tanks, kDay, 4, "150");
    // night keeps the changed record's id so that it can be read back after the register closes.
    const int night = P::record(h.db, P::kWorker, kAveragePiecework, plant.frames, kDay, 2, "216", false, true);
    // This is the next day's night record; its 6 hours in d6 must survive the change.
    P::record(h.db, P::kWorker, kAveragePiecework, plant.frames, kDay.addDays(1), 6, "216", false, true);
    // This timesheet row already holds both records' hours, 2 on day 5 and 6 on day 6. It is the
    // row that cell() finds for P::kWorker, kAveragePiecework at night.
    h.db.exec("insert into accounts_dep.h_tabel (w_id, month, year, i_type, i_night, d5, d6) values "
              "(12, 3, 2024, 7778, 1, 2, 6)");
    inRegister(kDay, [&] {
        standOn(1); // Иванов's night record comes first
        h.modal.actions.push_back([&](QDialog& w) {
            EXPECT_EQ(edit("Edit1")->text(), "Иванов И.И.");
            EXPECT_EQ(edit("Edit2")->text(), "Каркасы");
            EXPECT_EQ(edit("Edit6")->text(), "2");
            EXPECT_EQ(workKind()->currentText(), "Ср. сдел.");
            EXPECT_TRUE(nightBox()->isChecked());
            // On a change the night box shows the record's flag but can't be toggled.
            EXPECT_FALSE(nightBox()->isEnabled());
            edit("Edit6")->setText("3");
            button(&w, "Button1")->click();
            return w.result();
        });
        // A double click on the list opens the dialog for the current record.
        emit regGrid()->doubleClicked(regGrid()->model()->index(0, 0));
        EXPECT_EQ(currentRow(), 1);
        // 216 × 3 = 648, and the day-off cell stays empty on a Tuesday.
        EXPECT_EQ(listRows().value(0), "Иванов И.И.|Каркасы|Ср. сдел.|216|3|648||+") << "the record changed";
        EXPECT_EQ(listRows().size(), 2);
    });
    EXPECT_EQ(h.db.scalar("select concat_ws('|', cnt, price, i_night, i_holiday) from accounts_dep.fatigue "
                          "where id=:id",
                          {{"id", night}})
                  .toString(),
              "3|216.0000|1|0");
    // Day 5 now holds the new 3 hours rather than 2 + 3, and day 6 is left alone.
    EXPECT_EQ(cell(5, P::kWorker, kAveragePiecework, 1), 3);
    EXPECT_EQ(cell(6, P::kWorker, kAveragePiecework, 1), 6);
}

// A change opens on what a save would write: the price box and the sum at today's norm, and the label
// says when the record holds another price.
TEST_F(HouseholdWindowsTest, ChangeShowsTheStoredPriceBesideTodaysAndTheBoxesAtTodays) {
    // The stored 120 differs from today's household norm of 150; the other worker's record already
    // holds 150.
    P::record(h.db, P::kWorker, kHouseholdWork, plant.frames, kDay, 2, "120");
    P::record(h.db, P::kOtherWorker, kHouseholdWork, plant.tanks, kDay, 3, "150");
    inRegister(kDay, [&] {
        struct Case {
            int row = 0;
            const char* price = nullptr;
            const char* sum = nullptr;
            const char* why = nullptr;
        } cases[] = {
            {1, "150", "300",
             "Норма 150,00 за час. Сохранённая цена 120,00; по прейскуранту сегодня 150,00, она и будет записана; "
             "2 ч × 150,00 = 300,00"},
            {2, "150", "450", "Норма 150,00 за час; 3 ч × 150,00 = 450,00"},
        };
        // Each case stands on its row and presses Button6. Returning Rejected closes the dialog
        // without a save, so the first case doesn't alter the second.
        for (const Case& c : cases) {
            standOn(c.row);
            h.modal.actions.push_back([&](QDialog& w) {
                EXPECT_EQ(edit("DBEdit1")->text(), c.price) << c.row;
                EXPECT_EQ(edit("DBEdit2")->text(), c.sum) << c.row;
                EXPECT_EQ(named<QLabel>(&w, "PriceWhy")->text(), QString::fromUtf8(c.why));
                return QDialog::Rejected;
            });
            button(&reg(), "Button6")->click();
        }
    });
}

// The register explains the average-piecework price of the record it stands on from the worker's
// piece work of the month; other records have no such line.
TEST_F(HouseholdWindowsTest, TheRegisterExplainsTheAveragePieceworkPriceOfTheCurrentRecord) {
    // These two shift records give 125 + 30 = 155 rubles over 5 + 3 = 8 hours, which is 19.375 an
    // hour.
    P::shiftRecord(h.db, P::kWorker, QDate(2024, 3, 1), 10, 0, "12.5", 5);
    P::shiftRecord(h.db, P::kWorker, QDate(2024, 3, 31), 4, 1, "10", 3);
    // The record is stored at 19.375 × 2 = 38.75 for Saturday.
    P::record(h.db, P::kWorker, kAveragePiecework, plant.frames, kSaturday, 4, "38.75", true);
    P::record(h.db, P::kOtherWorker, kHouseholdWork, plant.tanks, kSaturday, 3, "300", true);
    inRegister(kSaturday, [&] {
        QLabel* why = named<QLabel>(&reg(), "AverageWhy");
        standOn(1);
        EXPECT_EQ(why->text(), "Ср. сдельная за 03.2024: сдельно 155,00 р. за 8 ч = 19,375 за час × 2 (выходной) = "
                               "38,75 за час");
        standOn(2);
        // The household record on row two has no average-piecework line.
        EXPECT_EQ(why->text(), "");
        // Piece work entered since: the stored price is shown beside what a recomputation gives.
        P::shiftRecord(h.db, P::kWorker, QDate(2024, 3, 2), 2, 0, "5", 0);
        // Standing on the row again makes the register work the line out anew.
        standOn(1);
        EXPECT_EQ(why->text(), "Ср. сдельная за 03.2024: сдельно 165,00 р. за 8 ч = 20,625 за час × 2 (выходной) = "
                               "41,25 за час. Сохранённая цена 38,75; пересчёт даст 41,25");
    });
}

// With nothing listed, change and delete open no dialog and ask no question.
TEST_F(HouseholdWindowsTest, ChangeOnAnEmptyRegisterOpensNothing) {
    inRegister(kDay, [&] {
        button(&reg(), "Button6")->click();
        button(&reg(), "Button7")->click();
    });
    EXPECT_EQ(h.modal.shown, QStringList{"TForm25"});
    EXPECT_EQ(h.messenger.texts(), QStringList{});
}

TEST_F(HouseholdWindowsTest, DeleteAsksThenClearsTheDayKeepsTheOtherDaysAndTheRowNumber) {
    P::record(h.db, P::kWorker, kHouseholdWork, plant.frames, kDay, 4, "150");
    // second is the 3-hour record, the middle one of three on the same day.
    const int second = P::record(h.db, P::kWorker, kHouseholdWork, plant.tanks, kDay, 3, "150");
    P::record(h.db, P::kWorker, kHouseholdWork, plant.tanks, kDay, 1, "150");
    // The day row holds the three records' 4 + 3 + 1 = 8 hours on day 5, and 7 on day 6.
    h.db.exec("insert into accounts_dep.h_tabel (w_id, month, year, i_type, i_night, d5, d6) values "
              "(12, 3, 2024, 7777, 0, 8, 7)");
    inRegister(kDay, [&] {
        standOn(2);
        // The first answer is no, so all three records stay.
        h.messenger.answers = {false};
        button(&reg(), "Button7")->click();
        EXPECT_EQ(h.db.scalar("select count(*) from accounts_dep.fatigue").toInt(), 3);
        h.messenger.answers = {true};
        button(&reg(), "Button7")->click();
        EXPECT_EQ(h.db.scalar("select count(*) from accounts_dep.fatigue where id=:id", {{"id", second}}).toInt(), 0);
        // 8 − 3 = 5: only the deleted record's hours come off the day.
        EXPECT_EQ(cell(5, P::kWorker, kHouseholdWork), 5);
        // The register stays on row 2, which now shows the former third record.
        EXPECT_EQ(currentRow(), 2);
        // Two more yes answers delete the remaining two records.
        h.messenger.answers = {true, true};
        button(&reg(), "Button7")->click();
        button(&reg(), "Button7")->click();
        EXPECT_EQ(listRows(), QStringList{});
    });
    // Each click asks once, and there are four clicks.
    ASSERT_EQ(h.messenger.messages.size(), 4u);
    EXPECT_EQ(h.messenger.messages[0].text, "Удалить позицию из списка?");
    EXPECT_EQ(h.messenger.messages[0].title, "Удаление");
    EXPECT_EQ(h.messenger.messages[0].kind, Message::Question);
    // Deleting the last record of day 5 leaves the cell empty rather than 0, and day 6 keeps its
    // 7.
    EXPECT_TRUE(cell(5, P::kWorker, kHouseholdWork).isNull());
    EXPECT_EQ(cell(6, P::kWorker, kHouseholdWork), 7);
}

TEST_F(HouseholdWindowsTest, RecomputeRepricesTheMonthAndStaysOnTheRow) {
    // These shift records give 155 rubles over 8 hours, which is 19.375 an hour on this weekday.
    P::shiftRecord(h.db, P::kWorker, QDate(2024, 3, 1), 10, 0, "12.5", 5);
    P::shiftRecord(h.db, P::kWorker, QDate(2024, 3, 2), 4, 1, "10", 3);
    P::record(h.db, P::kWorker, kAveragePiecework, plant.frames, kDay, 4, "180");
    P::record(h.db, P::kWorker, kAveragePiecework, plant.tanks, kDay, 2, "180", false, true);
    P::record(h.db, P::kWorker, kHouseholdWork, plant.tanks, kDay, 1, "150");
    // The clock is fixed so that the done line's time is known in advance.
    h.clock.time = QTime(9, 7);
    inRegister(kDay, [&] {
        const auto* done = named<QLabel>(&reg(), QStringLiteral("DoneLine"));
        EXPECT_EQ(done->text(), "");
        standOn(2);
        button(&reg(), "Button1")->click();
        // the two average-piecework records of the month were priced
        EXPECT_EQ(done->text(), "Рассчитано: 2 записи, " + h.clock.date.toString("dd.MM.yyyy") + " 09:07");
        EXPECT_EQ(currentRow(), 2);
        // 19.375 shows as 19,38 and the sum uses the rounded price: 19.38 × 4 = 77.52. The night
        // record gets 19.375 × 1.2 = 23.25, and × 2 = 46.5. The household price of 150 is
        // untouched.
        EXPECT_EQ(listRows(), (QStringList{"Иванов И.И.|Каркасы|Ср. сдел.|19,38|4|77,52||",
                                           "Иванов И.И.|Баки|Ср. сдел.|23,25|2|46,5||+",
                                           "Иванов И.И.|Баки|Хоз. работы|150|1|150||"}));
    });
}

TEST_F(HouseholdWindowsTest, EitherPickMissingRefusesTheSaveBeforeTheHours) {
    // In these cases a worker or group of 0 means that pick is left out.
    struct Case {
        const char* what;
        int worker, group;
        const char* hours;
        QString message;
    } cases[] = {
        {"no group", P::kWorker, 0, "4", kFillAll},
        {"no worker", 0, plant.frames, "4", kFillAll},
        {"neither, no hours", 0, 0, "0", kFillAll},
        {"no hours", P::kWorker, plant.frames, "0", kNoHours},
    };
    inRegister(kDay, [&] {
        for (const Case& c : cases) {
            h.messenger.clear();
            // Each case opens a fresh dialog. The action holds c by reference, which is sound
            // because the click below runs it before the loop moves on.
            h.modal.actions.push_back([&](QDialog& w) {
                if (c.worker != 0)
                    pickWorker(c.worker);
                if (c.group != 0)
                    pickGroup(c.group);
                edit("Edit6")->setText(QString::fromLatin1(c.hours));
                button(&w, "Button1")->click();
                // A refused save leaves the dialog shown. The result it returns then closes it
                // with no record written.
                EXPECT_TRUE(w.isVisible()) << c.what << ": the dialog stays open";
                return w.result();
            });
            button(&reg(), "Button5")->click();
            // One message per case. Picks are checked before hours, so "neither, no hours" gets
            // kFillAll and not kNoHours.
            EXPECT_EQ(h.messenger.texts(), QStringList{c.message}) << c.what;
        }
    });
    EXPECT_EQ(h.db.scalar("select count(*) from accounts_dep.fatigue").toInt(), 0);
}

TEST_F(HouseholdWindowsTest, HoursPastTheWorkersDayAreRefusedWithTheFiguresAndNothingWritten) {
    // 18 piece-work hours of the day already
    P::shiftRecord(h.db, P::kWorker, kDay, 10, 0, "5", 18);
    inRegister(kDay, [&] {
        h.modal.actions.push_back([&](QDialog& w) {
            pickWorker(P::kWorker);
            pickGroup(plant.tanks);
            // 25 alone exceeds a 24-hour day. 7 passes that check, but with the day's 18 shift
            // hours it makes 25.
            for (const char* hours : {"25", "7"}) {
                edit("Edit6")->setText(QString::fromLatin1(hours));
                button(&w, "Button1")->click();
            }
            EXPECT_TRUE(w.isVisible()) << "the dialog stays open with its values";
            EXPECT_EQ(edit("Edit6")->text(), "7");
            // 18 + 6 = 24 fits exactly, so this save succeeds.
            edit("Edit6")->setText("6");
            button(&w, "Button1")->click();
            return w.result();
        });
        button(&reg(), "Button5")->click();
    });
    EXPECT_EQ(h.messenger.texts(),
              (QStringList{"Время (25 ч.) больше, чем часов в сутках (24). Запись не сохранена.",
                           "У работника за 05.03.2024 уже 18 ч. (все смены и хоз. работы); с этой записью (7 ч.) "
                           "было бы 25 ч., а в сутках 24 часа. Запись не сохранена."}));
    // Only the 6-hour record was written.
    EXPECT_EQ(h.db.scalar("select string_agg(cnt::text, ',') from accounts_dep.fatigue").toString(), "6");
    EXPECT_EQ(cell(5, P::kWorker, kHouseholdWork), 6);
}

// The register by keyboard, as the shift log: Insert adds, Enter on the list changes, Delete asks
// before deleting; Tab leaves the list for the buttons.
TEST_F(HouseholdWindowsTest, KeysAddChangeAndDeleteAndTabLeavesTheList) {
    P::record(h.db, P::kWorker, kHouseholdWork, plant.frames, kDay, 4, "150");
    inRegister(kDay, [&] {
        // Key presses only reach the grid when the register is the active window.
        reg().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&reg()));
        auto* grid = named<DBGrid>(&reg(), "DBGrid1");
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(0, 0));
        // Insert and Return must each show the entry dialog: the queued action is used up and
        // TForm24 is the last window shown.
        for (Qt::Key key : {Qt::Key_Insert, Qt::Key_Return}) {
            h.modal.actions.push_back([](QDialog& d) { return d.result(); });
            QTest::keyClick(grid, key);
            EXPECT_TRUE(h.modal.actions.empty()) << key;
            EXPECT_EQ(h.modal.shown.value(h.modal.shown.size() - 1), "TForm24") << key;
            // The queue is cleared in case a key opened nothing, so the next key starts clean.
            h.modal.actions.clear();
            grid->setFocus();
        }
        h.messenger.answers = {true};
        // With a yes, Delete removes the only record.
        QTest::keyClick(grid, Qt::Key_Delete);
        EXPECT_EQ(h.messenger.texts(), QStringList{"Удалить позицию из списка?"});
        EXPECT_EQ(h.db.scalar("select count(*) from accounts_dep.fatigue").toInt(), 0);
        grid->setFocus();
        QTest::keyClick(grid, Qt::Key_Tab);
        // Tab moves focus out of the grid instead of between its cells.
        EXPECT_NE(QApplication::focusWidget(), grid);
    });
}

// Another desk (a plain SQL session) changes or deletes the record the register listed while this
// desk has it open: the save or delete writes nothing, the message says what differs, and the
// register is read again to show the record as it is now.
TEST_F(HouseholdWindowsTest, ASaveOrDeleteAfterAnotherDeskChangedTheRecordWritesNothingAndRereads) {
    const int id = P::record(h.db, P::kWorker, kHouseholdWork, plant.frames, kDay, 4, "150");
    // The day row holds the record's 4 hours on day 5.
    h.db.exec("insert into accounts_dep.h_tabel (w_id, month, year, i_type, i_night, d5) values "
              "(12, 3, 2024, 7777, 0, 4)");
    // stored reads the record's worker, hours and price as the database now keeps them.
    const auto stored = [&] {
        return h.db
            .scalar("select concat_ws('|', id_p, cnt, price) from accounts_dep.fatigue where id=:id", {{"id", id}})
            .toString();
    };
    inRegister(kDay, [&] {
        standOn(1);
        h.modal.actions.push_back([&](QDialog& w) {
            EXPECT_EQ(edit("Edit6")->text(), "4");
            edit("Edit6")->setText("5");
            // Another session sets the hours to 6 while the dialog still holds the 4 it loaded.
            h.db.exec("update accounts_dep.fatigue set cnt=6 where id=:id", {{"id", id}});
            button(&w, "Button1")->click();
            return w.result();
        });
        emit regGrid()->doubleClicked(regGrid()->model()->index(0, 0));
        // After the reread the list shows 6 hours and 150 × 6 = 900; the user's 5 was not written.
        EXPECT_EQ(listRows(), QStringList{"Иванов И.И.|Каркасы|Хоз. работы|150|6|900||"}) << "read again";
        ASSERT_EQ(h.messenger.messages.size(), 1u);
        EXPECT_EQ(h.messenger.messages[0].kind, Message::Error);
        EXPECT_TRUE(h.messenger.messages[0].text.contains(QStringLiteral("Часы: теперь «6», у вас «4».")))
            << h.messenger.messages[0].text.toStdString();
        EXPECT_EQ(stored(), "12|6|150.0000");

        // a delete of the record as first listed: another desk changed it, then deleted it
        struct Case {
            const char* elsewhere = nullptr;
            const char* says = nullptr;
            QStringList listed;
        } cases[] = {
            {"update accounts_dep.fatigue set id_p=13 where id=:id",
             "Работник: теперь «Петров П.П.», у вас «Иванов И.И.».",
             {"Петров П.П.|Каркасы|Хоз. работы|150|6|900||"}},
            {"delete from accounts_dep.fatigue where id=:id", "удалил другой пользователь", {}},
        };
        // In each case the register still lists the record from before, another session changes or
        // removes it, and the delete is answered yes. The messages are the question and then the
        // error.
        for (const Case& c : cases) {
            SCOPED_TRACE(c.elsewhere);
            h.messenger.clear();
            standOn(1);
            h.db.exec(QString::fromUtf8(c.elsewhere), {{"id", id}});
            h.messenger.answers = {true};
            button(&reg(), "Button7")->click();
            ASSERT_EQ(h.messenger.messages.size(), 2u);
            EXPECT_EQ(h.messenger.messages[1].kind, Message::Error);
            EXPECT_TRUE(h.messenger.messages[1].text.contains(QString::fromUtf8(c.says)))
                << h.messenger.messages[1].text.toStdString();
            // After the first case the list shows Петров's version, and the second case's delete
            // starts from that.
            EXPECT_EQ(listRows(), c.listed);
        }
    });
    // Neither the refused save nor the refused deletes touched the day row. Its 4 hours stay even
    // though the record is gone.
    EXPECT_EQ(cell(5, P::kWorker, kHouseholdWork), 4) << "the day's hours are not taken off";
}

// The main window's shift log: what is listed, date and shift switching, day-off box,
// acceptance by double-click, delete after the question.
#include "app/data_module.h"
#include "app/db_grid.h"
#include "app/login_window.h"
#include "app/main_window.h"
#include "shift/shift_record_dialog.h"
#include "tests/support/test_support.h"

#include <QAbstractButton>
#include <QAction>
#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QDateEdit>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QRegularExpression>
#include <QShortcut>
#include <QStyleOptionViewItem>
#include <QTableView>
#include <QTest>
#include <QToolButton>
#include <gtest/gtest.h>

namespace {
// A small plant: two workers, one product with one operation price.
struct Plant {
    // The product's id is fixed at 501 and is used by the operation and by every record.
    int worker1, worker2, product = 501, oper, kind;
    // Inserts two workers, the product, an operation kind and one operation for the product with
    // price 0.
    explicit Plant(TestDb& db) {
        worker1 =
            db.scalar("insert into cmn_contractor.person (s_caption) values ('Иванов И.И.') returning id").toInt();
        worker2 =
            db.scalar("insert into cmn_contractor.person (s_caption) values ('Петров П.П.') returning id").toInt();
        db.exec(
            "insert into cmn_gds_and_srv.gds_and_srv (id, s_caption, id_msm_bs, massa) values (501, 'СТ-120', 6, 1)");
        kind = db.scalar("insert into accounts_dep.vid_oper (vid) values ('Сборка') returning id").toInt();
        oper =
            db.scalar("insert into accounts_dep.oper (vid, naimen, i_id, cena_new) values (:k, 0, 501, 0) returning id",
                      {{"k", kind}})
                .toInt();
    }
    // Each record has price 2.5, quantity 10 and 1 defect, so the listed amount is (10 − 1) × 2.5
    // = 22.50. The mark, shift, worker and hours vary, the entry date equals the record's day, and
    // the new id is returned.
    int record(TestDb& db, int worker, const QDate& day, int shift, const QVariant& ok, int hours = 4) {
        return db
            .scalar("insert into accounts_dep.smena (data, smena, w_id, i_id, o_id, cena, kol_vo, brak, color, time, "
                    "ok, vvod, prize, id_doc, id_doc_item, f_gds_qty_use, id_gds_use, id_cons_use) values (:d, :s, "
                    ":w, 501, :o, 2.5, 10, 1, 0, :t, :ok, :d, 0, 0, 0, 0, 0, 0) returning id",
                    {{"d", day}, {"s", shift}, {"w", worker}, {"o", oper}, {"t", hours}, {"ok", ok}})
            .toInt();
    }
};

// Collects the grid's cell text for one field over every model row, top to bottom.
QStringList column(const DBGrid& grid, const QString& field) {
    QStringList out;
    for (int r = 0; r < grid.model()->rowCount(); ++r)
        out << grid.cellText(r, field);
    return out;
}
} // namespace

// The harness comes first among the members, so Plant is built on its database. The fixed day of 5
// March 2024 is used by all the records.
class MainWindowTest : public ::testing::Test {
protected:
    AppHarness h;
    Plant plant{h.db};
    const QDate day{2024, 3, 5}; // a Tuesday
    TForm1& w() { return *h.forms->Form1; }

    // Logs in with the code and keeps the main window "shown" while the test acts on it.
    void showMain(const QString& code, const std::function<void()>& act) {
        // The code goes into the login window, then a modal action is queued ahead of the login
        // click. While the main window is shown, that action runs the test's checks and then
        // rejects the dialog, so Button1Click returns.
        h.forms->Form23->Edit1->setText(code);
        h.modal.actions.push_back([&act](QDialog&) {
            act();
            return QDialog::Rejected;
        });
        h.forms->Form23->Button1Click();
    }
};

TEST_F(MainWindowTest, ShiftLogListsMarkedRecordsOfTheDayAndShift) {
    // For shift 1 of the day only the "no" and "ok" records are listed; the "ta" record and the
    // unmarked one are not. Shift 2 has one record, and the next day's record stays out of the
    // list.
    plant.record(h.db, plant.worker1, day, 1, "no");
    plant.record(h.db, plant.worker2, day, 1, "ok");
    plant.record(h.db, plant.worker1, day, 1, "ta");
    plant.record(h.db, plant.worker1, day, 1, QVariant()); // no mark: never listed
    plant.record(h.db, plant.worker1, day, 2, "да");
    plant.record(h.db, plant.worker1, day.addDays(1), 1, "no");
    // an old record that carries the worker's code instead of the id
    h.db.exec("update cmn_contractor.person set s_code='900' where id=:id", {{"id", plant.worker2}});
    // The record uses worker2's code 900 as w_id, and it is listed under Петров's name on shift 3.
    plant.record(h.db, 900, day, 3, "no", 2);
    showMain("63527140", [&] {
        EXPECT_EQ(w().DateT->date(), day);
        EXPECT_EQ(column(*w().DBGrid2, "fio"), (QStringList{"Иванов И.И.", "Петров П.П."}));
        EXPECT_EQ(column(*w().DBGrid2, "ok"), (QStringList{"no", "ok"}));
        // The amount uses the locale's decimal point: (10 − 1) × 2.5 gives 22 and 50.
        const QString money = QStringLiteral("22") + QLocale().decimalPoint() + QStringLiteral("50");
        EXPECT_EQ(column(*w().DBGrid2, "summa"), (QStringList{money, money}));
        EXPECT_EQ(column(*w().DBGrid2, "marka"), (QStringList{"СТ-120", "СТ-120"}));
        EXPECT_EQ(column(*w().DBGrid2, "nmn"), (QStringList{"Готовая продукция", "Готовая продукция"}));
        // Each radio button reloads the list for its shift and sets CurSmena.
        w().RadioButton2->click();
        EXPECT_EQ(w().CurSmena, 2);
        EXPECT_EQ(column(*w().DBGrid2, "ok"), QStringList{"да"});
        w().RadioButton3->click();
        EXPECT_EQ(column(*w().DBGrid2, "fio"), QStringList{"Петров П.П."});
        // Only the chosen shift's button is bold.
        EXPECT_TRUE(w().RadioButton3->font().bold());
        EXPECT_FALSE(w().RadioButton1->font().bold());
        w().RadioButton4->click();
        EXPECT_EQ(w().DBGrid2->model()->rowCount(), 0);
        // the next day through the picker and Enter
        w().DateT->setDate(day.addDays(1));
        EXPECT_EQ(h.forms->DataModule6->Smena1.recordCount(), 2); // not reloaded by typing alone
        QTest::keyClick(w().DateT, Qt::Key_Return);
        w().RadioButton1->click();
        EXPECT_EQ(column(*w().DBGrid2, "fio"), QStringList{"Иванов И.И."});
    });
    // No message was shown while the window was in use.
    EXPECT_TRUE(h.messenger.messages.empty()) << h.messenger.texts().join('\n').toStdString();
}

// Checks twelve titled columns with the premium column (index 9) hidden and fixed widths for the
// name and OK columns. The OK mark is red for "no" and green and bold for "ok"; other cells have
// no foreground of their own. Entry dates are shown as dd.MM.yyyy.
TEST_F(MainWindowTest, GridColumnsAndOkColours) {
    plant.record(h.db, plant.worker1, day, 1, "no");
    plant.record(h.db, plant.worker2, day, 1, "ok");
    showMain("63527140", [&] {
        auto* model = w().DBGrid2->model();
        QStringList titles;
        for (int c = 0; c < model->columnCount(); ++c)
            titles << model->headerData(c, Qt::Horizontal, Qt::DisplayRole).toString();
        EXPECT_EQ(titles, (QStringList{"Фамилия И.О.", "Марка изделия", "Операция", "Вид", "Цвет", "Часы", "Кол-во",
                                       "Брак", "Итого (р.)", "Премия (%)", "OK", "Заведен"}));
        EXPECT_TRUE(w().DBGrid2->isColumnHidden(9));
        EXPECT_EQ(w().DBGrid2->columnWidth(0), 250);
        EXPECT_EQ(w().DBGrid2->columnWidth(10), 37);
        const QModelIndex no = model->index(0, 10), ok = model->index(1, 10);
        EXPECT_EQ(model->data(no, Qt::ForegroundRole).value<QColor>(), QColor(255, 0, 0));
        EXPECT_EQ(model->data(ok, Qt::ForegroundRole).value<QColor>(), QColor(0, 128, 0));
        EXPECT_TRUE(model->data(ok, Qt::FontRole).value<QFont>().bold());
        EXPECT_FALSE(model->data(model->index(0, 0), Qt::ForegroundRole).isValid());
        EXPECT_EQ(w().DBGrid2->cellText(0, "vvod"), "05.03.2024");
        // on the selected row the mark keeps its colour and weight instead of the selection's
        auto* delegate = dynamic_cast<KeepCellColourDelegate*>(w().DBGrid2->itemDelegate());
        ASSERT_NE(delegate, nullptr);
        for (int row : {0, 1}) {
            w().DBGrid2->selectRow(row);
            QStyleOptionViewItem option;
            option.initFrom(w().DBGrid2);
            option.state |= QStyle::State_Selected;
            delegate->initStyleOption(&option, model->index(row, 10));
            const QColor expected = row == 0 ? QColor(255, 0, 0) : QColor(0, 128, 0);
            EXPECT_EQ(option.palette.color(QPalette::Active, QPalette::HighlightedText), expected) << row;
            EXPECT_EQ(option.palette.color(QPalette::Inactive, QPalette::HighlightedText), expected) << row;
            EXPECT_TRUE(option.font.bold()) << row;
            QStyleOptionViewItem name;
            name.initFrom(w().DBGrid2);
            delegate->initStyleOption(&name, model->index(row, 0));
            EXPECT_EQ(name.palette.color(QPalette::HighlightedText),
                      w().DBGrid2->palette().color(QPalette::HighlightedText))
                << "other cells keep the selection's colours";
        }
    });
}

// Hovering over a record's amount explains it: the norm and the factors of the shift and the day-off
// box, the stored price where today's list gives another, and the amount at the stored price.
TEST_F(MainWindowTest, TheAmountsTooltipExplainsItFromTheStoredPrice) {
    // The Russian locale gives the decimal comma in the expected texts. The two norm rows priced
    // 2.5 and 3 leave 2.50 as the smallest of 2. A day off doubles it to 5.00 and the third shift
    // multiplies it by 1.2 to 3.00. When that differs from the stored 2.50, both prices are shown,
    // and the amount stays (10 − 1) × 2.50 = 22.50 at the stored price.
    const RussianLocale russian;
    h.db.exec("insert into accounts_dep.norm (o_id, norma, prize, price) values (:o, 1, 0, 2.5), (:o, 2, 0, 3)",
              {{"o", plant.oper}});
    plant.record(h.db, plant.worker1, day, 1, "no");
    plant.record(h.db, plant.worker1, day, 3, "no");
    showMain("63527140", [&] {
        const struct {
            QRadioButton* shift = nullptr;
            bool dayOff = false;
            const char* tip = nullptr;
        } cases[] = {
            {w().RadioButton1, false, "Норма 2,50 (наименьшая из 2); (10 − 1) × 2,50 = 22,50"},
            {w().RadioButton1, true,
             "Норма 2,50 (наименьшая из 2) × 2 (выходной) = 5,00. Сохранённая цена 2,50; по прейскуранту сегодня "
             "5,00; (10 − 1) × 2,50 = 22,50"},
            {w().RadioButton3, false,
             "Норма 2,50 (наименьшая из 2) × 1,2 (3-я смена) = 3,00. Сохранённая цена 2,50; по прейскуранту "
             "сегодня 3,00; (10 − 1) × 2,50 = 22,50"},
        };
        // Each case picks the shift and sets the day-off box. Shifts 1 and 3 each hold one record.
        // Only the amount column (8) carries a tooltip; the defect column (7) has none.
        for (const auto& c : cases) {
            c.shift->click();
            w().CBox1->setChecked(c.dayOff);
            auto* model = w().DBGrid2->model();
            ASSERT_EQ(model->rowCount(), 1);
            EXPECT_EQ(model->data(model->index(0, 8), Qt::ToolTipRole).toString(), QString::fromUtf8(c.tip));
            EXPECT_FALSE(model->data(model->index(0, 7), Qt::ToolTipRole).isValid()) << "only the amount has one";
        }
    });
}

// Enter on a day in the calendar's day table applies that date and reloads the list, just as a
// click on a day does. processEvents lets any queued handling finish before the checks.
TEST_F(MainWindowTest, TheCalendarAppliesItsDateOnEnterAsOnAClick) {
    plant.record(h.db, plant.worker1, day.addDays(1), 1, "no");
    plant.record(h.db, plant.worker2, day.addDays(2), 1, "no");
    showMain("63527140", [&] {
        // Nothing is listed at the start, so the later lists come only from the dates applied
        // through the calendar.
        ASSERT_EQ(h.forms->DataModule6->Smena1.recordCount(), 0);
        QCalendarWidget* calendar = w().DateT->calendarWidget();
        QTableView* days = calendar->findChild<QTableView*>();
        ASSERT_NE(days, nullptr);
        calendar->setSelectedDate(day.addDays(1));
        QTest::keyClick(days, Qt::Key_Return); // Enter on the day
        QCoreApplication::processEvents();
        EXPECT_EQ(w().DateT->date(), day.addDays(1));
        EXPECT_EQ(column(*w().DBGrid2, "fio"), QStringList{"Иванов И.И."}) << "the list follows the date";
        calendar->setSelectedDate(day.addDays(2));
        emit calendar->clicked(day.addDays(2)); // a click on the day
        QCoreApplication::processEvents();
        EXPECT_EQ(column(*w().DBGrid2, "fio"), QStringList{"Петров П.П."});
    });
    EXPECT_TRUE(h.messenger.messages.empty()) << h.messenger.texts().join('\n').toStdString();
}

TEST_F(MainWindowTest, ATypedDateIsAppliedBeforeTheButtonsActOnTheList) {
    plant.record(h.db, plant.worker1, day, 1, "no");
    plant.record(h.db, plant.worker2, day.addDays(1), 1, "no");
    h.clock.date = day;
    // Types the day of the month into the picker, without Enter.
    auto typeDay = [&](int dayOfMonth) {
        // The two digits are typed into the day section without Enter, so the picker's date
        // changes while the list is not reloaded.
        w().DateT->setFocus();
        w().DateT->setSelectedSection(QDateTimeEdit::DaySection);
        QTest::keyClicks(w().DateT, QStringLiteral("%1").arg(dayOfMonth, 2, 10, QLatin1Char('0')));
        ASSERT_EQ(w().DateT->date(), QDate(2024, 3, dayOfMonth));
    };
    auto listed = [&] { return column(*w().DBGrid2, "fio"); };
    showMain("63527140", [&] {
        ASSERT_EQ(listed(), QStringList{"Иванов И.И."});
        typeDay(6);
        EXPECT_EQ(listed(), QStringList{"Иванов И.И."}) << "typing alone does not reload the list";
        // "Добавить": the new record takes the day the list now shows
        h.modal.actions.push_back([&](QDialog& d) {
            // Add first applies the typed date. The new record's dialog shows 6 March, and the
            // list already shows Петров's record for that day.
            EXPECT_EQ(named<QDateEdit>(h.forms->Form11, "DTimeP")->date(), day.addDays(1));
            EXPECT_EQ(listed(), QStringList{"Петров П.П."});
            return d.result();
        });
        w().Button1->click();
        // "Изменить", "Копия" and "Удалить": the first press shows the day typed and acts on nothing
        // (the record chosen on the old list is out of view); the next acts on the new list
        for (int step = 0; step < 2; ++step) {
            // Step 0 presses Button2 and step 1 triggers N21. Each time the typed 5 March is first
            // applied by a press that opens nothing; the second press opens the record now
            // current, Иванов's, on 5 March.
            typeDay(5);
            EXPECT_EQ(listed(), QStringList{"Петров П.П."});
            auto press = [&] {
                if (step == 0)
                    w().Button2->click();
                else
                    w().N21->trigger();
            };
            press();
            EXPECT_EQ(listed(), QStringList{"Иванов И.И."}) << step;
            EXPECT_TRUE(h.modal.actions.empty()) << step;
            h.modal.actions.push_back([&](QDialog& d) {
                EXPECT_EQ(named<QLineEdit>(h.forms->Form11, "Edit1")->text(), "Иванов И.И.") << step;
                EXPECT_EQ(named<QDateEdit>(h.forms->Form11, "DTimeP")->date(), day) << step;
                return d.result();
            });
            press();
            EXPECT_TRUE(h.modal.actions.empty()) << step;
            // The list is moved back to 6 March for the next step.
            typeDay(6);
            w().DateTChange();
        }
        // Delete behaves the same way. The first press only applies the typed date and asks
        // nothing; the second, answered yes, deletes Иванов's record and leaves Петров's on the
        // other day.
        typeDay(5);
        w().Button3->click();
        EXPECT_EQ(listed(), QStringList{"Иванов И.И."});
        EXPECT_EQ(h.messenger.texts(), QStringList{}) << "no question while the list changed under the press";
        h.messenger.answers = {true};
        w().Button3->click();
        EXPECT_EQ(listed(), QStringList{});
        EXPECT_EQ(h.db.scalar("select count(*) from accounts_dep.smena where w_id=:w", {{"w", plant.worker2}}).toInt(),
                  1)
            << "the record of the day no longer shown stays";
        EXPECT_EQ(h.db.scalar("select count(*) from accounts_dep.smena where w_id=:w", {{"w", plant.worker1}}).toInt(),
                  0);
    });
    EXPECT_TRUE(h.modal.actions.empty());
    // Across the whole test exactly one question was asked, and every queued dialog action was
    // used.
    EXPECT_EQ(h.messenger.texts(), QStringList{"Удалить позицию из списка?"});
}

TEST_F(MainWindowTest, DayOffBoxFollowsWeekends) {
    // With the clock on a Saturday the box opens ticked, bold and red. Choosing a Monday clears it
    // and choosing a Sunday ticks it again; when the user clears it, the bold goes away.
    h.clock.date = QDate(2024, 3, 9); // Saturday
    showMain("63527140", [&] {
        EXPECT_TRUE(w().CBox1->isChecked());
        EXPECT_TRUE(w().CBox1->font().bold());
        EXPECT_EQ(w().CBox1->palette().color(QPalette::Window), QColor(255, 0, 0));
        w().DateT->setDate(QDate(2024, 3, 11)); // Monday
        w().DateTChange();
        EXPECT_FALSE(w().CBox1->isChecked());
        EXPECT_FALSE(w().CBox1->font().bold());
        w().DateT->setDate(QDate(2024, 3, 10)); // Sunday
        w().DateTChange();
        EXPECT_TRUE(w().CBox1->isChecked());
        w().CBox1->click(); // the user may clear it
        EXPECT_FALSE(w().CBox1->font().bold());
    });
}

TEST_F(MainWindowTest, ShowingOnAWeekdayLeavesTheBoxAsItWas) {
    // ticked before: a weekday showing neither ticks nor clears it
    w().CBox1->setChecked(true);
    showMain("63527140", [&] { EXPECT_TRUE(w().CBox1->isChecked()); });
    w().CBox1->setChecked(false);
    showMain("63527140", [&] { EXPECT_FALSE(w().CBox1->isChecked()); });
}

TEST_F(MainWindowTest, AcceptToggleAndForemanDoubleClick) {
    // Under the code the access test maps to Warehouse, a double-click toggles the mark: "да"
    // becomes "no", then "no" becomes "ok" and back to "no". The cursor returns to the same record
    // each time.
    const int a = plant.record(h.db, plant.worker1, day, 1, "no");
    const int b = plant.record(h.db, plant.worker2, day, 1, "да");
    auto mark = [&](int id) {
        return h.db.scalar("select ok from accounts_dep.smena where id=:id", {{"id", id}}).toString();
    };
    showMain("tromb", [&] {
        Dataset& s1 = h.forms->DataModule6->Smena1;
        s1.setRecNo(2);
        w().DBGrid2DblClick();
        EXPECT_EQ(mark(b), "no");
        EXPECT_EQ(s1.recNo(), 2); // back on the same record
        s1.setRecNo(1);
        w().DBGrid2DblClick();
        EXPECT_EQ(mark(a), "ok");
        EXPECT_EQ(w().DBGrid2->model()->data(w().DBGrid2->model()->index(0, 10), Qt::ForegroundRole).value<QColor>(),
                  QColor(0, 128, 0));
        w().DBGrid2DblClick();
        EXPECT_EQ(mark(a), "no");
    });
    // A second harness with its own database and plant logs in with the Foreman code. A
    // double-click made while its window is shown leaves the mark at "no".
    AppHarness foreman;
    Plant p2(foreman.db);
    const int c = p2.record(foreman.db, p2.worker1, day, 1, "no");
    foreman.forms->Form23->Edit1->setText("vindoku");
    foreman.modal.actions.push_back([&](QDialog&) {
        foreman.forms->Form1->DBGrid2DblClick();
        return 0;
    });
    foreman.forms->Form23->Button1Click();
    EXPECT_EQ(foreman.db.scalar("select ok from accounts_dep.smena where id=:id", {{"id", c}}).toString(), "no");
}

TEST_F(MainWindowTest, DeleteAsksAndNoDeletesNothing) {
    // Answering no keeps the record; answering yes deletes it and empties the grid. On an empty
    // log, Delete asks nothing and a double-click accepts nothing, even with a record stored for
    // another day.
    plant.record(h.db, plant.worker1, day, 1, "no");
    showMain("63527140", [&] {
        h.messenger.answers = {false};
        w().Button3Click();
        ASSERT_EQ(h.messenger.messages.size(), 1u);
        EXPECT_EQ(h.messenger.messages[0].text, "Удалить позицию из списка?");
        EXPECT_EQ(h.messenger.messages[0].title, "Удаление");
        EXPECT_EQ(h.messenger.messages[0].kind, Message::Question);
        EXPECT_EQ(h.db.scalar("select count(*) from accounts_dep.smena").toInt(), 1);
        h.messenger.clear();
        h.messenger.answers = {true};
        w().Button3Click();
        EXPECT_EQ(h.db.scalar("select count(*) from accounts_dep.smena").toInt(), 0);
        EXPECT_EQ(w().DBGrid2->model()->rowCount(), 0);
        h.messenger.clear();
        w().Button3Click(); // empty log: nothing asked
        EXPECT_TRUE(h.messenger.messages.empty());
        const int other = plant.record(h.db, plant.worker1, day.addDays(1), 1, "no"); // not listed
        w().DBGrid2DblClick();                                                        // empty log: nothing accepted
        EXPECT_TRUE(h.messenger.messages.empty());
        EXPECT_EQ(h.db.scalar("select ok from accounts_dep.smena where id=:id", {{"id", other}}).toString().trimmed(),
                  "no");
        EXPECT_EQ(h.db.scalar("select count(*) from accounts_dep.smena").toInt(), 1);
    });
}

TEST_F(MainWindowTest, DatabaseErrorsAreShownAndTheWindowGoesOn) {
    // A renamed table makes Refresh show one error titled Ошибка, naming the table, and the window
    // keeps working once the table is back. After the connection is closed, Refresh shows one more
    // error. With no log read, Delete asks nothing and a double-click changes nothing, so the
    // message count stays at 1. Reopening lets Refresh list the record without any new message.
    showMain("63527140", [&] {
        h.db.exec("alter table accounts_dep.smena rename to smena_gone");
        w().Button8->click();
        ASSERT_EQ(h.messenger.messages.size(), 1u);
        EXPECT_EQ(h.messenger.messages[0].title, "Ошибка");
        EXPECT_TRUE(h.messenger.messages[0].text.contains("smena")) << h.messenger.messages[0].text.toStdString();
        h.db.exec("alter table accounts_dep.smena_gone rename to smena");
        h.messenger.clear();
        w().Button8->click();
        EXPECT_TRUE(h.messenger.messages.empty());
        // a lost connection
        h.forms->DataModule6->ADO_DB.close();
        w().Button8->click();
        EXPECT_EQ(h.messenger.messages.size(), 1u);
        // with no log read, delete asks nothing and the double-click accepts nothing
        const int listed = plant.record(h.db, plant.worker1, day, 1, "no");
        h.messenger.answers = {true};
        w().Button3->click();
        w().DBGrid2DblClick();
        EXPECT_EQ(h.messenger.messages.size(), 1u) << h.messenger.texts().join('\n').toStdString();
        EXPECT_EQ(h.db.scalar("select ok from accounts_dep.smena where id=:id", {{"id", listed}}).toString().trimmed(),
                  "no");
        // the window goes on once connected again
        h.forms->DataModule6->ADO_DB.open();
        w().Button8->click();
        EXPECT_EQ(h.messenger.messages.size(), 1u);
        EXPECT_EQ(w().DBGrid2->model()->rowCount(), 1);
    });
}

TEST_F(MainWindowTest, EscAndExitCloseTheWindow) {
    // Escape hides the main window, and the harness then records at least one terminate call.
    showMain("63527140", [&] {
        QTest::keyClick(&w(), Qt::Key_Escape);
        EXPECT_FALSE(w().isVisible());
    });
    EXPECT_GE(h.terminateCalls, 1);
}

// The shift log by keyboard: Insert adds, Enter on the list changes the record it stands on,
// Ctrl+Insert copies it, F5 reads the list again, Delete asks before deleting; Tab leaves the list
// for the buttons. Alt and a letter press a button, under either keyboard layout.
TEST_F(MainWindowTest, KeysActOnTheShiftLog) {
    // Insert opens the add dialog, and Return or keypad Enter the change dialog for the current
    // record; Ctrl+Insert opens a dialog showing that worker too. Alt with Д, or with L on the
    // same key in the Latin layout, adds; Alt+B changes. F5 re-reads the list, Delete asks first,
    // Tab leaves the grid, and Alt+2 picks shift 2.
    plant.record(h.db, plant.worker1, day, 1, "no");
    h.clock.date = day;
    showMain("63527140", [&] {
        w().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w()));
        QTableView* grid = w().DBGrid2;
        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(0, 0));
        // The dialog each key opened: its title and the worker it shows.
        auto opened = [&](const std::function<void()>& press) {
            // Queues an action that records the dialog's title and worker name, then rejects. If
            // the action is still queued after the press, no dialog opened: the queue is cleared
            // and "nothing" is returned. The grid gets focus back each time.
            QString seen;
            h.modal.actions.push_back([&](QDialog& d) {
                seen = d.windowTitle() + u'|' + named<QLineEdit>(h.forms->Form11, "Edit1")->text();
                return int(QDialog::Rejected);
            });
            press();
            if (!h.modal.actions.empty()) {
                h.modal.actions.clear();
                return QStringLiteral("nothing");
            }
            grid->setFocus();
            return seen;
        };
        const QString add = QStringLiteral("Заведение новой позиции (11)|");
        const QString change = QStringLiteral("Изменение данных о позиции (11)|Иванов И.И.");
        EXPECT_EQ(opened([&] { QTest::keyClick(grid, Qt::Key_Insert); }), add);
        EXPECT_EQ(opened([&] { QTest::keyClick(grid, Qt::Key_Return); }), change);
        EXPECT_EQ(opened([&] { QTest::keyClick(grid, Qt::Key_Enter, Qt::KeypadModifier); }), change);
        EXPECT_TRUE(opened([&] {
                        QTest::keyClick(grid, Qt::Key_Insert, Qt::ControlModifier);
                    }).endsWith(QStringLiteral("|Иванов И.И.")));
        // Alt+Д (QTest's key clicks know ASCII keys only: the text goes with the key)
        EXPECT_EQ(opened([&] {
                      // The key is sent with its Cyrillic text, since QTest's key clicks only
                      // handle ASCII keys.
                      QTest::sendKeyEvent(QTest::Click, grid, Qt::Key(0x0414), QStringLiteral("д"), Qt::AltModifier);
                  }),
                  add);
        EXPECT_EQ(opened([&] { QTest::keyClick(grid, Qt::Key_L, Qt::AltModifier); }), add);    // Alt+L, same key
        EXPECT_EQ(opened([&] { QTest::keyClick(grid, Qt::Key_B, Qt::AltModifier); }), change); // Alt+И
        // Enter in the date box applies the date; it changes nothing
        EXPECT_EQ(opened([&] {
                      // Enter in the date box applies the date and opens no dialog.
                      w().DateT->setFocus();
                      QTest::keyClick(w().DateT, Qt::Key_Return);
                  }),
                  QStringLiteral("nothing"));
        grid->setFocus();

        // A record written straight to the database is not listed until F5 re-reads the list.
        plant.record(h.db, plant.worker2, day, 1, "no");
        EXPECT_EQ(grid->model()->rowCount(), 1);
        QTest::keyClick(grid, Qt::Key_F5);
        EXPECT_EQ(grid->model()->rowCount(), 2);

        h.messenger.answers = {false};
        QTest::keyClick(grid, Qt::Key_Delete);
        EXPECT_EQ(h.messenger.texts(), QStringList{"Удалить позицию из списка?"});
        EXPECT_EQ(h.db.scalar("select count(*) from accounts_dep.smena").toInt(), 2);
        h.messenger.clear();
        h.messenger.answers = {true};
        QTest::keyClick(grid, Qt::Key_Delete);
        EXPECT_EQ(h.db.scalar("select count(*) from accounts_dep.smena").toInt(), 1);

        grid->setFocus();
        grid->setCurrentIndex(grid->model()->index(0, 0));
        // Tab moves focus out of the grid instead of walking its cells, so the current column
        // stays at 0.
        QTest::keyClick(grid, Qt::Key_Tab);
        EXPECT_NE(QApplication::focusWidget(), grid);
        EXPECT_EQ(grid->currentIndex().column(), 0) << "Tab walked the cells";

        // Alt+2 chooses the second shift
        QTest::keyClick(grid, Qt::Key_2, Qt::AltModifier);
        // Alt+2 both checks the second shift's button and sets CurSmena to 2.
        EXPECT_TRUE(w().RadioButton2->isChecked());
        EXPECT_EQ(w().CurSmena, 2);
    });
    EXPECT_TRUE(h.modal.actions.empty());
}

// A foreman may not change or delete: the keys of those buttons do nothing either.
TEST_F(MainWindowTest, KeysOfDisabledButtonsDoNothing) {
    // Under the Foreman code, Return and Delete on the grid open no record dialog, ask no question
    // and leave the one record in place.
    plant.record(h.db, plant.worker1, day, 1, "no");
    h.clock.date = day;
    showMain("vindoku", [&] {
        w().activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&w()));
        w().DBGrid2->setFocus();
        h.messenger.answers = {true};
        for (Qt::Key key : {Qt::Key_Return, Qt::Key_Delete})
            QTest::keyClick(w().DBGrid2, key);
        EXPECT_TRUE(h.messenger.messages.empty());
        EXPECT_EQ(h.modal.shown.count("TForm11"), 0);
        EXPECT_EQ(h.db.scalar("select count(*) from accounts_dep.smena").toInt(), 1);
    });
}

// Each button and menu item of every window answers to a key the user is shown (the tooltip or
// the menu), no two of a window share one, and the captions keep no mnemonic marks.
TEST_F(MainWindowTest, EveryButtonAndMenuItemHasAKeyShownToTheUser) {
    // Every top-level window named TForm* is checked. Each window-scope shortcut and each shortcut
    // of the window's own menu items claims its key text, and a second claim of the same key in
    // one window fails. Menu items must have a key and no '&'. Buttons must have no '&' and must
    // name their key in the tooltip.
    QStringList windows;
    for (QWidget* top : QApplication::topLevelWidgets()) {
        if (!top->objectName().startsWith(QStringLiteral("TForm")))
            continue;
        windows << top->objectName();
        QMap<QString, QString> owner; // key -> what answers to it
        auto claim = [&](const QKeySequence& k, const QString& who) {
            const QString text = k.toString();
            EXPECT_FALSE(owner.contains(text))
                << top->objectName().toStdString() << ": " << text.toStdString() << " for " << who.toStdString()
                << " and " << owner.value(text).toStdString();
            owner.insert(text, who);
        };
        for (QShortcut* s : top->findChildren<QShortcut*>()) {
            // Only shortcuts whose parent widget lies in this window and whose context is the
            // whole window are claimed.
            const auto* scope = qobject_cast<QWidget*>(s->parent());
            if (scope && scope->window() == top && s->context() == Qt::WindowShortcut)
                claim(s->key(), scope->objectName());
        }
        // The window's own menu items (not those of a calendar's month list, say).
        auto ownedByTop = [top](const QAction* a) {
            // The climb skips menus and stops at the first other widget, so an item in a menu
            // belongs to the window holding that menu. An action with no widget among its
            // ancestors is not counted.
            for (QObject* p = a->parent(); p; p = p->parent())
                if (auto* pw = qobject_cast<QWidget*>(p); pw && !qobject_cast<QMenu*>(pw))
                    return pw->window() == top;
            return false;
        };
        for (QAction* a : top->findChildren<QAction*>())
            if (!a->menu() && !a->isSeparator() && !a->text().isEmpty() && ownedByTop(a)) {
                EXPECT_FALSE(a->shortcut().isEmpty())
                    << top->objectName().toStdString() << " " << a->text().toStdString();
                EXPECT_FALSE(a->text().contains(u'&')) << a->text().toStdString();
                for (const QKeySequence& k : a->shortcuts())
                    claim(k, a->objectName());
            }
        for (QAbstractButton* b : top->findChildren<QAbstractButton*>()) {
            // Buttons of nested windows, buttons without text, and tool buttons are left out of
            // the caption and tooltip checks.
            if (b->window() != top || b->text().isEmpty() || qobject_cast<QToolButton*>(b))
                continue;
            const std::string who = (top->objectName() + u' ' + b->objectName() + u' ' + b->text()).toStdString();
            EXPECT_FALSE(b->text().contains(u'&')) << who;
            EXPECT_TRUE(b->toolTip().contains(QRegularExpression(QStringLiteral("Alt\\+\\S|F\\d+|Ins|Del")))) << who;
        }
    }
    EXPECT_TRUE(windows.contains("TForm1"));
    EXPECT_TRUE(windows.contains("TForm5"));
    EXPECT_TRUE(windows.contains("TForm25"));
    // The main window's captions as they were.
    EXPECT_EQ(w().Button1->text(), "Добавить");
    EXPECT_EQ(w().Button8->text(), "Обновить");
    EXPECT_EQ(w().N1->text(), "Рабочие");
    // The menu item's key is shown with its Cyrillic letter in native text.
    EXPECT_EQ(w().N1->shortcut().toString(QKeySequence::NativeText), "Alt+Р");
    EXPECT_EQ(w().N21->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Insert));
}

// Qt's own texts are Russian like the windows: standard buttons, the edit boxes' context menu,
// the command-line parser's messages.
TEST(QtTranslations, QtsOwnTextsAreRussian) {
    // Qt's own texts come out in Russian: a standard Cancel button, the line edit's context menu,
    // and the command-line parser's messages.
    QDialogButtonBox box(QDialogButtonBox::Ok | QDialogButtonBox::Cancel);
    EXPECT_EQ(box.button(QDialogButtonBox::Cancel)->text(), "Отмена");
    QLineEdit edit;
    const std::unique_ptr<QMenu> menu(edit.createStandardContextMenu());
    QStringList items;
    for (QAction* a : menu->actions())
        items << a->text().remove(u'&').section(u'\t', 0, 0);
    EXPECT_TRUE(items.contains("Копировать")) << items.join(", ").toStdString();
    EXPECT_TRUE(items.contains("Вставить")) << items.join(", ").toStdString();
    EXPECT_EQ(QCoreApplication::translate("QCommandLineParser", "Unknown option '%1'.").arg("x"),
              "Неизвестный параметр «x».");
}

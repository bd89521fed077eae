// The shift record dialog through its controls: add, change and copy from the main window,
// validation, the painting rule, the price fields, and the main window's delete.
#include "app/data_module.h"
#include "app/main_window.h"
#include "shift/shift_record_dialog.h"
#include "tests/shift/shift_fixture.h"

#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {
const QDate kDay(2024, 3, 5); // the harness's today, a Tuesday
const QString kFillAll = QStringLiteral("Все поля должны быть заполнены!");
const QString kDuplicate = QStringLiteral("Позиция с такими параметрами уже заведена!");
} // namespace

// plant fills h.db, so h is declared first. russian is held for the whole test because the price
// fields are expected in its format, such as 0,3333.
class ShiftDialogTest : public ::testing::Test {
protected:
    AppHarness h;
    ShiftPlant plant{h.db};
    RussianLocale russian;

    // The main window is activated first, then the messenger is cleared so each test counts only
    // its own messages.
    void SetUp() override {
        main().FormActivate();
        h.messenger.clear();
    }

    TForm1& main() { return *h.forms->Form1; }
    TForm11& dialog() { return *h.forms->Form11; }
    TDataModule6& dm() { return *h.forms->DataModule6; }
    // Boxes are found by object name. Edit1 is the worker, Edit2 the operation description, Edit3
    // quantity, Edit4 rejects, Edit5 colour, Edit6 hours, Edit7 final price, Edit8 base price and
    // Edit9 sum. Button1 saves, Button3 opens the workers list and Button4 the price list.
    QLineEdit* edit(const char* name) { return named<QLineEdit>(&dialog(), QString::fromLatin1(name)); }
    QPushButton* button(const char* name) { return named<QPushButton>(&dialog(), QString::fromLatin1(name)); }
    QDateEdit* date() { return named<QDateEdit>(&dialog(), "DTimeP"); }
    // The user leaves a box with the Tab key: the price fields are recomputed.
    void leave(const char* box) {
        // The Tab reason matters: a focus loss to a message box leaves an emptied box empty, as
        // AValidationMessageIsNotLeavingTheField shows.
        QFocusEvent tab(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(edit(box), &tab);
    }
    // Opens the dialog to add a record of the shift and the day-off box given, and leaves it open to
    // the test's hands (the modal run is answered at once; the dialog keeps its context).
    void openForAdd(int shift = 1, bool dayOff = false) {
        // The queued answer ends the modal run at once while openFor's context stays. setResult(0)
        // clears the Rejected result, so later result() checks start from 0.
        h.modal.actions.push_back([](QDialog&) { return QDialog::Rejected; });
        dialog().openFor({ShiftLogContext::Mode::Add, shift, kDay, dayOff, 0});
        dialog().setResult(0);
    }
    int records() { return h.db.scalar("select count(*) from accounts_dep.smena").toInt(); }

    // Chooses an operation the way a user does: "..." opens the price list, the row is chosen.
    void pickOperation(int oper) { pickOperationThrough(h, button("Button4"), oper); }
    void pickPainting() {
        pickOperation(plant.painting);
        ASSERT_EQ(edit("Edit2")->text(), QStringLiteral("Рама-1; Окраска; Заготовки"));
    }
    void pickWelding() {
        pickOperation(plant.welding);
        ASSERT_EQ(edit("Edit2")->text(), QStringLiteral("Рама-1; Сварка; Готовая продукция"));
    }
    // Chooses the worker the same way: "..." opens the workers list, the row is chosen.
    void pickWorker() {
        // push_front puts the list's answer ahead of anything already queued, because the list
        // opens inside the dialog while other answers may wait behind.
        h.modal.actions.push_front([this](QDialog& list) {
            EXPECT_EQ(list.objectName(), "TForm5");
            EXPECT_TRUE(dm().Workers.locate("id", ShiftPlant::kWorker));
            named<QPushButton>(&list, "Button2")->click();
            return QDialog::Accepted;
        });
        button("Button3")->click();
        ASSERT_EQ(edit("Edit1")->text(), QStringLiteral("Иванов И.И."));
    }
    // A complete welding record on the add path, not yet saved.
    void fillWelding() {
        openForAdd();
        pickWorker();
        pickWelding();
        edit("Edit3")->setText("10");
        edit("Edit4")->setText("0");
        edit("Edit6")->setText("4");
        edit("Edit5")->clear();
    }
    // Every record has 10 pieces and 1 reject, on kDay, in shift 1, for worker 12. The default
    // price 12.5 differs from the welding's lowest norm 10, and PriceWhyOfAStoredRecord relies on
    // that.
    int record(int oper, int product, int hours, int colour = 0, double price = 12.5) {
        return h.db
            .scalar("insert into accounts_dep.smena (data, smena, w_id, i_id, o_id, cena, kol_vo, brak, color, time, "
                    "ok, vvod, prize, id_doc, id_doc_item, f_gds_qty_use, id_gds_use, id_cons_use) values "
                    "('2024-03-05', 1, 12, :i, :o, :p, 10, 1, :c, :t, 'no', '2024-03-01', 0, 0, 0, 0, 0, 0) "
                    "returning id",
                    {{"i", product}, {"o", oper}, {"p", price}, {"c", colour}, {"t", hours}})
            .toInt();
    }
    void rollUp() { rollUpDayAfterSave(dm().ADO_DB, ShiftPlant::kWorker, 1, kDay); }
    QVariant day5() {
        return h.db.scalar("select d5 from accounts_dep.h_tabel where w_id=12 and smena=1 and month=3 and year=2024");
    }
    // Button8Click re-reads the shift log, so a record inserted by SQL is listed before the cursor
    // is put on it.
    void select(int id) {
        main().Button8Click();
        ASSERT_TRUE(dm().Smena1.locate("id", id));
    }
};

// The main window is set a day back and the dialog dirtied first, to show that opening an add
// takes the main window's date and empties the quantity. The answer then dates the record kDay, so
// it saves at the lowest welding norm 10 and the shown day's log stays empty.
TEST_F(ShiftDialogTest, AddFromTheMainWindowPicksTheWorkerSavesAndRollsUp) {
    main().DateT->setDate(kDay.addDays(-1));
    main().DateTChange();
    date()->setDate(QDate(2020, 1, 1));
    edit("Edit3")->setText("77");
    h.modal.actions.push_back([&](QDialog& w) {
        EXPECT_EQ(w.objectName(), "TForm11");
        EXPECT_EQ(w.windowTitle(), "Заведение новой позиции (11)");
        EXPECT_EQ(date()->date(), kDay.addDays(-1)) << "the main window's date";
        EXPECT_EQ(edit("Edit3")->text(), "");
        EXPECT_EQ(edit("Edit4")->text(), "0");
        EXPECT_EQ(edit("Edit6")->text(), "0");
        date()->setDate(kDay);      // a record may be dated apart from the shown day
        // The workers list takes the TForm5 answer queued after this one, while pickWelding pushes
        // the price list's answer to the front; hence the order TForm11, TForm5, TForm4.
        button("Button3")->click(); // the workers list, answered by the next action
        EXPECT_EQ(edit("Edit1")->text(), "Иванов И.И.");
        pickWelding();
        QTest::keyClicks(edit("Edit3"), "10");
        edit("Edit6")->setText("4");
        button("Button1")->click();
        // After a save the dialog is either hidden or accepted.
        EXPECT_FALSE(w.isVisible() && w.result() != QDialog::Accepted);
        return w.result();
    });
    h.modal.actions.push_back([&](QDialog& list) {
        EXPECT_EQ(list.objectName(), "TForm5");
        auto* grid = named<QWidget>(&list, "DBGrid1");
        EXPECT_NE(grid, nullptr);
        EXPECT_TRUE(dm().Workers.locate("id", ShiftPlant::kWorker));
        named<QPushButton>(&list, "Button2")->click();
        return QDialog::Accepted;
    });
    main().Button1->click();
    EXPECT_EQ(h.modal.shown, (QStringList{"TForm11", "TForm5", "TForm4"}));
    EXPECT_EQ(h.messenger.texts(), QStringList{});
    EXPECT_EQ(h.db.scalar("select concat_ws('|', w_id, o_id, cena, kol_vo, brak, data, smena, color, time, ok) "
                          "from accounts_dep.smena")
                  .toString(),
              QStringLiteral("12|%1|10|10|0|2024-03-05|1|0|4|no").arg(plant.welding));
    EXPECT_EQ(day5().toInt(), 4);
    // A successful add empties every box, the prices included.
    for (const char* e : {"Edit1", "Edit2", "Edit3", "Edit4", "Edit5", "Edit6", "Edit7", "Edit8", "Edit9"})
        EXPECT_EQ(edit(e)->text(), "") << e;
    // the shift log still shows the main window's day, which the record is not on
    EXPECT_EQ(dm().Smena1.recordCount(), 0);
}

// Each case refills a complete welding record, spoils it one way and saves. expected counts only
// the saving cases, so records() must grow by exactly those. A refusal shows the fill-all message
// once, keeps the dialog open with result 0 and clears nothing, so the worker box is empty only in
// the worker case.
TEST_F(ShiftDialogTest, ValidationRefusesTheFirstMissingField) {
    struct Case {
        const char* what;
        std::function<void()> spoil;
        bool saved;
    } cases[] = {
        {"worker", [&] { edit("Edit1")->setText("  "); }, false},
        {"operation", [&] { edit("Edit2")->clear(); }, false},
        {"quantity", [&] { edit("Edit3")->clear(); }, false},
        {"rejects", [&] { edit("Edit4")->clear(); }, false},
        {"colour of a painting", [&] { pickPainting(); }, false},
        {"hours", [&] { edit("Edit6")->clear(); }, false},
        {"everything at once",
         [&] {
             for (const char* e : {"Edit1", "Edit2", "Edit3", "Edit4", "Edit6"})
                 edit(e)->clear();
         },
         false},
        {"no colour needed", [] {}, true},
        {"painting with its colour",
         [&] {
             pickPainting();
             edit("Edit5")->setText("9010");
         },
         true},
    };
    int expected = 0;
    for (const Case& c : cases) {
        h.messenger.clear();
        fillWelding();
        c.spoil();
        // The previous case may have left Accepted, so the result is reset to see whether this
        // click accepts.
        dialog().setResult(0);
        button("Button1")->click();
        expected += c.saved ? 1 : 0;
        EXPECT_EQ(records(), expected) << c.what;
        if (c.saved) {
            EXPECT_EQ(h.messenger.texts(), QStringList{}) << c.what;
            EXPECT_EQ(dialog().result(), QDialog::Accepted) << c.what;
        } else {
            ASSERT_EQ(h.messenger.messages.size(), 1u) << c.what;
            EXPECT_EQ(h.messenger.messages[0].text, kFillAll) << c.what;
            EXPECT_EQ(h.messenger.messages[0].title, "Ошибка");
            EXPECT_EQ(dialog().result(), 0) << c.what << ": the dialog stays open";
            if (QString::fromUtf8(c.what) != "everything at once") {
                EXPECT_EQ(edit("Edit1")->text().trimmed().isEmpty(), QString::fromUtf8(c.what) == "worker")
                    << c.what << ": nothing is cleared";
            }
        }
    }
    // Only two cases saved, in this order: the welding with no colour, stored as 0, and the
    // painting with 9010.
    EXPECT_EQ(h.db.scalar("select string_agg(color::text, ',' order by id) from accounts_dep.smena").toString(),
              "0,9010");
}

// Quantity and colour keep nine of the twelve typed digits, and rejects and hours keep four.
TEST_F(ShiftDialogTest, NumberBoxesTakeNoMoreDigitsThanTheirColumnsHold) {
    const struct {
        const char* box;
        const char* kept;
    } cases[] = {{"Edit3", "123456789"}, {"Edit5", "123456789"}, {"Edit4", "1234"}, {"Edit6", "1234"}};
    for (const auto& c : cases) {
        QLineEdit* box = edit(c.box);
        // Only the painting rule enables the colour box, so it is enabled here by hand to take the
        // keys.
        box->setEnabled(true);
        box->clear();
        QTest::keyClicks(box, "123456789012");
        EXPECT_EQ(box->text(), c.kept) << c.box;
    }
    // the longest accepted values save (hours: no more than a day has)
    fillWelding();
    edit("Edit3")->setText("999999999");
    edit("Edit4")->setText("9999");
    edit("Edit6")->setText("24");
    button("Button1")->click();
    EXPECT_EQ(h.messenger.texts(), QStringList{});
    EXPECT_EQ(records(), 1);
}

// A focus loss to the message box, whether by window or popup reason, leaves the quantity empty,
// and a second save is refused the same way. Only leaving with Tab completes it to 0.
TEST_F(ShiftDialogTest, AValidationMessageIsNotLeavingTheField) {
    fillWelding();
    edit("Edit3")->clear();
    button("Button1")->click();
    ASSERT_EQ(h.messenger.texts(), QStringList{kFillAll});
    // the message box takes the focus from the emptied quantity: it stays empty
    for (Qt::FocusReason reason : {Qt::ActiveWindowFocusReason, Qt::PopupFocusReason}) {
        QFocusEvent out(QEvent::FocusOut, reason);
        QCoreApplication::sendEvent(edit("Edit3"), &out);
        EXPECT_EQ(edit("Edit3")->text(), "") << reason;
    }
    button("Button1")->click();
    EXPECT_EQ(records(), 0) << "a second Enter saves nothing";
    EXPECT_EQ(h.messenger.texts(), (QStringList{kFillAll, kFillAll}));
    // the user leaving the field still completes it
    QFocusEvent tab(QEvent::FocusOut, Qt::TabFocusReason);
    QCoreApplication::sendEvent(edit("Edit3"), &tab);
    EXPECT_EQ(edit("Edit3")->text(), "0");
}

// Only digits are taken: the letter, minus, comma and space of "1a-2,5 " are dropped, leaving 125,
// and Backspace still edits.
TEST_F(ShiftDialogTest, DigitsOnlyInQuantityColourRejectsAndHours) {
    for (const char* e : {"Edit3", "Edit5", "Edit4", "Edit6"}) {
        QLineEdit* box = edit(e);
        box->setEnabled(true);
        box->clear();
        QTest::keyClicks(box, "1a-2,5 ");
        EXPECT_EQ(box->text(), "125") << e;
        QTest::keyClick(box, Qt::Key_Backspace);
        EXPECT_EQ(box->text(), "12") << e;
    }
}

// The description is typed into its box and the list is opened and left, so the rule reads that
// text. Paint named in the operation, or only in the product mark as in the second case, enables
// the colour box and its label and keeps the colour. Otherwise both are disabled and the colour is
// cleared.
TEST_F(ShiftDialogTest, PaintingRuleAfterChoosingTheOperation) {
    struct Case {
        const char* description;
        bool colour;
    } cases[] = {
        {"Рама-1; Окраска; Заготовки", true},
        {"Краска-бак; Сварка; Готовая продукция", true}, // the whole description counts here
        {"Рама-1; Сварка; Готовая продукция", false},
    };
    for (const Case& c : cases) {
        edit("Edit5")->setText("3020");
        edit("Edit2")->setText(QString::fromUtf8(c.description));
        button("Button4")->click(); // the list, left without choosing, keeps the description
        EXPECT_EQ(edit("Edit5")->isEnabled(), c.colour) << c.description;
        EXPECT_EQ(named<QLabel>(&dialog(), "Label6")->isEnabled(), c.colour) << c.description;
        EXPECT_EQ(edit("Edit5")->text(), c.colour ? "3020" : "") << c.description;
    }
}

TEST_F(ShiftDialogTest, ChangeShowsTheRecordSavesItAndKeepsTheRecordNumber) {
    // The tank record comes first in the list, so the painted one is row 2; this shows the cursor
    // returns to the same row, not the first.
    record(plant.tankWelding, ShiftPlant::kTank, 2); // listed before the frame
    const int painted = record(plant.painting, ShiftPlant::kFrame, 4, 9010, 1.0 / 3.0);
    rollUp();
    select(painted);
    const int recNo = dm().Smena1.recNo();
    ASSERT_EQ(recNo, 2);
    // The change dialog shows the stored record: its 1/3 price at four decimals with the locale
    // comma, its operation's base price, and the sum (10 − 1) × 1/3 = 3.
    h.modal.actions.push_back([&](QDialog& w) {
        EXPECT_EQ(w.windowTitle(), "Изменение данных о позиции (11)");
        EXPECT_EQ(edit("Edit1")->text(), "Иванов И.И.");
        EXPECT_EQ(edit("Edit2")->text(), "Рама-1; Окраска; Заготовки");
        EXPECT_EQ(edit("Edit3")->text(), "10");
        EXPECT_EQ(edit("Edit4")->text(), "1");
        EXPECT_EQ(edit("Edit6")->text(), "4");
        EXPECT_EQ(edit("Edit5")->text(), "9010");
        EXPECT_TRUE(edit("Edit5")->isEnabled());
        EXPECT_EQ(edit("Edit7")->text(), "0,3333");
        EXPECT_EQ(edit("Edit8")->text(), "0,3333") << "the base price of the record's operation";
        EXPECT_EQ(edit("Edit9")->text(), "3") << "(10 pieces - 1 reject) x 1/3, as the shift log counts it";
        EXPECT_EQ(date()->date(), kDay);
        edit("Edit6")->setText("6");
        button("Button1")->click();
        return w.result();
    });
    main().Button2->click();
    EXPECT_EQ(h.messenger.texts(), QStringList{});
    // Saving rewrites the price as shown, 0.3333, and keeps worker, operation and product. The day
    // rolls up to 6 + 2 = 8 hours together with the tank record.
    EXPECT_EQ(h.db.scalar("select concat_ws('|', w_id, o_id, i_id, time, cena, color, ok) from accounts_dep.smena "
                          "where id=:id",
                          {{"id", painted}})
                  .toString(),
              QStringLiteral("12|%1|%2|6|0.3333|9010|no").arg(plant.painting).arg(ShiftPlant::kFrame));
    EXPECT_EQ(records(), 2) << "changed in place";
    EXPECT_EQ(day5().toInt(), 8);
    EXPECT_EQ(dm().Smena1.recNo(), recNo);
    EXPECT_EQ(dm().Smena1.asInt("id"), painted);
}

// On opening a change, only the operation kind decides the colour. The tank welding, whose product
// mark names paint, gets a disabled and emptied colour box, unlike a fresh pick in
// PaintingRuleAfterChoosingTheOperation. The colour typed beforehand shows that opening clears it.
TEST_F(ShiftDialogTest, ChangeLooksAtTheOperationKindAloneForPainting) {
    const int tank = record(plant.tankWelding, ShiftPlant::kTank, 3, 0);
    select(tank);
    edit("Edit5")->setText("3020");
    h.modal.actions.push_back([&](QDialog&) {
        EXPECT_EQ(edit("Edit2")->text(), "Краска-бак; Сварка; Готовая продукция");
        EXPECT_FALSE(edit("Edit5")->isEnabled());
        EXPECT_FALSE(named<QLabel>(&dialog(), "Label6")->isEnabled());
        EXPECT_EQ(edit("Edit5")->text(), "");
        return QDialog::Rejected;
    });
    main().Button2Click();
    EXPECT_EQ(h.modal.shown, QStringList{"TForm11"});
}

TEST_F(ShiftDialogTest, ChangeSavesByTheSamePaintingRuleItWasPreparedWith) {
    // the product mark names paint, the operation does not: no colour asked, none needed to save
    const int tank = record(plant.tankWelding, ShiftPlant::kTank, 3, 0);
    select(tank);
    h.modal.actions.push_back([&](QDialog& w) {
        EXPECT_FALSE(edit("Edit5")->isEnabled());
        edit("Edit6")->setText("5");
        button("Button1")->click();
        return w.result();
    });
    main().Button2Click();
    EXPECT_EQ(h.messenger.texts(), QStringList{});
    EXPECT_EQ(h.db.scalar("select concat_ws('|', time, color) from accounts_dep.smena where id=:id", {{"id", tank}})
                  .toString(),
              "5|0");
    // Saving rolls the day up again, so d5 follows the changed hours.
    EXPECT_EQ(day5().toInt(), 5);
    // choosing the operation again applies the description's rule, and the save follows it
    select(tank);
    // A fresh pick applies the description's rule, which asks a colour for the tank's paint mark.
    // The first save is refused for it, and the second saves colour 1.
    h.modal.actions.push_back([&](QDialog& w) {
        pickOperation(plant.tankWelding);
        EXPECT_TRUE(edit("Edit5")->isEnabled());
        button("Button1")->click();
        EXPECT_EQ(h.messenger.texts(), QStringList{kFillAll});
        edit("Edit5")->setText("1");
        button("Button1")->click();
        return w.result();
    });
    main().Button2Click();
    EXPECT_EQ(h.db.scalar("select color from accounts_dep.smena where id=:id", {{"id", tank}}).toInt(), 1);
}

// Another client deletes the record while the dialog is open, and the date is moved a day on. The
// save reports the deletion and writes neither the record nor a sheet row, for either date.
TEST_F(ShiftDialogTest, ChangeOfARecordAnotherClientDeletedSaysSoAndWritesNoDay) {
    const int welded = record(plant.welding, ShiftPlant::kFrame, 2);
    select(welded);
    h.modal.actions.push_back([&](QDialog& w) {
        h.db.exec("delete from accounts_dep.smena where id=:id", {{"id", welded}});
        date()->setDate(kDay.addDays(1));
        button("Button1")->click();
        EXPECT_FALSE(w.isVisible() && w.result() == QDialog::Accepted);
        return w.result();
    });
    main().Button2Click();
    ASSERT_EQ(h.messenger.messages.size(), 1u);
    EXPECT_TRUE(h.messenger.messages[0].text.contains(QStringLiteral("удалил другой пользователь")))
        << h.messenger.messages[0].text.toStdString();
    EXPECT_EQ(records(), 0);
    EXPECT_EQ(h.db.scalar("select count(*) from accounts_dep.h_tabel").toInt(), 0) << "no 0-hour day";
    EXPECT_EQ(dm().Smena1.recordCount(), 0) << "the list shows the record gone";
}

// The refusal gives both values of the field and a who-and-when line. The database keeps 12 pieces
// and 2 hours, d5 stays 2, and the log is re-read so it shows 12.
TEST_F(ShiftDialogTest, ChangeOrDeleteOfARecordAnotherDeskChangedMeanwhileIsRefusedWithBothValues) {
    const int welded = record(plant.welding, ShiftPlant::kFrame, 2);
    rollUp();
    select(welded);
    h.modal.actions.push_back([&](QDialog& w) {
        // another desk (an older client) changes the quantity while the dialog is open
        h.db.exec("update accounts_dep.smena set kol_vo=12 where id=:id", {{"id", welded}});
        edit("Edit6")->setText("5");
        button("Button1")->click();
        EXPECT_NE(w.result(), QDialog::Accepted);
        return w.result();
    });
    main().Button2Click();
    ASSERT_EQ(h.messenger.messages.size(), 1u);
    const QString text = h.messenger.messages[0].text;
    EXPECT_TRUE(text.contains(QStringLiteral("Количество: теперь «12», у вас «10»."))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("Кто и когда"))) << text.toStdString();
    EXPECT_EQ(h.db.scalar("select concat_ws('|', kol_vo, time) from accounts_dep.smena where id=:id", {{"id", welded}})
                  .toString(),
              "12|2")
        << "nothing of this desk's written";
    EXPECT_EQ(day5().toInt(), 2);
    ASSERT_TRUE(dm().Smena1.locate("id", welded));
    EXPECT_EQ(dm().Smena1.asInt("kol_vo"), 12) << "the log shows the other desk's change";

    // the log has read the record; another desk changes its hours; the delete is refused
    h.db.exec("update accounts_dep.smena set time=3 where id=:id", {{"id", welded}});
    h.messenger.clear();
    h.messenger.answers = {true};
    main().Button3Click();
    ASSERT_EQ(h.messenger.messages.size(), 2u);
    EXPECT_TRUE(h.messenger.messages[1].text.contains(QStringLiteral("Часы: теперь «3», у вас «2».")))
        << h.messenger.messages[1].text.toStdString();
    EXPECT_EQ(records(), 1);
    ASSERT_TRUE(dm().Smena1.locate("id", welded));
    EXPECT_EQ(dm().Smena1.asInt("time"), 3);
    // what the log shows now is deleted
    h.messenger.clear();
    h.messenger.answers = {true};
    // The log now holds hours 3, so the snapshot matches and the confirmed delete goes through
    // with only the question shown.
    main().Button3Click();
    EXPECT_EQ(h.messenger.messages.size(), 1u);
    EXPECT_EQ(records(), 0);
}

// Turning the welding record into a painting with colour 9010, as the other record already has, is
// refused as a duplicate, and the welding operation stays.
TEST_F(ShiftDialogTest, ChangeOntoAnotherRecordIsRefused) {
    const int welded = record(plant.welding, ShiftPlant::kFrame, 2);
    const int painted = record(plant.painting, ShiftPlant::kFrame, 4, 9010);
    select(welded);
    h.modal.actions.push_back([&](QDialog& w) {
        pickPainting();
        edit("Edit5")->setEnabled(true);
        edit("Edit5")->setText("9010");
        button("Button1")->click();
        EXPECT_EQ(h.messenger.texts(), QStringList{kDuplicate});
        EXPECT_NE(w.result(), QDialog::Accepted);
        return QDialog::Rejected;
    });
    main().Button2Click();
    EXPECT_EQ(h.db.scalar("select o_id from accounts_dep.smena where id=:id", {{"id", welded}}).toInt(), plant.welding);
    EXPECT_NE(painted, welded);
}

// With an empty log, neither the change button nor the copy action N21 opens a dialog.
TEST_F(ShiftDialogTest, ChangeOnAnEmptyShiftLogShowsNothing) {
    main().Button2Click();
    main().N21->trigger();
    EXPECT_EQ(h.modal.shown, QStringList{});
}

// The record is moved to shift 2 and the main window switched to shift 2, whose log is Smena2. The
// copy opens under the change title, and saving it unchanged is refused as a duplicate, while a
// new colour inserts a second record. The original keeps its full price and the copy takes the
// shown 0.3333. Shift 2's d5 adds both records' 4 hours to 8.
TEST_F(ShiftDialogTest, CopyIsRefusedUnchangedAndInsertedWithANewColour) {
    const int painted = record(plant.painting, ShiftPlant::kFrame, 4, 9010, 1.0 / 3.0);
    rollUp();
    // the copy is made in the second shift
    h.db.exec("update accounts_dep.smena set smena=2 where id=:id", {{"id", painted}});
    main().RadioButton2->click();
    main().Button8Click();
    ASSERT_EQ(dm().Smena2.recordCount(), 1);
    h.modal.actions.push_back([&](QDialog& w) {
        EXPECT_EQ(w.windowTitle(), "Изменение данных о позиции (11)");
        button("Button1")->click();
        EXPECT_EQ(h.messenger.texts(), QStringList{kDuplicate});
        EXPECT_NE(w.result(), QDialog::Accepted);
        edit("Edit5")->setText("3020");
        button("Button1")->click();
        return w.result();
    });
    main().N21->trigger();
    EXPECT_EQ(h.db.scalar("select string_agg(concat_ws('|', color, smena, cena, ok), ',' order by id) "
                          "from accounts_dep.smena")
                  .toString(),
              "9010|2|0.3333333333333333|no,3020|2|0.3333|no");
    EXPECT_EQ(h.db.scalar("select d5 from accounts_dep.h_tabel where w_id=12 and smena=2").toInt(), 8);
}

// The final price is the norm × 2 on a day off × 1.2 in shift 3, and the sum is quantity × price:
// 10 × 2 × 1.2 = 24 and 3 × 24 = 72, while an empty quantity gives 0. The price is shown at four
// decimals, yet the sum uses the exact price: 1000 × 0.3333333333333333 shows 333,3333, not 333,3.
TEST_F(ShiftDialogTest, PriceFieldsInTheLocalesFormat) {
    // the welding's norm price, picked into a record of the shift and day-off box given
    struct Case {
        const char* normPrice;
        int shift;
        bool dayOff;
        const char* quantity;
        const char* final;
        const char* sum;
    } cases[] = {
        {"10", 3, true, "3", "24", "72"},
        {"10", 4, false, "", "15", "0"},
        {"0.3333333333333333", 1, false, "1000", "0,3333", "333,3333"},
        {"0.12345", 1, false, "1", "0,1234", "0,1234"},
        // more decimals than a double holds: through one it would show 1,0002
        {"1.00014999999999999999", 1, false, "1", "1,0001", "1,0001"},
    };
    for (const Case& c : cases) {
        h.db.exec(QStringLiteral("update accounts_dep.norm set price=%1 where o_id=:o").arg(QLatin1String(c.normPrice)),
                  {{"o", plant.welding}});
        dm().Oper.close(); // the price list reads the new price when it opens again
        openForAdd(c.shift, c.dayOff);
        pickWelding();
        edit("Edit3")->setText(QString::fromLatin1(c.quantity));
        edit("Edit6")->clear();
        // Leaving the emptied hours fills them with 0 and recomputes the prices, and the quantity
        // is not left empty either.
        leave("Edit6");
        EXPECT_EQ(edit("Edit7")->text(), c.final) << c.normPrice;
        EXPECT_EQ(edit("Edit9")->text(), c.sum) << c.normPrice;
        EXPECT_EQ(edit("Edit6")->text(), "0");
        EXPECT_FALSE(edit("Edit3")->text().isEmpty());
    }
}

TEST_F(ShiftDialogTest, BasePriceIsTheChosenOperationsInEveryMode) {
    const int painted = record(plant.painting, ShiftPlant::kFrame, 4, 9010, 1.0 / 3.0);
    // The cursor is put on the painted record, which the change and copy below open.
    select(painted);
    // adding: none before an operation is chosen, then the chosen one's lowest norm price; a visit
    // to the list that chooses nothing (the cursor left on another row) changes nothing
    h.modal.actions.push_back([&](QDialog& w) {
        EXPECT_EQ(edit("Edit8")->text(), "");
        pickWelding();
        EXPECT_EQ(edit("Edit8")->text(), "10");
        // This answer leaves the list on the painting row without accepting, so the welding
        // description and its base price stay.
        h.modal.actions.push_front([&](QDialog& list) {
            EXPECT_TRUE(dm().Oper.locate("id", plant.painting));
            return list.result(); // left without choosing
        });
        button("Button4")->click();
        EXPECT_EQ(edit("Edit2")->text(), QStringLiteral("Рама-1; Сварка; Готовая продукция"));
        EXPECT_EQ(edit("Edit8")->text(), "10");
        edit("Edit3")->setText("3");
        leave("Edit3");
        EXPECT_EQ(edit("Edit8")->text(), "10");
        return w.result();
    });
    main().Button1->click();
    // changing and copying: the record's operation, whatever the dialog showed before
    for (QAction* open : {static_cast<QAction*>(nullptr), main().N21}) {
        h.modal.actions.push_back([&](QDialog& w) {
            EXPECT_EQ(edit("Edit8")->text(), "0,3333") << (open ? "copy" : "change");
            return w.result();
        });
        if (open)
            open->trigger();
        else
            main().Button2->click();
    }
    // Every queued answer was used, so each expected dialog did open.
    EXPECT_TRUE(h.modal.actions.empty());
}

// The sum is (quantity − rejects) × price at price 10. (10 − 1) gives 90, 10 rejects give 0, empty
// rejects count as 0 and give 70, and (12 − 2) gives 100.
TEST_F(ShiftDialogTest, SumIsTheRecordsWorthWithoutTheRejects) {
    fillWelding(); // 10 pieces at 10
    EXPECT_EQ(edit("Edit9")->text(), "100");
    const struct {
        const char* quantity;
        const char* rejects;
        const char* sum;
    } cases[] = {{"10", "1", "90"}, {"10", "10", "0"}, {"7", "", "70"}, {"12", "2", "100"}};
    for (const auto& c : cases) {
        edit("Edit3")->setText(QString::fromLatin1(c.quantity));
        edit("Edit4")->setText(QString::fromLatin1(c.rejects));
        EXPECT_EQ(edit("Edit9")->text(), c.sum) << c.quantity << " " << c.rejects;
    }
    edit("Edit3")->setText("10");
    edit("Edit4")->setText("1");
    button("Button1")->click();
    EXPECT_EQ(h.messenger.texts(), QStringList{});
    main().Button8Click();
    // The log's summa column is written with two decimals and a point, and it agrees with the
    // dialog's 90.
    EXPECT_EQ(dm().Smena1.asString("summa"), "90.00") << "the shift log counts the same";
}

// In shift 3 on a day off, the lower of the norms 12.5 and 10 is 10, × 2 × 1.2 = 24, and (5 − 1) ×
// 24 = 96. The label follows each change of the rejects. bare is the width before any text, so the
// derivation must wrap rather than widen the dialog past 700 or the bare width.
TEST_F(ShiftDialogTest, PriceWhyFollowsTheOperationThePiecesAndTheRejects) {
    QLabel* why = named<QLabel>(&dialog(), "PriceWhy");
    openForAdd(3, true);
    const int bare = dialog().sizeHint().width();
    EXPECT_EQ(why->text(), "") << "no operation chosen yet";
    pickWelding(); // norms 12.5 and 10
    edit("Edit3")->setText("5");
    edit("Edit4")->setText("1");
    EXPECT_EQ(why->text(), QStringLiteral("Норма 10,00 (наименьшая из 2) × 2 (выходной) × 1,2 (3-я смена) = 24,00; "
                                          "(5 − 1) × 24,00 = 96,00"));
    EXPECT_EQ(edit("Edit7")->text(), QLocale().toString(24)) << "the price it explains is the one saved";
    edit("Edit4")->setText("2");
    EXPECT_TRUE(why->text().endsWith(QStringLiteral("(5 − 2) × 24,00 = 72,00"))) << why->text().toStdString();
    // the derivation wraps under the prices instead of widening the dialog
    EXPECT_TRUE(why->wordWrap());
    EXPECT_LE(dialog().sizeHint().width(), std::max(bare, 700));
    EXPECT_LE(dialog().sizeHint().height(), 768);
}

// A stored record keeps its price: the label names the saved 12.50 beside today's 10.00 and sums
// (10 − 1) × 12.50 = 112.50. Picking again takes 10 and gives 90.
TEST_F(ShiftDialogTest, PriceWhyOfAStoredRecordShowsItsPriceBesideTodays) {
    select(record(plant.welding, ShiftPlant::kFrame, 4, 0, 12.5)); // today's list gives 10
    h.modal.actions.push_back([&](QDialog& w) {
        QLabel* why = named<QLabel>(&dialog(), "PriceWhy");
        EXPECT_EQ(why->text(), QStringLiteral("Норма 10,00 (наименьшая из 2). Сохранённая цена 12,50; по прейскуранту "
                                              "сегодня 10,00; (10 − 1) × 12,50 = 112,50"));
        // picked again, the record takes today's price
        pickWelding();
        EXPECT_EQ(why->text(), QStringLiteral("Норма 10,00 (наименьшая из 2); (10 − 1) × 10,00 = 90,00"));
        return w.result();
    });
    main().Button2->click();
    EXPECT_TRUE(h.modal.actions.empty());
}

// Refused at save: rejects over quantity, hours over 24, and a day that with this record passes 24
// hours, 16 + 9 = 25. Each refusal keeps the dialog's values and writes neither a record nor a
// sheet row. Then 8 hours makes exactly 24 and saves, and shift 1's d5 holds those 8.
TEST_F(ShiftDialogTest, ValuesNoRecordCanHaveAreRefusedWithTheValueAndWhy) {
    // 16 hours of the worker's day in overtime and household work already
    h.db.exec("insert into accounts_dep.smena (data, smena, w_id, i_id, o_id, cena, kol_vo, brak, color, time, ok) "
              "values ('2024-03-05', 4, 12, 101, :o, 10, 1, 0, 0, 10, 'no')",
              {{"o", plant.tankWelding}});
    h.db.exec("insert into accounts_dep.fatigue (id_o, id_p, id_nom, d_date, i_mnth, i_year, i_smena, cnt, price) "
              "values (7777, 12, 1, '2024-03-05', 3, 2024, 1, 6, 100)");
    const struct {
        const char* quantity;
        const char* rejects;
        const char* hours;
        const char* message;
    } cases[] = {
        {"2", "3", "4", "Брак (3) больше количества (2). Запись не сохранена."},
        {"10", "0", "25", "Время (25 ч.) больше, чем часов в сутках (24). Запись не сохранена."},
        {"10", "0", "9",
         "У работника за 05.03.2024 уже 16 ч. (все смены и хоз. работы); с этой записью (9 ч.) было бы 25 ч., а в "
         "сутках 24 часа. Запись не сохранена."},
    };
    fillWelding();
    for (const auto& c : cases) {
        h.messenger.clear();
        edit("Edit3")->setText(QString::fromLatin1(c.quantity));
        edit("Edit4")->setText(QString::fromLatin1(c.rejects));
        edit("Edit6")->setText(QString::fromLatin1(c.hours));
        button("Button1")->click();
        ASSERT_EQ(h.messenger.messages.size(), 1u) << c.message;
        EXPECT_EQ(h.messenger.messages[0].text, QString::fromUtf8(c.message));
        EXPECT_EQ(h.messenger.messages[0].title, "Ошибка");
        EXPECT_EQ(edit("Edit6")->text(), QString::fromLatin1(c.hours)) << "the dialog keeps its values";
    }
    EXPECT_EQ(records(), 1);
    EXPECT_EQ(h.db.scalar("select count(*) from accounts_dep.h_tabel").toInt(), 0);
    h.messenger.clear();
    edit("Edit6")->setText("8");
    button("Button1")->click();
    EXPECT_EQ(h.messenger.texts(), QStringList{});
    EXPECT_EQ(records(), 2);
    EXPECT_EQ(day5().toInt(), 8);
}

TEST_F(ShiftDialogTest, ANormPriceIsCarriedExactlyFromTheListToTheScreenAndTheRecord) {
    // more decimals than a double holds: read into one it is 1.00015, a half that rounds up
    h.db.exec("update accounts_dep.norm set price=1.00014999999999999999 where o_id=:o and price=10",
              {{"o", plant.welding}});
    fillWelding();
    leave("Edit3"); // the quantity was typed after the pick
    // The norm price is carried exactly: it shows as 1,0001 and saves as 1.0001, but the sum is
    // ten times the exact 1.00014999…, which rounds to 10,0015 instead of the shown price's
    // 10,001.
    EXPECT_EQ(edit("Edit7")->text(), "1,0001");
    EXPECT_EQ(edit("Edit8")->text(), "1,0001");
    EXPECT_EQ(edit("Edit9")->text(), "10,0015");
    button("Button1")->click();
    EXPECT_EQ(h.messenger.texts(), QStringList{});
    EXPECT_EQ(h.db.scalar("select cena::text from accounts_dep.smena").toString(), "1.0001");
}

// Records of 4 and 3 hours roll up to 7. Declining the question deletes nothing; confirming
// deletes the selected 3-hour record, rolls its own day down to 4 and re-reads the list.
TEST_F(ShiftDialogTest, DeleteFromTheMainWindowRollsUpTheRecordsOwnDay) {
    record(plant.welding, ShiftPlant::kFrame, 4);
    const int three = record(plant.painting, ShiftPlant::kFrame, 3);
    rollUp();
    ASSERT_EQ(day5().toInt(), 7);
    select(three);
    h.messenger.answers = {false};
    main().Button3Click();
    EXPECT_EQ(records(), 2);
    EXPECT_EQ(day5().toInt(), 7);
    // a date typed but not confirmed is applied first: the list shows the 8th, nothing is asked
    main().DateT->setDate(kDay.addDays(3));
    h.messenger.clear();
    main().Button3Click();
    EXPECT_EQ(h.messenger.texts(), QStringList{});
    EXPECT_EQ(records(), 2);
    EXPECT_TRUE(dm().Smena1.isEmpty());
    main().DateT->setDate(kDay);
    main().DateTChange();
    ASSERT_TRUE(dm().Smena1.locate("id", three));
    h.messenger.answers = {true};
    main().Button3Click();
    EXPECT_EQ(records(), 1);
    EXPECT_EQ(day5().toInt(), 4);
    // The date that was typed but never confirmed wrote no sheet value for its day, column d8.
    EXPECT_TRUE(h.db.scalar("select d8 from accounts_dep.h_tabel where w_id=12").isNull());
    EXPECT_EQ(dm().Smena1.recordCount(), 1) << "the list is re-read";
}

// Each case queues a dialog answer, then opens the dialog with that shift and day-off box. From
// the lowest norm 10: a day off in shift 3 gives 10 × 2 × 1.2 = 24, shift 4 gives 15, a day off in
// shift 4 gives 30, and shift 1 gives 10. The colour typed before the pick is cleared because
// welding needs none.
TEST_F(ShiftDialogTest, PickingTheOperationSetsThePriceOfTheDayAndShift) {
    struct Case {
        bool dayOff;
        int shift;
        const char* final;
    } cases[] = {{true, 3, "24"}, {false, 4, "15"}, {true, 4, "30"}, {false, 1, "10"}};
    for (const Case& c : cases) {
        // the dialog is opened for the log's shift and day-off box, and the pick is made in it
        h.modal.actions.push_back([&](QDialog& w) {
            edit("Edit3")->setText("2");
            edit("Edit5")->setText("3020");
            // Queued inside the dialog's answer with nothing ahead of it, this answers the price
            // list that Button4 opens.
            h.modal.actions.push_back([&](QDialog& list) {
                EXPECT_EQ(list.objectName(), "TForm4");
                EXPECT_EQ(dm().Oper.recNo(), 1) << "adding starts on the first row";
                EXPECT_TRUE(dm().Oper.locate("id", plant.welding));
                named<QPushButton>(&list, "Button2")->click();
                return QDialog::Accepted;
            });
            button("Button4")->click();
            EXPECT_EQ(edit("Edit2")->text(), "Рама-1; Сварка; Готовая продукция");
            EXPECT_EQ(edit("Edit7")->text(), c.final) << c.dayOff << " " << c.shift;
            EXPECT_EQ(edit("Edit8")->text(), "10") << "the lowest norm price";
            EXPECT_FALSE(edit("Edit5")->isEnabled());
            EXPECT_EQ(edit("Edit5")->text(), "");
            EXPECT_TRUE(dm().Oper.isOpen()) << "the price list stays open";
            EXPECT_FALSE(dm().Oper.filtered());
            // the record saved carries the operation, its product and the price shown
            pickWorker();
            button("Button1")->click();
            EXPECT_EQ(h.messenger.texts(), QStringList{});
            // The saved price is compared with the whole number shown. The row is then deleted, so
            // the next case's single-row query sees only its own record.
            EXPECT_EQ(h.db.scalar("select concat_ws('|', o_id, i_id, smena, (cena = :p)::text) from accounts_dep.smena",
                                  {{"p", QString::fromLatin1(c.final).toInt()}})
                          .toString(),
                      QStringLiteral("%1|%2|%3|true").arg(plant.welding).arg(ShiftPlant::kFrame).arg(c.shift));
            h.db.exec("delete from accounts_dep.smena");
            return w.result();
        });
        dialog().openFor({ShiftLogContext::Mode::Add, c.shift, kDay, c.dayOff, 0});
    }
    // the painting operation asks for a colour
    h.modal.actions.push_back([&](QDialog&) {
        h.modal.actions.push_back([&](QDialog& list) {
            EXPECT_TRUE(dm().Oper.locate("id", plant.painting));
            named<QPushButton>(&list, "Button2")->click();
            return QDialog::Accepted;
        });
        button("Button4")->click();
        EXPECT_EQ(edit("Edit2")->text(), "Рама-1; Окраска; Заготовки");
        EXPECT_TRUE(edit("Edit5")->isEnabled());
        EXPECT_EQ(edit("Edit7")->text(), "0,3333");
        return QDialog::Rejected;
    });
    dialog().openFor({ShiftLogContext::Mode::Add, 1, kDay, false, 0});
}

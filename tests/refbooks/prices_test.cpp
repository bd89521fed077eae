// Operation prices: duplicate checks, the first norm of a new price, delete, the description.
#include "refbooks/operation_prices_dialog.h"
#include "refbooks/operation_prices_steps.h"
#include "tests/refbooks/products_prices_fixture.h"

// Each test starts with two products and two operation kinds; both prices made here belong to the
// first product with product kind 0 and differ only by kind.
class PriceStepsTest : public BookDbTest {
protected:
    // Ids returned by the add helpers; they stay 0 until SetUp fills them, so the Case table in
    // the first test must be built inside the test body.
    int product = 0, otherProduct = 0, kind = 0, otherKind = 0, oper = 0, otherOper = 0;
    void SetUp() override {
        BookDbTest::SetUp();
        product = addProduct("Стол");
        otherProduct = addProduct("Стул");
        kind = addKind("Покраска");
        otherKind = addKind("Сварка");
        // The second argument of addOper is the product kind. The description test shows that 0
        // reads "Готовая продукция" and 1 reads "Заготовки".
        oper = addOper(kind, 0, product);
        // otherOper shares product and product kind with oper, so changing it to oper's kind is
        // the collision that the "change into another's" case expects.
        otherOper = addOper(otherKind, 0, product);
    }
    // Counts every price row; the save test compares it before and after each case to prove that a
    // save adds exactly one row and a refusal adds none.
    int opers() { return count("select count(*) from accounts_dep.oper"); }
};

TEST_F(PriceStepsTest, SaveRefusesTheSameKindProductAndProductKind) {
    const QString taken = "Операция с такими параметрами уже заведена!";
    // tag 1 adds a price and 2 changes the row whose id is in current. The product and kind ids
    // are always valid, so the "no product" and "no kind" cases are refused by their text fields
    // alone: " " counts as empty.
    struct Case {
        const char* name;
        int tag;
        QString productText, kindText;
        int product, kind, naimen, current;
        QString message; // empty: written
    } cases[] = {
        {"no product", 1, " ", "Покраска", product, kind, 1, 0, "Все поля должны быть заполнены!"},
        {"no kind", 1, "Стол", "", product, kind, 1, 0, "Все поля должны быть заполнены!"},
        {"add the same", 1, "Стол", "Покраска", product, kind, 0, 0, taken},
        {"change into another's", 2, "Стол", "Покраска", product, kind, 0, otherOper, taken},
        {"change, own row unchanged", 2, "Стол", "Покраска", product, kind, 0, oper, ""},
        {"add, blanks instead of finished", 1, "Стол", "Покраска", product, kind, 1, 0, ""},
        {"add, other product", 1, "Стул", "Покраска", otherProduct, kind, 0, 0, ""},
    };
    // The cases share one database and run in order. The row added by "add, blanks instead of
    // finished" stays, which is what the final check relies on.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        messenger.clear();
        const int before = opers();
        // reportOperationPriceSave turns the outcome into true or false and posts at most one
        // message. saved must be true exactly when the case expects no message.
        const bool saved =
            reportOperationPriceSave(messenger,
                                     // tag 1 adds (id 0), 2 changes the current price
                                     saveOperationPrice(dm.ADO_DB, {c.tag == 1 ? 0 : c.current, c.productText,
                                                                    c.kindText, c.naimen, c.product, c.kind}));
        EXPECT_EQ(saved, c.message.isEmpty());
        if (c.message.isEmpty()) {
            EXPECT_TRUE(messenger.messages.empty());
            // An add raises the row count by one. A change rewrites its row in place, so the count
            // stays the same even when the change succeeds.
            EXPECT_EQ(opers(), before + (c.tag == 1 ? 1 : 0));
        } else {
            // A refused save shows exactly one message titled "Ошибка" and writes nothing.
            ASSERT_EQ(messenger.messages.size(), 1u);
            EXPECT_EQ(messenger.messages[0].text, c.message);
            EXPECT_EQ(messenger.messages[0].title, "Ошибка");
            EXPECT_EQ(opers(), before);
        }
    }
    // The duplicate key includes the product kind: kind, product and naimen 1 differ from oper's
    // naimen 0, so this row was accepted exactly once.
    EXPECT_EQ(count("select count(*) from accounts_dep.oper where vid=:k and i_id=:p and naimen=1",
                    {{"k", kind}, {"p", product}}),
              1);
}

TEST_F(PriceStepsTest, ChangeRewritesKindProductKindAndProduct) {
    // Changes all three key columns of oper at once; the new combination clashes with no existing
    // row, so the save goes through.
    ASSERT_EQ(saveOperationPrice(dm.ADO_DB, {oper, "Стул", "Сварка", 1, otherProduct, otherKind}), Outcome::Saved);
    // The three columns are joined with '|' so a single scalar compares them. For example, if
    // otherKind is 4 and otherProduct is 2, the expected text is "4|1|2".
    EXPECT_EQ(
        db.scalar("select vid||'|'||naimen||'|'||i_id from accounts_dep.oper where id=:id", {{"id", oper}}).toString(),
        QString("%1|1|%2").arg(otherKind).arg(otherProduct));
}

// Nothing invents a norm: a new price has none until its first norm is entered, and is listed
// only from then on; one left without a norm is withdrawn.
TEST_F(PriceStepsTest, NewPriceHasNoNormUntilOneIsEnteredAndIsWithdrawnWithoutOne) {
    dm.Oper.open();
    // listed is the number of rows the Oper dataset shows before the new price exists.
    const int listed = dm.Oper.recordCount();
    const Outcome saved = saveOperationPrice(dm.ADO_DB, {0, "Стул", "Сварка", 0, otherProduct, otherKind});
    ASSERT_EQ(saved, Outcome::Saved);
    // saved.id is the id of the inserted row. It is the only price on otherProduct, because the
    // SetUp prices all use product.
    EXPECT_EQ(saved.id, db.scalar("select id from accounts_dep.oper where i_id=:p", {{"p", otherProduct}}).toInt());
    EXPECT_EQ(count("select count(*) from accounts_dep.norm where o_id=:o", {{"o", saved.id}}), 0);
    // The requery still shows listed rows, so the normless price is not in the dataset.
    dm.Oper.reopen();
    EXPECT_EQ(dm.Oper.recordCount(), listed);

    // One norm of 1 priced 4.5 is entered for the new price.
    db.exec("insert into accounts_dep.norm (o_id, norma, prize, price) values (:o, 1, 0, 4.5)", {{"o", saved.id}});
    // withdrawPriceWithoutNorms returns false and keeps the price once the price has a norm.
    EXPECT_FALSE(withdrawPriceWithoutNorms(dm.ADO_DB, saved.id));
    dm.Oper.reopen();
    ASSERT_TRUE(dm.Oper.locate("id", saved.id));
    // The list's cena column carries the price of the norm just entered.
    EXPECT_EQ(dm.Oper.asDecimal("cena"), "4.5");

    // Same product and kind but product kind 1, so this is a separate price rather than a
    // duplicate of saved.
    const Outcome bare = saveOperationPrice(dm.ADO_DB, {0, "Стул", "Сварка", 1, otherProduct, otherKind});
    ASSERT_EQ(bare, Outcome::Saved);
    EXPECT_NE(bare.id, saved.id);
    // With no norm, the price is withdrawn: the call returns true and deletes only that row.
    EXPECT_TRUE(withdrawPriceWithoutNorms(dm.ADO_DB, bare.id));
    EXPECT_EQ(count("select count(*) from accounts_dep.oper where id=:o", {{"o", bare.id}}), 0);
    EXPECT_EQ(count("select count(*) from accounts_dep.oper where id=:o", {{"o", saved.id}}), 1);
    // On failure, the message texts are printed joined with '|'.
    EXPECT_TRUE(messenger.messages.empty()) << messenger.texts().join('|').toStdString();
}

TEST_F(PriceStepsTest, DeleteLeavesNormsAndIsRefusedWhileRecordsUseThePrice) {
    // A shift record referring to oper makes oper in use, so its delete must be refused.
    addRecord(product, oper, QDate(2024, 3, 1));
    QList<Change> notices;
    // Each change notice emitted by the connection is collected, so the test can count what the
    // deletes announced.
    QObject::connect(&dm.ADO_DB.notices(), &Notices::changed, [&](const Change& c) { notices << c; });
    // The refusal keeps both the price row and the shift record that uses it.
    EXPECT_EQ(deleteOperationPrice(dm.ADO_DB, oper), Outcome::InUse);
    EXPECT_EQ(count("select count(*) from accounts_dep.oper where id=:o", {{"o", oper}}), 1);
    EXPECT_EQ(count("select count(*) from accounts_dep.smena where o_id=:o", {{"o", oper}}), 1);

    // Counted before the delete: deleting a price must leave its norm rows untouched.
    const int norms = count("select count(*) from accounts_dep.norm where o_id=:o", {{"o", otherOper}});
    EXPECT_TRUE(notices.isEmpty()) << "a refused delete changes nothing";
    EXPECT_EQ(deleteOperationPrice(dm.ADO_DB, otherOper), Outcome::Deleted);
    EXPECT_EQ(count("select count(*) from accounts_dep.oper where id=:o", {{"o", otherOper}}), 0);
    EXPECT_EQ(count("select count(*) from accounts_dep.norm where o_id=:o", {{"o", otherOper}}), norms);
    // A successful delete emits exactly one notice, of kind OperationPrices and carrying the
    // deleted id.
    ASSERT_EQ(notices.size(), 1);
    EXPECT_EQ(notices[0].kind, Change::OperationPrices);
    EXPECT_EQ(notices[0].id, otherOper);
    EXPECT_TRUE(messenger.messages.empty());
}

TEST_F(PriceStepsTest, DescriptionReadsMarkKindAndProductKind) {
    // The mark has an apostrophe and two trailing blanks, which the description must drop.
    const int quoted = addProduct("Д'Артаньян  ");
    const int blanks = addOper(kind, 1, quoted);
    dm.Oper.open();
    ASSERT_TRUE(dm.Oper.locate("id", blanks));
    // The description joins mark, kind name and product-kind name with "; ". Here the mark's
    // trailing blanks are gone and product kind 1 reads "Заготовки".
    EXPECT_EQ(operationDescription(dm.ADO_DB, dm.Oper), "Д'Артаньян; Покраска; Заготовки");
    ASSERT_TRUE(dm.Oper.locate("id", oper));
    // Product kind 0 reads "Готовая продукция".
    EXPECT_EQ(operationDescription(dm.ADO_DB, dm.Oper), "Стол; Покраска; Готовая продукция");
}

// ---------------------------------------------------------------------------- windows
#include "app/main_window.h"
#include "refbooks/norms_window.h"
#include "refbooks/operation_prices_list.h"
#include "shift/shift_record_dialog.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QLocale>
#include <QTableView>

class PriceWindowsTest : public BookWindowTest {
protected:
    // The list window is the program's Form4 instance.
    TForm4& list() { return *h.forms->Form4; }
    QCheckBox* pricesBox() { return named<QCheckBox>(&list(), "CheckBox1"); }
    // The user double-clicks the row the list stands on.
    void doubleClick() {
        auto* grid = named<QTableView>(&list(), "DBGrid1");
        // The signal is emitted directly for the grid's current index, so the handler runs without
        // a mouse.
        emit grid->doubleClicked(grid->currentIndex());
    }
};

// A new price gets its first norm at once: its norms window opens after the save. Nothing invents
// a norm priced 0 (the database has no trigger for it).
TEST_F(PriceWindowsTest, NewPriceMadeByPickingGetsItsFirstNormEnteredAtOnce) {
    // Everything below needs the database connection of the whole program.
    ASSERT_TRUE(h.connected);
    const int product = addProduct("Стол");
    const int kind = addKind("Сварка");
    // Fills the dialog by picking, as the user does, and saves it; then acts in the norms window.
    auto addByPicking = [&](int productKind, const std::function<void(QDialog&)>& inNorms) {
        // productKind and inNorms are captured by value because the dialog only shows after
        // addByPicking has returned, when the next Button1 of the list is pressed. By-reference
        // captures of the parameters would dangle.
        whileShown([&, productKind, inNorms](QDialog& dialog) {
            EXPECT_EQ(dialog.windowTitle(), "Заведение новой цены за операцию");
            whileShown([&](QDialog& products) {
                ASSERT_TRUE(dm().Izdel.locate("id", product));
                ctl(products, "Button2")->click();
            });
            // Each window handler is registered before the click that opens that window: Button3
            // opens the products list and Button4 opens the kinds list.
            ctl(dialog, "Button3")->click();
            whileShown([&](QDialog& kinds) {
                EXPECT_EQ(kinds.objectName(), "TForm8");
                ASSERT_TRUE(dm().Vid_oper.locate("id", kind));
                ctl(kinds, "Button2")->click();
            });
            ctl(dialog, "Button4")->click();
            EXPECT_EQ(ctl<QLineEdit>(dialog, "Edit1")->text(), "Стол");
            EXPECT_EQ(ctl<QLineEdit>(dialog, "Edit2")->text(), "Сварка");
            // Index 1 gives "Заготовки", as the nmn check after the save shows.
            ctl<QComboBox>(dialog, "ComboBox1")->setCurrentIndex(productKind);
            whileShown(inNorms);
            ctl(dialog, "Button1")->click();
            EXPECT_FALSE(dialog.isVisible());
        });
    };
    whileShown([&](QDialog& prices) {
        EXPECT_EQ(prices.objectName(), "TForm4");
        addByPicking(1, [&](QDialog& norms) {
            EXPECT_EQ(norms.objectName(), "TForm22");
            auto* grid = named<QTableView>(&norms, "DBGrid1");
            ASSERT_NE(grid, nullptr);
            QAbstractItemModel& m = *grid->model();
            EXPECT_EQ(m.rowCount(), 1); // a blank row to type the first norm into
            EXPECT_EQ(m.index(0, 1).data().toString(), "");
            // The cell is made current before setData, so each value goes into the edited cell of
            // the blank row; the comma is accepted as the decimal separator.
            grid->setCurrentIndex(m.index(0, 0));
            ASSERT_TRUE(m.setData(m.index(0, 0), "1", Qt::EditRole));
            grid->setCurrentIndex(m.index(0, 1));
            ASSERT_TRUE(m.setData(m.index(0, 1), "12,5", Qt::EditRole));
            ctl(norms, "Button1")->click();
        });
        // Button1 of the list opens the add dialog where the handler of addByPicking runs; the new
        // price then shows norm 1 at 12.5.
        ctl(prices, "Button1")->click();
        EXPECT_EQ(column(prices, "MARKA"), QStringList{"Стол"});
        EXPECT_EQ(column(prices, "nmn"), QStringList{"Заготовки"});
        EXPECT_EQ(column(prices, "norma"), QStringList{"1"});
        EXPECT_EQ(dm().Oper.asDecimal("cena"), "12.5");
        // left without a norm, the second one is withdrawn: it could never be listed or picked
        addByPicking(0, [&](QDialog& norms) { ctl(norms, "Button1")->click(); });
        ctl(prices, "Button1")->click();
        EXPECT_EQ(column(prices, "MARKA"), QStringList{"Стол"});
        // Handler for the norms window opened by the double-click below: the kept price still has
        // its single norm, shown with two decimals and the locale's decimal point.
        whileShown([&](QDialog& norms) {
            EXPECT_EQ(norms.objectName(), "TForm22");
            auto* grid = named<QTableView>(&norms, "DBGrid1");
            ASSERT_NE(grid, nullptr);
            EXPECT_EQ(grid->model()->rowCount(), 1);
            EXPECT_EQ(grid->model()->index(0, 1).data().toString(),
                      QStringLiteral("12") + QLocale().decimalPoint() + QStringLiteral("50"));
        });
        // With the prices box ticked, a double-click in browse mode opens the norms window.
        ctl<QCheckBox>(prices, "CheckBox1")->setChecked(true);
        doubleClick();
    });
    // Opening the list from the menu runs all the handlers above inside this call.
    h.forms->Form1->N4->trigger();
    // One list, then for each add: the dialog, products, kinds and norms; finally the norms window
    // from the double-click.
    EXPECT_EQ(h.modal.shown, (QStringList{"TForm4", "TForm10", "TForm3", "TForm8", "TForm22", "TForm10", "TForm3",
                                          "TForm8", "TForm22", "TForm22"}));
    // Only one price remains for the pair, so the withdrawn second price is gone.
    EXPECT_EQ(count("select count(*) from accounts_dep.oper where i_id=:p and vid=:k", {{"p", product}, {"k", kind}}),
              1);
    EXPECT_EQ(count("select count(*) from accounts_dep.oper o where i_id=:p and naimen=1 and exists (select 1 from "
                    "accounts_dep.norm n where n.o_id=o.id and n.norma=1 and n.price=12.5)",
                    {{"p", product}}),
              1);
    // No norm anywhere has a price of 0 or null.
    EXPECT_EQ(count("select count(*) from accounts_dep.norm where price=0 or price is null"), 0);
    // Closing the list also closes its dataset.
    EXPECT_FALSE(dm().Oper.isOpen());
    EXPECT_EQ(h.messenger.texts(), QStringList{"Цена за операцию не записана: у неё нет ни одной нормы."});
}

TEST_F(PriceWindowsTest, DoubleClickChangesOrOpensNormsInBrowseAndAlwaysPicksInPickMode) {
    ASSERT_TRUE(h.connected);
    const int product = addProduct("Стол");
    const int kind = addKind("Сварка");
    const int oper = addOper(kind, 1, product);
    // Tag 0 is browse mode: an unticked box opens the change dialog TForm10 and a ticked one opens
    // the norms window TForm22. Tag 1 picks and closes the list whatever the box says.
    struct Case {
        int tag;
        bool pricesTicked;
        QString opened; // window shown by the double-click; empty: the list closed by picking
    } cases[] = {{0, false, "TForm10"}, {0, true, "TForm22"}, {1, true, ""}, {1, false, ""}};
    // Opened here so locate works in the browse cases, where the list itself is never shown.
    dm().Oper.open();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.opened.toStdString() + (c.pricesTicked ? " ticked" : ""));
        h.modal.shown.clear();
        list().Tag = c.tag;
        pricesBox()->setChecked(c.pricesTicked);
        ASSERT_TRUE(dm().Oper.locate("id", oper));
        bool picked = false;
        // In pick mode, openForPick shows the list and the double-click inside it closes it. The
        // callback receives the picked row, and picked becomes true only if its id is oper.
        if (c.tag != 0) {
            whileShown([&](QDialog& l) {
                doubleClick();
                EXPECT_FALSE(l.isVisible());
            });
            list().openForPick(1, [&](const Dataset& row) { picked = row.asInt("id") == oper; });
            EXPECT_TRUE(picked);
            EXPECT_EQ(h.modal.shown, QStringList{"TForm4"});
        } else {
            if (c.opened == "TForm10") {
                // the dialog shows the price's product, kind and product kind
                whileShown([&](QDialog& dialog) {
                    EXPECT_EQ(ctl<QLineEdit>(dialog, "Edit1")->text(), "Стол");
                    EXPECT_EQ(ctl<QLineEdit>(dialog, "Edit2")->text(), "Сварка");
                    EXPECT_EQ(ctl<QComboBox>(dialog, "ComboBox1")->currentIndex(), 1);
                });
            }
            // In browse mode the double-click is sent straight to the hidden list; only the window
            // it opens is recorded.
            doubleClick();
            EXPECT_EQ(h.modal.shown, QStringList{c.opened});
        }
    }
    EXPECT_TRUE(h.modal.actions.empty());
}

TEST_F(PriceWindowsTest, SearchContainsTheTrimmedTextAsTyped) {
    ASSERT_TRUE(h.connected);
    const int kind = addKind("Сварка");
    // Each of the three marks gets its own product and a price of the same kind.
    for (const char* mark : {"Д'Артаньян", "Стол Д'Арт", "Дверь"})
        addOper(kind, 0, addProduct(QString::fromUtf8(mark)));
    whileShown([&](QDialog& prices) {
        auto* search = ctl<QLineEdit>(prices, "Edit1");
        search->setVisible(true);
        // Each search text matches marks containing it, ignoring letter case and blanks around it.
        // "'арт" matches "Арт", "Д'Арт" also matches mid-mark in "Стол Д'Арт", and blank or empty
        // text lists every mark in alphabetical order.
        const std::pair<QString, QStringList> cases[] = {
            {"'арт", {"Д'Артаньян", "Стол Д'Арт"}},
            {"   ", {"Д'Артаньян", "Дверь", "Стол Д'Арт"}},
            {"Д'Арт", {"Д'Артаньян", "Стол Д'Арт"}},
            {"", {"Д'Артаньян", "Дверь", "Стол Д'Арт"}},
        };
        for (const auto& [text, marks] : cases) {
            search->setText(text);
            EXPECT_EQ(column(prices, "MARKA"), marks) << text.toStdString();
        }
    });
    h.forms->Form1->N4->trigger();
    EXPECT_TRUE(h.messenger.messages.empty()) << h.messenger.texts().join('|').toStdString();
}

TEST_F(PriceWindowsTest, DeleteAsksAndExcelHandsTheWorkbookOver) {
    ASSERT_TRUE(h.connected);
    const int kind = addKind("Сварка");
    const int oper = addOper(kind, 0, addProduct("Стол"));
    addOper(kind, 1, addProduct("Стул"));
    // The first delete confirmation is answered no, the second yes.
    h.messenger.answers = {false, true};
    whileShown([&](QDialog& prices) {
        ASSERT_TRUE(dm().Oper.locate("id", oper));
        // Declined, so both rows stay.
        ctl(prices, "Button3")->click();
        EXPECT_EQ(column(prices, "MARKA").size(), 2);
        ASSERT_TRUE(dm().Oper.locate("id", oper));
        // Accepted: only the other product's price remains.
        ctl(prices, "Button3")->click();
        EXPECT_EQ(column(prices, "MARKA"), QStringList{"Стул"});
        // Button5 hands the list over to the spreadsheet, which records exactly one opened
        // workbook.
        ctl(prices, "Button5")->click();
    });
    h.forms->Form1->N4->trigger();
    EXPECT_EQ(h.messenger.texts(), (QStringList{"Удалить операцию?", "Удалить операцию?"}));
    EXPECT_EQ(h.messenger.messages[0].title, "Удаление");
    // The deleted price keeps the single norm that addOper gave it.
    EXPECT_EQ(count("select count(*) from accounts_dep.norm where o_id=:o", {{"o", oper}}), 1);
    EXPECT_EQ(h.spreadsheet.opened.size(), 1);
}

TEST_F(PriceWindowsTest, PickIntoTheShiftRecordSetsPriceAndDescription) {
    ASSERT_TRUE(h.connected);
    const int kind = addKind("Покраска");
    const int product = addProduct("Д'Артаньян");
    // cheap has product kind 1 with norms 12, 10 and 11; the other price has product kind 0 with
    // norm 3.
    const int cheap = addOper(kind, 1, product, {"12", "10", "11"});
    addOper(kind, 0, product, {"3"});
    TForm11& record = *h.forms->Form11;
    // Passed to whileShown; the test expects it to be false once the list has closed.
    bool listOpen = true;
    // a new record of shift 3 on a day off
    whileShown([&](QDialog& shown) {
        whileShown(
            [&](QDialog& prices) {
                EXPECT_EQ(prices.objectName(), "TForm4");
                // In pick mode Button2 reads "Выбрать"; the search text is typed before the row is
                // located, and the located row is still picked.
                EXPECT_EQ(ctl(prices, "Button2")->text(), "Выбрать");
                ctl<QLineEdit>(prices, "Edit1")->setText("Д'");
                ASSERT_TRUE(dm().Oper.locate("id", cheap));
                ctl(prices, "Button2")->click();
            },
            &listOpen);
        // Button4 of the record dialog opens the prices list, whose handler is already registered.
        ctl(shown, "Button4")->click();
    });
    // Opening the record in add mode for shift 3 on that date runs both handlers.
    record.openFor({ShiftLogContext::Mode::Add, 3, QDate(2024, 3, 5), true, 0});
    EXPECT_FALSE(listOpen);
    // the cheaper operation (lowest norm 10, not 3) of the product, at twice 1.2 times its price
    EXPECT_EQ(ctl<QLineEdit>(record, "Edit2")->text(), "Д'Артаньян; Покраска; Заготовки");
    EXPECT_EQ(ctl<QLineEdit>(record, "Edit8")->text(), "10");
    EXPECT_EQ(ctl<QLineEdit>(record, "Edit7")->text(), "24");
    // After the pick the dataset stays open, its search filter is removed and the search box is
    // hidden again.
    EXPECT_TRUE(dm().Oper.isOpen());
    EXPECT_FALSE(dm().Oper.filtered());
    EXPECT_FALSE(list().Edit1->isVisibleTo(&list()));
    EXPECT_TRUE(h.messenger.messages.empty()) << h.messenger.texts().join('|').toStdString();
}

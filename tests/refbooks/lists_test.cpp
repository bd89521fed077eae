// What every reference list shares: the search box, its keys and its persistence, the browse and
// pick openers, the choose action and the focus on activation. Exercised through the workers and
// operation kinds lists.
#include "refbooks/operation_kinds_list.h"
#include "refbooks/reference_list.h"
#include "refbooks/workers_list.h"
#include "tests/refbooks/lists_fixture.h"

#include <QApplication>
#include <iostream>

// Each case runs searchMatches directly, with no window and no database.
TEST(SearchFilterTest, TypedTextMatchesLiterallyLetterCaseAside) {
    using Rule = ReferenceList::SearchRule;
    // A rule given only a field matches at the beginning of the value; Contains has to be asked
    // for.
    const Rule begins{"fio"};
    const Rule contains{"marka", Rule::Match::Contains};
    struct Case {
        Rule rule;
        QString text, value;
        bool found;
    };
    // Spaces in the typed text count literally: " кр " matches " кр угл" but not "кр угл". A
    // single apostrophe is an ordinary character, and "''" looks for two of them in a row.
    const Case cases[] = {
        {begins, "Ив", "Иванов И.И.", true},
        {begins, "ив", "ИВАНОВ", true},
        {begins, "ов", "Иванов И.И.", false},
        {contains, "ст-1", "Пресс СТ-12", true},
        {contains, "СТ-2", "Пресс СТ-12", false},
        {begins, " кр ", " кр угл", true},
        {begins, " кр ", "кр угл", false},
        {begins, "О'Нил", "О'Нил Д.", true},
        {begins, "'", "О'Нил Д.", false},
        {contains, "'", "О'Нил Д.", true},
        // Characters that were wildcards or escapes in a pattern language match only themselves.
        {begins, "%a\\", "%a\\b", true},
        {begins, "%a", "xa", false},
        {begins, "%", "%", true},
        {begins, "%", "abc", false},
        {contains, "a_c", "xabcx", false},
        {contains, "a_c", "xa_cx", true},
        {begins, "\\", "\\x", true},
        {begins, "\\", "x", false},
        {contains, "''", "O'Neil", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(searchMatches(c.rule, c.text, c.value), c.found)
            << c.text.toStdString() << " in " << c.value.toStdString();
}

// The five workers sort as Иванов, Ивашов, О'Нил, Петров, Сидоров. The tests reach rows by these
// positions, with recNo counted from 1.
class ListConventionsTest : public ListsTest {
protected:
    void SetUp() override {
        for (const char* fio : {"Иванов И.И.", "Ивашов А.А.", "Петров П.П.", "О'Нил Д.", "Сидоров С.С."})
            addWorker(QString::fromUtf8(fio));
    }
    TForm5& workers() { return *h.forms->Form5; }
};

TEST_F(ListConventionsTest, SearchBoxFiltersByTheBeginningAndMatchesApostrophesLiterally) {
    // The action is queued first and runs once openForBrowse shows the list modally. Every
    // whileShown call has to come before the opener it is meant for.
    whileShown([&](QDialog& w) {
        QLineEdit* box = edit(w);
        box->setText(QStringLiteral("Ив"));
        EXPECT_EQ(column(w, "fio"), (QStringList{"Иванов И.И.", "Ивашов А.А."}));
        // "ов" occurs only inside names, so a begins-with search finds no row.
        box->setText(QStringLiteral("ов")); // in the middle of names only: begins-with finds none
        EXPECT_TRUE(column(w, "fio").isEmpty());
        box->setText(QStringLiteral("О'Н"));
        EXPECT_EQ(column(w, "fio"), QStringList{"О'Нил Д."});
        box->setText(QStringLiteral("п")); // letter case is ignored
        EXPECT_EQ(column(w, "fio"), QStringList{"Петров П.П."});
        box->clear();
        EXPECT_EQ(column(w, "fio").size(), 5);
        // An emptied box removes the filter altogether instead of leaving a filter that matches
        // everything.
        EXPECT_FALSE(workers().dataset().filtered());
    });
    workers().openForBrowse();
    // The filter never raised a message, including for the apostrophe.
    EXPECT_TRUE(h.messenger.messages.empty()) << h.messenger.texts().join("; ").toStdString();
}

TEST_F(ListConventionsTest, UpAndDownMoveTheDatasetAndOtherNonCharacterKeysAreDiscarded) {
    whileShown([&](QDialog& w) {
        QLineEdit* box = edit(w);
        Dataset& ds = workers().dataset();
        ds.first();
        // Two Down presses from the first row land on the third, "О'Нил Д.", and Up goes back to
        // the second.
        QTest::keyClick(box, Qt::Key_Down);
        QTest::keyClick(box, Qt::Key_Down);
        EXPECT_EQ(ds.recNo(), 3);
        EXPECT_EQ(current(w, "fio"), "О'Нил Д.");
        QTest::keyClick(box, Qt::Key_Up);
        EXPECT_EQ(ds.recNo(), 2);

        // The type helper sends each Cyrillic character as its own key event, since QTest's key
        // clicks handle only ASCII.
        type(box, QStringLiteral("Пет"));
        EXPECT_EQ(box->text(), "Пет");
        EXPECT_EQ(column(w, "fio"), QStringList{"Петров П.П."});
        box->setCursorPosition(0);
        // Delete, End and Right are all discarded: the text keeps its "П" and the cursor stays at
        // 0, where End would have moved it.
        QTest::keyClick(box, Qt::Key_Delete);
        QTest::keyClick(box, Qt::Key_End);
        QTest::keyClick(box, Qt::Key_Right);
        EXPECT_EQ(box->text(), "Пет");
        EXPECT_EQ(box->cursorPosition(), 0);
        box->setCursorPosition(3);
        // Left is discarded too, so the cursor is still at 3 and Backspace removes the "т".
        QTest::keyClick(box, Qt::Key_Left);
        QTest::keyClick(box, Qt::Key_Backspace);
        EXPECT_EQ(box->text(), "Пе");
    });
    workers().openForBrowse();
}

TEST_F(ListConventionsTest, BrowseKeepsTheSearchBetweenOpeningsAndAPickClearsIt) {
    // The browse window closes as soon as the text is set, carrying the search away with it.
    whileShown([&](QDialog& w) { edit(w)->setText(QStringLiteral("Ив")); });
    workers().openForBrowse();
    // Closing the browse window closes the workers dataset.
    EXPECT_FALSE(dm().Workers.isOpen());

    QStringList second;
    whileShown([&](QDialog& w) {
        EXPECT_EQ(edit(w)->text(), "Ив");
        second = column(w, "fio");
    });
    workers().openForBrowse();
    // The remembered text is applied again on the next browse, which brings back the same two
    // rows.
    EXPECT_EQ(second, (QStringList{"Иванов И.И.", "Ивашов А.А."}));

    int rowsInPick = 0;
    whileShown([&](QDialog& w) {
        // A pick starts with an empty box, and so with all five rows.
        EXPECT_TRUE(edit(w)->text().isEmpty());
        rowsInPick = column(w, "fio").size();
    });
    workers().pickWorker(1, [](const PickedWorker&) {});
    EXPECT_EQ(rowsInPick, 5);
}

TEST_F(ListConventionsTest, OpenersSetModeCaptionsDefaultButtonAndVisibleButtons) {
    struct Seen {
        int tag = -1;
        QString caption;
        bool chooseDefault = false, addDefault = false, addVisible = false, deleteVisible = false,
             searchVisible = false;
    };
    // The queued action fills the given Seen while the next window is up. look is called just
    // before each opener, because actions are taken in the order they were queued.
    auto look = [&](Seen& s) {
        whileShown([&s, this](QDialog& w) {
            s = {workers().Tag,
                 button(w, "Button2")->text(),
                 button(w, "Button2")->isDefault(),
                 button(w, "Button1")->isDefault(),
                 button(w, "Button1")->isVisible(),
                 button(w, "Button3")->isVisible(),
                 edit(w)->isVisible()};
        });
    };
    Seen pick, browse;
    look(pick);
    workers().pickWorker(24, [](const PickedWorker&) {});
    look(browse);
    workers().openForBrowse();

    // The tag is the first argument of pickWorker; a browse sets it to 0.
    EXPECT_EQ(pick.tag, 24);
    EXPECT_EQ(pick.caption, "Выбрать");
    EXPECT_TRUE(pick.chooseDefault);
    EXPECT_FALSE(pick.addVisible);
    EXPECT_FALSE(pick.deleteVisible);
    EXPECT_TRUE(pick.searchVisible);

    EXPECT_EQ(browse.tag, 0);
    EXPECT_EQ(browse.caption, "Изменить");
    EXPECT_FALSE(browse.chooseDefault);
    EXPECT_TRUE(browse.addDefault);
    EXPECT_TRUE(browse.addVisible);
    EXPECT_TRUE(browse.deleteVisible);
}

TEST_F(ListConventionsTest, TheSearchBoxVisibilityCarriesOverFromTheLastPick) {
    TForm8& kinds = *h.forms->Form8;
    addKind(QStringLiteral("Сборка"));
    bool visible = true;
    whileShown([&](QDialog& w) { visible = edit(w)->isVisible(); });
    kinds.openForBrowse();
    // The operation kinds list starts with its search box hidden when browsed.
    EXPECT_FALSE(visible) << "hidden at start";

    ReferenceList::PickOptions o;
    // The options in after apply once the pick window has closed.
    o.after.chooseNotDefault = true;
    o.after.hideSearch = true;
    o.after.closeDataset = true;
    whileShown([&](QDialog& w) { visible = edit(w)->isVisible(); });
    kinds.openForPick(
        1, [](const Dataset&) {}, o);
    EXPECT_TRUE(visible) << "every pick shows it";

    whileShown([&](QDialog& w) { visible = edit(w)->isVisible(); });
    kinds.openForBrowse();
    // The box stays hidden on the next browse because the pick's hideSearch option hid it.
    EXPECT_FALSE(visible) << "the caller hid it after its pick";
    // The closeDataset option leaves the kinds dataset closed after the pick.
    EXPECT_FALSE(dm().Vid_oper.isOpen());
}

TEST_F(ListConventionsTest, DoubleClickInPickModeHandsTheRowOverLikeTheChooseButton) {
    bool open = true;
    whileShown(
        [&](QDialog& w) {
            auto* grid = named<DBGrid>(&w, "DBGrid1");
            // Model row 2 counts from zero, so the click hits the third row, "О'Нил Д.".
            const QPoint at = grid->visualRect(grid->model()->index(2, 0)).center();
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, {}, at);
            // The first click selects the row, and the double click then chooses it as the choose
            // button would.
            QTest::mouseDClick(grid->viewport(), Qt::LeftButton, {}, at);
        },
        &open);
    QString chosen;
    // pickWorker returns true only when a row was handed to the callback.
    EXPECT_TRUE(workers().pickWorker(1, [&](const PickedWorker& p) { chosen = p.fio; }));
    EXPECT_EQ(chosen, "О'Нил Д.");
    EXPECT_FALSE(open);
}

TEST_F(ListConventionsTest, ClosingWithoutChoosingHandsNothingOver) {
    bool called = false;
    // Button4 closes the list without choosing, so the callback is never run and pickWorker
    // returns false.
    whileShown([&](QDialog& w) { button(w, "Button4")->click(); });
    EXPECT_FALSE(workers().pickWorker(1, [&](const PickedWorker&) { called = true; }));
    EXPECT_FALSE(called);
}

TEST_F(ListConventionsTest, TheSearchBoxTakesTheFocusWhenTheListIsShown) {
    bool focused = false;
    whileShown([&](QDialog& w) {
        // Activating the window and processing its events is what moves the focus into the search
        // box.
        w.activateWindow();
        QApplication::processEvents();
        focused = QApplication::focusWidget() == edit(w);
    });
    workers().openForBrowse();
    EXPECT_TRUE(focused);
}

// The lists by keyboard: Insert adds, Enter on the list changes the row (picks it, when picking),
// Delete asks before deleting; Tab leaves the list instead of walking its cells.
TEST_F(ListConventionsTest, KeysAddChangeDeleteAndPick) {
    const int workersBefore = count("select count(*) from cmn_contractor.person");
    QStringList opened;
    // Each key on a list just shown, standing on "О'Нил Д."
    auto onList = [&](const std::function<void(DBGrid*)>& press) {
        whileShown([&, press](QDialog& w) {
            w.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
            auto* grid = named<DBGrid>(&w, "DBGrid1");
            // The activation puts the focus into the search box once its events have come.
            for (int i = 0; i < 50 && QApplication::focusWidget() != grid; ++i) {
                QTest::qWait(10);
                w.activateWindow();
                grid->setFocus();
            }
            ASSERT_EQ(QApplication::focusWidget(), grid);
            // Row 3 is "О'Нил Д.", whose name should appear in the change dialog that Enter opens.
            dm().Workers.setRecNo(3);
            press(grid);
        });
        workers().openForBrowse();
    };
    // Insert and Enter each open the worker dialog. The nested action records the dialog's object
    // name and its Edit1 text, then closes it.
    for (Qt::Key key : {Qt::Key_Insert, Qt::Key_Return})
        onList([&](DBGrid* grid) {
            h.modal.actions.push_back([&](QDialog& d) {
                opened << d.objectName() + u' ' + named<QLineEdit>(&d, "Edit1")->text();
                return int(QDialog::Rejected);
            });
            QTest::keyClick(grid, key);
            // Clearing the queue keeps a nested action that was not used from catching a later
            // window.
            h.modal.actions.clear();
        });
    onList([&](DBGrid* grid) {
        // The Delete question is answered no, so the worker count is still unchanged at the end.
        h.messenger.answers = {false};
        QTest::keyClick(grid, Qt::Key_Delete);
        ASSERT_EQ(h.messenger.messages.size(), 1u);
        EXPECT_EQ(h.messenger.messages[0].title, "Удаление");
        grid->setFocus();
        // Tab moves the focus out of the grid instead of walking its cells.
        QTest::keyClick(grid, Qt::Key_Tab);
        EXPECT_NE(QApplication::focusWidget(), grid);
    });
    // Insert opens an empty dialog to add a worker; Enter opens the current row to change it.
    EXPECT_EQ(opened, QStringList({"TForm2 ", "TForm2 О'Нил Д."}));
    EXPECT_EQ(count("select count(*) from cmn_contractor.person"), workersBefore);

    // Picking: Insert and Delete do nothing (their buttons are hidden), Enter hands the row over.
    bool open = true;
    whileShown(
        [&](QDialog& w) {
            w.activateWindow();
            ASSERT_TRUE(QTest::qWaitForWindowActive(&w));
            QApplication::processEvents();
            auto* grid = named<DBGrid>(&w, "DBGrid1");
            grid->setFocus();
            // Row 4 is "Петров П.П.", which Enter should hand over.
            dm().Workers.setRecNo(4);
            QTest::keyClick(grid, Qt::Key_Insert);
            QTest::keyClick(grid, Qt::Key_Delete);
            QTest::keyClick(grid, Qt::Key_Return);
        },
        &open);
    // Clearing the earlier Delete question means any message found at the end would have come from
    // Delete in pick mode.
    h.messenger.clear();
    QString chosen;
    EXPECT_TRUE(workers().pickWorker(1, [&](const PickedWorker& p) { chosen = p.fio; }));
    EXPECT_EQ(chosen, "Петров П.П.");
    EXPECT_FALSE(open);
    EXPECT_TRUE(h.messenger.messages.empty());
}

// ---------------------------------------------------------------------------- every book

#include "app/main_window.h"
#include "refbooks/nomenclature_groups_dialog.h"
#include "refbooks/nomenclature_groups_list.h"
#include "refbooks/operation_kinds_dialog.h"
#include "refbooks/operation_prices_list.h"
#include "refbooks/products_dialog.h"
#include "refbooks/products_list.h"
#include "refbooks/workers_dialog.h"
#include "shift/shift_record_dialog.h"

class EveryListTest : public ListsTest {
protected:
    int product = 0, kind = 0;
    void SetUp() override {
        addWorker("Иванов И.И.");
        addGroup("Мебель");
        // The product goes in without a nomenclature group.
        product = h.db.scalar("insert into cmn_gds_and_srv.gds_and_srv (s_caption, id_msm_bs, massa) values "
                              "('Стол', 6, 1) returning id")
                      .toInt();
        kind = addKind("Сварка");
        // This call resolves to the fixture's own three-argument addOper, whose name hides the one
        // from BookRows. It writes naimen 0 and a single norm with figure 1 and the given price.
        addOper(kind, product, "10");
    }
    int addOper(int k, int p, const QVariant& price) {
        const int id = h.db.scalar("insert into accounts_dep.oper (vid, naimen, i_id, cena_new) values (:k, 0, :p, 0) "
                                   "returning id",
                                   {{"k", k}, {"p", p}})
                           .toInt();
        // A null QVariant price gives a norm without a price.
        h.db.exec("insert into accounts_dep.norm (o_id, norma, prize, price) values (:o, 1, 0, :c::numeric)",
                  {{"o", id}, {"c", price}});
        return id;
    }
};

// A search that matches nothing, then Enter (or the choose button): nothing reaches the caller
// and the list closes.
TEST_F(EveryListTest, PickFromAnEmptyListWritesNothingIntoTheCaller) {
    struct Case {
        const char* name;
        ReferenceList* list;
        bool enter; // Enter presses the choose button (the nomenclature group list has no default)
    } cases[] = {
        {"workers", h.forms->Form5, true},
        {"products", h.forms->Form3, true},
        {"operation prices", h.forms->Form4, true},
        {"operation kinds", h.forms->Form8, true},
        {"nomenclature groups", h.forms->Form26, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bool open = true, called = false;
        int rowsBefore = -1;
        whileShown(
            [&, c](QDialog& w) {
                // The count is taken before the search, so that the later check shows the list was
                // emptied by the search and not empty from the start.
                rowsBefore = c.list->dataset().recordCount();
                QLineEdit* box = edit(w);
                // The box is made visible because some lists start with it hidden.
                box->setVisible(true);
                box->setFocus();
                // The text matches none of the seeded rows, as the next check confirms.
                box->setText("Ъщ");
                EXPECT_TRUE(c.list->dataset().isEmpty());
                if (c.enter)
                    QTest::keyClick(box, Qt::Key_Return);
                else
                    c.list->chooseButton()->click();
            },
            &open);
        // The nomenclature group list is opened with tag 24, the others with tag 1. Each pick must
        // return false and must not run the callback.
        EXPECT_FALSE(c.list->openForPick(c.list == h.forms->Form26 ? 24 : 1, [&](const Dataset&) { called = true; }));
        EXPECT_GT(rowsBefore, 0);
        EXPECT_FALSE(called);
        EXPECT_FALSE(open);
    }
    EXPECT_TRUE(h.messenger.messages.empty()) << h.messenger.texts().join('|').toStdString();
}

// The shift record takes the lowest norm price as its price per piece: an operation whose norms
// carry no price is not picked at 0, and a search that matches nothing leaves the record as it was.
TEST_F(EveryListTest, TheShiftRecordGetsNoOperationWithoutAPriceAndNoneFromAnEmptyList) {
    // The new product's operation has a norm with a null price.
    const int unpriced = addOper(kind,
                                 h.db.scalar("insert into cmn_gds_and_srv.gds_and_srv (s_caption, id_msm_bs) "
                                             "values ('Шкаф', 6) returning id")
                                     .toInt(),
                                 QVariant());
    // The inner list is opened from the shift record's Button4, so its action is queued only once
    // the record dialog itself is shown.
    bool open = false;
    whileShown([&](QDialog& record) {
        whileShown(
            [&](QDialog& w) {
                ASSERT_TRUE(dm().Oper.locate("id", unpriced));
                // Choosing the operation without a price is refused with a message, and the list
                // stays open.
                button(w, "Button2")->click();
                EXPECT_TRUE(w.isVisible()) << "the refusal keeps the list open";
                edit(w)->setText("Ъщ");
                // A second choose on the emptied list closes it with nothing handed over.
                button(w, "Button2")->click();
            },
            &open);
        button(record, "Button4")->click();
        EXPECT_FALSE(open);
        // None of the record's operation, price or base price fields changed.
        EXPECT_EQ(edit(record, "Edit2")->text(), "") << "no operation";
        EXPECT_EQ(edit(record, "Edit7")->text(), "0") << "no price";
        EXPECT_EQ(edit(record, "Edit8")->text(), "") << "no base price";
        EXPECT_EQ(edit(record, "Edit9")->text(), "0");
    });
    h.forms->Form11->openFor({ShiftLogContext::Mode::Add, 1, QDate(2024, 3, 5), false, 0});
    // The only message is the refusal of the priceless operation; the empty-list choose adds none.
    ASSERT_EQ(h.messenger.messages.size(), 1u);
    EXPECT_EQ(h.messenger.messages[0].title, "Ошибка");
    EXPECT_TRUE(h.messenger.messages[0].text.startsWith("У операции нет цены"))
        << h.messenger.messages[0].text.toStdString();
}

// Deleting what shift records use would drop those records out of the shift log while their hours
// stay in the time sheet.
TEST_F(EveryListTest, OperationPricesAndKindsThatRecordsUseAreNotDeleted) {
    const int oper = h.db.scalar("select id from accounts_dep.oper where vid=:k", {{"k", kind}}).toInt();
    // This shift record uses both the operation price and, through it, the kind.
    h.db.exec("insert into accounts_dep.smena (data, smena, w_id, i_id, o_id, cena, kol_vo, brak, ok) values "
              "('2024-03-05', 1, 1, :p, :o, 10, 1, 0, 'no')",
              {{"p", product}, {"o", oper}});
    // Both deletion questions are answered yes, so only the usage check can keep the rows.
    h.messenger.answers = {true, true};
    whileShown([&](QDialog& w) {
        ASSERT_TRUE(dm().Oper.locate("id", oper));
        button(w, "Button3")->click();
        // After the refusal, the list stays open on the row it refused to delete.
        EXPECT_TRUE(w.isVisible());
    });
    h.forms->Form1->N4->trigger();
    whileShown([&](QDialog& w) {
        ASSERT_TRUE(dm().Vid_oper.locate("id", kind));
        button(w, "Button3")->click();
        EXPECT_TRUE(w.isVisible());
    });
    h.forms->Form1->N6->trigger();
    // Each deletion first asks its question and then reports the refusal, in the order the lists
    // were opened.
    EXPECT_EQ(h.messenger.texts(),
              (QStringList{"Удалить операцию?", "Цена за операцию используется в записях смен и не удаляется.",
                           "Удалить вид операции?", "Вид операции используется в записях смен и не удаляется."}));
    EXPECT_EQ(h.messenger.messages[1].title, "Удаление");
    EXPECT_EQ(h.messenger.messages[3].title, "Удаление");
    EXPECT_EQ(count("select count(*) from accounts_dep.oper where id=:o", {{"o", oper}}), 1);
    EXPECT_EQ(count("select count(*) from accounts_dep.vid_oper where id=:k", {{"k", kind}}), 1);
}

// A change opened from a list that a search emptied has no row to change: the dialog says so and
// stays open instead of closing as if it had saved.
TEST_F(EveryListTest, AChangeFromAnEmptyFilteredListSaysSoAndDoesNotClose) {
    bool dialogOpen = false;
    whileShown([&](QDialog& w) {
        QLineEdit* box = edit(w);
        box->setVisible(true);
        box->setText("Ъщ");
        // The search has emptied the kinds dataset before the change is opened.
        ASSERT_TRUE(dm().Vid_oper.isEmpty());
        // Button2 is the change button in a browse list and opens the kind dialog, whose action is
        // queued here.
        whileShown(
            [&](QDialog& dialog) {
                edit(dialog)->setText("Резка");
                button(dialog, "Button1")->click();
            },
            &dialogOpen);
        button(w, "Button2")->click();
        // The box is cleared so the list closes with the full set of rows.
        box->clear();
    });
    h.forms->Form1->N6->trigger();
    // The dialog was still showing after its save button, so it did not close as if it had saved.
    EXPECT_TRUE(dialogOpen);
    ASSERT_EQ(h.messenger.messages.size(), 1u);
    EXPECT_TRUE(h.messenger.messages[0].text.startsWith("Изменяемый вид операции не найден"))
        << h.messenger.messages[0].text.toStdString();
    EXPECT_EQ(count("select count(*) from accounts_dep.vid_oper where vid='Резка'"), 0);
    EXPECT_EQ(count("select count(*) from accounts_dep.vid_oper where vid='Сварка'"), 1);
}

// No text longer than its column gets into a name box, and none is cut without a word: typing
// stops at the column's width, a longer paste is refused whole with a message naming the field
// and its limit, and a paste that fits is taken.
TEST_F(EveryListTest, NameBoxesTakeNoMoreCharactersThanTheirColumnsAndCutNothing) {
    struct Case {
        const char* name;
        QLineEdit* edit;
        const char* table;
        const char* column;
        const char* caption;
    } cases[] = {
        {"worker's name", named<QLineEdit>(h.forms->Form2, "Edit1"), "person", "fio", "ФИО"},
        {"product mark", named<QLineEdit>(h.forms->Form7, "Edit1"), "gds_and_srv", "s_caption", "Марка"},
        {"operation kind", named<QLineEdit>(h.forms->Form9, "Edit1"), "vid_oper", "vid", "Операция"},
        {"nomenclature group", named<QLineEdit>(h.forms->Form29, "Edit1"), "item", "s_caption", "Наименование"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The limit is read from the database itself, so the test follows any change of the
        // column's width.
        const int length = count("select character_maximum_length from information_schema.columns where "
                                 "table_name=:t and column_name=:c",
                                 {{"t", c.table}, {"c", c.column}});
        // A column without a limit would give a null here, which toInt turns into 0, and the
        // assertion stops the case.
        ASSERT_GT(length, 0);
        h.messenger.clear();
        c.edit->clear();
        type(c.edit, QString(length + 5, u'Ж'));
        QCoreApplication::processEvents();
        // Five characters past the width are typed, and only the first `length` are kept.
        EXPECT_EQ(c.edit->text(), QString(length, u'Ж'));
        EXPECT_EQ(h.messenger.texts(), QStringList{}) << "a refused key press shows by itself";

        c.edit->setText(QStringLiteral("Было"));
        paste(c.edit, QString(length + 1, u'Ж'));
        // The paste is one character too long and is refused whole: the earlier text stays as it
        // was.
        EXPECT_EQ(c.edit->text(), QStringLiteral("Было")) << "nothing of a paste that does not fit is kept";
        EXPECT_EQ(h.messenger.texts(),
                  QStringList{QStringLiteral("Поле «%1» вмещает не более %2 символов. Вставленный текст длиннее и не "
                                             "вставлен: сократите его.")
                                  .arg(QString::fromUtf8(c.caption))
                                  .arg(length)});

        h.messenger.clear();
        // The box is emptied first, so a paste of exactly the width fits.
        c.edit->clear();
        paste(c.edit, QString(length, u'Ж'));
        EXPECT_EQ(c.edit->text(), QString(length, u'Ж'));
        EXPECT_EQ(h.messenger.texts(), QStringList{});
    }
}

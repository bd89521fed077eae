// The nomenclature groups list and dialog: the delete refused while something uses the group,
// the pick of a group in use, add and change with the not-in-use mark.
#include "app/main_window.h"
#include "refbooks/nomenclature_groups_dialog.h"
#include "refbooks/nomenclature_groups_list.h"
#include "tests/refbooks/lists_fixture.h"

#include <QCheckBox>

// Fixture for the nomenclature groups list; its helpers insert rows that refer to a group, so a
// test can make a group used before trying to delete it.
class NomenclatureGroupsTest : public ListsTest {
protected:
    TForm26& list() { return *h.forms->Form26; }
    // Inserts a product linked to the group through id_class_item and returns the new product id,
    // so a shift record can point at that product.
    int addProduct(int group) {
        return h.db
            .scalar("insert into cmn_gds_and_srv.gds_and_srv (s_caption, id_msm_bs, massa, id_class_item) values "
                    "('СТ-1', 6, 1, :g) returning id",
                    {{"g", group}})
            .toInt();
    }
    // Puts a row in accounts_dep.fatigue whose id_nom is the group. The delete test expects this
    // use to be reported as "операции".
    void addHousehold(int group) {
        h.db.exec("insert into accounts_dep.fatigue (id_o, id_p, id_nom, d_date, cnt, price) values "
                  "(7777, 1, :g, '2024-03-05', 1, 150)",
                  {{"g", group}});
    }
    // The shift record refers to the product, not the group, so the group is used only through
    // that product.
    void addShiftRecord(int product) {
        h.db.exec("insert into accounts_dep.smena (data, smena, w_id, i_id, o_id, cena, kol_vo, brak, ok) values "
                  "('2024-03-05', 1, 1, :p, 1, 1, 1, 0, 'no')",
                  {{"p", product}});
    }
    int groups() { return count("select count(*) from cmn_classifier.item"); }
};

// Each case makes a fresh group, uses it in its own way, stands the list on it and presses
// Button1. It then checks in the database whether the row survived and which single error was
// shown. The first case has both products and household records and expects the products text, so
// products are reported ahead of household records.
TEST_F(NomenclatureGroupsTest, DeleteIsRefusedWhileProductsOrRecordsUseTheGroup) {
    struct Case {
        const char* what;
        // Receives the id of the group just added for this case.
        std::function<void(int group)> arrange;
        const char* message; // nullptr: deleted at once
    };
    const Case cases[] = {
        {"products and records",
         [&](int g) {
             addShiftRecord(addProduct(g));
             addHousehold(g);
         },
         "В номенклатурной группе есть изделия."},
        {"household records", [&](int g) { addHousehold(g); }, "В номенклатурной группе есть операции."},
        {"products", [&](int g) { addProduct(g); }, "В номенклатурной группе есть изделия."},
        {"nothing", [](int) {}, nullptr},
    };
    for (const Case& c : cases) {
        // Cleared for each case, so the size check below counts only this case's messages.
        h.messenger.clear();
        // Each case gets its own group, so groups left undeleted by earlier cases do not affect
        // it.
        const int group = addGroup(QStringLiteral("Группа"));
        c.arrange(group);
        whileShown([&](QDialog& w) {
            list().dataset().locate("id", group);
            button(w, "Button1")->click();
        });
        h.forms->Form1->N8->trigger();
        // Whether the group was deleted is read from the table, not from the grid.
        const bool deleted = count("select count(*) from cmn_classifier.item where id=:id", {{"id", group}}) == 0;
        if (c.message) {
            EXPECT_FALSE(deleted) << c.what;
            ASSERT_EQ(h.messenger.messages.size(), 1u) << c.what;
            EXPECT_EQ(h.messenger.messages[0].kind, Message::Error);
            EXPECT_EQ(h.messenger.messages[0].text, c.message) << c.what;
            EXPECT_EQ(h.messenger.messages[0].title, "Удаление");
        } else {
            EXPECT_TRUE(deleted) << c.what;
            // A group nothing uses is deleted without any question, so no message at all is
            // recorded.
            EXPECT_TRUE(h.messenger.messages.empty()) << "no question is asked";
        }
    }
}

// The rows list in alphabetical order, so setRecNo(2) stands on Бета. It is deleted, and the
// cursor keeps row number 2, which now holds Гамма.
TEST_F(NomenclatureGroupsTest, AfterADeleteTheListStandsAtTheSameRowNumber) {
    for (const char* c : {"Альфа", "Бета", "Гамма", "Дельта"})
        addGroup(QString::fromUtf8(c));
    QStringList rows;
    QString standing;
    whileShown([&](QDialog& w) {
        list().dataset().setRecNo(2);
        button(w, "Button1")->click();
        rows = column(w, "s_caption");
        standing = current(w, "s_caption");
    });
    // Opening the list here is what runs the callback above.
    list().openForBrowse();
    EXPECT_EQ(rows, (QStringList{"Альфа", "Гамма", "Дельта"}));
    EXPECT_EQ(standing, "Гамма");
}

// Архив is added with a second argument of 1. The pick leaves it out, but a typed search finds it.
TEST_F(NomenclatureGroupsTest, PickOffersGroupsInUseUntilSomethingIsTypedAndWritesTheCaptionUntrimmed) {
    addGroup("Архив", 1);
    // Two trailing spaces: the grid shows "Панели", while the pick hands back the caption exactly
    // as it is stored.
    const int panels = addGroup("Панели  ");
    addGroup("Профиль");
    QStringList offered, typed, afterClear;
    // open is handed to whileShown and is expected false afterwards: choosing a group closes the
    // dialog.
    bool columnHidden = false, open = true;
    int width = 0;
    QString chooseCaption;
    whileShown(
        [&](QDialog& w) {
            offered = column(w, "s_caption");
            chooseCaption = button(w, "Button3")->text();
            columnHidden = list().DBGrid1->isColumnHidden(1);
            width = w.width();
            // The pick hides the list's Button1 and Button2; both must be visible again after it.
            EXPECT_FALSE(button(w, "Button1")->isVisible());
            EXPECT_FALSE(button(w, "Button2")->isVisible());
            // Typing "А" shows only Архив, so the search replaces the in-use restriction rather
            // than narrowing it; clearing the text shows all three groups.
            edit(w)->setText(QStringLiteral("А"));
            typed = column(w, "s_caption");
            edit(w)->clear();
            afterClear = column(w, "s_caption");
            list().dataset().locate("id", panels);
            button(w, "Button3")->click();
        },
        &open);
    PickedGroup got;
    // pickGroup returns true and passes the chosen row's id and caption to the callback.
    EXPECT_TRUE(list().pickGroup([&](const PickedGroup& g) { got = g; }));
    EXPECT_EQ(list().Tag, 24);
    EXPECT_EQ(offered, (QStringList{"Панели", "Профиль"}));
    EXPECT_EQ(typed, QStringList{"Архив"}) << "typing replaces the restriction to groups in use";
    EXPECT_EQ(afterClear.size(), 3);
    EXPECT_EQ(chooseCaption, "Выбрать");
    EXPECT_TRUE(columnHidden);
    EXPECT_EQ(width, 460);
    EXPECT_FALSE(open);
    EXPECT_EQ(got.id, panels);
    EXPECT_EQ(got.caption, "Панели  ");

    // everything back for browsing
    EXPECT_FALSE(list().dataset().filtered());
    // After the pick, the dataset is closed and unfiltered, and the grid, width and buttons are
    // back as for browsing, so a later browse does not inherit pick mode.
    EXPECT_FALSE(list().dataset().isOpen());
    EXPECT_FALSE(list().DBGrid1->isColumnHidden(1));
    EXPECT_EQ(list().width(), 585);
    EXPECT_FALSE(named<QPushButton>(&list(), "Button1")->isHidden());
    EXPECT_FALSE(named<QPushButton>(&list(), "Button2")->isHidden());
}

// The first callback runs on the list and presses Button3 on the group; the second fills the edit
// dialog that opens.
TEST_F(NomenclatureGroupsTest, ChangeAndAddWriteNameAndMarkAndTheMarkCarriesOver) {
    const int group = addGroup("Панели");
    whileShown([&](QDialog& w) {
        list().dataset().locate("id", group);
        button(w, "Button3")->click();
    });
    whileShown([&](QDialog& w) {
        EXPECT_EQ(edit(w)->text(), "Панели");
        EXPECT_FALSE(named<QCheckBox>(&w, "CheckBox1")->isChecked());
        // The leading and trailing spaces are trimmed when stored, and the apostrophe is written
        // as an ordinary character.
        edit(w)->setText(QStringLiteral(" Панели О'Брайена "));
        named<QCheckBox>(&w, "CheckBox1")->setChecked(true);
        button(w, "Button1")->click();
    });
    h.forms->Form1->N8->trigger();
    EXPECT_EQ(h.db.scalar("select s_caption from cmn_classifier.item where id=:id", {{"id", group}}).toString(),
              "Панели О'Брайена");
    // Ticking CheckBox1 stores b_excluded = 1.
    EXPECT_EQ(count("select b_excluded from cmn_classifier.item where id=:id", {{"id", group}}), 1);

    QStringList shown;
    QString mark;
    whileShown([&](QDialog& w) {
        // The add dialog handled by the next callback runs inside this click, so the column read
        // afterwards already includes Профиль.
        button(w, "Button2")->click();
        shown = column(w, "s_caption");
        // Both groups carry the mark, so s_excl reads V whichever of them is current.
        mark = current(w, "s_excl");
    });
    // The add dialog opens with an empty name, but CheckBox1 is still ticked from the change
    // before, so the new group is saved as excluded.
    whileShown([&](QDialog& w) {
        EXPECT_TRUE(edit(w)->text().isEmpty());
        EXPECT_TRUE(named<QCheckBox>(&w, "CheckBox1")->isChecked()) << "the box keeps its last state";
        edit(w)->setText(QStringLiteral("Профиль"));
        button(w, "Button1")->click();
    });
    h.forms->Form1->N8->trigger();
    EXPECT_EQ(shown, (QStringList{"Панели О'Брайена", "Профиль"}));
    EXPECT_EQ(mark, "V");
    // The added group is also expected at id_level 2.
    EXPECT_EQ(count("select count(*) from cmn_classifier.item where s_caption='Профиль' and b_excluded=1 and "
                    "id_level=2"),
              1);
}

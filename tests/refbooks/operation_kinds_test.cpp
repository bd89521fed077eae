// The operation kinds list and dialog: unique names ignoring letter case, the pick into the
// operation price dialog, delete after the question.
#include "app/main_window.h"
#include "refbooks/operation_kinds_dialog.h"
#include "refbooks/operation_kinds_list.h"
#include "tests/refbooks/lists_fixture.h"

// Fixture for the operation kinds list; save() drives the list and then its edit dialog, each in
// its own callback.
class OperationKindsTest : public ListsTest {
protected:
    TForm8& list() { return *h.forms->Form8; }
    // Counts rows whose vid equals the name exactly, so it checks the stored spelling and case.
    int kinds(const QString& name) {
        return count("select count(*) from accounts_dep.vid_oper where vid=:v", {{"v", name}});
    }
    // Saves a name in the dialog opened by the list's add (row < 0) or change on a row.
    QStringList save(const QString& name, int row = -1) {
        QStringList afterSave;
        // The first callback runs on the list: it presses Button1 to add, or stands on the row and
        // presses Button2 to change. The edit dialog runs inside that click, so the row read
        // afterwards is where the list stands after the save.
        whileShown([&, row](QDialog& w) {
            if (row < 0) {
                button(w, "Button1")->click();
            } else {
                list().dataset().setRecNo(row);
                button(w, "Button2")->click();
            }
            afterSave << current(w, "vid");
        });
        // Fills the edit dialog and saves it with Button1.
        whileShown([&](QDialog& w) {
            edit(w)->setText(name);
            button(w, "Button1")->click();
        });
        h.forms->Form1->N6->trigger();
        return afterSave;
    }
};

// The cases share one table and run in order, so later ones see earlier results. Row 2 is Сборка,
// which case four renames to СБОРКА, and case six clashes with the kind case five stored.
TEST_F(OperationKindsTest, NamesAreUniqueIgnoringLetterCaseWithTheOwnRowExcludedOnChange) {
    addKind("Покраска");
    addKind("Сборка");
    struct Case {
        const char* name;
        int row; // -1 add, else the row changed (rows: Покраска, Сборка, Ср. сдел., Хоз. работы)
        bool accepted;
    };
    const Case cases[] = {
        {"ПОКРАСКА", -1, false},   // another kind, other case
        {"  сборка ", -1, false},  // trimmed before comparing
        {"Покраска", 2, false},    // renaming Сборка to an existing name
        {"СБОРКА", 2, true},       // its own name in other case
        {"Д'Арк и ко", -1, true},  // an apostrophe is just a character
        {"д'арк И КО", -1, false}, // ...and is compared like one
    };
    for (const Case& c : cases) {
        h.messenger.clear();
        const int before = count("select count(*) from accounts_dep.vid_oper");
        save(QString::fromUtf8(c.name), c.row);
        // A refusal is recognised only when the messages are exactly that one duplicate text.
        const bool refused = h.messenger.texts() == QStringList{"Такая операция уже заведена!"};
        EXPECT_EQ(!refused, c.accepted) << c.name << ": " << h.messenger.texts().join("; ").toStdString();
        // Only an accepted add adds a row; an accepted change or a refusal leaves the count as it
        // was.
        const int added = c.accepted && c.row < 0 ? 1 : 0;
        EXPECT_EQ(count("select count(*) from accounts_dep.vid_oper"), before + added) << c.name;
    }
    EXPECT_EQ(kinds("СБОРКА"), 1);
    EXPECT_EQ(kinds("Д'Арк и ко"), 1);
    EXPECT_EQ(kinds("Сборка"), 0);
}

// A name of spaces trims to empty and is refused with an error; "  Резка  " is stored trimmed.
TEST_F(OperationKindsTest, AnEmptyNameIsRefusedAndAStoredNameIsTrimmed) {
    save("   ");
    EXPECT_EQ(h.messenger.texts(), QStringList{"Все поля должны быть заполнены!"});
    EXPECT_EQ(h.messenger.messages[0].title, "Ошибка");
    h.messenger.clear();
    save("  Резка  ");
    EXPECT_TRUE(h.messenger.messages.empty());
    EXPECT_EQ(kinds("Резка"), 1);
}

// setRecNo(3) is Ср. сдел.; after saving it unchanged, the list stands on its first row, Покраска,
// not on row 3.
TEST_F(OperationKindsTest, AfterASaveTheListStandsOnItsFirstRow) {
    addKind("Покраска");
    addKind("Сборка");
    QString standing;
    whileShown([&](QDialog& w) {
        list().dataset().setRecNo(3);
        button(w, "Button2")->click();
        standing = current(w, "vid");
    });
    whileShown([&](QDialog& w) {
        EXPECT_EQ(w.windowTitle(), "Изменение данных вида операции");
        EXPECT_EQ(edit(w)->text(), "Ср. сдел.");
        button(w, "Button1")->click();
    });
    list().openForBrowse();
    EXPECT_EQ(standing, "Покраска");
}

TEST_F(OperationKindsTest, DeleteAsksUnderDeletionAndOnlyYesDeletes) {
    const int kind = addKind("Покраска");
    // The first question is answered No and the second Yes, so only the second press deletes; both
    // questions are recorded.
    h.messenger.answers = {false, true};
    whileShown([&](QDialog& w) {
        list().dataset().locate("id", kind);
        button(w, "Button3")->click();
        EXPECT_EQ(count("select count(*) from accounts_dep.vid_oper where id=:id", {{"id", kind}}), 1);
        button(w, "Button3")->click();
    });
    list().openForBrowse();
    EXPECT_EQ(count("select count(*) from accounts_dep.vid_oper where id=:id", {{"id", kind}}), 0);
    ASSERT_EQ(h.messenger.messages.size(), 2u);
    EXPECT_EQ(h.messenger.messages[1].text, "Удалить вид операции?");
    EXPECT_EQ(h.messenger.messages[1].title, "Удаление");
}

TEST_F(OperationKindsTest, PickWritesTheKindTrimmedAndTheBrowseOpenerSwitchesTheFilterOff) {
    const int kind = addKind("Сборка");
    bool open = true;
    whileShown(
        [&](QDialog& w) {
            // The search "сб" narrows the list to Сборка, and Button2 takes it as the choice.
            edit(w)->setText(QStringLiteral("сб"));
            button(w, "Button2")->click();
        },
        &open);
    ReferenceList::PickOptions o;
    o.after.chooseNotDefault = true;
    o.after.hideSearch = true;
    o.after.closeDataset = true;
    QString vid;
    int id = 0;
    EXPECT_TRUE(list().openForPick(
        1,
        [&](const Dataset& row) {
            // The callback trims the caption itself.
            vid = row.asString("vid").trimmed();
            id = row.asInt("id");
        },
        o));
    EXPECT_FALSE(open);
    EXPECT_EQ(vid, "Сборка");
    EXPECT_EQ(id, kind);
    // The search typed during the pick is still applied to Vid_oper after the pick.
    EXPECT_TRUE(dm().Vid_oper.filtered()) << "the pick's search stays in the dataset";

    int rows = 0;
    whileShown([&](QDialog& w) { rows = column(w, "vid").size(); });
    h.forms->Form1->N6->trigger();
    // Opening the list for browsing drops that filter, so Сборка and the two kinds already present
    // are shown.
    EXPECT_EQ(rows, 3);
    EXPECT_FALSE(dm().Vid_oper.filtered());
}

// The client refuses on its own: the safety-net trigger of db/upgrade.sql is not there.
TEST_F(OperationKindsTest, TheReservedKindsAreNotDeleted) {
    // The trigger is dropped, so any refusal comes from the client and not from the database.
    h.db.exec("drop trigger vid_oper_keep_reserved on accounts_dep.vid_oper");
    for (const int reserved : {7777, 7778}) {
        h.messenger.clear();
        // A Yes is queued, yet exactly one message, the error, is expected, so no delete question
        // comes before the refusal.
        h.messenger.answers = {true};
        bool listOpen = false;
        whileShown(
            [&](QDialog& w) {
                ASSERT_TRUE(list().dataset().locate("id", reserved));
                button(w, "Button3")->click();
            },
            &listOpen);
        list().openForBrowse();
        EXPECT_TRUE(listOpen); // the list goes on after the refusal
        ASSERT_EQ(h.messenger.messages.size(), 1u) << h.messenger.texts().join('|').toStdString();
        EXPECT_EQ(h.messenger.messages[0].kind, Message::Error);
        EXPECT_EQ(h.messenger.messages[0].title, "Удаление");
        EXPECT_TRUE(h.messenger.messages[0].text.contains("служебный")) << h.messenger.messages[0].text.toStdString();
    }
    // Both kinds are still stored after the attempts.
    EXPECT_EQ(count("select count(*) from accounts_dep.vid_oper where id in (7777, 7778)", {}), 2);
}

TEST_F(OperationKindsTest, ARenameOrDeleteOfAKindAnotherDeskRenamedMeanwhileWritesNothingAndSaysBothNames) {
    addKind("Покраска");
    // count() returns the query's single value, here the id of Покраска.
    const int id = count("select id from accounts_dep.vid_oper where vid='Покраска'");
    // Stands on row 1, Покраска, and opens the change dialog, which is filled in the next
    // callback.
    whileShown([&](QDialog& w) {
        list().dataset().setRecNo(1);
        button(w, "Button2")->click();
    });
    whileShown([&](QDialog& w) {
        // another desk renames the kind while the dialog is open
        h.db.exec("update accounts_dep.vid_oper set vid='Окраска' where id=:id", {{"id", id}});
        edit(w)->setText("Грунтовка");
        button(w, "Button1")->click();
    });
    h.forms->Form1->N6->trigger();
    ASSERT_EQ(h.messenger.messages.size(), 1u);
    EXPECT_TRUE(
        h.messenger.messages[0].text.contains(QStringLiteral("Вид операции: теперь «Окраска», у вас «Покраска».")))
        << h.messenger.messages[0].text.toStdString();
    EXPECT_EQ(kinds("Окраска"), 1);
    EXPECT_EQ(kinds("Грунтовка"), 0);

    // the list showed "Покраска"; renamed again elsewhere before the delete: refused
    const RowAsRead shown = operationKindAsListed(id, [](const QString&) { return QStringLiteral("Окраска"); });
    h.db.exec("update accounts_dep.vid_oper set vid='Покраска' where id=:id", {{"id", id}});
    EXPECT_EQ(deleteOperationKind(dm().ADO_DB, id, shown), Outcome::ChangedElsewhere);
    EXPECT_EQ(kinds("Покраска"), 1);
    // the desk's own rename, then its delete of what it renamed
    OperationKind mine{id, QStringLiteral("Грунтовка"),
                       operationKindAsListed(id, [](const QString&) { return QStringLiteral("Покраска"); })};
    EXPECT_EQ(saveOperationKind(dm().ADO_DB, mine), Outcome::Saved);
    EXPECT_EQ(
        deleteOperationKind(dm().ADO_DB, id,
                            operationKindAsListed(id, [](const QString&) { return QStringLiteral("Грунтовка"); })),
        Outcome::Deleted);
}

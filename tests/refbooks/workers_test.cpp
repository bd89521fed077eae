// The workers list and dialog: picks into the calling dialogs, add, change, delete, and the
// menu item that opens the list.
#include "app/main_window.h"
#include "refbooks/workers_dialog.h"
#include "refbooks/workers_list.h"
#include "tests/refbooks/lists_fixture.h"

#include <QComboBox>

// The fixture's helpers: list() and dialog() return the TForm5 and TForm2 instances held by
// h.forms. The tests drive the first as the workers list (pickWorker, openForBrowse, dataset) and
// the second as the add and change dialog.
class WorkersTest : public ListsTest {
protected:
    TForm5& list() { return *h.forms->Form5; }
    TForm2& dialog() { return *h.forms->Form2; }
    // Reads fio straight from accounts_dep.person, so a check sees what was stored rather than
    // what a form shows.
    QString fioOf(int id) {
        return h.db.scalar("select fio from accounts_dep.person where id=:id", {{"id", id}}).toString();
    }
    // Reads the position text kept in s_staffpos_hl, which the tests compare with the caption
    // chosen in LCB_staffpos.
    QString staffOf(int id) {
        return h.db.scalar("select s_staffpos_hl from accounts_dep.person where id=:id", {{"id", id}}).toString();
    }
};

// The filter "Ив" leaves Иванов and Иволгин, and the current row must be Иванов. Button2 on the
// list picks it. pickWorker returns true, hands the id and the trimmed name to the callback, and
// leaves both the list and the Workers dataset closed.
TEST_F(WorkersTest, PickWritesTheHighlightedWorkerOfTheFilteredListAndCloses) {
    addWorker("Абрамов А.А.");
    // Stored with trailing blanks on purpose: both the grid and the picked name must show it
    // trimmed.
    const int ivanov = addWorker("Иванов И.И.   ");
    addWorker("Иволгин В.В.");
    // Starts true, so the check after the pick passes only if the helper writes false back.
    bool open = true;
    whileShown(
        [&](QDialog& w) {
            edit(w)->setText(QStringLiteral("Ив"));
            EXPECT_EQ(current(w, "fio"), "Иванов И.И.");
            button(w, "Button2")->click();
        },
        &open);
    PickedWorker got;
    // The callback receives the picked worker; its result is compared field by field below.
    EXPECT_TRUE(list().pickWorker(1, [&](const PickedWorker& p) { got = p; }));
    EXPECT_EQ(got.id, ivanov);
    EXPECT_EQ(got.fio, "Иванов И.И.");
    EXPECT_FALSE(open);
    EXPECT_FALSE(dm().Workers.isOpen());
}

// Picking with no rows still closes the list, but pickWorker returns false and the callback is
// never called.
TEST_F(WorkersTest, PickFromAnEmptyListClosesItAndWritesNothing) {
    bool open = true, called = false;
    whileShown([&](QDialog& w) { button(w, "Button2")->click(); }, &open);
    EXPECT_FALSE(list().pickWorker(1, [&](const PickedWorker&) { called = true; }));
    EXPECT_FALSE(called);
    EXPECT_FALSE(open);
}

// Tag is set to 1 first. Browsing from the menu must reset it to 0, so the list's Button2 reads
// "Изменить" rather than offering a pick.
TEST_F(WorkersTest, MenuItemOpensTheListForBrowsingAndClosesWorkersAfterwards) {
    addWorker("Иванов И.И.");
    list().Tag = 1; // left by an earlier pick
    QString caption;
    whileShown([&](QDialog& w) {
        caption = button(w, "Button2")->text();
        EXPECT_EQ(column(w, "fio"), QStringList{"Иванов И.И."});
    });
    h.forms->Form1->N1->trigger();
    // h.modal.shown records the class of each modal form shown; here it must be the list alone.
    EXPECT_EQ(h.modal.shown, QStringList{"TForm5"});
    EXPECT_EQ(list().Tag, 0);
    EXPECT_EQ(caption, "Изменить");
    EXPECT_FALSE(dm().Workers.isOpen());
}

// A name of three blanks is refused with one message, "ФИО нужно заполнить!" titled "Ошибка", and
// the dialog stays visible. The next try stores the name trimmed with its apostrophe, the chosen
// position's caption, and a cmn_contractor.person code equal to the new id.
TEST_F(WorkersTest, AddRefusesABlankNameAndStoresTheNameTrimmedWithThePosition) {
    h.db.exec("insert into hrms_staffpos.staffpos (s_caption) values ('Маляр'), ('Сборщик')");
    h.db.exec("insert into cmn_department.department (s_caption) values ('Цех №1')");
    whileShown([&](QDialog& w) { button(w, "Button1")->click(); });
    bool open = false;
    whileShown(
        [&](QDialog& w) {
            EXPECT_EQ(w.windowTitle(), "Заведение данных нового работника");
            edit(w)->setText(QStringLiteral("   "));
            button(w, "Button1")->click();
            EXPECT_EQ(h.messenger.texts(), QStringList{"ФИО нужно заполнить!"});
            EXPECT_TRUE(w.isVisible());
            // The apostrophe has to reach the stored name unchanged, as the fioOf check below
            // expects.
            edit(w)->setText(QStringLiteral("  Д'Артаньян Ш.  "));
            auto* pos = named<QComboBox>(&w, "LCB_staffpos");
            pos->setCurrentIndex(pos->findText(QStringLiteral("Маляр")));
            button(w, "Button1")->click();
        },
        &open);
    // Showing the list uses the handlers registered above in turn, one per modal form: first the
    // list, then the dialog. The order of h.modal.shown in the change test confirms this order.
    list().openForBrowse();
    EXPECT_FALSE(open);
    ASSERT_EQ(h.messenger.messages.size(), 1u);
    EXPECT_EQ(h.messenger.messages[0].title, "Ошибка");
    EXPECT_EQ(count("select count(*) from accounts_dep.person"), 1);
    const int id = h.db.scalar("select id from accounts_dep.person").toInt();
    EXPECT_EQ(fioOf(id), "Д'Артаньян Ш.");
    EXPECT_EQ(staffOf(id), "Маляр");
    EXPECT_EQ(h.db.scalar("select s_code from cmn_contractor.person where id=:id", {{"id", id}}).toString(),
              QString::number(id));
}

// setRecNo(2) makes Борисов current, so record numbers count from 1. A save and a cancel from the
// change dialog must each close the list. A rename with no position chosen leaves s_staffpos_hl as
// "Маляр".
TEST_F(WorkersTest, ChangeKeepsTheRecordNumberAndClosesTheListWhetherSavedOrCancelled) {
    addWorker("Алексеев А.А.");
    const int second = addWorker("Борисов Б.Б.", "Маляр");
    addWorker("Васильев В.В.");
    // saved
    bool listOpen = true;
    whileShown(
        [&](QDialog& w) {
            list().dataset().setRecNo(2);
            button(w, "Button2")->click();
        },
        &listOpen);
    whileShown([&](QDialog& w) {
        EXPECT_EQ(w.windowTitle(), "Изменение данных работника");
        EXPECT_EQ(edit(w)->text(), "Борисов Б.Б.");
        edit(w)->setText(QStringLiteral("Борисова Б.Б."));
        button(w, "Button1")->click();
    });
    list().openForBrowse();
    EXPECT_FALSE(listOpen);
    EXPECT_EQ(fioOf(second), "Борисова Б.Б.");
    EXPECT_EQ(staffOf(second), "Маляр") << "a rename without a position chosen keeps the worker's text";

    // cancelled
    whileShown([&](QDialog& w) { button(w, "Button2")->click(); }, &listOpen);
    whileShown([&](QDialog& w) { button(w, "Button2")->click(); });
    // Reset so the check below reflects the cancel round, not the false left over from the save
    // round.
    listOpen = true;
    list().openForBrowse();
    EXPECT_FALSE(listOpen);
    // Each round shows the list and then the dialog, so four modal forms in all.
    EXPECT_EQ(h.modal.shown, (QStringList{"TForm5", "TForm2", "TForm5", "TForm2"}));
}

// The answers are handed out in order. The first confirmation is declined and all three rows stay.
// The second is accepted: Борисов goes, and Васильев becomes current.
TEST_F(WorkersTest, DeleteAsksFirstAndKeepsTheRecordNumber) {
    addWorker("Алексеев А.А.");
    addWorker("Борисов Б.Б.");
    addWorker("Васильев В.В.");
    h.messenger.answers = {false, true};
    QStringList afterNo, afterYes;
    QString standing;
    whileShown([&](QDialog& w) {
        list().dataset().setRecNo(2);
        button(w, "Button3")->click();
        afterNo = column(w, "fio");
        button(w, "Button3")->click();
        afterYes = column(w, "fio");
        standing = current(w, "fio");
    });
    list().openForBrowse();
    ASSERT_EQ(h.messenger.messages.size(), 2u);
    EXPECT_EQ(h.messenger.messages[0].text, "Удалить работника?");
    EXPECT_EQ(h.messenger.messages[0].title, "Удаление");
    EXPECT_EQ(afterNo.size(), 3);
    EXPECT_EQ(afterYes, (QStringList{"Алексеев А.А.", "Васильев В.В."}));
    EXPECT_EQ(standing, "Васильев В.В.");
}

// A worker whose shift records (by id, or by the person's code as older records hold it) or
// household records remain would drop out of the shift log while the hours stay.
TEST_F(WorkersTest, DeleteIsRefusedWhileRecordsReferToTheWorker) {
    // The refusal shown after the confirmation when the worker still has shift or household
    // records.
    const QString refused = "У работника есть записи смен или хозяйственных работ: его нельзя удалить.";
    struct Case {
        const char* name;
        const char* record; // :w the worker's id, :c a number held as the person's code
        bool deleted;
    } cases[] = {
        {"shift record by id",
         "insert into accounts_dep.smena (data, smena, w_id, i_id, o_id, cena, kol_vo, brak, ok) values "
         "('2024-03-05', 1, :w, 1, 1, 1, 1, 0, 'no')",
         false},
        {"shift record by the old code",
         "insert into accounts_dep.smena (data, smena, w_id, i_id, o_id, cena, kol_vo, brak, ok) values "
         "('2024-03-05', 1, :c, 1, 1, 1, 1, 0, 'no')",
         false},
        {"household record",
         "insert into accounts_dep.fatigue (id_o, id_p, id_nom, d_date, i_smena, cnt) values "
         "(7777, :w, 1, '2024-03-05', 1, 8)",
         false},
        {"records of someone else", "select :w::int + :c::int", true},
    };
    // Incremented before use, so the cases get codes 900001 to 900004. A record inserted with one
    // case's code then never matches another case's worker.
    int code = 900000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int worker = addWorker(QString("Работник ") + c.name);
        h.db.exec("update cmn_contractor.person set s_code=:c where id=:w", {{"c", ++code}, {"w", worker}});
        // Both :w and :c are bound for every case. The last case only selects them, so it inserts
        // nothing and the delete goes through.
        h.db.exec(c.record, {{"w", worker}, {"c", code}});
        // Cleared so each case compares only its own messages; one yes answer is queued for the
        // confirmation.
        h.messenger.clear();
        h.messenger.answers = {true};
        bool listOpen = false;
        whileShown(
            [&](QDialog& w) {
                // An ASSERT inside the lambda returns from the lambda only, so the delete button
                // is not clicked on the wrong row.
                ASSERT_TRUE(list().dataset().locate("id", worker));
                button(w, "Button3")->click();
            },
            &listOpen);
        list().openForBrowse();
        // listOpen starts false and must read true afterwards; the expected value is the same
        // whether the delete was refused or went through.
        EXPECT_TRUE(listOpen);
        EXPECT_EQ(count("select count(*) from accounts_dep.person where id=:w", {{"w", worker}}), c.deleted ? 0 : 1);
        QStringList expected{"Удалить работника?"};
        if (!c.deleted)
            expected << refused;
        EXPECT_EQ(h.messenger.texts(), expected);
        if (!c.deleted) {
            EXPECT_EQ(h.messenger.messages.back().title, "Удаление");
        }
    }
}

// Deleting the only row empties the grid (0 rows); the confirmation is the one message.
TEST_F(WorkersTest, DeletingTheLastWorkerLeavesAnEmptyList) {
    addWorker("Алексеев А.А.");
    h.messenger.answers = {true};
    int rows = -1;
    whileShown([&](QDialog& w) {
        button(w, "Button3")->click();
        rows = column(w, "fio").size();
    });
    list().openForBrowse();
    EXPECT_EQ(rows, 0);
    EXPECT_TRUE(h.messenger.messages.size() == 1);
}

// The first add shows no department chosen (index -1), and Цех №2 is picked. After a third
// department is inserted, the next add still shows Цех №2.
TEST_F(WorkersTest, LookupBoxesKeepTheirChoiceAcrossOpenings) {
    h.db.exec("insert into cmn_department.department (s_caption) values ('Цех №1'), ('Цех №2')");
    whileShown([&](QDialog& w) { button(w, "Button1")->click(); });
    whileShown([&](QDialog& w) {
        auto* dep = named<QComboBox>(&w, "LCB_department");
        EXPECT_EQ(dep->currentIndex(), -1);
        dep->setCurrentIndex(dep->findText(QStringLiteral("Цех №2")));
    });
    list().openForBrowse();
    h.db.exec("insert into cmn_department.department (s_caption) values ('Участок')");
    QString shown;
    whileShown([&](QDialog& w) { button(w, "Button1")->click(); });
    whileShown([&](QDialog& w) { shown = named<QComboBox>(&w, "LCB_department")->currentText(); });
    list().openForBrowse();
    EXPECT_EQ(shown, "Цех №2");
}

// Маляр belongs to Цех №1 and Сборщик to Цех №2. older holds a department caption as its position
// text, and bare holds none. The add dialog then leaves Цех №1 / Маляр chosen. Each change must
// show the worker's own values, never those left over in the boxes.
TEST_F(WorkersTest, ChangeShowsTheWorkersOwnDepartmentAndPosition) {
    const int shop1 =
        h.db.scalar("insert into cmn_department.department (s_caption) values ('Цех №1') returning id").toInt();
    const int shop2 =
        h.db.scalar("insert into cmn_department.department (s_caption) values ('Цех №2') returning id").toInt();
    h.db.exec("insert into hrms_staffpos.staffpos (s_caption, id_department) values ('Маляр', :a), ('Сборщик', :b)",
              {{"a", shop1}, {"b", shop2}});
    const int painter = addWorker("Алексеев А.А.", "Маляр");
    const int fitter = addWorker("Борисов Б.Б.", "Сборщик");
    const int older = addWorker("Васильев В.В.", "Цех №2"); // an older entry names the department
    const int bare = addWorker("Григорьев Г.Г.");
    // a choice made while adding someone else stays in the boxes
    whileShown([&](QDialog& w) { button(w, "Button1")->click(); });
    whileShown([&](QDialog& w) {
        auto* dep = named<QComboBox>(&w, "LCB_department");
        dep->setCurrentIndex(dep->findText(QStringLiteral("Цех №1")));
        auto* pos = named<QComboBox>(&w, "LCB_staffpos");
        pos->setCurrentIndex(pos->findText(QStringLiteral("Маляр")));
    });
    list().openForBrowse();
    const struct {
        int worker;
        const char* department;
        const char* position;
    } cases[] = {{fitter, "Цех №2", "Сборщик"}, {bare, "", ""}, {painter, "Цех №1", "Маляр"}, {older, "Цех №2", ""}};
    for (const auto& c : cases) {
        whileShown([&](QDialog& w) {
            ASSERT_TRUE(list().dataset().locate("id", c.worker));
            button(w, "Button2")->click();
        });
        QString department, position;
        whileShown([&](QDialog& w) {
            department = named<QComboBox>(&w, "LCB_department")->currentText();
            position = named<QComboBox>(&w, "LCB_staffpos")->currentText();
            // Button2 leaves the change dialog without saving, so the next case starts from the
            // same data.
            button(w, "Button2")->click();
        });
        list().openForBrowse();
        EXPECT_EQ(department, QString::fromUtf8(c.department)) << fioOf(c.worker).toStdString();
        EXPECT_EQ(position, QString::fromUtf8(c.position)) << fioOf(c.worker).toStdString();
    }
}

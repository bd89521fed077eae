/*
 * Checks that the main window's two maintenance menu items, the actions named N12 and N16, are
 * shown only when the program is started with the maintenance switch, and what each one does when
 * triggered. Program builds every form over the fixture's database with scripted fakes for
 * messages, modals, the clock and the spreadsheet, so every message the window shows is collected
 * in messenger.messages instead. The import tests read the main window's label and the target
 * tables after a trigger. The structure tests drop indexes, trigger N16, then check pg_indexes and
 * the message texts.
 */
#include "app/data_module.h"
#include "app/main_window.h"
#include "data/db_error.h"
#include "maintenance/db_structure.h"
#include "tests/maintenance/legacy_fixture.h"

#include <QAction>
#include <QLabel>

namespace {
// The whole program on the fixture's database, started with or without the maintainer's switch.
struct Program {
    Program(TestDb& db, bool maintenance) {
        // The stamp lambda captures this and reads the stamp member each time it is called, so it
        // sees that member and not a copy.
        Services s{messenger, modal, clock, [this] { return stamp; }, [] {}};
        s.spreadsheet = &spreadsheet;
        s.maintenance = maintenance;
        forms = std::make_unique<Forms>(s);
        // Tests must check connected before using the forms; a failed createAll leaves the menu
        // items unsafe to look up.
        connected = forms->createAll(db.args());
    }
    // Destroys the forms in the body, while the fakes they were given still exist.
    ~Program() { forms.reset(); }
    TForm1& main() { return *forms->Form1; }
    // Looks an action up by its object name; it returns nullptr when no such action exists, and
    // only the first test checks for that before using it.
    QAction* item(const char* name) { return main().findChild<QAction*>(QString::fromLatin1(name)); }

    ScriptedMessenger messenger;
    ScriptedModal modal;
    FixedClock clock;
    FakeSpreadsheetApp spreadsheet;
    BuildStamp stamp{20240327, 51584};
    std::unique_ptr<Forms> forms;
    bool connected = false;
};

class MaintenanceMenuTest : public LegacyImportFixture {};

TEST_F(MaintenanceMenuTest, TheTwoItemsAreHiddenUnlessTheMaintainerAsksForThem) {
    {
        // The block ends this program before the maintainer's one is built on the same database.
        Program plain(db, false);
        ASSERT_TRUE(plain.connected);
        ASSERT_NE(plain.item("N12"), nullptr);
        EXPECT_EQ(plain.item("N12")->text(), QStringLiteral("Импорт"));
        EXPECT_EQ(plain.item("N16")->text(), QStringLiteral("Структура БД"));
        EXPECT_FALSE(plain.item("N12")->isVisible());
        EXPECT_FALSE(plain.item("N16")->isVisible());
    }
    Program maintainer(db, true);
    EXPECT_TRUE(maintainer.item("N12")->isVisible());
    EXPECT_TRUE(maintainer.item("N16")->isVisible());
}

TEST_F(MaintenanceMenuTest, ImportItemShowsTheProgressInTheMainWindowLabel) {
    // The label starts empty; after one import it holds the last table's count as "imported of
    // total".
    fillLegacy();
    Program p(db, true);
    auto* label = p.main().findChild<QLabel*>(QStringLiteral("Label1"));
    ASSERT_NE(label, nullptr);
    EXPECT_TRUE(label->text().isEmpty());
    p.item("N12")->trigger();
    EXPECT_TRUE(p.messenger.messages.empty()) << p.messenger.texts().join(u'\n').toStdString();
    EXPECT_EQ(label->text(), QStringLiteral("smena: 3 из 3 записей"));
    EXPECT_TRUE(p.item("N12")->isEnabled());
    // The worker ids keep their source values, gap included, rather than being renumbered.
    EXPECT_EQ(target->scalar(QStringLiteral("select count(*) from accounts_dep.smena")).toInt(), 3);
    EXPECT_EQ(target->scalar(QStringLiteral("select string_agg(id::text, ',' order by id) from accounts_dep.workers"))
                  .toString(),
              QStringLiteral("1,2,10"));
}

TEST_F(MaintenanceMenuTest, AFailedImportIsShownAndTheWindowGoesOn) {
    fillLegacy();
    // Without this source table the import must stop before any step runs, so the label stays
    // empty and the item stays enabled.
    legacy->exec(QStringLiteral("drop table IZDEL"));
    Program p(db, true);
    p.item("N12")->trigger();
    ASSERT_EQ(p.messenger.messages.size(), 1u);
    EXPECT_EQ(p.messenger.messages[0].kind, Message::Error);
    EXPECT_EQ(p.messenger.messages[0].title, QStringLiteral("Ошибка"));
    // A source that cannot be read is found before anything is cleared: no step runs.
    EXPECT_TRUE(p.messenger.messages[0].text.startsWith(QStringLiteral("Импорт не начат")))
        << p.messenger.messages[0].text.toStdString();
    EXPECT_TRUE(p.messenger.messages[0].text.contains(QStringLiteral("IZDEL: источник не прочитан")))
        << p.messenger.messages[0].text.toStdString();
    EXPECT_EQ(p.main().findChild<QLabel*>(QStringLiteral("Label1"))->text(), QString());
    EXPECT_TRUE(p.item("N12")->isEnabled());
}

TEST_F(MaintenanceMenuTest, StructureItemMakesTheMissingOptionalIndexesSaysWhichAndCanRunAgain) {
    // Two optional indexes are removed and one record is added, so the test can show that
    // rebuilding them keeps the data.
    db.exec(QStringLiteral("drop index accounts_dep.smena_data_smena"));
    db.exec(QStringLiteral("drop index accounts_dep.fatigue_id_p_d_date"));
    db.exec(QStringLiteral("insert into accounts_dep.smena (data, smena, w_id, i_id, o_id, cena, kol_vo, brak, color, "
                           "time, ok) values (date '2024-03-01', 1, 1, 1, 1, 1, 1, 0, 0, 8, 'ok')"));
    Program p(db, true);
    const QString present = QStringLiteral(
        "select string_agg(indexname, ',' order by indexname) from pg_indexes where schemaname = 'accounts_dep' "
        "and indexname in ('smena_data_smena', 'fatigue_id_p_d_date')");
    // string_agg over no rows gives null, so null means neither index exists.
    EXPECT_TRUE(db.scalar(present).isNull());
    p.item("N16")->trigger();
    EXPECT_EQ(db.scalar(present).toString(), QStringLiteral("fatigue_id_p_d_date,smena_data_smena"));
    // The second trigger finds nothing to make and reports that, giving two messages in all.
    p.item("N16")->trigger();
    ASSERT_EQ(p.messenger.messages.size(), 2u) << p.messenger.texts().join(u'\n').toStdString();
    EXPECT_EQ(p.messenger.messages[0].kind, Message::Information);
    EXPECT_EQ(p.messenger.messages[0].text,
              QStringLiteral("Структура БД: созданы индексы: accounts_dep.smena_data_smena, "
                             "accounts_dep.fatigue_id_p_d_date."));
    EXPECT_EQ(p.messenger.messages[1].text, QStringLiteral("Структура БД: все индексы на месте, ничего не создано."));
    EXPECT_TRUE(p.item("N16")->isEnabled());
    EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from accounts_dep.smena")).toInt(), 1);
}

TEST_F(MaintenanceMenuTest, AFailingStructureCommandIsShownToTheMaintainer) {
    // The damage below is done after the program has connected, on the same database.
    Program p(db, true);
    // a plant whose worker codes are not all numbers: the index over the codes as numbers cannot be made
    db.exec(QStringLiteral("drop index cmn_contractor.person_s_code_int"));
    db.exec(QStringLiteral("drop index cmn_contractor.person_s_code_tid"));
    db.exec(QStringLiteral("drop index accounts_dep.fatigue_d_date"));
    // With the check constraint gone, a non-numeric code can be stored, and building the index
    // over codes as numbers then fails.
    db.exec(QStringLiteral("alter table cmn_contractor.person drop constraint person_s_code_is_number"));
    db.exec(QStringLiteral("insert into cmn_contractor.person (s_code, s_caption) values ('A-12', 'Иванов И.И.')"));
    p.item("N16")->trigger();
    // A single Error message carries both the list of created indexes and the failed command.
    ASSERT_EQ(p.messenger.messages.size(), 1u);
    // the one that could be made is made all the same, and said
    EXPECT_EQ(db.scalar(QStringLiteral("select count(*) from pg_indexes where indexname = 'fatigue_d_date'")).toInt(),
              1);
    EXPECT_TRUE(p.messenger.messages[0].text.contains(QStringLiteral("созданы индексы: accounts_dep.fatigue_d_date")))
        << p.messenger.messages[0].text.toStdString();
    EXPECT_EQ(p.messenger.messages[0].kind, Message::Error);
    EXPECT_TRUE(p.messenger.messages[0].text.startsWith(QStringLiteral("Структура БД: команда не выполнена: ")))
        << p.messenger.messages[0].text.toStdString();
    EXPECT_TRUE(p.messenger.messages[0].text.contains(QStringLiteral("person_s_code_int")))
        << p.messenger.messages[0].text.toStdString();
}
} // namespace

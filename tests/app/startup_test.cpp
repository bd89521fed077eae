// Start-up, login with roles, and the build-stamp check.
#include "app/data_module.h"
#include "app/db_grid.h"
#include "app/login_window.h"
#include "app/main_window.h"
#include "maintenance/db_structure.h"
#include "tests/support/test_support.h"

#include <QAction>
#include <QCheckBox>
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>
#include <algorithm>
#include <gtest/gtest.h>

// Drives the application through AppHarness, which builds the forms registry and records messages,
// modal windows and terminate calls, and exposes the test database. Start-up comes first: a failed
// connection or a failing statement must give exactly one error message and end the program before
// any modal window appears. Then the login window: activation and CheckVersion compare the
// database's build stamp with the program's, replace an older one and end the program on a newer
// one. Each login code leads to a role that disables its own set of main-window controls, and some
// roles are told about missing indexes. Last come the main menu's captions, nesting and exit.
TEST(Startup, ConnectionFailureShowsOneMessageAndEnds) {
    // With false the harness starts without a working connection, as h.connected confirms below.
    AppHarness h(false);
    EXPECT_FALSE(h.connected);
    // ASSERT rather than EXPECT, so messages[0] below is never read from an empty list.
    ASSERT_EQ(h.messenger.messages.size(), 1u);
    EXPECT_EQ(h.messenger.messages[0].text, "Подключение к БД отсутсвует!!!");
    EXPECT_EQ(h.messenger.messages[0].title, "Ошибка!");
    EXPECT_EQ(h.messenger.messages[0].kind, Message::Error);
    // GE rather than EQ: ending may be requested more than once, as long as it is requested.
    EXPECT_GE(h.terminateCalls, 1);
    EXPECT_EQ(h.forms->Form23, nullptr); // the login is never created, never shown
    // No modal window may have been shown at all, so the program cannot reach the main window.
    EXPECT_TRUE(h.modal.shown.isEmpty());
}

// The setup callback drops a table, so the database is reachable but a start-up query fails; the
// error text must carry the server's own message, checked here by the table's name.
TEST(Startup, AStatementFailingWhileTheWindowsAreMadeShowsTheServersMessageAndEnds) {
    // a plant database without the classifier the nomenclature groups list reads at start-up
    AppHarness h(true, [](TestDb& db) { db.exec("drop table cmn_classifier.item cascade"); });
    // Although the callback ran on the database, connected reads false, so it reflects the failed
    // start-up and not only the connection.
    EXPECT_FALSE(h.connected);
    // On failure the streamed text lists every recorded message, showing what else was said.
    ASSERT_EQ(h.messenger.messages.size(), 1u) << h.messenger.texts().join('\n').toStdString();
    EXPECT_TRUE(h.messenger.messages[0].text.contains("cmn_classifier.item"))
        << h.messenger.messages[0].text.toStdString();
    // This title has no exclamation mark, unlike the one for the failed connection.
    EXPECT_EQ(h.messenger.messages[0].title, "Ошибка");
    EXPECT_GE(h.terminateCalls, 1);
    EXPECT_TRUE(h.modal.shown.isEmpty());
}

// Checks the order in which the registry builds its windows, and the state the data module's shift
// queries start in.
TEST(Startup, CreationOrderAndInitialState) {
    AppHarness h;
    ASSERT_TRUE(h.connected);
    ASSERT_GE(h.forms->creationOrder.size(), 3);
    // The first three are fixed: the main window, the data module, then the login window.
    EXPECT_EQ(h.forms->creationOrder.mid(0, 3), (QStringList{"TForm1", "DataModule6", "TForm23"}));
    // Every further entry is a window of the fixed order, in that order, each once; the windows built
    // so far are all there.
    const int order[] = {2,  3,  4,  5,  7,  8,  9,  10, 11, 18, 19, 21, 15, 16, 17,
                         20, 22, 24, 25, 26, 27, 29, 31, 32, 33, 34, 35, 36, 37};
    // last holds the position in order of the previous entry; -1 lets the first entry sit at
    // position 0.
    int last = -1;
    QList<int> made;
    for (const QString& name : h.forms->creationOrder.mid(3)) {
        bool isNumber = false;
        // A name not starting with TForm leaves isNumber false, and the assertion below stops the
        // test with that name.
        const int number = name.startsWith("TForm") ? name.mid(5).toInt(&isNumber) : 0;
        ASSERT_TRUE(isNumber) << name.toStdString();
        // std::find returns the end when number is absent, giving a position equal to the array's
        // size, 29, which the next assertion rejects.
        const int position =
            static_cast<int>(std::find(std::begin(order), std::end(order), number) - std::begin(order));
        ASSERT_LT(position, static_cast<int>(std::size(order))) << name.toStdString() << " is not in the order";
        // Strictly greater, so a repeated window (same position) fails, as does one built out of
        // order; e.g. TForm15 after TForm21 has position 12 against 11 and passes.
        EXPECT_GT(position, last) << name.toStdString()
                                  << " out of order: " << h.forms->creationOrder.join(' ').toStdString();
        last = position;
        made << number;
    }
    // Gaps in the order are allowed, but these windows must have been built.
    for (int built : {2, 3, 4, 5, 7, 8, 9, 10, 11, 26, 35})
        EXPECT_TRUE(made.contains(built)) << "TForm" << built << " missing";
    TDataModule6& dm = *h.forms->DataModule6;
    // Before any login, Smena1's ok parameter is "ok" while Smena4's is "ta"; after a login
    // attempt the tests below find "ta" in Smena1 as well.
    EXPECT_EQ(dm.Smena1.param("ok").toString(), "ok");
    EXPECT_EQ(dm.Smena4.param("ok").toString(), "ta");
    EXPECT_FALSE(dm.Smena2.filtered());
}

// Fixture giving each test a fresh, connected harness and short access to the login and main
// windows.
class LoginTest : public ::testing::Test {
protected:
    AppHarness h;
    TForm23& login() { return *h.forms->Form23; }
    TForm1& main() { return *h.forms->Form1; }
    // Types the code and presses the login button, first queuing one modal action so the main
    // window, which a successful login shows modally, returns Rejected at once.
    void logIn(const QString& code) {
        login().Edit1->setText(code);
        h.modal.actions.push_back([](QDialog&) { return QDialog::Rejected; });
        login().Button1->click();
    }
};

// After activation the database row holds the program's stamp shown in the caption, with its date
// part in column d and its time part in t.
TEST_F(LoginTest, ActivationChecksTheStampAndSetsTheCaption) {
    login().FormActivate();
    EXPECT_EQ(login().windowTitle(), "Авторизация (build: 20240327.51584)");
    EXPECT_EQ(h.db.scalar("select d from accounts_dep.ver").toInt(), 20240327);
    EXPECT_EQ(h.db.scalar("select t from accounts_dep.ver").toInt(), 51584);
    EXPECT_EQ(login().Edit1->echoMode(), QLineEdit::Password);
}

// Each case sets the database stamp, runs CheckVersion directly and checks the outcome; stamps
// compare by date first and then time, so 20240327.51585 is newer than the program's
// 20240327.51584, and 20250101.0 is newer despite its zero time.
TEST_F(LoginTest, BuildStamp) {
    struct Case {
        int dbDate, dbTime;
        bool ends;
        int afterDate, afterTime;
    } cases[] = {
        {20240326, 90000, false, 20240327, 51584}, // older database stamp is replaced
        {20240327, 51000, false, 20240327, 51584}, {20240327, 51584, false, 20240327, 51584}, // equal changes nothing
        {20240327, 51585, true, 20240327, 51585},                                             // newer: the program ends
        {20250101, 0, true, 20250101, 0},
    };
    for (const Case& c : cases) {
        h.db.exec("update accounts_dep.ver set d=:d, t=:t", {{"d", c.dbDate}, {"t", c.dbTime}});
        // Messages and the terminate count are reset so every case is judged on its own on the
        // same harness.
        h.messenger.clear();
        h.terminateCalls = 0;
        // The timer is stopped first, so isActive afterwards shows whether this check started it.
        login().Timer1->stop();
        login().CheckVersion();
        EXPECT_EQ(h.terminateCalls > 0, c.ends) << c.dbDate << "." << c.dbTime;
        // The timer runs exactly when the program ends, so the check starts it only on a newer
        // database stamp.
        EXPECT_EQ(login().Timer1->isActive(), c.ends);
        if (c.ends) {
            ASSERT_EQ(h.messenger.messages.size(), 1u);
            EXPECT_EQ(h.messenger.messages[0].text,
                      "Версия программы не соответсвует БД! Запустите программу через 5 мин.");
            EXPECT_EQ(h.messenger.messages[0].title, "Ошибка");
            EXPECT_EQ(login().Timer1->interval(), 5000);
        } else {
            EXPECT_TRUE(h.messenger.messages.empty());
        }
        // A newer database stamp is left as it is; only an older one is overwritten.
        EXPECT_EQ(h.db.scalar("select d from accounts_dep.ver").toInt(), c.afterDate);
        EXPECT_EQ(h.db.scalar("select t from accounts_dep.ver").toInt(), c.afterTime);
    }
}

// A row with a null date, a null time or both is treated as needing the stamp, so CheckVersion
// writes the program's stamp without ending the program.
TEST_F(LoginTest, AStampRowWithEmptyDateOrTimeIsStampedAndTheCheckGoesOn) {
    for (const char* empty : {"d=null, t=null", "d=null, t=99999", "d=20240327, t=null"}) {
        h.db.exec(QStringLiteral("update accounts_dep.ver set ") + QString::fromLatin1(empty));
        h.messenger.clear();
        h.terminateCalls = 0;
        login().CheckVersion();
        EXPECT_EQ(h.terminateCalls, 0) << empty;
        // concat_ws skips nulls, so a row still missing a part would read as a single number
        // rather than 20240327.51584.
        EXPECT_EQ(h.db.scalar("select concat_ws('.', d, t) from accounts_dep.ver").toString(), "20240327.51584")
            << empty;
        // the next check sees the stamp it wrote, and a newer database still ends the program
        h.db.exec("update accounts_dep.ver set t=t+1");
        // t+1 makes the stamp 20240327.51585, one newer than the program's.
        login().CheckVersion();
        EXPECT_GE(h.terminateCalls, 1) << empty;
        // Stops the timer the ending check started before the next case.
        login().Timer1->stop();
    }
}

// The main window's Timer1 repeats the stamp check; calling Timer1Timer directly runs one tick
// without waiting 30000 ms.
TEST_F(LoginTest, MainWindowTimerRunsTheCheckEveryThirtySeconds) {
    EXPECT_TRUE(main().Timer1->isActive());
    EXPECT_EQ(main().Timer1->interval(), 30000);
    // A stamp dated 20990101 is newer than the program's whatever its time, so the tick must end
    // the program.
    h.db.exec("update accounts_dep.ver set d=20990101, t=0");
    main().Timer1Timer();
    EXPECT_GE(h.terminateCalls, 1);
}

// No modal action is queued: a wrong code must not show the main window, which the final checks
// confirm.
TEST_F(LoginTest, WrongCodeKeepsTheWindowOpen) {
    // The list includes the empty code, and "Vindoku" differs from the accepted "vindoku" only in
    // case, so codes are compared case-sensitively.
    for (const char* code : {"Vindoku", "wrong", ""}) {
        h.messenger.clear();
        login().Edit1->setText(QString::fromUtf8(code));
        login().Button1->click();
        ASSERT_EQ(h.messenger.messages.size(), 1u) << code;
        EXPECT_EQ(h.messenger.messages[0].text, "Введены неверные данные.");
        EXPECT_EQ(h.messenger.messages[0].title, "Ошибка");
        // The typed code stays in the field for another try.
        EXPECT_EQ(login().Edit1->text(), QString::fromUtf8(code));
    }
    EXPECT_TRUE(h.modal.shown.isEmpty());
    // Even a failed login leaves Smena1's ok parameter at "ta", unlike the "ok" it starts with.
    EXPECT_EQ(h.forms->DataModule6->Smena1.param("ok").toString(), "ta");
}

TEST_F(LoginTest, AdministratorShowsTheMainWindowAndTheProgramEndsAfterIt) {
    // The surrounding spaces are accepted, so the code is trimmed before it is compared.
    logIn(" 63527140 ");
    EXPECT_EQ(h.modal.shown, QStringList{"TForm1"});
    EXPECT_EQ(main().CurSmena, 1);
    EXPECT_TRUE(main().N11->isEnabled());
    EXPECT_TRUE(main().N2->isEnabled());
    EXPECT_TRUE(main().Button3->isEnabled());
    // The program ends once the modal main window returns, which logIn's queued action makes
    // immediate.
    EXPECT_GE(h.terminateCalls, 1);
    // All four shift queries carry ok = "ta" after the login.
    for (int s = 1; s <= 4; ++s)
        EXPECT_EQ(h.forms->DataModule6->smena(s).param("ok").toString(), "ta");
}

// Each code logs in on a fresh harness, and every control in the list must be disabled exactly
// when its case lists it; "4096" disables nothing.
TEST(LoginRoles, EachRoleDisablesItsControls) {
    struct Case {
        const char* code{};
        QStringList disabled;
    } cases[] = {
        {"plutar",
         {"Button1", "Button2", "Button3", "RadioButton1", "RadioButton2", "RadioButton3", "RadioButton4", "CBox1",
          "Button8", "DBGrid2", "DateT", "N2", "N9", "N13", "N14", "N15", "N17"}},
        {"vindoku", {"Button2", "Button3", "N2", "N11", "N34"}},
        {"tromb", {"Button1", "Button2", "Button3", "N2", "N11", "N34"}},
        {"4096", {}},
    };
    const QStringList all{"Button1",      "Button2",      "Button3",      "Button4",      "Button5", "Button8",
                          "RadioButton1", "RadioButton2", "RadioButton3", "RadioButton4", "CBox1",   "DBGrid2",
                          "DateT",        "N2",           "N11",          "N7",           "N10",     "N5",
                          "N9",           "N13",          "N14",          "N15",          "N17",     "N34"};
    for (const Case& c : cases) {
        // A fresh harness per code keeps one role's settings from carrying into the next.
        AppHarness h;
        h.forms->Form23->Edit1->setText(QString::fromUtf8(c.code));
        h.forms->Form23->Button1Click();
        ASSERT_EQ(h.modal.shown, QStringList{"TForm1"}) << c.code;
        TForm1& m = *h.forms->Form1;
        for (const QString& name : all) {
            bool enabled;
            // Menu items are QActions and other controls are widgets, so actions are looked up
            // first; a name found as neither counts as a failure rather than a silent pass.
            if (auto* a = m.findChild<QAction*>(name))
                enabled = a->isEnabled();
            else if (auto* w = m.findChild<QWidget*>(name))
                enabled = w->isEnabled();
            else {
                ADD_FAILURE() << "no control " << name.toStdString();
                continue;
            }
            EXPECT_EQ(enabled, !c.disabled.contains(name)) << c.code << " " << name.toStdString();
        }
    }
}

// An administrator is told once, at login, in a line of the main window (no box to answer), when
// the database lacks optional indexes; other roles are not, and nothing is said when all are there.
TEST(LoginNotice, AnAdministratorLearnsOfMissingIndexesWithoutABox) {
    // dropTwo removes two optional indexes, so the expected notice reads 2 missing out of the
    // total.
    struct Case {
        const char* code;
        bool dropTwo;
        bool told;
    } cases[] = {
        {"63527140", true, true}, {"4096", true, true},    {"63527140", false, false},
        {"vindoku", true, false}, {"plutar", true, false},
    };
    for (const Case& c : cases) {
        AppHarness h;
        // The total is the size of optionalIndexes(), taken before the drops.
        const QString total = QString::number(optionalIndexes().size());
        if (c.dropTwo) {
            h.db.exec("drop index accounts_dep.smena_w_id_data");
            h.db.exec("drop index accounts_dep.h_tabel_row");
        }
        bool shown = false;
        QString seen;
        // Inspects the main window while it is shown: LabelNotice must exist and be visible for
        // the notice to count, and its text is captured for the exact comparison.
        h.modal.actions.push_back([&](QDialog& w) {
            auto* line = w.findChild<QLabel*>(QStringLiteral("LabelNotice"));
            shown = line && line->isVisible();
            // A missing label records a marker text, so the else branch's empty comparison fails
            // for it too; the label must therefore exist even when nothing is said.
            seen = line ? line->text() : QStringLiteral("no LabelNotice");
            return QDialog::Rejected;
        });
        h.forms->Form23->Edit1->setText(QString::fromUtf8(c.code));
        h.forms->Form23->Button1Click();
        ASSERT_EQ(h.modal.shown, QStringList{"TForm1"}) << c.code;
        // No message box at all, even when the notice is shown.
        EXPECT_TRUE(h.messenger.messages.empty()) << c.code << h.messenger.texts().join(u'\n').toStdString();
        EXPECT_EQ(shown, c.told) << c.code << " " << c.dropTwo;
        if (c.told)
            EXPECT_EQ(seen, QStringLiteral("В базе данных не хватает индексов (2 из %1), работа с ней медленнее. Их "
                                           "создаёт пункт меню \"Структура БД\" (программа, запущенная с ключом "
                                           "--maintenance).")
                                .arg(total))
                << c.code;
        else
            EXPECT_EQ(seen, QString()) << c.code;
    }
}

// Checks the menu captions by object name, two hidden items, submenu nesting, the window title,
// and that Выход ends the program.
TEST(MainMenu, TreeCaptionsAndHiddenItems) {
    AppHarness h;
    TForm1& m = *h.forms->Form1;
    // Returns a marker for a missing action, so the mismatch shows in the failure instead of a
    // null being dereferenced.
    auto caption = [&](const char* name) {
        auto* a = m.findChild<QAction*>(QString::fromLatin1(name));
        return a ? a->text() : QStringLiteral("<missing>");
    };
    const std::pair<const char*, const char*> items[] = {
        {"N2", "Справочники"},
        {"N1", "Рабочие"},
        {"N3", "Изделия"},
        {"N4", "Цены"},
        {"N6", "Операции"},
        {"N8", "Ном. группы"},
        {"N11", "Табель"},
        {"N9", "Табель сделка"},
        {"N13", "Табель по сменам"},
        {"N14", "Табель хоз. работ"},
        {"N15", "Табель ср. сдельная"},
        {"N18", "По людям"},
        {"N19", "По номенклатуре"},
        {"N17", "Общий табель"},
        {"N32", "Закрытие месяца"},
        {"N7", "Отчеты"},
        {"N10", "Сводные отчеты"},
        {"N5", "Выход"},
        {"N12", "Импорт"},
        {"N16", "Структура БД"},
        {"N21", "Копия"},
    };
    for (const auto& [name, text] : items)
        EXPECT_EQ(caption(name), QString::fromUtf8(text)) << name;
    // The Импорт and Структура БД items have their captions but are hidden in this run.
    EXPECT_FALSE(m.N12->isVisible());
    EXPECT_FALSE(m.N16->isVisible());
    EXPECT_TRUE(m.N5->isVisible());
    // A submenu item's parent is its parent item's menu: N1 sits under Справочники and N18 under
    // Табель ср. сдельная.
    EXPECT_EQ(m.N1->parent(), static_cast<QObject*>(m.N2->menu()));
    EXPECT_EQ(m.N18->parent(), static_cast<QObject*>(m.N15->menu()));
    EXPECT_EQ(m.windowTitle(), "Табель");
    // "Выход" closes the main window, and with it the program
    h.forms->Form23->Edit1->setText("63527140");
    // Triggering Выход while the main window is shown modally must hide it, after which the login
    // path ends the program.
    h.modal.actions.push_back([&](QDialog& w) {
        m.N5->trigger();
        EXPECT_FALSE(w.isVisible());
        return 0;
    });
    h.forms->Form23->Button1Click();
    EXPECT_GE(h.terminateCalls, 1);
}

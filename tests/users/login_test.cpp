// The login with personal and built-in codes, and the wait after five wrong codes in a row, which
// a desk keeps across restarts of the program; the main window says who works at it, and the
// month close and the history record that person.
#include "app/data_module.h"
#include "app/login_window.h"
#include "app/main_window.h"
#include "closing/month_close.h"
#include "data/connection.h"
#include "tests/support/test_support.h"
#include "users/users.h"

#include <QLineEdit>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {
// The fixed instant the login tests measure from; the wait is judged by the time passed to logIn,
// so adding seconds to this value (10, 25, 30, 45, 60) steps through the wait without a real
// clock.
const QDateTime kMorning(QDate(2024, 3, 5), QTime(8, 0));

// Each test starts on a fresh database holding two active personal users, a foreman and an
// administrator, whose codes the cases below type.
struct LoginSteps : ::testing::Test {
    FreshDataModule f;
    // The wrong-code count belongs to the desk of this connection's identity, as the host change
    // further down shows.
    Connection& c() { return f.dm.ADO_DB; }
    void SetUp() override {
        // ASSERT in SetUp stops the test if a save fails, so no expectation runs against a
        // half-filled user table.
        ASSERT_EQ(saveUser(c(), {0, QStringLiteral("Иванов И.И."), Role::Foreman, true}, QStringLiteral("ivanov-1")),
                  Outcome::Saved);
        ASSERT_EQ(
            saveUser(c(), {0, QStringLiteral("Петрова А.А."), Role::Administrator, true}, QStringLiteral("petrova-1")),
            Outcome::Saved);
    }
    // Converts from UTF-8 so that the case tables can hold plain char literals, Cyrillic names
    // included.
    LoginAttempt tryCode(const char* code, const QDateTime& at) { return logIn(c(), QString::fromUtf8(code), at); }
};
} // namespace

// Codes are trimmed of surrounding spaces but compared case-sensitively ("IVANOV-1" is wrong);
// built-in codes give a role but an empty person, and an empty code is wrong.
TEST_F(LoginSteps, PersonalAndBuiltInCodesGiveTheirRoles) {
    const struct {
        const char* code;
        LoginAttempt::Kind kind;
        Role role;
        const char* person;
    } cases[] = {
        {"ivanov-1", LoginAttempt::Entered, Role::Foreman, "Иванов И.И."},
        {"  petrova-1 ", LoginAttempt::Entered, Role::Administrator, "Петрова А.А."},
        {"IVANOV-1", LoginAttempt::Wrong, Role::None, ""},
        {"63527140", LoginAttempt::Entered, Role::Administrator, ""},
        {"4096", LoginAttempt::Entered, Role::Administrator, ""},
        {"plutar", LoginAttempt::Entered, Role::Planner, ""},
        {"vindoku", LoginAttempt::Entered, Role::Foreman, ""},
        {" tromb", LoginAttempt::Entered, Role::Warehouse, ""},
        {"", LoginAttempt::Wrong, Role::None, ""},
    };
    // The table has only two wrong codes, with successful entries between them, so the
    // five-in-a-row wait never interferes with the cases.
    for (const auto& k : cases) {
        // Labels each failure with the code typed, since the loop's expectations otherwise look
        // alike.
        SCOPED_TRACE(k.code);
        const LoginAttempt a = tryCode(k.code, kMorning);
        EXPECT_EQ(a.kind, k.kind);
        EXPECT_EQ(a.role, k.role);
        EXPECT_EQ(a.person, QString::fromUtf8(k.person));
    }
}

TEST_F(LoginSteps, SwitchedOffUsersAndForbiddenBuiltInCodesOpenNothing) {
    // The id is taken from the first entry of users(), which is first asserted to be the foreman,
    // so switching it off affects the foreman's code.
    ASSERT_EQ(users(c()).front().name, "Иванов И.И.");
    const int ivanov = users(c()).front().id;
    // A switched-off user's code fails as Wrong, not as a separate kind, and switching the user on
    // again restores entry.
    ASSERT_EQ(setUserActive(c(), ivanov, false), Outcome::Saved);
    EXPECT_EQ(tryCode("ivanov-1", kMorning).kind, LoginAttempt::Wrong);
    ASSERT_EQ(setUserActive(c(), ivanov, true), Outcome::Saved);
    EXPECT_EQ(tryCode("ivanov-1", kMorning).kind, LoginAttempt::Entered);

    // From here only personal codes open; the loop stops at four wrong codes, and the personal
    // entry after it resets the count before the next wrong one.
    ASSERT_EQ(allowBuiltinCodes(c(), false), Outcome::Saved);
    // four at a time, so the wrong ones never make the desk wait
    for (const char* code : {"63527140", "4096", "plutar", "vindoku"})
        EXPECT_EQ(tryCode(code, kMorning).kind, LoginAttempt::Wrong) << code;
    EXPECT_EQ(tryCode("petrova-1", kMorning).role, Role::Administrator);
    // This built-in code is refused while built-in codes are off; after the reset just before, it
    // is only the first wrong code in the new count.
    EXPECT_EQ(tryCode("tromb", kMorning).kind, LoginAttempt::Wrong);
    ASSERT_EQ(allowBuiltinCodes(c(), true), Outcome::Saved);
    // Allowing the built-in codes again takes effect on the very next login.
    EXPECT_EQ(tryCode("63527140", kMorning).role, Role::Administrator);
}

TEST_F(LoginSteps, FiveWrongCodesInARowMakeTheDeskWaitThirtySeconds) {
    // four wrong, then a right one: the count starts again
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(tryCode("wrong", kMorning).waitSeconds, 0);
    // A successful entry resets the consecutive count, so four more wrong codes again report no
    // wait.
    ASSERT_EQ(tryCode("ivanov-1", kMorning).kind, LoginAttempt::Entered);
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(tryCode("wrong", kMorning).waitSeconds, 0) << i;
    // the fifth in a row begins the wait
    const LoginAttempt fifth = tryCode("wrong", kMorning);
    EXPECT_EQ(fifth.kind, LoginAttempt::Wrong);
    // The fifth wrong code in a row is still reported as Wrong, and it starts a 30 second wait
    // counted from its own time.
    EXPECT_EQ(fifth.waitSeconds, 30);
    // meanwhile not even the right code is looked at
    const LoginAttempt early = tryCode("ivanov-1", kMorning.addSecs(10));
    // During the wait the code is not checked at all, so even a right one gives Waiting; 10 s in,
    // 30 − 10 = 20 s remain.
    EXPECT_EQ(early.kind, LoginAttempt::Waiting);
    EXPECT_EQ(early.waitSeconds, 20);
    // Half a second before the end the desk still waits; the wait lasts the full 30 s.
    EXPECT_EQ(tryCode("63527140", kMorning.addMSecs(29'500)).kind, LoginAttempt::Waiting);
    // the program started again on this desk (a new connection) still waits
    {
        // A second data module on the same database stands for a restart; the wait is read back
        // from the database, so at 25 s it shows 30 − 25 = 5 s.
        ConnectedDataModule restarted(f.db.name());
        const LoginAttempt again = logIn(restarted.ADO_DB, QStringLiteral("ivanov-1"), kMorning.addSecs(25));
        EXPECT_EQ(again.kind, LoginAttempt::Waiting);
        EXPECT_EQ(again.waitSeconds, 5);
        // another desk does not
        SessionIdentity other = restarted.ADO_DB.identity();
        other.host = QStringLiteral("desk-2");
        restarted.ADO_DB.setIdentity(other);
        EXPECT_EQ(logIn(restarted.ADO_DB, QStringLiteral("ivanov-1"), kMorning.addSecs(25)).kind,
                  LoginAttempt::Entered);
    }
    // after the wait one more wrong code waits again, a right one lets in and starts the count anew
    EXPECT_EQ(tryCode("wrong", kMorning.addSecs(30)).waitSeconds, 30);
    // At 45 s the new wait (30 to 60 s) still runs; at 60 s it has ended and the right code
    // enters.
    EXPECT_EQ(tryCode("ivanov-1", kMorning.addSecs(45)).kind, LoginAttempt::Waiting);
    EXPECT_EQ(tryCode("ivanov-1", kMorning.addSecs(60)).kind, LoginAttempt::Entered);
    // That entry reset the count, so a wrong code right after it gets no wait and the right code
    // still enters.
    EXPECT_EQ(tryCode("wrong", kMorning.addSecs(61)).waitSeconds, 0);
    EXPECT_EQ(tryCode("ivanov-1", kMorning.addSecs(61)).kind, LoginAttempt::Entered);
}

// With the users tables gone, logIn keeps no failure record, so eight wrong codes in a row are all
// plain Wrong and a trimmed built-in code still opens.
TEST(LoginWithoutUsers, ABuiltInCodeOpensAsBeforeAndWrongCodesNeverWait) {
    FreshDataModule f;
    // Drops the users, settings and login-failure tables together in one statement.
    f.db.exec("drop table accounts_dep.tabel_user, accounts_dep.tabel_setting, accounts_dep.tabel_login_failure");
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(logIn(f.dm.ADO_DB, QStringLiteral("wrong"), kMorning).kind, LoginAttempt::Wrong);
    const LoginAttempt a = logIn(f.dm.ADO_DB, QStringLiteral(" vindoku "), kMorning);
    EXPECT_EQ(a.kind, LoginAttempt::Entered);
    EXPECT_EQ(a.role, Role::Foreman);
}

namespace {
// Drives the real login and main windows through the harness, with the two users saved over the
// harness's own SQL connection.
struct LoginWindow : ::testing::Test {
    AppHarness h;
    void SetUp() override {
        ASSERT_TRUE(h.connected);
        ASSERT_EQ(
            saveUser(h.db.sql(), {0, QStringLiteral("Иванов И.И."), Role::Foreman, true}, QStringLiteral("ivanov-1")),
            Outcome::Saved);
        ASSERT_EQ(saveUser(h.db.sql(), {0, QStringLiteral("Петрова А.А."), Role::Administrator, true},
                           QStringLiteral("petrova-1")),
                  Outcome::Saved);
    }
    // Types the code and presses "Вход"; while the main window is shown, act runs in it.
    // Returns whether the main window was shown.
    static bool enter(
        Forms& forms, ScriptedModal& modal, const QString& code, const std::function<void()>& act = [] {}) {
        // The action is queued before the click, since the main window is shown only during the
        // click; returning QDialog::Rejected leaves it once act has run, and act is held by
        // reference, which is valid because enter does not return before then.
        forms.Form23->Edit1->setText(code);
        modal.shown.clear();
        modal.actions.push_back([&act](QDialog&) {
            act();
            return int(QDialog::Rejected);
        });
        forms.Form23->Button1->click();
        const bool shown = modal.shown.contains(QStringLiteral("TForm1"));
        // If the main window never opened, the queued action was not used; clearing it keeps it
        // from being taken by the next dialog the harness shows.
        if (!shown)
            modal.actions.clear();
        return shown;
    }
};
} // namespace

TEST_F(LoginWindow, APersonalCodeNamesThePersonInTheTitleAndInWhatTheyDo) {
    TForm1& main = *h.forms->Form1;
    QString title;
    bool canChange = true;
    // The title and the button state must be captured inside act, because the main window has been
    // left by the time enter returns.
    ASSERT_TRUE(enter(*h.forms, h.modal, QStringLiteral("ivanov-1"), [&] {
        title = main.windowTitle();
        canChange = main.Button2->isEnabled();
        // what this desk does is recorded under the person
        EXPECT_EQ(closeMonth(h.forms->DataModule6->ADO_DB, 2024, 1), Outcome::Saved);
    }));
    // The title joins the program name, the person and the role in brackets; a built-in code shows
    // only the role, as the next test checks.
    EXPECT_EQ(title, "Табель — Иванов И.И. (Бригадир)");
    // Button2 is disabled for the foreman's role.
    EXPECT_FALSE(canChange); // the foreman's restrictions
    EXPECT_EQ(h.db.scalar("select s_who from accounts_dep.tabel_month where i_year = 2024 and i_month = 1").toString(),
              "Иванов И.И.");
    EXPECT_EQ(h.db.scalar("select s_person || '|' || s_role from accounts_dep.tabel_history "
                          "where s_table = 'accounts_dep.tabel_month'")
                  .toString(),
              "Иванов И.И.|Бригадир");
}

TEST_F(LoginWindow, ABuiltInCodeNamesTheRole) {
    TForm1& main = *h.forms->Form1;
    QString title;
    ASSERT_TRUE(enter(*h.forms, h.modal, QStringLiteral("63527140"), [&] {
        title = main.windowTitle();
        EXPECT_EQ(closeMonth(h.forms->DataModule6->ADO_DB, 2024, 1), Outcome::Saved);
    }));
    // Without a person, the role name takes the person's place both in the title and in s_who.
    EXPECT_EQ(title, "Табель — Администратор");
    EXPECT_EQ(h.db.scalar("select s_who from accounts_dep.tabel_month where i_year = 2024 and i_month = 1").toString(),
              "Администратор");
}

TEST_F(LoginWindow, FiveWrongCodesMakeTheDeskWaitAlsoAfterARestart) {
    for (int i = 1; i <= 4; ++i) {
        h.messenger.clear();
        EXPECT_FALSE(enter(*h.forms, h.modal, QStringLiteral("wrong")));
        // Each of the first four wrong codes shows only the plain wrong-data message, each run
        // checked by its number.
        ASSERT_EQ(h.messenger.texts(), QStringList{"Введены неверные данные."}) << i;
    }
    h.messenger.clear();
    EXPECT_FALSE(enter(*h.forms, h.modal, QStringLiteral("wrong")));
    // The fifth gives a single message with both lines, under the title checked next.
    EXPECT_EQ(h.messenger.texts(),
              QStringList{"Введены неверные данные.\nПять неверных кодов подряд: следующая попытка через 30 с."});
    EXPECT_EQ(h.messenger.messages.at(0).title, "Ошибка");
    // the right code ten seconds later: still waiting, and said so
    h.clock.time = h.clock.time.addSecs(10);
    h.messenger.clear();
    EXPECT_FALSE(enter(*h.forms, h.modal, QStringLiteral("ivanov-1")));
    EXPECT_EQ(h.messenger.texts(), QStringList{"Пять неверных кодов подряд: следующая попытка через 20 с."});

    // the program started again on the same desk and database
    ScriptedMessenger messenger;
    ScriptedModal modal;
    FixedClock clock;
    // 10 + 5 = 15 s after the fifth wrong code, so 30 − 15 = 15 s remain.
    clock.time = h.clock.time.addSecs(5);
    Services s{messenger, modal, clock, [this] { return h.stamp; }, [] {}};
    Forms again(s);
    // createAll with the first harness's database arguments connects to the same database; if it
    // fails the test stops.
    ASSERT_TRUE(again.createAll(h.db.args()));
    EXPECT_FALSE(enter(again, modal, QStringLiteral("ivanov-1")));
    EXPECT_EQ(messenger.texts(), QStringList{"Пять неверных кодов подряд: следующая попытка через 15 с."});
    // Another 15 s reaches exactly 30 s, which ends the wait, so the right code opens the main
    // window with no message.
    clock.time = clock.time.addSecs(15);
    messenger.clear();
    EXPECT_TRUE(enter(again, modal, QStringLiteral("ivanov-1")));
    EXPECT_TRUE(messenger.texts().isEmpty());
}

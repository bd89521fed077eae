// The users' steps on a real database: a personal code is kept only as its slow hash, the rules a
// code must meet, and the rules that keep the plant from locking itself out when the built-in
// codes are switched off.
#include "app/data_module.h"
#include "data/connection.h"
#include "data/db_error.h"
#include "tests/support/test_support.h"
#include "users/access_code_hash.h"
#include "users/users.h"

#include <gtest/gtest.h>

namespace {
// Each test gets a fresh database; the helpers save through the program's steps and read back
// through direct SQL.
struct UsersSteps : ::testing::Test {
    FreshDataModule f;
    Connection& c() { return f.dm.ADO_DB; }
    int add(const QString& name, Role role, const QString& code) {
        const Outcome o = saveUser(c(), {0, name, role, true}, code);
        // EXPECT rather than ASSERT, since gtest's ASSERT cannot be used in a function that
        // returns a value; a failed save is reported and the test goes on with the returned id.
        EXPECT_EQ(o, Outcome::Saved) << o.message.toStdString();
        return static_cast<int>(o.id);
    }
    // Reads the builtin_codes setting and gives 'on' when no row exists, so an absent row and an
    // explicit 'on' compare the same.
    QString builtinSetting() {
        return f.db
            .scalar("select coalesce((select s_value from accounts_dep.tabel_setting "
                    "where s_name = 'builtin_codes'), 'on')")
            .toString();
    }
};
} // namespace

TEST_F(UsersSteps, OnlyTheSaltedHashOfACodeIsStored) {
    // The code is typed with spaces around it; the login trims, so the stored hash must match the
    // trimmed form.
    const int id = add(QStringLiteral("Иванов И.И."), Role::Foreman, QStringLiteral("  7391xq "));
    ASSERT_NE(id, 0);
    const QString hash =
        f.db.scalar("select s_hash from accounts_dep.tabel_user where id = :id", {{"id", id}}).toString();
    // The stored value is an argon2id hash string, recognised by its prefix.
    EXPECT_TRUE(hash.startsWith(QStringLiteral("$argon2id$"))) << hash.toStdString();
    // nowhere in the row, nor in any other table of the program
    EXPECT_EQ(f.db.scalar("select count(*) from accounts_dep.tabel_user u where u::text like '%7391xq%'").toInt(), 0);
    EXPECT_EQ(f.db.scalar("select count(*) from accounts_dep.tabel_setting s where s::text like '%7391xq%'").toInt(),
              0);
    // the code as typed at the login (trimmed) matches; anything else does not
    EXPECT_TRUE(accessCodeMatches(hash, QStringLiteral("7391xq")));
    EXPECT_FALSE(accessCodeMatches(hash, QStringLiteral("7391XQ")));
    EXPECT_FALSE(accessCodeMatches(hash, QStringLiteral("7391x")));
    // A plain code stored in place of a hash never matches, so a raw code in the column lets no
    // one in.
    EXPECT_FALSE(accessCodeMatches(QStringLiteral("7391xq"), QStringLiteral("7391xq")));
    // salted: the same code never hashes the same twice
    EXPECT_NE(hashAccessCode(QStringLiteral("7391xq")), hashAccessCode(QStringLiteral("7391xq")));
    // the database takes nothing but such a hash
    EXPECT_THROW(f.db.sql().exec("update accounts_dep.tabel_user set s_hash = '7391xq' where id = :id", {{"id", id}}),
                 DbError);
}

TEST_F(UsersSteps, ANewCodeReplacesTheOldOne) {
    const int id = add(QStringLiteral("Иванов И.И."), Role::Planner, QStringLiteral("first-code"));
    // setUserCode overwrites the stored hash, so the first code stops matching.
    ASSERT_EQ(setUserCode(c(), id, QStringLiteral("second-code")), Outcome::Saved);
    const QString hash =
        f.db.scalar("select s_hash from accounts_dep.tabel_user where id = :id", {{"id", id}}).toString();
    EXPECT_TRUE(accessCodeMatches(hash, QStringLiteral("second-code")));
    EXPECT_FALSE(accessCodeMatches(hash, QStringLiteral("first-code")));
}

TEST_F(UsersSteps, CodesAndNamesThatCannotBeTakenAreRefused) {
    // Two users exist first so that duplicates can be checked against each of them.
    add(QStringLiteral("Иванов И.И."), Role::Foreman, QStringLiteral("ivanov-1"));
    const int petrov = add(QStringLiteral("Петров П.П."), Role::Warehouse, QStringLiteral("petrov-1"));
    // Refused cases add nothing and only the last case saves; a short digit-only code is
    // BadNumber, built-in codes are Reserved even with spaces, and a name differing only in case
    // and spaces is Duplicate.
    const struct {
        const char* name;
        const char* code;
        Outcome::Kind expected;
    } cases[] = {
        {"Сидоров С.С.", "", Outcome::Empty},
        {"Сидоров С.С.", "   ", Outcome::Empty},
        {"Сидоров С.С.", "123", Outcome::BadNumber},
        {"Сидоров С.С.", "63527140", Outcome::Reserved}, // the built-in codes stay the roles'
        {"Сидоров С.С.", "4096", Outcome::Reserved},
        {"Сидоров С.С.", " tromb ", Outcome::Reserved},
        {"Сидоров С.С.", "ivanov-1", Outcome::Duplicate}, // two users with one code: the login could not tell
        {"Сидоров С.С.", "petrov-1", Outcome::Duplicate},
        {"  иванов и.и. ", "sidorov-1", Outcome::Duplicate},
        {"", "sidorov-1", Outcome::Empty},
        {"Сидоров С.С.", "sidorov-1", Outcome::Saved},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(std::string(k.name) + " / " + k.code);
        const Outcome o = saveUser(c(), {0, QString::fromUtf8(k.name), Role::Planner, true}, QString::fromUtf8(k.code));
        EXPECT_EQ(o, k.expected) << o.message.toStdString();
        if (k.expected != Outcome::Saved) {
            // Every refusal carries a message for the user.
            EXPECT_FALSE(o.message.isEmpty());
        }
    }
    // 3 = the two users added first plus the one saved by the last case.
    EXPECT_EQ(f.db.scalar("select count(*) from accounts_dep.tabel_user").toInt(), 3);
    // a new code of one's own may not be another's either; the own one again is fine
    EXPECT_EQ(setUserCode(c(), petrov, QStringLiteral("ivanov-1")), Outcome::Duplicate);
    EXPECT_EQ(setUserCode(c(), petrov, QStringLiteral("petrov-1")), Outcome::Saved);
    // An id with no user gives NotFound.
    EXPECT_EQ(setUserCode(c(), 9999, QStringLiteral("nobody-1")), Outcome::NotFound);
    // a name and a role change keep the code
    EXPECT_EQ(saveUser(c(), {petrov, QStringLiteral("Петров П.П. (склад 2)"), Role::Foreman, true}), Outcome::Saved);
    EXPECT_EQ(
        f.db.scalar("select s_name || '|' || s_role from accounts_dep.tabel_user where id = :id", {{"id", petrov}})
            .toString(),
        "Петров П.П. (склад 2)|foreman");
    // The unchanged code still logs in and now reports the new name.
    EXPECT_EQ(logIn(c(), QStringLiteral("petrov-1"), QDateTime::currentDateTime()).person, "Петров П.П. (склад 2)");
}

// Someone must always be able to get in: the built-in codes go off only while an active personal
// administrator exists, and while they are off the last one stays an active administrator.
TEST_F(UsersSteps, TheBuiltInCodesGoOffOnlyWhileAPersonalAdministratorCanGetIn) {
    // The one change each case tries after its starting state is built.
    enum Action { ForbidBuiltin, AllowBuiltin, SwitchOffFirstAdmin, DemoteFirstAdmin, SwitchOnInactiveAdmin };
    // Each row builds a starting state (active admins, a switched-off admin, a planner, built-in
    // codes off) and names the action and its expected outcome.
    const struct {
        const char* name;
        bool builtinOff;
        int activeAdmins;
        bool inactiveAdmin;
        bool planner;
        Action action;
        Outcome::Kind expected;
    } cases[] = {
        {"no users: off refused", false, 0, false, false, ForbidBuiltin, Outcome::Reserved},
        {"only a switched-off admin: off refused", false, 0, true, false, ForbidBuiltin, Outcome::Reserved},
        {"only a planner: off refused", false, 0, false, true, ForbidBuiltin, Outcome::Reserved},
        {"an active admin: off", false, 1, false, true, ForbidBuiltin, Outcome::Saved},
        {"on: the last admin may go off", false, 1, false, false, SwitchOffFirstAdmin, Outcome::Saved},
        {"on: the last admin may become a planner", false, 1, false, false, DemoteFirstAdmin, Outcome::Saved},
        {"off: the last admin stays on", true, 1, true, true, SwitchOffFirstAdmin, Outcome::Reserved},
        {"off: the last admin stays admin", true, 1, false, true, DemoteFirstAdmin, Outcome::Reserved},
        {"off: one of two admins may go off", true, 2, false, false, SwitchOffFirstAdmin, Outcome::Saved},
        {"off: one of two admins may become a planner", true, 2, false, false, DemoteFirstAdmin, Outcome::Saved},
        {"off: on again", true, 1, false, false, AllowBuiltin, Outcome::Saved},
        {"off: a switched-off admin back on", true, 1, true, false, SwitchOnInactiveAdmin, Outcome::Saved},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.name);
        // The setting row goes first: while it says off, the database refuses to delete the users,
        // and with no row the built-in codes count as on.
        f.db.exec("delete from accounts_dep.tabel_setting");
        f.db.exec("delete from accounts_dep.tabel_user");
        // Stays 0 when a case has no active administrator; every such case only tries
        // ForbidBuiltin, which does not use it.
        int firstAdmin = 0;
        int inactive = 0;
        for (int i = 0; i < k.activeAdmins; ++i) {
            const int id =
                add(QStringLiteral("Админ %1").arg(i), Role::Administrator, QStringLiteral("admin-%1").arg(i));
            if (firstAdmin == 0)
                firstAdmin = id;
        }
        if (k.inactiveAdmin) {
            inactive = add(QStringLiteral("Бывший админ"), Role::Administrator, QStringLiteral("former-1"));
            // The extra admin is switched off while the built-in codes are still on, so the
            // last-administrator rule cannot refuse it.
            ASSERT_EQ(setUserActive(c(), inactive, false), Outcome::Saved);
        }
        if (k.planner)
            add(QStringLiteral("Плановик"), Role::Planner, QStringLiteral("planner-1"));
        // Done last, once the users exist; every case with builtinOff has at least one active
        // admin, so switching them off is allowed.
        if (k.builtinOff) {
            ASSERT_EQ(allowBuiltinCodes(c(), false), Outcome::Saved);
        }
        // Name, role and active state of each user in id order, so a refusal can be shown to
        // change nothing.
        const QString usersBefore =
            f.db.scalar("select string_agg(s_name || s_role || b_active, ',' order by id) from accounts_dep.tabel_user")
                .toString();
        const QString settingBefore = builtinSetting();
        Outcome o;
        switch (k.action) {
        case ForbidBuiltin: o = allowBuiltinCodes(c(), false); break;
        case AllowBuiltin: o = allowBuiltinCodes(c(), true); break;
        case SwitchOffFirstAdmin: o = setUserActive(c(), firstAdmin, false); break;
        // The demotion saves the first admin again under the same name with role Planner.
        case DemoteFirstAdmin: o = saveUser(c(), {firstAdmin, QStringLiteral("Админ 0"), Role::Planner, true}); break;
        case SwitchOnInactiveAdmin: o = setUserActive(c(), inactive, true); break;
        }
        EXPECT_EQ(o, k.expected) << o.message.toStdString();
        // A Reserved refusal must leave both the users and the setting exactly as they were.
        if (k.expected == Outcome::Reserved) {
            EXPECT_FALSE(o.message.isEmpty());
            EXPECT_EQ(f.db.scalar("select string_agg(s_name || s_role || b_active, ',' order by id) "
                                  "from accounts_dep.tabel_user")
                          .toString(),
                      usersBefore);
            EXPECT_EQ(builtinSetting(), settingBefore);
        }
    }
}

// Another client (or psql) cannot leave the plant without a way in either.
TEST_F(UsersSteps, TheDatabaseRefusesToLeaveNoWayIn) {
    // A direct SQL connection bypasses the program's steps, so any refusal here comes from the
    // database itself.
    Connection& other = f.db.sql();
    // With no users at all, writing 'off' straight into the settings fails.
    EXPECT_THROW(other.exec("insert into accounts_dep.tabel_setting values ('builtin_codes', 'off')"), DbError);
    const int admin = add(QStringLiteral("Админ"), Role::Administrator, QStringLiteral("admin-1"));
    ASSERT_EQ(allowBuiltinCodes(c(), false), Outcome::Saved);
    // While the codes are off, the only active admin can be neither switched off, demoted, nor
    // deleted.
    EXPECT_THROW(other.exec("update accounts_dep.tabel_user set b_active = false where id = :id", {{"id", admin}}),
                 DbError);
    EXPECT_THROW(other.exec("update accounts_dep.tabel_user set s_role = 'planner'"), DbError);
    EXPECT_THROW(other.exec("delete from accounts_dep.tabel_user"), DbError);
    // After the three refusals exactly one active user, the admin, remains.
    EXPECT_EQ(f.db.scalar("select count(*) from accounts_dep.tabel_user where b_active").toInt(), 1);
}

// With the tables dropped, the reading steps answer empty or with their default (built-in codes
// allowed), and the writing steps return Unavailable with a message naming upgrade.sql.
TEST_F(UsersSteps, WithoutTheUsersTablesTheStepsSayWhatIsMissing) {
    f.db.exec("drop table accounts_dep.tabel_user, accounts_dep.tabel_setting, accounts_dep.tabel_login_failure");
    EXPECT_FALSE(usersAvailable(c()));
    EXPECT_TRUE(users(c()).empty());
    EXPECT_TRUE(builtinCodesAllowed(c()));
    const Outcome o =
        saveUser(c(), {0, QStringLiteral("Иванов И.И."), Role::Foreman, true}, QStringLiteral("ivanov-1"));
    EXPECT_EQ(o, Outcome::Unavailable);
    EXPECT_TRUE(o.message.contains("upgrade.sql"));
    EXPECT_EQ(allowBuiltinCodes(c(), false), Outcome::Unavailable);
}

/*
 * Keeps the desks' users, their personal code hashes, the built-in-codes setting and each desk's
 * wrong login tries in the database, through fixed SQL run on a Connection. Every writer first
 * checks usersAvailable, then opens a Transaction and locks the users table before its checks.
 * That way the checks of names, codes and the last administrator see the same rows as the write
 * that follows them. Every refusal returns before commit. logIn takes no such lock: it reads the
 * desk's wait, tries the built-in codes while they are allowed, then each active user's hash, and
 * then counts or clears the desk's wrong tries.
 */
#include "users/users.h"

#include "data/connection.h"
#include "data/rows.h"
#include "users/access_code_hash.h"

#include <cmath>

namespace {
// to_regclass yields null for a table that does not exist, so this answers true or false instead
// of failing on a database without the upgrade.
const char* const kAvailableSql = "select to_regclass('accounts_dep.tabel_user') is not null";

const char* const kUsersSql =
    "select id, s_name, s_role, b_active from accounts_dep.tabel_user order by lower(s_name), id";
const char* const kUserSql = "select id, s_name, s_role, b_active from accounts_dep.tabel_user where id = :id";
// Leaves out the user whose code is being set, so giving a user the code they already have is not
// refused as a duplicate.
const char* const kHashesSql = "select id, s_name, s_role, s_hash from accounts_dep.tabel_user where id <> :id";
// Ordering by id makes the login's first matching hash the same on every try.
const char* const kActiveHashesSql =
    "select s_name, s_role, s_hash from accounts_dep.tabel_user where b_active order by id";
// Names are compared trimmed and case-insensitively, so " Foreman " clashes with "foreman".
const char* const kNameTakenSql = "select exists (select 1 from accounts_dep.tabel_user "
                                  "where lower(btrim(s_name)) = lower(btrim(:name)) and id <> :id)";
// With a positive :id this counts the active administrators other than that user; with :id 0 no
// real user is left out.
const char* const kOtherAdministratorsSql =
    "select count(*) from accounts_dep.tabel_user where b_active and s_role = 'administrator' and id <> :id";

// A missing setting row reads as allowed, and so does any stored value other than 'off'.
const char* const kBuiltinSql = "select coalesce((select s_value from accounts_dep.tabel_setting "
                                "where s_name = 'builtin_codes'), 'on') <> 'off'";
// The upsert creates the setting row on its first write and overwrites it afterwards.
const char* const kSetBuiltinSql = "insert into accounts_dep.tabel_setting (s_name, s_value) "
                                   "values ('builtin_codes', :value) "
                                   "on conflict (s_name) do update set s_value = excluded.s_value";

// One desk's users and settings are written one at a time: the check of the last administrator
// and the write that follows it see the same users.
const char* const kLockUsersSql = "lock table accounts_dep.tabel_user in share row exclusive mode";

// btrim matches the trimming in kNameTakenSql. The returned id becomes the Outcome's id.
const char* const kAddSql = "insert into accounts_dep.tabel_user (s_name, s_role, s_hash) "
                            "values (btrim(:name), :role, :hash) returning id";
const char* const kChangeSql = "update accounts_dep.tabel_user set s_name = btrim(:name), s_role = :role, "
                               "d_changed = clock_timestamp() where id = :id";
const char* const kSetHashSql =
    "update accounts_dep.tabel_user set s_hash = :hash, d_changed = clock_timestamp() where id = :id";
const char* const kSetActiveSql =
    "update accounts_dep.tabel_user set b_active = :active, d_changed = clock_timestamp() where id = :id";

// The desk is the host its session names (the program gives it after connecting).
const char* const kDeskWaitSql =
    "select extract(epoch from d_wait_until)::float8 as wait_until from accounts_dep.tabel_login_failure "
    "where s_host = coalesce(accounts_dep.tabel_session('host'), '')";
// A first wrong try inserts count 1 and sets the wait only if the limit is 1 or less. Each later
// try adds one and sets the wait once the new count reaches the limit; below the limit the wait is
// null. With limit 5, tries 1 to 4 set no wait, and try 5 sets until to now plus 30 s. Each try
// after that sets it again.
const char* const kWrongCodeSql =
    "insert into accounts_dep.tabel_login_failure as f (s_host, i_count, d_last, d_wait_until) "
    "values (coalesce(accounts_dep.tabel_session('host'), ''), 1, to_timestamp(:now), "
    "        case when :limit <= 1 then to_timestamp(:until) end) "
    "on conflict (s_host) do update set i_count = f.i_count + 1, d_last = excluded.d_last, "
    "  d_wait_until = case when f.i_count + 1 >= :limit then to_timestamp(:until) end "
    "returning i_count";
// A right code deletes the desk's row, which resets both the count and the wait.
const char* const kRightCodeSql = "delete from accounts_dep.tabel_login_failure "
                                  "where s_host = coalesce(accounts_dep.tabel_session('host'), '')";

// Pairs a role with its key in the users table. kRoleKeys is the one mapping that roleKey and
// roleOfKey both search.
struct Keyed {
    Role role;
    const char* key;
};
const Keyed kRoleKeys[] = {{Role::Administrator, "administrator"},
                           {Role::Planner, "planner"},
                           {Role::Foreman, "foreman"},
                           {Role::Warehouse, "warehouse"}};

// An unknown s_role key becomes Role::None.
User userOf(const Rows::Row& r) {
    User u;
    u.id = r.integer(QStringLiteral("id"));
    u.name = r.text(QStringLiteral("s_name"));
    u.role = roleOfKey(r.text(QStringLiteral("s_role")));
    u.active = r.value(QStringLiteral("b_active")).toBool();
    return u;
}

// Builds a refusal of the given kind that carries the text shown to the user.
Outcome refused(Outcome::Kind kind, const QString& message) {
    Outcome o(kind);
    o.message = message;
    return o;
}

Outcome unavailable() { return refused(Outcome::Unavailable, usersMissingText()); }

// What is wrong with a code for this user (id 0: a new one), before it is hashed and stored.
Outcome checkCode(Connection& c, int id, const QString& code) {
    // The checks run in this order: empty, too short, built-in, already given to another user.
    if (code.isEmpty())
        return refused(Outcome::Empty, QStringLiteral("Введите код доступа"));
    // Length is counted in QString characters, so "123" is refused as BadNumber.
    if (code.size() < kShortestAccessCode)
        return refused(Outcome::BadNumber,
                       QStringLiteral("Код доступа — не короче %1 знаков").arg(kShortestAccessCode));
    // The login tries the built-in codes first, so a personal code equal to one of them would open
    // the built-in role instead of this user.
    if (roleForCode(code) != Role::None)
        return refused(Outcome::Reserved, QStringLiteral("Это встроенный код доступа: выберите другой"));
    // Two users with one code could not be told apart at the login.
    const Rows others = c.rows(QString::fromLatin1(kHashesSql), {{QStringLiteral("id"), id}});
    // Each stored hash is verified with Argon2, so this check costs one slow verify per other
    // user.
    for (int i = 0; i < others.size(); ++i)
        if (accessCodeMatches(others[i].text(QStringLiteral("s_hash")), code))
            return refused(Outcome::Duplicate, QStringLiteral("Этот код доступа уже выдан другому пользователю"));
    return Outcome::Saved;
}

// While the built-in codes are off someone must still be able to open the users: refuses a
// change that leaves no active administrator but this user as it will be.
bool leavesNoAdministrator(Connection& c, int id, bool staysAdministrator) {
    // No administrator can be lost while the user stays one, or while the built-in codes still
    // open the program.
    if (staysAdministrator || builtinCodesAllowed(c))
        return false;
    return c.scalar(QString::fromLatin1(kOtherAdministratorsSql), {{QStringLiteral("id"), id}}).toInt() == 0;
}

QString lastAdministratorText() {
    return QStringLiteral("Встроенные коды доступа отключены, а это последний действующий администратор: "
                          "сначала назначьте другого администратора или разрешите встроенные коды");
}

// Milliseconds become fractional epoch seconds, the unit that to_timestamp takes and that
// kDeskWaitSql returns.
double epochSeconds(const QDateTime& t) { return static_cast<double>(t.toMSecsSinceEpoch()) / 1000.0; }
} // namespace

// Returns an empty key for Role::None or any role outside kRoleKeys; saveUser refuses such a role.
QString roleKey(Role role) {
    for (const Keyed& k : kRoleKeys)
        if (k.role == role)
            return QString::fromLatin1(k.key);
    return {};
}

Role roleOfKey(const QString& key) {
    for (const Keyed& k : kRoleKeys)
        if (key == QLatin1String(k.key))
            return k.role;
    return Role::None;
}

bool usersAvailable(Connection& c) { return c.scalar(QString::fromLatin1(kAvailableSql)).toBool(); }

QString usersMissingText() {
    return QStringLiteral("В базе данных нет пользователей с личными кодами доступа. Их добавляет администратор "
                          "базы данных: psql -h <сервер> -d <база> -f db/upgrade.sql");
}

// Returns an empty list without querying when the users table is missing.
std::vector<User> users(Connection& c) {
    std::vector<User> all;
    if (!usersAvailable(c))
        return all;
    const Rows rows = c.rows(QString::fromLatin1(kUsersSql));
    all.reserve(static_cast<size_t>(rows.size()));
    for (int i = 0; i < rows.size(); ++i)
        all.push_back(userOf(rows[i]));
    return all;
}

// A database without the users tables always allows the built-in codes, which keeps logIn's
// fallback working.
bool builtinCodesAllowed(Connection& c) {
    return !usersAvailable(c) || c.scalar(QString::fromLatin1(kBuiltinSql)).toBool();
}

Outcome saveUser(Connection& c, const User& user, const QString& typedCode) {
    if (!usersAvailable(c))
        return unavailable();
    // Checks that need no database run before the transaction opens.
    const QString name = user.name.trimmed();
    if (name.isEmpty())
        return refused(Outcome::Empty, QStringLiteral("Введите имя пользователя"));
    if (roleKey(user.role).isEmpty())
        return refused(Outcome::Empty, QStringLiteral("Выберите роль пользователя"));
    // Everything from here to commit runs under the table lock taken next.
    Transaction tx(c);
    c.exec(QString::fromLatin1(kLockUsersSql));
    if (c.scalar(QString::fromLatin1(kNameTakenSql), {{QStringLiteral("name"), name}, {QStringLiteral("id"), user.id}})
            .toBool())
        return refused(Outcome::Duplicate, QStringLiteral("Пользователь «%1» уже есть").arg(name));
    const QVariantMap values{
        {QStringLiteral("id"), user.id}, {QStringLiteral("name"), name}, {QStringLiteral("role"), roleKey(user.role)}};
    // A new user: the trimmed code is checked against every stored hash while the lock is held,
    // then hashed and inserted.
    if (user.id == 0) {
        const QString code = typedCode.trimmed();
        if (Outcome bad = checkCode(c, 0, code); bad != Outcome::Saved)
            return bad;
        QVariantMap add = values;
        add.insert(QStringLiteral("hash"), hashAccessCode(code));
        const qint64 id = c.scalar(QString::fromLatin1(kAddSql), add).toLongLong();
        tx.commit();
        return {Outcome::Saved, id};
    }
    // The stored user is reread under the lock. Only an active administrator can be the last one,
    // so the administrator check runs only for an active user.
    const Rows was = c.rows(QString::fromLatin1(kUserSql), {{QStringLiteral("id"), user.id}});
    if (was.isEmpty())
        return refused(Outcome::NotFound, QStringLiteral("Пользователь не найден: его запись удалена"));
    // For example, while the built-in codes are off, changing the only active administrator to
    // planner is refused as Reserved.
    if (userOf(was.first()).active && leavesNoAdministrator(c, user.id, user.role == Role::Administrator))
        return refused(Outcome::Reserved, lastAdministratorText());
    c.exec(QString::fromLatin1(kChangeSql), values);
    tx.commit();
    return {Outcome::Saved, user.id};
}

Outcome setUserCode(Connection& c, int id, const QString& typedCode) {
    if (!usersAvailable(c))
        return unavailable();
    // The code is checked and hashed before the update shows whether the user still exists.
    const QString code = typedCode.trimmed();
    Transaction tx(c);
    c.exec(QString::fromLatin1(kLockUsersSql));
    if (Outcome bad = checkCode(c, id, code); bad != Outcome::Saved)
        return bad;
    // An update result of zero is taken to mean the user was deleted.
    if (c.exec(QString::fromLatin1(kSetHashSql),
               {{QStringLiteral("id"), id}, {QStringLiteral("hash"), hashAccessCode(code)}}) == 0)
        return refused(Outcome::NotFound, QStringLiteral("Пользователь не найден: его запись удалена"));
    tx.commit();
    return {Outcome::Saved, id};
}

Outcome setUserActive(Connection& c, int id, bool active) {
    if (!usersAvailable(c))
        return unavailable();
    Transaction tx(c);
    c.exec(QString::fromLatin1(kLockUsersSql));
    const Rows was = c.rows(QString::fromLatin1(kUserSql), {{QStringLiteral("id"), id}});
    if (was.isEmpty())
        return refused(Outcome::NotFound, QStringLiteral("Пользователь не найден: его запись удалена"));
    const User user = userOf(was.first());
    // Only switching off an active user can remove an administrator; switching a user on is never
    // refused here.
    if (!active && user.active && leavesNoAdministrator(c, id, false))
        return refused(Outcome::Reserved, lastAdministratorText());
    c.exec(QString::fromLatin1(kSetActiveSql), {{QStringLiteral("id"), id}, {QStringLiteral("active"), active}});
    tx.commit();
    return {Outcome::Saved, id};
}

Outcome allowBuiltinCodes(Connection& c, bool allowed) {
    if (!usersAvailable(c))
        return unavailable();
    Transaction tx(c);
    c.exec(QString::fromLatin1(kLockUsersSql));
    // Forbidding the built-in codes needs at least one active administrator.
    if (!allowed && c.scalar(QString::fromLatin1(kOtherAdministratorsSql), {{QStringLiteral("id"), 0}}).toInt() == 0)
        return refused(Outcome::Reserved,
                       QStringLiteral("Встроенные коды доступа отключаются, только когда есть действующий "
                                      "администратор с личным кодом"));
    c.exec(QString::fromLatin1(kSetBuiltinSql),
           {{QStringLiteral("value"), allowed ? QStringLiteral("on") : QStringLiteral("off")}});
    tx.commit();
    return Outcome::Saved;
}

LoginAttempt logIn(Connection& c, const QString& typed, const QDateTime& now) {
    const QString code = typed.trimmed();
    LoginAttempt attempt;
    // Without the tables only the built-in codes can open the program, and wrong tries are not
    // counted.
    if (!usersAvailable(c)) {
        attempt.role = roleForCode(code);
        attempt.kind = attempt.role == Role::None ? LoginAttempt::Wrong : LoginAttempt::Entered;
        return attempt;
    }
    const Rows wait = c.rows(QString::fromLatin1(kDeskWaitSql));
    // No failure row, or a null wait, means the desk need not wait.
    if (!wait.isEmpty() && !wait.first().isNull(QStringLiteral("wait_until"))) {
        // Seconds left are rounded up, so 12.3 s left shows as 13. A waiting desk's code is
        // neither looked at nor counted as wrong.
        const double left = wait.first().value(QStringLiteral("wait_until")).toDouble() - epochSeconds(now);
        if (left > 0) {
            attempt.kind = LoginAttempt::Waiting;
            attempt.waitSeconds = static_cast<int>(std::ceil(left));
            return attempt;
        }
    }
    // Built-in codes are tried first, so a match here leaves person empty.
    if (builtinCodesAllowed(c))
        attempt.role = roleForCode(code);
    // An empty code is never compared with the hashes. The loop stops at the first match, in id
    // order.
    if (attempt.role == Role::None && !code.isEmpty()) {
        const Rows active = c.rows(QString::fromLatin1(kActiveHashesSql));
        for (int i = 0; i < active.size() && attempt.role == Role::None; ++i) {
            if (accessCodeMatches(active[i].text(QStringLiteral("s_hash")), code)) {
                attempt.role = roleOfKey(active[i].text(QStringLiteral("s_role")));
                attempt.person = active[i].text(QStringLiteral("s_name"));
            }
        }
    }
    if (attempt.role != Role::None) {
        c.exec(QString::fromLatin1(kRightCodeSql));
        attempt.kind = LoginAttempt::Entered;
        return attempt;
    }
    // A wrong code moves the desk's counter and can start a wait of kLoginWaitSeconds, as in
    // kWrongCodeSql.
    const int wrongInARow = c.scalar(QString::fromLatin1(kWrongCodeSql),
                                     {{QStringLiteral("now"), epochSeconds(now)},
                                      {QStringLiteral("until"), epochSeconds(now.addSecs(kLoginWaitSeconds))},
                                      {QStringLiteral("limit"), kWrongCodesBeforeWait}})
                                .toInt();
    attempt.kind = LoginAttempt::Wrong;
    // The fifth wrong code in a row and every later one report the full wait; earlier ones report
    // 0.
    attempt.waitSeconds = wrongInARow >= kWrongCodesBeforeWait ? kLoginWaitSeconds : 0;
    return attempt;
}

QString loginWaitText(int seconds) {
    return QStringLiteral("Пять неверных кодов подряд: следующая попытка через %1 с.").arg(seconds);
}

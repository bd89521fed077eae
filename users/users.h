#pragma once
// The desks' users: a name, a role and a personal access code kept as a slow hash
// (db/upgrade.sql: tabel_user), the plant's choice whether the built-in role codes still open the
// program (tabel_setting), and the login that takes either and makes a desk wait after five wrong
// codes in a row (tabel_login_failure). Without those tables the login takes the built-in codes
// alone, as it always did.
#include "app/access.h"
#include "app/outcome.h"

#include <QDateTime>
#include <QString>
#include <vector>

class Connection;

struct User {
    int id = 0; // 0: a new user
    QString name;
    Role role = Role::None;
    bool active = true;
};

// A personal code has at least this many characters (the shortest built-in code has four).
inline constexpr int kShortestAccessCode = 4;
// After this many wrong codes in a row a desk waits kLoginWaitSeconds before each next try.
inline constexpr int kWrongCodesBeforeWait = 5;
inline constexpr int kLoginWaitSeconds = 30;

// Whether the database keeps the users (db/upgrade.sql has been run on it).
bool usersAvailable(Connection& c);
// What to run to add them, for the window of a database that lacks them.
QString usersMissingText();

// Every user, switched off ones too, by name. Empty where the database lacks the users.
std::vector<User> users(Connection& c);
// Whether the built-in role codes open the program: always where the database lacks the users.
bool builtinCodesAllowed(Connection& c);

// Refusals carry what to tell the user in Outcome::message.
// Adds the user (id 0) with the code, or changes a user's name and role (the code is left as it is).
// Empty: no name, or no code for a new user; BadNumber: a code too short; Duplicate: the name or
// the code is another user's; Reserved: the code is a built-in one, or the change would leave no
// active administrator while the built-in codes are off; NotFound; Unavailable.
Outcome saveUser(Connection& c, const User& user, const QString& code = {});
// Gives a user a new code; the refusals of saveUser.
Outcome setUserCode(Connection& c, int id, const QString& code);
// Switches a user off or on again; Reserved for the last active administrator while the
// built-in codes are off.
Outcome setUserActive(Connection& c, int id, bool active);
// Allows or forbids the built-in codes; Reserved when forbidding them would leave no way in
// (no active administrator with a personal code).
Outcome allowBuiltinCodes(Connection& c, bool allowed);

// One try at the login window.
struct LoginAttempt {
    enum Kind {
        Entered, // the code opens the program: role (and person, for a personal code)
        Wrong,   // no such code; waitSeconds > 0 when this was one wrong code too many
        Waiting, // the desk must wait waitSeconds more; the code was not looked at
    } kind = Wrong;
    Role role = Role::None;
    QString person; // the user of a personal code; empty with a built-in code
    int waitSeconds = 0;
};
// The typed code (trimmed) against the built-in codes (while allowed) and the active users'
// codes; now is the desk's clock, which also times the wait.
LoginAttempt logIn(Connection& c, const QString& typed, const QDateTime& now);
// "Пять неверных кодов подряд: следующая попытка через 30 с."
QString loginWaitText(int seconds);

// The key of a role in the users table and back (None for an unknown key).
QString roleKey(Role role);
Role roleOfKey(const QString& key);

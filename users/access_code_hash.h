#pragma once
#include <QString>

// A personal access code is kept only as a salted slow hash (Argon2id, libsodium's string form,
// which carries its own salt and limits). The limits are the interactive ones: a login verifies
// the code against every active user, so each check has to stay well under a second.
QString hashAccessCode(const QString& code);
// Whether the code is the one the hash was made from; false for anything that is no such hash.
bool accessCodeMatches(const QString& hash, const QString& code);

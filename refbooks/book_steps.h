#pragma once
#include "app/outcome.h"

#include <QString>

class Connection;

// Lock classes of the books' check-then-write sequences (small numbers: the time-sheet rows use
// classes above a large base).
enum class BookLock { Products = 21, OperationPrices = 22, OperationKinds = 23 };

// Serialises a check for an existing key with the write that follows, across clients: takes a
// transaction-scoped advisory lock of the book on the key's text (case-folded by the caller).
// Call inside the transaction that checks and writes.
void lockBookKey(Connection& connection, BookLock book, const QString& key);

// Compares two names the way the books keep them unique: ignoring letter case, by Unicode's case
// mapping on the client, so the result does not depend on the database's collation (upper() of a
// server with the C locale leaves Cyrillic as it is).
bool sameIgnoringCase(const QString& a, const QString& b);

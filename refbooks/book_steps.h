#pragma once
#include "app/collision.h"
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

// Another desk changed it first (app/collision.h), the same for every book: a change or delete
// carries the row as the list showed it. Inside the write's transaction, before the write:
// ChangedElsewhere when another desk changed or deleted the row since; nothing when it reads the
// same or the caller kept no row.
std::optional<Outcome> bookRowChanged(Connection& connection, const RowShape& shape, const RowAsRead& asRead);
// A change or delete that found no row: ChangedElsewhere (deleted by another desk, who and when)
// for a caller that read the row, else NotFound.
Outcome bookRowGone(Connection& connection, const RowShape& shape, const RowAsRead& asRead);

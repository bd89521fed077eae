#pragma once
#include <QString>

class Connection;

// What a write of a reference book came to. The window says it in the book's own words.
enum class BookOutcome {
    Saved,           // written (added or changed)
    Deleted,         // the row is gone
    Empty,           // a required field is empty; nothing written
    Duplicate,       // another row has the same key; nothing written
    NotFound,        // the row to change or delete is not there (none chosen, or another client deleted it)
    InUse,           // rows of other books refer to it; nothing deleted
    InUseByProducts, // nomenclature groups: products use the group (told apart from records)
    Reserved,        // a fixed row the system needs; nothing deleted
    BadNumber,       // a number field holds no number or one too long for its column; nothing written
};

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

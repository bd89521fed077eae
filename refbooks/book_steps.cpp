/*
 * Shared steps of the book saves: an advisory lock that serialises a key check with its write, a
 * case-insensitive name comparison, and two collision checks built on changedElsewhere.
 */
#include "refbooks/book_steps.h"

#include "data/connection.h"

void lockBookKey(Connection& connection, BookLock book, const QString& key) {
    // hashtext gives the same number for the same text in every session, whatever the client.
    connection.scalar(QStringLiteral("select pg_advisory_xact_lock(:book, hashtext(:key))"),
                      {{QStringLiteral("book"), static_cast<int>(book)}, {QStringLiteral("key"), key}});
}

bool sameIgnoringCase(const QString& a, const QString& b) { return a.toUpper() == b.toUpper(); }

std::optional<Outcome> bookRowChanged(Connection& connection, const RowShape& shape, const RowAsRead& asRead) {
    return changedElsewhere(connection, shape, asRead);
}

Outcome bookRowGone(Connection& connection, const RowShape& shape, const RowAsRead& asRead) {
    if (asRead.isEmpty())
        return Outcome::NotFound;
    // When changedElsewhere finds nothing to report for a row that was read, the missing row still
    // counts as NotFound.
    return changedElsewhere(connection, shape, asRead).value_or(Outcome(Outcome::NotFound));
}

#pragma once
// Another desk changed it first: a desk that opened a row keeps it as read (data/row_as_read.h);
// its save or delete locks the row, compares it with what the desk read and writes nothing when
// another desk changed or deleted it meanwhile. The message says who and when (from the change
// history of db/upgrade.sql, where the database has it) and each field that differs, with the
// other desk's value beside this desk's.
#include "app/outcome.h"
#include "data/row_as_read.h"

#include <QString>
#include <functional>
#include <optional>
#include <vector>

class Connection;

// A field compared: the column, its caption in the messages, and for a key of another book the
// statement that names it (parameter :id), so the message shows a name rather than a number.
struct RowField {
    const char* column;
    const char* caption;
    const char* nameSql = nullptr;
};

// What a kind of row is compared by.
struct RowShape {
    const char* relation;     // read and locked by its id: "accounts_dep.smena"
    const char* historyTable; // as the change history names the table written
    std::vector<RowField> fields;
};

// The row as it reads now, with the server's clock; empty when there is no such row.
RowAsRead readRowAsRead(Connection& connection, const RowShape& shape, qint64 id);

// The row as a list shows it: text gives a field's value by its column name (a list's dataset).
RowAsRead rowAsReadFrom(const RowShape& shape, qint64 id, const std::function<QString(const QString&)>& text);

// Inside the transaction of a save or delete, before its write: locks the row and compares it with
// asRead. ChangedElsewhere (with its message) when another desk changed or deleted it; nothing when
// it reads as this desk read it, or when asRead is empty (a caller that keeps no row).
std::optional<Outcome> changedElsewhere(Connection& connection, const RowShape& shape, const RowAsRead& asRead);

// The message of a refused delete or save: deleted (no current row) or the differing fields.
QString changedElsewhereText(Connection& connection, const RowShape& shape, const RowAsRead& asRead,
                             const RowAsRead& now);

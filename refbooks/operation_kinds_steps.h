#pragma once
#include "refbooks/book_steps.h"

#include <QString>
#include <functional>

class Connection;

// One operation kind: id 0 is a kind not yet written.
struct OperationKind {
    int id = 0;
    QString name;
    // A rename: the kind as the list showed it (operationKindAsListed); refused when another desk
    // changed or deleted it since. Empty: not compared.
    RowAsRead asRead{};
};

// The kind as a list shows it: text gives a column's value (the list's dataset).
RowAsRead operationKindAsListed(int id, const std::function<QString(const QString&)>& text);

// Household work (7777) and average piecework (7778): fixed kinds that carry the household
// records, their hourly prices and time-sheet rows.
bool isReservedKind(int id);

// Adds the kind (id 0) or renames it. The name is stored trimmed and must differ, ignoring letter
// case, from every other kind's: Empty, Duplicate, NotFound (the kind to rename is gone),
// ChangedElsewhere (another desk renamed or deleted it since kind.asRead was read) or Saved
// with the kind's id. The check and the write form one transaction under the book's lock on the
// name, so two desks cannot both add it.
Outcome saveOperationKind(Connection& connection, const OperationKind& kind);

// Deletes a kind: Reserved for the fixed kinds, InUse while shift records use an operation price
// of the kind, NotFound when it is gone already, else Deleted; ChangedElsewhere when asRead is
// given and another desk renamed or deleted the kind since.
Outcome deleteOperationKind(Connection& connection, int id, const RowAsRead& asRead = {});

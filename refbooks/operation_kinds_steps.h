#pragma once
#include "refbooks/book_steps.h"

#include <QString>

class TDataModule6;

// One operation kind as the list hands it to the dialog.
struct OperationKind {
    int id = 0;
    QString name; // trimmed
};

// Household work (7777) and average piecework (7778): fixed kinds that carry the household
// records, their hourly prices and time-sheet rows.
bool isReservedKind(int id);

// "Записать" of the operation kind dialog (tag 1 add, otherwise rename of currentId). The name is
// stored trimmed and must differ, ignoring letter case, from every other kind's: Empty, Duplicate,
// NotFound (no kind to rename, or another client deleted it) or Saved. The check and the write
// form one transaction under the book's lock on the name, so two clients cannot both add it.
BookOutcome saveOperationKind(TDataModule6& dm, int tag, const QString& nameText, int currentId);

// Deletes a kind: Reserved for the fixed kinds, InUse while shift records use an operation price
// of the kind, NotFound when it is gone already, else Deleted.
BookOutcome deleteOperationKind(TDataModule6& dm, int id);

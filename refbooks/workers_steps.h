#pragma once
#include "refbooks/book_steps.h"

#include <QString>

class Command;
class TDataModule6;

// One worker as the list hands it to the dialog.
struct Worker {
    int id = 0;
    QString fio;       // trimmed
    QString staffText; // the text shown under "Должность"
};

// Longest name and descriptive text the workers view takes.
inline constexpr int kWorkerTextLength = 254;

// "Записать" of the worker dialog through its command (tag 1 add, otherwise change of workerId):
// the name trimmed and the descriptive text. Empty for a blank name, NotFound when the worker to
// change is not there (another client deleted it), else Saved. Names need not be unique.
BookOutcome saveWorker(Command& cmd_person, int tag, const QString& nameText, const QString& staffText, int workerId);

// Deletes a worker through the dialog's command: InUse while shift records (by id or by the
// person's code, as the shift log matches them) or household records refer to the worker, else Deleted
// (also when another client deleted the worker meanwhile). Check and delete form one transaction.
BookOutcome deleteWorker(TDataModule6& dm, Command& cmd_person, int id);

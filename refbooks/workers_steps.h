#pragma once
#include "data/rows.h"
#include "refbooks/book_steps.h"

#include <QString>

class Connection;

// One worker: id 0 is a worker not yet written.
struct Worker {
    int id = 0;
    QString fio;       // the name; stored trimmed
    QString staffText; // the text shown under "Должность"
};

// Longest name and descriptive text the workers view takes.
inline constexpr int kWorkerTextLength = 254;

// Adds the worker (id 0) or changes it: the name trimmed and the descriptive text. Empty for a
// blank name, NotFound when the worker to change is not there (another desk deleted it), else
// Saved. Names need not be unique.
Outcome saveWorker(Connection& connection, const Worker& worker);

// Deletes a worker: InUse while shift records (by id or by the person's code, as the shift log
// matches them) or household records refer to the worker, else Deleted (also when another desk
// deleted the worker meanwhile). Check and delete form one transaction.
Outcome deleteWorker(Connection& connection, int id);

// The choices of the worker dialog's lookups (id, s_caption; positions also id_department).
Rows departments(Connection& connection);
Rows staffPositions(Connection& connection);
Rows roles(Connection& connection);

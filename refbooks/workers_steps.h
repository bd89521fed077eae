#pragma once
#include "data/rows.h"
#include "refbooks/book_steps.h"

#include <QString>
#include <functional>

class Connection;

// One worker: id 0 is a worker not yet written.
struct Worker {
    int id = 0;
    QString fio;       // the name; stored trimmed
    QString staffText; // the text shown under "Должность"
    // A change: the worker as the list showed it (workerAsListed); refused when another desk
    // changed or deleted it since. Empty: not compared.
    RowAsRead asRead{};
};

// The worker as the workers list shows it: text gives a column's value of the list's dataset.
RowAsRead workerAsListed(int id, const std::function<QString(const QString&)>& text);

// Longest name and descriptive text the workers view takes.
inline constexpr int kWorkerTextLength = 254;

// Adds the worker (id 0) or changes it: the name trimmed and the descriptive text. Empty for a
// blank name, NotFound when the worker to change is not there (another desk deleted it),
// ChangedElsewhere when another desk changed or deleted it since worker.asRead, else Saved. Names
// need not be unique.
Outcome saveWorker(Connection& connection, const Worker& worker);

// Deletes a worker: InUse while shift records (by id or by the person's code, as the shift log
// matches them) or household records refer to the worker, else Deleted (also when another desk
// deleted the worker meanwhile), ChangedElsewhere instead when asRead is given and another desk
// changed or deleted the worker since. Check and delete form one transaction.
Outcome deleteWorker(Connection& connection, int id, const RowAsRead& asRead = {});

// The choices of the worker dialog's lookups (id, s_caption; positions also id_department).
Rows departments(Connection& connection);
Rows staffPositions(Connection& connection);
Rows roles(Connection& connection);

#pragma once
// The month close: an administrator closes a month (its records, household records and time-sheet
// rows stay as they were paid) and reopens it only for a reason that stays on record. The database
// enforces it for every client (db/upgrade.sql: tabel_month and its triggers); these steps close,
// reopen and read the state, and tell the desks before the database has to refuse.
#include "app/outcome.h"

#include <QDate>
#include <QDateTime>
#include <QString>
#include <vector>

class Connection;

struct MonthState {
    int year = 0;
    int month = 0;
    bool closed = false;
    QDateTime changed; // when it was last closed or reopened (the desk's local time)
    QString who;       // who did it (the person, else the role, else the database user)
    QString host;      // from which desk
    QString reason;    // why it was reopened; empty while closed
};

// Whether the database keeps the month close (db/upgrade.sql has been run on it).
bool monthCloseAvailable(Connection& c);
// What to run to add it, for the messages of a database that lacks it.
QString monthCloseMissingText();

// Every month that was ever closed, newest first. Empty when the database lacks the month close.
std::vector<MonthState> monthStates(Connection& c);
// The state of one month: open (never closed) when the database has no row for it or lacks the
// month close.
MonthState monthState(Connection& c, int year, int month);
// Whether the month is closed, on a database known to keep the month close (one statement).
bool monthIsClosed(Connection& c, int year, int month);
// Whether the day falls into a closed month; false where the database lacks the month close.
bool dayInClosedMonth(Connection& c, const QDate& day);

// Closes the month: Saved; Duplicate when it is closed already; Unavailable without the database's
// objects. Waits for writes of other desks in flight to end, so none slips in after the close.
Outcome closeMonth(Connection& c, int year, int month);
// Reopens it: Saved; Empty without a reason; NotFound when it is not closed; Unavailable.
Outcome reopenMonth(Connection& c, int year, int month, const QString& reason);

// "10.2026", as the messages name a month.
QString monthLabel(int year, int month);
// The message of a write refused because its month is closed.
QString monthClosedText(int year, int month);

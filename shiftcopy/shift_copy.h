#pragma once
// Copying a shift: most shifts repeat an earlier one with other quantities, so the records of one
// date and shift are entered again on another as new records, not yet accepted, each priced for
// the day and shift it reaches as the record dialog would price it there.
#include "app/outcome.h"

#include <QDate>
#include <QList>
#include <QString>
#include <vector>

class Connection;

// What to copy and where.
struct ShiftCopy {
    QDate fromDate;
    int fromShift = 1;
    // The records to copy; empty: every record of the shift as its log shows them.
    QList<int> recordIds;
    QDate toDate;
    int toShift = 1;
    // The target day is a day off (ticked by hand for holidays).
    bool toDayOff = false;
    // Quantity and rejects, and the hours, as the records have them; otherwise 0.
    bool keepQuantities = true;
    bool keepHours = true;
    // The day the copies are entered on.
    QDate entered;
};

// A record the copy left out, and why.
struct SkippedRecord {
    enum Reason {
        Duplicate,   // the target has the same worker, operation, product and colour (or another copy has)
        DayOverfull, // the worker's target day would pass 24 hours
        Gone,        // the record is no longer in the shift (deleted or moved by another desk)
    };
    int recordId = 0;
    Reason reason = Duplicate;
    QString worker;
    QString what;     // "<mark>; <operation kind>"
    int dayHours = 0; // DayOverfull: what the day holds before it
    int hours = 0;    // DayOverfull: what the record adds
};

struct ShiftCopyOutcome {
    // Saved (copies may be none when every record was left out), Empty (nothing to copy), or
    // MonthClosed (the target's month is closed; nothing written).
    Outcome outcome;
    QList<qint64> copies; // ids of the new records
    std::vector<SkippedRecord> skipped;
};

// Copies the records in one transaction with the roll-ups of the workers' target days: each new
// record marked "no", priced from its operation's lowest norm today with the target's day-off,
// third-shift and overtime factors. Records that would be duplicates on the target or take their
// worker's day past 24 hours are left out and listed. After the commit the target's records and its
// month's time sheet are announced. Throws DbError when the server refuses; nothing stays written.
ShiftCopyOutcome copyShift(Connection& connection, const ShiftCopy& copy);

// One line for a left-out record: "Иванов И.И. (Рама-1; Сварка) — такая запись уже есть".
QString skippedLine(const SkippedRecord& skipped);
// What the user is told after a copy: how many went where, and every record left out.
QString shiftCopyReport(const ShiftCopy& copy, const ShiftCopyOutcome& outcome);
// "смена №2 за 06.03.2024" ("переработка за …" for shift 4).
QString shiftLabel(const QDate& day, int shift);

#pragma once
#include "data/row_as_read.h"

#include <QString>
#include <QtGlobal>
#include <ostream>

// What a business step's write came to: the one answer every save and delete gives. The window
// says it in its own words; a failure the user cannot act on is a DbError instead.
struct Outcome {
    enum Kind {
        Saved,               // written (added or changed)
        Deleted,             // the row is gone
        Empty,               // a required field is empty; nothing written
        Duplicate,           // another row has the same key; nothing written
        NotFound,            // the row to change or delete is not there (none chosen, or another desk deleted it)
        InUse,               // rows of other books refer to it; nothing deleted
        InUseByProducts,     // nomenclature groups: products use the group (told apart from records)
        Reserved,            // a fixed row the system needs; nothing deleted
        BadNumber,           // a number holds no number or one too long for its column; nothing written
        RejectsOverQuantity, // more rejects than pieces: the record would be worth less than nothing
        RecordOverDay,       // more hours in one record than a day has
        DayOverfull,         // the record would take its worker's day past 24 hours
        MonthClosed,         // the row's month is closed; nothing written
        Unavailable,         // the database lacks what the step needs (db/upgrade.sql not run)
        ChangedElsewhere,    // another desk changed or deleted the row after this desk read it; nothing written
    };
    Kind kind = Saved;
    // Saved: the row written (a new row's id).
    qint64 id = 0;
    // DayOverfull: the hours the worker's day holds without this record.
    int otherDayHours = 0;
    // ChangedElsewhere: what to tell the user (who, when, what differs).
    QString message;
    // Saved by a step that was given the row as read: the row as it now stands, for the next save.
    RowAsRead asSaved;

    Outcome(Kind k = Saved, qint64 rowId = 0) : kind(k), id(rowId) {} // NOLINT(google-explicit-constructor)
    friend bool operator==(const Outcome& o, Kind k) { return o.kind == k; }
    friend bool operator==(const Outcome& a, const Outcome& b) { return a.kind == b.kind; }
};

const char* outcomeName(Outcome::Kind kind);
inline std::ostream& operator<<(std::ostream& os, const Outcome& o) { return os << outcomeName(o.kind); }

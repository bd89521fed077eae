#pragma once
// A record and its time-sheet day are written together: the record's day is read, its rows
// locked, and the record read again under the locks. Another desk may move the record (to another
// worker, shift or day) between the first read and the locks; then the attempt is rolled back and
// made again with the day it stands on now. The shift records and the household records keep to
// the same rule and say the same when the record will not hold still.
#include "data/connection.h"
#include "data/db_error.h"

#include <QString>
#include <optional>

// How often a write is tried again while another desk keeps moving its record.
inline constexpr int kRecordWriteAttempts = 20;

// What the user is told when the record did not hold still for any attempt.
QString recordMovingMessage();

// Runs attempt in a transaction of its own, again and again while it returns nothing (the record
// moved under it: what it wrote is rolled back). The transaction is committed when the outcome
// says so (commit true), else rolled back. Throws DbError (recordMovingMessage) after
// kRecordWriteAttempts attempts.
template <typename Result, typename Attempt> Result writeRecordAndDay(Connection& connection, Attempt attempt) {
    for (int i = 0; i < kRecordWriteAttempts; ++i) {
        Transaction tx(connection);
        bool commit = false;
        const std::optional<Result> result = attempt(commit);
        if (!result)
            continue;
        if (commit)
            tx.commit();
        return *result;
    }
    throw DbError(recordMovingMessage());
}

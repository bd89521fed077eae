#pragma once
// Records as the dialogs hand them to the steps: the id of the record to change (0 for a new one)
// and the day it is entered on are part of the value.
#include "app/outcome.h"
#include "shift/shift_record.h"
#include "timesheets/household_steps.h"

#include <QDate>

inline ShiftRecord asSaved(ShiftRecord r, int id, const QDate& entered) {
    r.id = id;
    r.entered = entered;
    return r;
}

inline HouseholdRecord withId(HouseholdRecord r, int id) {
    r.id = id;
    return r;
}

// The outcome, with the hours the worker's day held without the record when it was refused for them.
inline Outcome savedWithOthers(const Outcome& outcome, int* otherDayHours) {
    if (outcome == Outcome::DayOverfull)
        *otherDayHours = outcome.otherDayHours;
    return outcome;
}

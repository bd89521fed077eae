#pragma once
// A worker's calendar day as a whole: every hour he has on it, in any shift (overtime included) and
// in household and average-piecework records alike, for it is the same man's same day. No day
// holds more than 24 of them. Whoever adds hours to a day counts them under the day's lock, in the
// transaction that writes them, so two desks cannot both add to a nearly full day.
#include <QDate>
#include <QString>

class Connection;

inline constexpr int kMaxDayHours = 24;

// The day's lock as a call for a "select …" list of locks: it goes last, after the time-sheet row
// locks (timesheet_rows.h), so no writer takes a row's lock while holding a day's.
QString workerDayLockCall(int workerId, const QDate& day);

// SQL expression: the worker's hours on the day, over his shift records and his household records,
// leaving out one shift record and one household record (id 0: none), e.g. the one being changed.
// All four are SQL expressions (parameters of the statement: an integer, a date, two integers).
QString workerDayHoursSql(const QString& worker, const QString& day, const QString& exceptShiftRecord,
                          const QString& exceptHouseholdRecord);

// What the user is told when a record would take the day past 24 hours: how many the day already
// has, what the record adds, and that nothing was saved.
QString dayOverfullMessage(const QDate& day, int otherHours, int recordHours);
// A single record of more hours than a day has.
QString recordOverDayMessage(int recordHours);

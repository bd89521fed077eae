#pragma once
// The one home of the monthly time-sheet rows (accounts_dep.h_tabel): every writer of a row goes
// through here, so a row is found, locked and written the same way by the shift records, the
// household entry and register, and the month rebuilds.
//
// How a writer uses it (all inside one Transaction on the connection):
//   1. build the row's key: TimesheetRowKey::piecework(worker, shift, day) for shift records,
//      TimesheetRowKey::household(worker, kind, night, day) for household work (kind 7777 or 7778);
//   2. lockTimesheetRow(conn, key) before counting or writing anything of that row (it also takes
//      the month's lock shared, so a rebuild of the month waits for the writer and the other way
//      round). Someone writing two rows in one transaction (a record moved to another worker or
//      day) passes both keys to lockTimesheetRows, which takes them in a fixed order so two such
//      writers never wait on each other crosswise;
//   3. compute the day's hours from its source (the shift records or the household records) and
//      call writeTimesheetDay (the row is inserted when missing) after a save, or
//      setTimesheetDay / clearTimesheetDay (update only) after a deletion.
// A rebuild (timesheet_rebuild.h) takes lockTimesheetMonth(conn, month, year, MonthLock::Exclusive)
// and writes the difference between the month's rows and what their source makes in one statement.
#include <QDate>
#include <QList>
#include <QString>
#include <array>
#include <optional>
#include <vector>

class Connection;

// Row types (h_tabel.i_type): piece work, and the two work kinds of household records.
inline constexpr int kPieceworkRow = 0;
inline constexpr int kHouseholdRow = 7777;
inline constexpr int kAveragePieceworkRow = 7778;

// Identifies one time-sheet row. Piece-work rows exist per shift (1..4, i_type 0); household rows
// per work kind and night flag with shift 0.
struct TimesheetRowKey {
    int workerId = 0;
    int shift = 0;
    int month = 0;
    int year = 0;
    int rowType = kPieceworkRow;
    int night = 0;

    static TimesheetRowKey piecework(int workerId, int shift, const QDate& day);
    static TimesheetRowKey household(int workerId, int kind, bool night, const QDate& day);
    bool isPiecework() const { return rowType == kPieceworkRow && shift != 0; }
    friend bool operator==(const TimesheetRowKey&, const TimesheetRowKey&) = default;
};

enum class MonthLock { Shared, Exclusive };

// Until the surrounding transaction ends: rebuilds of a month take it exclusively, every writer of
// a single row shared (through lockTimesheetRow), so a rebuild never interleaves with a save.
void lockTimesheetMonth(Connection& connection, int month, int year, MonthLock mode);
// That lock as a call to put into a statement of one's own ("pg_advisory_xact_lock(…, 0)").
QString timesheetMonthLockCall(int month, int year, MonthLock mode);

// Until the surrounding transaction ends: serialises the writers of one row, and whoever checks
// the row's source records before writing (the shift records' duplicate check) — the month's lock
// shared and the row's own lock, in one round trip.
void lockTimesheetRow(Connection& connection, const TimesheetRowKey& key);
// The same for several rows at once, taken in one fixed order (months first, then rows).
void lockTimesheetRows(Connection& connection, QList<TimesheetRowKey> keys);
// That statement itself, to run as the first of several sent at once (Connection::runScript): the
// statements after it read and write under the locks.
QString timesheetRowLocksSql(QList<TimesheetRowKey> keys);
// The row locks, and then the lock of the worker's whole day (worker_day.h), which a writer that
// adds hours to the day takes before counting them.
QString timesheetRowAndDayLocksSql(QList<TimesheetRowKey> keys, int workerId, const QDate& day);
void lockTimesheetRowsAndDay(Connection& connection, QList<TimesheetRowKey> keys, int workerId, const QDate& day);

// Writes the day's hours into the row, inserting the row (holding only that day) when there is
// none. The caller holds the row's lock.
void writeTimesheetDay(Connection& connection, const TimesheetRowKey& key, int day, int hours);
// Updates the day of an existing row only (no row: nothing happens); an empty value clears the day
// and keeps the row's other days.
void setTimesheetDay(Connection& connection, const TimesheetRowKey& key, int day, std::optional<int> hours);
inline void clearTimesheetDay(Connection& connection, const TimesheetRowKey& key, int day) {
    setTimesheetDay(connection, key, day, std::nullopt);
}

// The same writes as parts of a larger statement whose key and hours are SQL expressions over its
// parameters and what it reads, so a save sends its record, its day's total and the day's row in
// one statement (prepared once for every row). writeTimesheetDay as two items of a WITH list
// ("sheet_upd as (…), sheet_new as (…)"); nothing is written unless the SQL condition when (if
// given) holds.
QString pieceworkDayWriteItems(int day, const QString& worker, const QString& shift, const QString& month,
                               const QString& year, const QString& hours, const QString& when);
// setTimesheetDay of a piece-work row as one statement; hours NULL empties the day.
QString pieceworkDaySetSql(int day, const QString& worker, const QString& shift, const QString& month,
                           const QString& year, const QString& hours);

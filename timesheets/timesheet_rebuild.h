#pragma once
// Rebuilding a month of the time sheet from its source records: the piece-work rows from the
// shift records, the household rows from the household records. Each rebuild runs as one unit
// under the month's exclusive lock: saves in the month wait for it, and a failure leaves the month
// as it was. Only what differs from the source is written: a row whose days are right stays as it
// is (its id too), so rebuilding a month that has not changed writes nothing. A closed month (where
// the database keeps the month close) refuses its rebuild. After the commit the month's time sheet
// is announced.
#include <functional>

class Connection;

// Called for each day of the month in turn once the month is written: (day, days of the month).
using RebuildProgress = std::function<void(int day, int days)>;

// The household rows (smena 0) of the month become one row per worker, work kind and night flag
// with household records in the month, each day the sum of the records' hours, days without
// records empty; other household rows of the month go. Piece-work rows stay. Returns the number of
// the month's household rows.
int rebuildHouseholdRows(Connection& connection, int month, int year, const RebuildProgress& progress = {});

// The piece-work rows (smena > 0) of the month become one row per worker and shift with shift
// records in the month, each day the sum of the records' hours; other piece-work rows of the month
// go. Household rows stay. Returns the number of the month's piece-work rows.
int rebuildPieceworkRows(Connection& connection, int month, int year, const RebuildProgress& progress = {});

// The month's sources, grouped by day (:d1 the 1st of the month, :d2 the 1st of the next). A
// household record without a night flag is day work, added into the same day as the records
// flagged 0.
inline constexpr const char* kHouseholdMonthSql =
    "select f.d_date, f.id_p, f.id_o, coalesce(f.i_night,0) as i_night, sum(f.cnt) as tim "
    "from accounts_dep.fatigue f where f.d_date >= :d1 and f.d_date < :d2 "
    "group by f.d_date, f.id_p, f.id_o, coalesce(f.i_night,0) order by f.d_date, f.id_p";
inline constexpr const char* kPieceworkMonthSql =
    "select data, smena, w_id, sum(time) as tim from accounts_dep.smena where data >= :d1 and data < :d2 "
    "group by data, smena, w_id order by data";

#pragma once
// Rebuilding a month of the time sheet from its source records: the piece-work rows from the
// shift records, the household rows from the household records. Each rebuild runs as one unit
// under the month's exclusive lock: saves in the month wait for it, and a failure leaves the month
// as it was.
#include <functional>

class TDataModule6;

// Called after each day of the month has been read: (day, days of the month).
using RebuildProgress = std::function<void(int day, int days)>;

// Every household row (smena 0) of the month is written anew: one row per worker, work kind and
// night flag with household records in the month, each day the sum of the records' hours, days
// without records empty. Piece-work rows stay.
void rebuildHouseholdRows(TDataModule6& dm, int month, int year, const RebuildProgress& progress = {});

// Every piece-work row (smena > 0) of the month is written anew: one row per worker and shift with
// shift records in the month, each day the sum of the records' hours. Household rows stay.
void rebuildPieceworkRows(TDataModule6& dm, int month, int year, const RebuildProgress& progress = {});

// The day sources, as the rebuilds read them one day at a time (parameter :data).
inline constexpr const char* kHouseholdDaySql =
    " select f.id_p, f.id_o, f.i_night, sum(f.cnt) as tim from accounts_dep.fatigue f where f.d_date =:data "
    "group by f.id_p, f.id_o, f.i_night order by id_p;";
inline constexpr const char* kPieceworkDaySql =
    " select smena, w_id, sum(time) as tim from accounts_dep.smena where data=:data group by smena,w_id;";

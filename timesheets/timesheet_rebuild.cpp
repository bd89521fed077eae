#include "timesheets/timesheet_rebuild.h"

#include "data/connection.h"
#include "app/data_module.h"
#include "data/dataset.h"
#include "data/db_error.h"
#include "timesheets/timesheet_rows.h"

#include <QDate>
#include <map>
#include <tuple>

namespace {
// Builds the rows as they were always built day by day: a row is made on the first day its key has
// hours, in the order of that day's source, and later days fill it in. The month's source is read in
// one statement grouped by day, and the rows go to the database in one statement at the end.
template <typename MakeKeyOf>
void rebuild(TDataModule6& dm, RowFamily family, const char* monthSql, const char* dayField, int month, int year,
             const RebuildProgress& progress, MakeKeyOf makeKeyOf) {
    const QDate first(year, month, 1);
    if (!first.isValid())
        throw DbError(QStringLiteral("Неверный месяц табеля: %1.%2").arg(month).arg(year));
    Transaction tx(dm.ADO_DB);
    lockTimesheetMonth(dm.ADO_DB, month, year, MonthLock::Exclusive);
    deleteMonthRows(dm, family, month, year);
    Dataset dt(dm.ADO_DB, QStringLiteral("dt"), QString::fromUtf8(monthSql));
    dt.setParam(QStringLiteral("d1"), first);
    dt.setParam(QStringLiteral("d2"), first.addMonths(1));
    dt.open();
    std::vector<MonthRow> rows;
    std::map<std::tuple<int, int, int, int>, size_t> index; // (worker, shift, type, night) -> position in rows
    const int days = first.daysInMonth();
    const int dayColumn = dt.fieldIndex(QString::fromLatin1(dayField));
    const int timColumn = dt.fieldIndex(QStringLiteral("tim"));
    const int n = dt.recordCount();
    const auto keyOf = makeKeyOf(dt);
    int r = 0;
    for (int day = 1; day <= days; ++day) {
        for (; r < n && dt.valueAt(r, dayColumn).toDate().day() == day; ++r) {
            const TimesheetRowKey key = keyOf(r, first);
            const auto [it, added] =
                index.try_emplace(std::make_tuple(key.workerId, key.shift, key.rowType, key.night), rows.size());
            if (added)
                rows.push_back(MonthRow{key, {}});
            const QVariant tim = dt.valueAt(r, timColumn);
            if (!tim.isNull())
                rows[it->second].days[static_cast<size_t>(day - 1)] = tim.toLongLong();
        }
        if (progress)
            progress(day, days);
    }
    dt.close();
    insertMonthRows(dm, rows);
    tx.commit();
}
} // namespace

void rebuildHouseholdRows(TDataModule6& dm, int month, int year, const RebuildProgress& progress) {
    rebuild(dm, RowFamily::Household, kHouseholdMonthSql, "d_date", month, year, progress, [](const Dataset& dt) {
        const int worker = dt.fieldIndex(QStringLiteral("id_p"));
        const int kind = dt.fieldIndex(QStringLiteral("id_o"));
        const int night = dt.fieldIndex(QStringLiteral("i_night"));
        return [&dt, worker, kind, night](int r, const QDate& d) {
            return TimesheetRowKey::household(dt.valueAt(r, worker).toInt(), dt.valueAt(r, kind).toInt(),
                                              dt.valueAt(r, night).toInt() != 0, d);
        };
    });
}

void rebuildPieceworkRows(TDataModule6& dm, int month, int year, const RebuildProgress& progress) {
    rebuild(dm, RowFamily::Piecework, kPieceworkMonthSql, "data", month, year, progress, [](const Dataset& dt) {
        const int worker = dt.fieldIndex(QStringLiteral("w_id"));
        const int shift = dt.fieldIndex(QStringLiteral("smena"));
        return [&dt, worker, shift](int r, const QDate& d) {
            return TimesheetRowKey::piecework(dt.valueAt(r, worker).toInt(), dt.valueAt(r, shift).toInt(), d);
        };
    });
}

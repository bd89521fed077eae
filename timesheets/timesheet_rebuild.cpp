#include "timesheets/timesheet_rebuild.h"

#include "app/connection.h"
#include "app/data_module.h"
#include "app/dataset.h"
#include "app/db_error.h"
#include "timesheets/timesheet_rows.h"

#include <QDate>
#include <QHash>
#include <tuple>

namespace {
// Reads the month day by day, as the rows were always built: a row is made on the first day its
// key has hours, in the order the day's source lists them, and later days fill it in. The rows go
// to the database in one statement at the end.
template <typename KeyOf>
void rebuild(TDataModule6& dm, RowFamily family, const char* daySql, int month, int year,
             const RebuildProgress& progress, KeyOf keyOf) {
    const QDate first(year, month, 1);
    if (!first.isValid())
        throw DbError(QStringLiteral("Неверный месяц табеля: %1.%2").arg(month).arg(year));
    Transaction tx(dm.ADO_DB);
    lockTimesheetMonth(dm.ADO_DB, month, year, MonthLock::Exclusive);
    deleteMonthRows(dm, family, month, year);
    Dataset dt(dm.ADO_DB, QStringLiteral("dt"), QString::fromUtf8(daySql));
    std::vector<MonthRow> rows;
    QHash<QString, size_t> index; // key text -> position in rows
    const int days = first.daysInMonth();
    for (int day = 1; day <= days; ++day) {
        dt.close();
        dt.setParam(QStringLiteral("data"), QDate(year, month, day));
        dt.open();
        for (dt.first(); !dt.eof(); dt.next()) {
            const TimesheetRowKey key = keyOf(dt, first);
            const QString id = key.condition();
            auto it = index.find(id);
            if (it == index.end()) {
                it = index.insert(id, rows.size());
                rows.push_back(MonthRow{key, {}});
            }
            MonthRow& row = rows[*it];
            if (!dt.isNull(QStringLiteral("tim")))
                row.days[static_cast<size_t>(day - 1)] = dt.asInt64(QStringLiteral("tim"));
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
    rebuild(dm, RowFamily::Household, kHouseholdDaySql, month, year, progress, [](const Dataset& dt, const QDate& d) {
        return TimesheetRowKey::household(static_cast<int>(dt.asInt64(QStringLiteral("id_p"))),
                                          static_cast<int>(dt.asInt64(QStringLiteral("id_o"))),
                                          dt.asInt(QStringLiteral("i_night")) != 0, d);
    });
}

void rebuildPieceworkRows(TDataModule6& dm, int month, int year, const RebuildProgress& progress) {
    rebuild(dm, RowFamily::Piecework, kPieceworkDaySql, month, year, progress, [](const Dataset& dt, const QDate& d) {
        return TimesheetRowKey::piecework(dt.asInt(QStringLiteral("w_id")), dt.asInt(QStringLiteral("smena")), d);
    });
}

#include "timesheets/timesheet_rebuild.h"

#include "data/connection.h"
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
int rebuild(Connection& c, RowFamily family, const char* monthSql, const char* dayField, int month, int year,
            const RebuildProgress& progress, MakeKeyOf keyOf) {
    const QDate first(year, month, 1);
    if (!first.isValid())
        throw DbError(QStringLiteral("Неверный месяц табеля: %1.%2").arg(month).arg(year));
    Transaction tx(c);
    lockTimesheetMonth(c, month, year, MonthLock::Exclusive);
    deleteMonthRows(c, family, month, year);
    const Rows source = c.rows(QString::fromUtf8(monthSql),
                               {{QStringLiteral("d1"), first}, {QStringLiteral("d2"), first.addMonths(1)}});
    std::vector<MonthRow> rows;
    std::map<std::tuple<int, int, int, int>, size_t> index; // (worker, shift, type, night) -> position in rows
    const int days = first.daysInMonth();
    const QString dayName = QString::fromLatin1(dayField);
    const QString timName = QStringLiteral("tim");
    const int n = source.size();
    int r = 0;
    for (int day = 1; day <= days; ++day) {
        for (; r < n && source[r].date(dayName).day() == day; ++r) {
            const TimesheetRowKey key = keyOf(source[r], first);
            const auto [it, added] =
                index.try_emplace(std::make_tuple(key.workerId, key.shift, key.rowType, key.night), rows.size());
            if (added)
                rows.push_back(MonthRow{key, {}});
            const QVariant tim = source[r].value(timName);
            if (!tim.isNull())
                rows[it->second].days[static_cast<size_t>(day - 1)] = tim.toLongLong();
        }
        if (progress)
            progress(day, days);
    }
    insertMonthRows(c, rows);
    tx.commit();
    c.announce(Change::timesheet(month, year));
    return static_cast<int>(rows.size());
}
} // namespace

int rebuildHouseholdRows(Connection& c, int month, int year, const RebuildProgress& progress) {
    return rebuild(c, RowFamily::Household, kHouseholdMonthSql, "d_date", month, year, progress,
                   [](const Rows::Row& row, const QDate& d) {
                       return TimesheetRowKey::household(row.integer(QStringLiteral("id_p")),
                                                         row.integer(QStringLiteral("id_o")),
                                                         row.integer(QStringLiteral("i_night")) != 0, d);
                   });
}

int rebuildPieceworkRows(Connection& c, int month, int year, const RebuildProgress& progress) {
    return rebuild(c, RowFamily::Piecework, kPieceworkMonthSql, "data", month, year, progress,
                   [](const Rows::Row& row, const QDate& d) {
                       return TimesheetRowKey::piecework(row.integer(QStringLiteral("w_id")),
                                                         row.integer(QStringLiteral("smena")), d);
                   });
}

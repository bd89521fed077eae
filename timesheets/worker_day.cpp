#include "timesheets/worker_day.h"

namespace {
// Lock class of a worker's day (first key of the two-integer advisory lock, the worker the second):
// base + the day's Julian number, far above the time-sheet row and month classes.
constexpr qint64 kDayLockBase = 1'200'000'000;

} // namespace

QString workerDayLockCall(int workerId, const QDate& day) {
    return QStringLiteral("pg_advisory_xact_lock(%1, %2)").arg(kDayLockBase + day.toJulianDay()).arg(workerId);
}

QString workerDayHoursSql(const QString& worker, const QString& day, const QString& exceptShiftRecord,
                          const QString& exceptHouseholdRecord) {
    return QStringLiteral("((select coalesce(sum(time), 0) from accounts_dep.smena where w_id=") + worker +
           QStringLiteral(" and data=") + day + QStringLiteral(" and id<>") + exceptShiftRecord +
           QStringLiteral(") + (select coalesce(sum(cnt), 0) from accounts_dep.fatigue where id_p=") + worker +
           QStringLiteral(" and d_date=") + day + QStringLiteral(" and id<>") + exceptHouseholdRecord +
           QStringLiteral("))");
}

QString dayOverfullMessage(const QDate& day, int otherHours, int recordHours) {
    return QStringLiteral("У работника за %1 уже %2 ч. (все смены и хоз. работы); с этой записью (%3 ч.) было бы "
                          "%4 ч., а в сутках 24 часа. Запись не сохранена.")
        .arg(day.toString(QStringLiteral("dd.MM.yyyy")))
        .arg(otherHours)
        .arg(recordHours)
        .arg(otherHours + recordHours);
}

QString recordOverDayMessage(int recordHours) {
    return QStringLiteral("Время (%1 ч.) больше, чем часов в сутках (24). Запись не сохранена.").arg(recordHours);
}

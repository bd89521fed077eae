#include "timesheets/timesheet_rows.h"

#include "data/connection.h"
#include "data/db_error.h"
#include "timesheets/worker_day.h"

#include <algorithm>
#include <tuple>

namespace {

// Lock classes (first key of the two-integer advisory lock). Row locks keep the numbers piece-work
// rows have always used — one class per year, month and slot, keyed by the worker — so clients of
// an older build still serialise with this one; household rows take the slots above the shifts.
constexpr int kRowLockBase = 1'100'000'000;
// Month locks sit just below every row class: base + year*100 + month, key 0.
constexpr int kMonthLockBase = 1'099'000'000;

int rowSlot(const TimesheetRowKey& k) {
    if (k.rowType == kPieceworkRow)
        return k.shift; // 1..4 (0 only for a malformed row: a class of its own)
    const int night = k.night != 0 ? 1 : 0;
    if (k.rowType == kHouseholdRow)
        return 5 + night;
    if (k.rowType == kAveragePieceworkRow)
        return 7 + night;
    return 9; // any other kind: all share one slot, which only serialises more than needed
}

int rowLockClass(const TimesheetRowKey& k) { return kRowLockBase + k.year * 1000 + k.month * 10 + rowSlot(k); }
int monthLockClass(int month, int year) { return kMonthLockBase + year * 100 + month; }

void requireMonth(int month, int year) {
    if (month < 1 || month > 12 || year < 1 || year > 9999)
        throw DbError(QStringLiteral("Неверный месяц табеля: %1.%2").arg(month).arg(year));
}

// A row's key as statement text: how its row is found (" where …"), and the key columns of a new
// row with their values, each an SQL expression (a parameter of the statement).
struct KeyText {
    QString condition;
    QString columns;
    QString values;
};

// The key as parameters of a statement with named parameters: :k_w, :k_s, :k_m, :k_y (:k_t, :k_n).
KeyText boundKey(const TimesheetRowKey& k, QVariantMap& params) {
    requireMonth(k.month, k.year);
    params[QStringLiteral("k_w")] = k.workerId;
    params[QStringLiteral("k_m")] = k.month;
    params[QStringLiteral("k_y")] = k.year;
    if (k.isPiecework()) {
        params[QStringLiteral("k_s")] = k.shift;
        return {QStringLiteral(" where w_id=:k_w and smena=:k_s and month=:k_m and year=:k_y"),
                QStringLiteral("smena, w_id, month, year"), QStringLiteral(":k_s, :k_w, :k_m, :k_y")};
    }
    params[QStringLiteral("k_t")] = k.rowType;
    params[QStringLiteral("k_n")] = k.night;
    return {QStringLiteral(" where w_id=:k_w and i_type=:k_t and month=:k_m and year=:k_y and i_night=:k_n"),
            QStringLiteral("i_type, w_id, month, year, i_night"), QStringLiteral(":k_t, :k_w, :k_m, :k_y, :k_n")};
}

QString dayWriteItems(const KeyText& key, int day, const QString& hours, const QString& when) {
    const QString column = dayColumn(day);
    const QString only = when.isEmpty() ? QString() : QStringLiteral(" and (") + when + u')';
    return QStringLiteral("sheet_upd as (update accounts_dep.h_tabel set ") + column + QStringLiteral("=(") + hours +
           u')' + key.condition + only +
           QStringLiteral(" returning 1), sheet_new as (insert into accounts_dep.h_tabel(") + key.columns +
           QStringLiteral(", ") + column + QStringLiteral(") select ") + key.values + QStringLiteral(", (") + hours +
           QStringLiteral(") where not exists (select 1 from sheet_upd)") + only + u')';
}

KeyText pieceworkKey(const QString& worker, const QString& shift, const QString& month, const QString& year) {
    return {QStringLiteral(" where w_id=") + worker + QStringLiteral(" and smena=") + shift +
                QStringLiteral(" and month=") + month + QStringLiteral(" and year=") + year,
            QStringLiteral("smena, w_id, month, year"),
            shift + QStringLiteral(", ") + worker + QStringLiteral(", ") + month + QStringLiteral(", ") + year};
}
} // namespace

TimesheetRowKey TimesheetRowKey::piecework(int workerId, int shift, const QDate& day) {
    return TimesheetRowKey{workerId, shift, day.month(), day.year(), kPieceworkRow, 0};
}

TimesheetRowKey TimesheetRowKey::household(int workerId, int kind, bool night, const QDate& day) {
    return TimesheetRowKey{workerId, 0, day.month(), day.year(), kind, night ? 1 : 0};
}

QString timesheetMonthLockCall(int month, int year, MonthLock mode) {
    requireMonth(month, year);
    const QString fn = mode == MonthLock::Exclusive ? QStringLiteral("pg_advisory_xact_lock")
                                                    : QStringLiteral("pg_advisory_xact_lock_shared");
    return QStringLiteral("%1(%2, 0)").arg(fn).arg(monthLockClass(month, year));
}

void lockTimesheetMonth(Connection& connection, int month, int year, MonthLock mode) {
    connection.scalar(QStringLiteral("select ") + timesheetMonthLockCall(month, year, mode));
}

void lockTimesheetRow(Connection& connection, const TimesheetRowKey& key) { lockTimesheetRows(connection, {key}); }

void lockTimesheetRows(Connection& connection, QList<TimesheetRowKey> keys) {
    if (keys.isEmpty())
        return;
    connection.scalar(timesheetRowLocksSql(std::move(keys)));
}

QString timesheetRowLocksSql(QList<TimesheetRowKey> keys) {
    if (keys.isEmpty())
        return QStringLiteral("select 1");
    for (const TimesheetRowKey& k : keys)
        requireMonth(k.month, k.year);
    QList<int> months;
    for (const TimesheetRowKey& k : keys)
        months << monthLockClass(k.month, k.year);
    std::sort(months.begin(), months.end());
    months.erase(std::unique(months.begin(), months.end()), months.end());
    auto order = [](const TimesheetRowKey& k) { return std::make_tuple(rowLockClass(k), k.workerId); };
    std::sort(keys.begin(), keys.end(), [&](const auto& a, const auto& b) { return order(a) < order(b); });
    keys.erase(
        std::unique(keys.begin(), keys.end(), [&](const auto& a, const auto& b) { return order(a) == order(b); }),
        keys.end());
    // One statement, the locks taken left to right: the months shared, then the rows. Integers
    // written into the text: one round trip, where a prepared statement takes three.
    QStringList calls;
    for (int m : months)
        calls << QStringLiteral("pg_advisory_xact_lock_shared(%1, 0)").arg(m);
    for (const TimesheetRowKey& k : keys)
        calls << QStringLiteral("pg_advisory_xact_lock(%1, %2)").arg(rowLockClass(k)).arg(k.workerId);
    return QStringLiteral("select ") + calls.join(QStringLiteral(", "));
}

QString timesheetRowAndDayLocksSql(QList<TimesheetRowKey> keys, int workerId, const QDate& day) {
    // The day's lock last: every writer takes its rows' locks before it, so none waits for a row
    // while holding a day.
    return timesheetRowLocksSql(std::move(keys)) + QStringLiteral(", ") + workerDayLockCall(workerId, day);
}

void lockTimesheetRowsAndDay(Connection& connection, QList<TimesheetRowKey> keys, int workerId, const QDate& day) {
    connection.scalar(timesheetRowAndDayLocksSql(std::move(keys), workerId, day));
}

void writeTimesheetDay(Connection& connection, const TimesheetRowKey& key, int day, int hours) {
    // The row's update and the insert of a missing row in one statement: the update finds the row
    // or the insert adds it, never both (the caller holds the row's lock).
    QVariantMap params{{QStringLiteral("hours"), hours}};
    const KeyText k = boundKey(key, params);
    connection.exec(QStringLiteral("with ") + dayWriteItems(k, day, QStringLiteral(":hours"), QString()) +
                        QStringLiteral(" select 1"),
                    params);
}

QString pieceworkDayWriteItems(int day, const QString& worker, const QString& shift, const QString& month,
                               const QString& year, const QString& hours, const QString& when) {
    return dayWriteItems(pieceworkKey(worker, shift, month, year), day, hours, when);
}

QString pieceworkDaySetSql(int day, const QString& worker, const QString& shift, const QString& month,
                           const QString& year, const QString& hours) {
    return QStringLiteral("update accounts_dep.h_tabel set ") + dayColumn(day) + QStringLiteral("=(") + hours + u')' +
           pieceworkKey(worker, shift, month, year).condition;
}

void setTimesheetDay(Connection& connection, const TimesheetRowKey& key, int day, std::optional<int> hours) {
    QVariantMap params{{QStringLiteral("hours"), hours ? QVariant(*hours) : QVariant(QMetaType(QMetaType::Int))}};
    const KeyText k = boundKey(key, params);
    connection.exec(QStringLiteral("update accounts_dep.h_tabel set ") + dayColumn(day) + QStringLiteral("=:hours") +
                        k.condition,
                    params);
}

#include "timesheets/timesheet_rows.h"

#include "data/connection.h"
#include "app/data_module.h"
#include "data/dataset.h"
#include "data/db_error.h"
#include "timesheets/worker_day.h"

#include <algorithm>
#include <tuple>

namespace {
QString num(long long v) { return QString::number(v); }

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

void runWrite(TDataModule6& dm, const QString& sql) {
    dm.H_Tabel_ins.setSql(sql);
    dm.H_Tabel_ins.execute();
}

// A row's key as statement text: how its row is found (" where …"), and the key columns of a new
// row with their values.
struct KeyText {
    QString condition;
    QString columns;
    QString values;
};

KeyText keyText(const TimesheetRowKey& k) {
    if (k.isPiecework())
        return {k.condition(), QStringLiteral("smena, w_id, month, year"),
                num(k.shift) + QStringLiteral(", ") + num(k.workerId) + QStringLiteral(", ") + num(k.month) +
                    QStringLiteral(", ") + num(k.year)};
    return {k.condition(), QStringLiteral("i_type, w_id, month, year, i_night"),
            num(k.rowType) + QStringLiteral(", ") + num(k.workerId) + QStringLiteral(", ") + num(k.month) +
                QStringLiteral(", ") + num(k.year) + QStringLiteral(", ") + num(k.night)};
}

QString dayWriteItems(const KeyText& key, int day, const QString& hours, const QString& when) {
    const QString column = timesheetDayColumn(day);
    const QString only = when.isEmpty() ? QString() : QStringLiteral(" and (") + when + u')';
    return QStringLiteral("sheet_upd as (update accounts_dep.h_tabel set ") + column + QStringLiteral("=(") + hours +
           u')' + key.condition + only +
           QStringLiteral(" returning 1), sheet_new as (insert into accounts_dep.h_tabel(") + key.columns +
           QStringLiteral(", ") + column + QStringLiteral(") select ") + key.values + QStringLiteral(", (") + hours +
           QStringLiteral(") where not exists (select 1 from sheet_upd)") + only + u')';
}
} // namespace

TimesheetRowKey TimesheetRowKey::piecework(int workerId, int shift, const QDate& day) {
    return TimesheetRowKey{workerId, shift, day.month(), day.year(), kPieceworkRow, 0};
}

TimesheetRowKey TimesheetRowKey::household(int workerId, int kind, bool night, const QDate& day) {
    return TimesheetRowKey{workerId, 0, day.month(), day.year(), kind, night ? 1 : 0};
}

QString TimesheetRowKey::condition() const {
    if (isPiecework())
        return QStringLiteral(" where w_id=") + num(workerId) + QStringLiteral(" and smena=") + num(shift) +
               QStringLiteral(" and month=") + num(month) + QStringLiteral(" and year=") + num(year);
    return QStringLiteral(" where w_id=") + num(workerId) + QStringLiteral(" and i_type=") + num(rowType) +
           QStringLiteral(" and month=") + num(month) + QStringLiteral(" and year=") + num(year) +
           QStringLiteral(" and i_night=") + num(night);
}

QString timesheetDayColumn(int day) {
    if (day < 1 || day > 31)
        throw DbError(QStringLiteral("Неверный день табеля: %1").arg(day));
    return QStringLiteral("d") + num(day);
}

void lockTimesheetMonth(Connection& connection, int month, int year, MonthLock mode) {
    requireMonth(month, year);
    const QString fn = mode == MonthLock::Exclusive ? QStringLiteral("pg_advisory_xact_lock")
                                                    : QStringLiteral("pg_advisory_xact_lock_shared");
    connection.scalar(QStringLiteral("select %1(%2, 0)").arg(fn).arg(monthLockClass(month, year)));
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

void writeTimesheetDay(TDataModule6& dm, const TimesheetRowKey& key, int day, int hours) {
    // The row's count, its update and the insert of a missing row in one statement: the update
    // finds the row or the insert adds it, never both (the caller holds the row's lock).
    runWrite(dm, QStringLiteral("with ") + timesheetDayWriteItems(key, day, num(hours), QString()) +
                     QStringLiteral(" select 1"));
}

QString timesheetDayWriteItems(const TimesheetRowKey& key, int day, const QString& hours, const QString& when) {
    requireMonth(key.month, key.year);
    return dayWriteItems(keyText(key), day, hours, when);
}

QString pieceworkDayWriteItems(int day, const QString& worker, const QString& shift, const QString& month,
                               const QString& year, const QString& hours, const QString& when) {
    const KeyText key{QStringLiteral(" where w_id=") + worker + QStringLiteral(" and smena=") + shift +
                          QStringLiteral(" and month=") + month + QStringLiteral(" and year=") + year,
                      QStringLiteral("smena, w_id, month, year"),
                      shift + QStringLiteral(", ") + worker + QStringLiteral(", ") + month + QStringLiteral(", ") +
                          year};
    return dayWriteItems(key, day, hours, when);
}

void setTimesheetDay(TDataModule6& dm, const TimesheetRowKey& key, int day, std::optional<int> hours) {
    runWrite(dm, timesheetDaySetSql(key, day, hours ? num(*hours) : QStringLiteral("NULL")));
}

QString timesheetDaySetSql(const TimesheetRowKey& key, int day, const QString& hours) {
    return QStringLiteral("update accounts_dep.h_tabel set ") + timesheetDayColumn(day) + QStringLiteral("=") + hours +
           key.condition();
}

void deleteMonthRows(TDataModule6& dm, RowFamily family, int month, int year) {
    requireMonth(month, year);
    dm.DelSmena.setSql(QStringLiteral("delete from accounts_dep.h_tabel where ") +
                       (family == RowFamily::Piecework ? QStringLiteral("smena>0") : QStringLiteral("smena=0")) +
                       QStringLiteral(" and month=") + num(month) + QStringLiteral(" and year=") + num(year));
    dm.DelSmena.execute();
}

void insertMonthRows(TDataModule6& dm, const std::vector<MonthRow>& rows) {
    if (rows.empty())
        return;
    QString sql;
    sql.reserve(static_cast<qsizetype>(rows.size()) * 160 + 200);
    sql += QStringLiteral("insert into accounts_dep.h_tabel(smena, w_id, month, year, i_type, i_night");
    for (int d = 1; d <= 31; ++d)
        sql += QStringLiteral(", d") + num(d);
    sql += QStringLiteral(") values");
    bool firstRow = true;
    for (const MonthRow& r : rows) {
        requireMonth(r.key.month, r.key.year);
        sql += firstRow ? QStringLiteral("(") : QStringLiteral(",(");
        firstRow = false;
        sql += num(r.key.shift) + u',' + num(r.key.workerId) + u',' + num(r.key.month) + u',' + num(r.key.year) + u',' +
               num(r.key.rowType) + u',' + num(r.key.night);
        for (const auto& v : r.days) {
            sql += u',';
            sql += v ? num(*v) : QStringLiteral("NULL");
        }
        sql += u')';
    }
    runWrite(dm, sql);
}

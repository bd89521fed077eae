#include "shift/shift_record.h"

#include "data/connection.h"
#include "app/data_module.h"
#include "data/dataset.h"
#include "data/db_error.h"
#include "data/decimal.h"
#include "timesheets/timesheet_rows.h"
#include "timesheets/worker_day.h"

#include <optional>
#include <vector>

namespace {
QString num(long long v) { return QString::number(v); }
QString dmy(const QDate& d) { return d.toString(QStringLiteral("dd.MM.yyyy")); }

// Quantity, rejects and hours go into the statement as typed; they must be plain digits.
const QString& requireDigits(const QString& text) {
    bool digits = !text.isEmpty();
    for (QChar c : text)
        digits = digits && c >= u'0' && c <= u'9';
    if (!digits)
        throw DbError(QStringLiteral("«%1» — не целое неотрицательное число").arg(text));
    return text;
}

// Where the records of the worker's shift and day are: " where …".
QString dayWhere(int w, int s, const QDate& d) {
    return QStringLiteral(" where w_id=") + num(w) + QStringLiteral(" and smena=") + num(s) +
           QStringLiteral(" and data=to_date('") + dmy(d) + QStringLiteral("', 'DD.MM.YYYY')");
}

// The day's total after a save: every record's hours (there is at least the one saved).
QString savedDayTotal(int w, int s, const QDate& d) {
    return QStringLiteral("select coalesce(sum(time), 0) from accounts_dep.smena") + dayWhere(w, s, d);
}

// The day's total after records left it: records of 0 hours still make a 0; a day without
// records is empty, as a rebuild leaves it.
QString remainingDayTotal(int w, int s, const QDate& d) {
    return QStringLiteral("select case when count(*) > 0 then coalesce(sum(time), 0) end from accounts_dep.smena") +
           dayWhere(w, s, d);
}

QString duplicateSql(const ShiftRecord& r, int changedId) {
    QString sql = QStringLiteral("select count(id) as cnt from accounts_dep.SMENA where w_id=") + num(r.workerId) +
                  QStringLiteral(" and o_id=") + num(r.operId) + QStringLiteral(" and i_id=") + num(r.productId) +
                  QStringLiteral(" and data=to_date('") + dmy(r.date) + QStringLiteral("', 'DD.MM.YYYY') and smena=") +
                  num(r.shift);
    if (changedId != 0)
        sql += QStringLiteral(" and id<>") + num(changedId);
    return sql + QStringLiteral(" and color=") + num(r.colour);
}

QString updateSql(const ShiftRecord& r, int id, const QDate& today) {
    return QStringLiteral("update accounts_dep.SMENA set w_id=") + num(r.workerId) + QStringLiteral(", i_id=") +
           num(r.productId) + QStringLiteral(", o_id=") + num(r.operId) + QStringLiteral(", cena=") +
           storedPriceText(r.price) + QStringLiteral(", kol_vo=") + requireDigits(r.quantity) +
           QStringLiteral(", brak=") + requireDigits(r.rejects) + QStringLiteral(", data=to_date('") + dmy(r.date) +
           QStringLiteral("', 'DD.MM.YYYY'), smena=") + num(r.shift) + QStringLiteral(", color=") + num(r.colour) +
           QStringLiteral(", time=") + requireDigits(r.hours) + QStringLiteral(", vvod='") + dmy(today) +
           QStringLiteral("', prize=0, id_doc=0, id_doc_item=0, f_gds_qty_use=0, id_gds_use=0, id_cons_use=0 "
                          "where id=") +
           num(id);
}
} // namespace

Decimal shiftRecordPrice(const Decimal& basePrice, bool dayOff, int shift) {
    Decimal price = basePrice;
    if (dayOff)
        price = price * Decimal::fromInt(2);
    if (shift == 3)
        price = price * *Decimal::parse(u"1.2");
    else if (shift == 4)
        price = price * *Decimal::parse(u"1.5");
    return price;
}

QString storedPriceText(const Decimal& price) { return price.rounded(4, Decimal::Rounding::HalfEven).toString(); }

void lockPieceworkRow(Connection& connection, int workerId, int shift, int month, int year) {
    lockTimesheetRow(connection, TimesheetRowKey::piecework(workerId, shift, QDate(year, month, 1)));
}

namespace {
TimesheetRowKey rowOf(int w, int s, const QDate& d) { return TimesheetRowKey::piecework(w, s, d); }

// The roll-ups proper, as statements for a script that holds the row's lock.
QString rollUpSaveSql(int w, int s, const QDate& d) {
    return QStringLiteral("with ") + timesheetDayWriteItems(rowOf(w, s, d), d.day(), savedDayTotal(w, s, d), {}) +
           QStringLiteral(" select 1");
}

QString rollUpDeleteSql(int w, int s, const QDate& d) {
    return timesheetDaySetSql(rowOf(w, s, d), d.day(), u'(' + remainingDayTotal(w, s, d) + u')');
}
} // namespace

void rollUpDayAfterSave(TDataModule6& dm, int w, int s, const QDate& d) {
    dm.ADO_DB.runScript(timesheetRowLocksSql({rowOf(w, s, d)}) + QStringLiteral("; ") + rollUpSaveSql(w, s, d));
}

void rollUpDayAfterDelete(TDataModule6& dm, int w, int s, const QDate& d) {
    dm.ADO_DB.runScript(timesheetRowLocksSql({rowOf(w, s, d)}) + QStringLiteral("; ") + rollUpDeleteSql(w, s, d));
}

namespace {
// Where a record's hours are counted: its worker, shift and date; and the hours it has there (read
// under the locks, not compared).
struct RecordDay {
    int worker = 0;
    int shift = 0;
    QDate date;
    int hours = 0;
    bool operator==(const RecordDay& o) const { return worker == o.worker && shift == o.shift && date == o.date; }
    TimesheetRowKey row() const { return rowOf(worker, shift, date); }
};

// The stored worker, shift and date of a record; nothing when the record is gone.
std::optional<RecordDay> recordDay(TDataModule6& dm, int id) {
    Dataset& q = dm.Control;
    q.setSql(QStringLiteral("select w_id, smena, data from accounts_dep.smena where id=") + num(id));
    q.open();
    q.first();
    std::optional<RecordDay> day;
    if (!q.isEmpty())
        day = RecordDay{q.asInt(QStringLiteral("w_id")), q.asInt(QStringLiteral("smena")),
                        q.asDate(QStringLiteral("data"))};
    q.close();
    return day;
}

// Runs body in a transaction holding the row locks of the existing record id's own day and of
// extra (taken in one fixed order, so two clients locking the same two rows from opposite ends
// cannot wait on each other) with extra's whole worker day after them, and the record's own row
// lock. The record's day is read before its
// lock can be taken, so another client may move the record meanwhile; then the transaction is
// rolled back and tried again with the new day. body returns whether to commit what it wrote.
// Returns false (nothing written) when the record does not exist.
template <typename Body>
bool withRecordLocked(TDataModule6& dm, int id, const std::optional<RecordDay>& extra, Body body) {
    for (int attempt = 0; attempt < 20; ++attempt) {
        Transaction tx(dm.ADO_DB);
        const std::optional<RecordDay> seen = recordDay(dm, id);
        if (!seen)
            return false;
        QList<TimesheetRowKey> rows{seen->row()};
        if (extra)
            rows << extra->row();
        // The locks, then the record as it stands now (locked): gone or moved meanwhile, no row.
        const QString locks =
            extra ? timesheetRowAndDayLocksSql(rows, extra->worker, extra->date) : timesheetRowLocksSql(rows);
        const QStringList still =
            dm.ADO_DB.runScript(locks + QStringLiteral("; select id, time from accounts_dep.smena") +
                                dayWhere(seen->worker, seen->shift, seen->date) + QStringLiteral(" and id=") + num(id) +
                                QStringLiteral(" for update"));
        if (still.isEmpty())
            continue;
        RecordDay locked = *seen;
        locked.hours = still.value(1).toInt();
        if (body(locked))
            tx.commit();
        return true;
    }
    throw DbError(QStringLiteral("Запись изменяется другим пользователем, повторите действие позже"));
}
} // namespace

SaveOutcome saveShiftRecord(TDataModule6& dm, Command& smenaIU, const ShiftRecord& r, int changedId, const QDate& today,
                            int* otherDayHours) {
    // Check the typed numbers before anything is sent.
    requireDigits(r.quantity);
    requireDigits(r.rejects);
    requireDigits(r.hours);
    if (r.rejects.toLongLong() > r.quantity.toLongLong())
        return SaveOutcome::RejectsOverQuantity;
    const long long hours = r.hours.toLongLong();
    if (hours > kMaxDayHours)
        return SaveOutcome::RecordOverDay;
    auto overfull = [&](int others) {
        if (otherDayHours)
            *otherDayHours = others;
        return SaveOutcome::DayOverfull;
    };
    const RecordDay target{r.workerId, r.shift, r.date};
    if (changedId == 0) {
        // One round trip, one unit (Connection::runStatements). The duplicate key (worker, shift,
        // date, ...) lies within the time-sheet row's key, so the row's lock, taken by the first
        // statement, serialises both the duplicate check with its insert and the row's count with
        // its insert; the worker's day lock, taken after it, serialises everyone adding hours to
        // the worker's day in any shift or household record. The second statement reads under
        // those locks: the worker's records of the day, counting the duplicates and summing the
        // shift's hours and all his hours (household records added) in one pass; the insert unless
        // there are duplicates or the day would pass 24 hours; the day's row with the total (the
        // statement does not see its own insert, so the new hours are added). It is prepared once
        // per session and day column.
        const int d = r.date.day();
        Connection::Statement save{
            QByteArray("tabel_shift_record_save_d") + QByteArray::number(d),
            QStringLiteral("with day as (select count(*) filter (where smena=$2::smallint and o_id=$4::integer and "
                           "i_id=$5::integer and color=$6::integer) as cnt, coalesce(sum(time) filter (where "
                           "smena=$2::smallint), 0) as tim, coalesce(sum(time), 0) + (select coalesce(sum(cnt), 0) "
                           "from accounts_dep.fatigue where id_p=$1::integer and d_date=to_date($3, 'DD.MM.YYYY')) "
                           "as allday from accounts_dep.smena where w_id=$1::integer and data=to_date($3, "
                           "'DD.MM.YYYY')), "
                           "ins as (insert into accounts_dep.SMENA(w_id, i_id, o_id, cena, kol_vo, brak, data, smena, "
                           "color, time, vvod, ok, prize, id_doc, id_doc_item, f_gds_qty_use, id_gds_use, "
                           "id_cons_use) select $1::integer, $5::integer, $4::integer, $7::numeric, $8::integer, "
                           "$9::integer, to_date($3, 'DD.MM.YYYY'), $2::smallint, $6::integer, $10::integer, "
                           "to_date($11, 'DD.MM.YYYY'), 'no', 0, 0, 0, 0, 0, 0 from day where cnt = 0 and allday + "
                           "$10::integer <= 24 returning time), ") +
                pieceworkDayWriteItems(d, QStringLiteral("$1::integer"), QStringLiteral("$2::smallint"),
                                       QStringLiteral("$12::smallint"), QStringLiteral("$13::smallint"),
                                       QStringLiteral("(select tim from day) + (select time from ins)"),
                                       QStringLiteral("exists (select 1 from ins)")) +
                QStringLiteral(" select cnt, allday from day"),
            {num(r.workerId), num(r.shift), dmy(r.date), num(r.operId), num(r.productId), num(r.colour),
             storedPriceText(r.price), r.quantity, r.rejects, r.hours, dmy(today), num(r.date.month()),
             num(r.date.year())}};
        const QStringList outcome = smenaIU.connection().runStatements(
            {Connection::Statement{{}, timesheetRowAndDayLocksSql({target.row()}, r.workerId, r.date), {}}, save});
        if (outcome.value(0).toInt() > 0)
            return SaveOutcome::Duplicate;
        const int others = outcome.value(1).toInt();
        return others + hours > kMaxDayHours ? overfull(others) : SaveOutcome::Saved;
    }
    // A change may move the record to another worker, shift or date: the day it leaves loses its
    // hours in the same transaction as the day it reaches gains them. One round trip under the
    // locks: the change unless it makes a duplicate, both days, the duplicates counted and the
    // worker's other hours of the day it reaches (a duplicate or a day past 24 hours: everything
    // is rolled back). A day already over (records of before) may keep what it has.
    SaveOutcome outcome = SaveOutcome::Saved;
    const bool found = withRecordLocked(dm, changedId, target, [&](const RecordDay& old) {
        const QString duplicates = duplicateSql(r, changedId);
        QString script = updateSql(r, changedId, today) + QStringLiteral(" and (") + duplicates +
                         QStringLiteral(") = 0; ") + rollUpSaveSql(r.workerId, r.shift, r.date) + QStringLiteral("; ");
        if (old != target)
            script += rollUpDeleteSql(old.worker, old.shift, old.date) + QStringLiteral("; ");
        smenaIU.setSql(script + QStringLiteral("select (") + duplicates + QStringLiteral("), ") +
                       workerDayHoursSql(r.workerId, r.date, changedId));
        const QStringList counted = smenaIU.executeScript();
        if (counted.value(0).toInt() > 0) {
            outcome = SaveOutcome::Duplicate;
            return false;
        }
        const int others = counted.value(1).toInt();
        const bool sameWorkerDay = old.worker == r.workerId && old.date == r.date;
        const bool addsHours = !sameWorkerDay || hours > old.hours;
        if (others + hours > kMaxDayHours && addsHours) {
            outcome = overfull(others);
            return false;
        }
        return true;
    });
    return found ? outcome : SaveOutcome::NotFound;
}

int setAcceptMark(Command& updtOK, int recordId, const QString& mark) {
    updtOK.setSql(QStringLiteral("update accounts_dep.smena set ok=:ok where id=:id"));
    updtOK.setParam(QStringLiteral("ok"), mark);
    updtOK.setParam(QStringLiteral("id"), recordId);
    return updtOK.execute();
}

bool deleteShiftRecord(TDataModule6& dm, int recordId) {
    // The day recomputed is the record's own as stored, whatever the caller's list still shows.
    return withRecordLocked(dm, recordId, std::nullopt, [&](const RecordDay& day) {
        dm.ADO_DB.runScript(QStringLiteral("delete from accounts_dep.smena where id=") + num(recordId) +
                            QStringLiteral("; ") + rollUpDeleteSql(day.worker, day.shift, day.date));
        return true;
    });
}

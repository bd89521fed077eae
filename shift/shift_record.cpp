#include "shift/shift_record.h"

#include "app/connection.h"
#include "app/data_module.h"
#include "app/dataset.h"
#include "app/db_error.h"
#include "app/decimal.h"
#include "timesheets/timesheet_rows.h"

#include <optional>

#include <algorithm>
#include <optional>
#include <tuple>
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

// Runs a reading statement through the scratch query and reads one field as an integer (0 when
// there is no row). hadRow tells whether the statement returned a row at all.
int readInt(TDataModule6& dm, const QString& sql, const QString& field, bool* hadRow = nullptr) {
    Dataset& q = dm.Control;
    q.setSql(sql);
    q.open();
    q.first();
    const bool any = !q.isEmpty();
    const int v = any ? q.asInt(field) : 0;
    q.close();
    if (hadRow)
        *hadRow = any;
    return v;
}

// Hours of the worker's records of that shift and day; hadRecords is false when there are none.
int dayHours(TDataModule6& dm, int w, int s, const QDate& d, bool* hadRecords) {
    return readInt(dm,
                   QStringLiteral("select sum(time) as tim from accounts_dep.smena where w_id=") + num(w) +
                       QStringLiteral(" and smena=") + num(s) + QStringLiteral(" and data=to_date('") + dmy(d) +
                       QStringLiteral("', 'DD.MM.YYYY') group by w_id, smena, data"),
                   QStringLiteral("tim"), hadRecords);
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

QString insertSql(const ShiftRecord& r, const QDate& today) {
    return QStringLiteral("insert into accounts_dep.SMENA(w_id, i_id, o_id, cena, kol_vo, brak, data, smena, color, "
                          "time, vvod,ok, prize, id_doc, id_doc_item, f_gds_qty_use, id_gds_use, id_cons_use) "
                          "values(") +
           num(r.workerId) + QStringLiteral(", ") + num(r.productId) + QStringLiteral(", ") + num(r.operId) +
           QStringLiteral(", ") + storedPriceText(r.price) + QStringLiteral(",") + requireDigits(r.quantity) +
           QStringLiteral(", ") + requireDigits(r.rejects) + QStringLiteral(", to_date('") + dmy(r.date) +
           QStringLiteral("', 'DD.MM.YYYY HH24:MI:SS'), ") + num(r.shift) + QStringLiteral(", ") + num(r.colour) +
           QStringLiteral(", ") + requireDigits(r.hours) + QStringLiteral(", '") + dmy(today) +
           QStringLiteral("', 'no', 0, 0, 0, 0, 0, 0)");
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
// The roll-ups proper; the caller holds the row's lock inside its transaction.
void rollUpSaveLocked(TDataModule6& dm, int w, int s, const QDate& d) {
    writeTimesheetDay(dm, TimesheetRowKey::piecework(w, s, d), d.day(), dayHours(dm, w, s, d, nullptr));
}

void rollUpDeleteLocked(TDataModule6& dm, int w, int s, const QDate& d) {
    bool hadRecords = false;
    const int tim = dayHours(dm, w, s, d, &hadRecords);
    // Records of 0 hours still make a 0; a day without records is empty, as a rebuild leaves it.
    setTimesheetDay(dm, TimesheetRowKey::piecework(w, s, d), d.day(),
                    hadRecords ? std::optional<int>(tim) : std::nullopt);
}
} // namespace

void rollUpDayAfterSave(TDataModule6& dm, int w, int s, const QDate& d) {
    Transaction tx(dm.ADO_DB);
    lockPieceworkRow(dm.ADO_DB, w, s, d.month(), d.year());
    rollUpSaveLocked(dm, w, s, d);
    tx.commit();
}

void rollUpDayAfterDelete(TDataModule6& dm, int w, int s, const QDate& d) {
    Transaction tx(dm.ADO_DB);
    lockPieceworkRow(dm.ADO_DB, w, s, d.month(), d.year());
    rollUpDeleteLocked(dm, w, s, d);
    tx.commit();
}

namespace {
// Where a record's hours are counted: its worker, shift and date.
struct RecordDay {
    int worker = 0;
    int shift = 0;
    QDate date;
    bool operator==(const RecordDay&) const = default;
};

// The stored worker, shift and date of a record; nothing when the record is gone.
std::optional<RecordDay> recordDay(TDataModule6& dm, int id, bool lockRow) {
    Dataset& q = dm.Control;
    q.setSql(QStringLiteral("select w_id, smena, data from accounts_dep.smena where id=") + num(id) +
             (lockRow ? QStringLiteral(" for update") : QString()));
    q.open();
    q.first();
    std::optional<RecordDay> day;
    if (!q.isEmpty())
        day = RecordDay{q.asInt(QStringLiteral("w_id")), q.asInt(QStringLiteral("smena")),
                        q.asDate(QStringLiteral("data"))};
    q.close();
    return day;
}

// Takes the row locks of several days in one fixed order, so two clients locking the same two
// rows from opposite ends cannot wait on each other.
void lockDays(Connection& connection, std::vector<RecordDay> days) {
    auto key = [](const RecordDay& d) { return std::tuple(d.date.year(), d.date.month(), d.shift, d.worker); };
    std::sort(days.begin(), days.end(), [&](const RecordDay& a, const RecordDay& b) { return key(a) < key(b); });
    for (std::size_t i = 0; i < days.size(); ++i)
        if (i == 0 || key(days[i]) != key(days[i - 1]))
            lockPieceworkRow(connection, days[i].worker, days[i].shift, days[i].date.month(), days[i].date.year());
}

// Runs body in a transaction holding the row locks of the existing record id's own day and of
// extra. The record's day is read before its lock can be taken, so another client may move the
// record meanwhile; then the transaction is rolled back and tried again with the new day.
// body returns whether to commit what it wrote. Returns false (nothing written) when the record
// does not exist.
template <typename Body>
bool withRecordLocked(TDataModule6& dm, int id, const std::optional<RecordDay>& extra, Body body) {
    for (int attempt = 0; attempt < 20; ++attempt) {
        Transaction tx(dm.ADO_DB);
        const std::optional<RecordDay> seen = recordDay(dm, id, false);
        if (!seen)
            return false;
        std::vector<RecordDay> days{*seen};
        if (extra)
            days.push_back(*extra);
        lockDays(dm.ADO_DB, days);
        const std::optional<RecordDay> now = recordDay(dm, id, true);
        if (!now)
            return false;
        if (*now != *seen)
            continue;
        if (body(*now))
            tx.commit();
        return true;
    }
    throw DbError(QStringLiteral("Запись изменяется другим пользователем, повторите действие позже"));
}
} // namespace

SaveOutcome saveShiftRecord(TDataModule6& dm, Command& smenaIU, const ShiftRecord& r, int changedId,
                            const QDate& today) {
    // Check the typed numbers before anything is sent.
    requireDigits(r.quantity);
    requireDigits(r.rejects);
    requireDigits(r.hours);
    const RecordDay target{r.workerId, r.shift, r.date};
    if (changedId == 0) {
        Transaction tx(dm.ADO_DB);
        // The duplicate key (worker, shift, date, ...) lies within the time-sheet row's key, so one
        // lock serialises both the duplicate check with its insert and the row's count with its insert.
        lockDays(dm.ADO_DB, {target});
        if (readInt(dm, duplicateSql(r, 0), QStringLiteral("cnt")) > 0)
            return SaveOutcome::Duplicate;
        smenaIU.setSql(insertSql(r, today));
        smenaIU.execute();
        rollUpSaveLocked(dm, r.workerId, r.shift, r.date);
        tx.commit();
        return SaveOutcome::Saved;
    }
    // A change may move the record to another worker, shift or date: the day it leaves loses its
    // hours in the same transaction as the day it reaches gains them.
    SaveOutcome outcome = SaveOutcome::Saved;
    const bool found = withRecordLocked(dm, changedId, target, [&](const RecordDay& old) {
        if (readInt(dm, duplicateSql(r, changedId), QStringLiteral("cnt")) > 0) {
            outcome = SaveOutcome::Duplicate;
            return false;
        }
        smenaIU.setSql(updateSql(r, changedId, today));
        smenaIU.execute();
        rollUpSaveLocked(dm, r.workerId, r.shift, r.date);
        if (old != target)
            rollUpDeleteLocked(dm, old.worker, old.shift, old.date);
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
        dm.DelSmena.setSql(QStringLiteral("delete from accounts_dep.smena where id=") + num(recordId));
        dm.DelSmena.execute();
        rollUpDeleteLocked(dm, day.worker, day.shift, day.date);
        return true;
    });
}

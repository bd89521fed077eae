#include "shift/shift_record.h"

#include "app/collision.h"
#include "data/connection.h"
#include "data/db_error.h"
#include "data/decimal.h"
#include "data/number_text.h"
#include "timesheets/record_day_write.h"
#include "timesheets/timesheet_rows.h"
#include "timesheets/worker_day.h"

#include <optional>

namespace {
QString num(long long v) { return QString::number(v); }
// Dates go to the pipelined statements as ISO text parameters, read by the server as dates.
QString isoDate(const QDate& d) { return d.toString(Qt::ISODate); }

// Quantity, rejects and hours are sent as typed; they must be plain digits.
const QString& requireDigits(const QString& text) {
    bool digits = !text.isEmpty();
    for (QChar c : text)
        digits = digits && c >= u'0' && c <= u'9';
    if (!digits)
        throw DbError(QStringLiteral("«%1» — не целое неотрицательное число").arg(text));
    return text;
}

// The records of a worker's shift and day: $1 worker, $2 shift, $3 date.
const QString kDayRecords =
    QStringLiteral(" from accounts_dep.smena where w_id=$1::integer and smena=$2::smallint and data=$3::date");

// The day's row after a save: every record's hours (there is at least the one saved). Parameters
// $1 worker, $2 shift, $3 date, $4 month, $5 year.
QString rollUpSaveSql(int day) {
    return QStringLiteral("with ") +
           pieceworkDayWriteItems(day, QStringLiteral("$1::integer"), QStringLiteral("$2::smallint"),
                                  QStringLiteral("$4::smallint"), QStringLiteral("$5::smallint"),
                                  QStringLiteral("select coalesce(sum(time), 0)") + kDayRecords, {}) +
           QStringLiteral(" select 1");
}

// The day's row after records left it: records of 0 hours still make a 0; a day without records
// is empty, as a rebuild leaves it. The row's other days stay.
QString rollUpDeleteSql(int day) {
    return pieceworkDaySetSql(day, QStringLiteral("$1::integer"), QStringLiteral("$2::smallint"),
                              QStringLiteral("$4::smallint"), QStringLiteral("$5::smallint"),
                              QStringLiteral("select case when count(*) > 0 then coalesce(sum(time), 0) end") +
                                  kDayRecords);
}

QStringList dayValues(int w, int s, const QDate& d) {
    return {num(w), num(s), isoDate(d), num(d.month()), num(d.year())};
}

// A change: $1 worker, $2 shift, $3 date (the day it reaches), $4 operation, $5 product,
// $6 colour, $7 price, $8 quantity, $9 rejects, $10 hours, $11 entered, $12 id.
// The other records with the change's key; id the parameter of the record's id.
QString duplicatesSql(const QString& id) {
    return QStringLiteral("select count(id) from accounts_dep.smena where w_id=$1::integer and o_id=$4::integer and "
                          "i_id=$5::integer and data=$3::date and smena=$2::smallint and id<>") +
           id + QStringLiteral("::integer and color=$6::integer");
}
const QString kChangeSql =
    QStringLiteral("update accounts_dep.smena set w_id=$1::integer, i_id=$5::integer, o_id=$4::integer, "
                   "cena=$7::numeric, kol_vo=$8::integer, brak=$9::integer, data=$3::date, smena=$2::smallint, "
                   "color=$6::integer, time=$10::integer, vvod=$11::date, prize=0, id_doc=0, id_doc_item=0, "
                   "f_gds_qty_use=0, id_gds_use=0, id_cons_use=0 where id=$12::integer and (") +
    duplicatesSql(QStringLiteral("$12")) + QStringLiteral(") = 0");
const char* const kRecordDaySql = "select w_id, smena, data from accounts_dep.smena where id=:id";
const char* const kAcceptMarkSql = "update accounts_dep.smena set ok=:ok where id=:id returning data, smena";
const char* const kPriceNormsSql =
    "select min(price)::numeric::text as lowest, count(price) as cnt from accounts_dep.norm where o_id=:id";
const char* const kDeleteSql = "delete from accounts_dep.smena where id=$1::integer";
const char* const kRecordViewSql =
    "select smena.id, smena.data, smena.smena, smena.i_id, smena.o_id, smena.w_id, smena.cena, person.s_caption fio, "
    "izdel.marka, vid_oper.vid, oper.naimen, smena.brak, smena.kol_vo, color, time, vvod, clock_timestamp() as "
    "tabel_read_at from "
    "cmn_contractor.person person, accounts_dep.izdel, accounts_dep.oper, accounts_dep.smena, accounts_dep.vid_oper "
    "where smena.i_id=izdel.id and smena.o_id=oper.id and (w_id=person.id or s_code::t_id=w_id) and "
    "oper.vid=vid_oper.id and smena.id=:id";

// What a desk must not overwrite unseen: every field the dialog and the shift log show. The mark
// (accepted or not) and the entry day are left out: a save keeps the one and sets the other.
const RowShape kRecordShape{
    "accounts_dep.smena",
    "accounts_dep.smena",
    {{"w_id", "Работник", "select s_caption from cmn_contractor.person where id=:id"},
     {"i_id", "Изделие", "select marka from accounts_dep.izdel where id=:id"},
     {"o_id", "Операция",
      "select vid_oper.vid from accounts_dep.oper, accounts_dep.vid_oper where oper.vid=vid_oper.id and oper.id=:id"},
     {"data", "Дата"},
     {"smena", "Смена"},
     {"kol_vo", "Количество"},
     {"brak", "Брак"},
     {"time", "Часы"},
     {"color", "Цвет"},
     {"cena", "Цена"}}};

// The compared fields of a record as the lists and the dialog show them (a list's dataset gives a
// date as dd.MM.yyyy and a price as the shortest number that reads back the same), then the
// server's clock in milliseconds: read in the statements of a save, the record under its lock or
// as just saved. $1 the record's id.
QString comparedFieldsSql() {
    QStringList columns;
    for (const RowField& f : kRecordShape.fields) {
        const QString column = QString::fromLatin1(f.column);
        columns << (column == u"data" ? QStringLiteral("to_char(data, 'DD.MM.YYYY')") : column);
    }
    return columns.join(QStringLiteral(", ")) +
           QStringLiteral(", (extract(epoch from clock_timestamp()) * 1000)::bigint");
}

// The record as read by comparedFieldsSql, its values from position first on.
RowAsRead comparedFieldsAsRead(qint64 id, const QStringList& values, qsizetype first) {
    qsizetype i = first;
    RowAsRead r;
    r.id = id;
    for (const RowField& f : kRecordShape.fields) {
        const QString value = values.value(i++).trimmed();
        const bool price = qstrcmp(f.column, "cena") == 0;
        r.fields.insert(QString::fromLatin1(f.column),
                        price && !value.isEmpty() ? QVariant(value.toDouble()).toString() : value);
    }
    r.readAt = QDateTime::fromMSecsSinceEpoch(values.value(i).toLongLong());
    return r;
}
} // namespace

RowAsRead shiftRecordAsListed(int id, const std::function<QString(const QString&)>& text) {
    return rowAsReadFrom(kRecordShape, id, text);
}

std::optional<ShiftRecordView> readShiftRecord(Connection& c, int id) {
    const Rows rows = c.rows(QString::fromLatin1(kRecordViewSql), {{QStringLiteral("id"), id}});
    if (rows.isEmpty())
        return std::nullopt;
    const Rows::Row row = rows.first();
    ShiftRecordView v;
    ShiftRecord& r = v.record;
    r.id = id;
    r.workerId = row.integer(QStringLiteral("w_id"));
    r.productId = row.integer(QStringLiteral("i_id"));
    r.operId = row.integer(QStringLiteral("o_id"));
    r.price = Decimal::parseOrZero(row.decimalText(QStringLiteral("cena")));
    r.quantity = row.text(QStringLiteral("kol_vo")).trimmed();
    r.rejects = row.text(QStringLiteral("brak")).trimmed();
    r.hours = QString::number(row.integer(QStringLiteral("time")));
    r.colour = row.integer(QStringLiteral("color"));
    r.shift = row.integer(QStringLiteral("smena"));
    r.date = row.date(QStringLiteral("data"));
    v.fio = row.text(QStringLiteral("fio")).trimmed();
    v.mark = row.text(QStringLiteral("marka"));
    v.kind = row.text(QStringLiteral("vid")).trimmed();
    v.naimen = row.integer(QStringLiteral("naimen"));
    v.colourText = row.text(QStringLiteral("color")).trimmed();
    r.asRead = rowAsReadFrom(kRecordShape, id, [&](const QString& column) { return row.text(column); });
    r.asRead.readAt = row.value(QStringLiteral("tabel_read_at")).toDateTime();
    return v;
}

QList<PriceFactor> shiftRecordFactors(bool dayOff, int shift) {
    QList<PriceFactor> factors;
    if (dayOff)
        factors.append({Decimal::fromInt(2), QStringLiteral("выходной")});
    if (shift == 3)
        factors.append({*Decimal::parse(u"1.2"), QStringLiteral("3-я смена")});
    else if (shift == 4)
        factors.append({*Decimal::parse(u"1.5"), QStringLiteral("сверхурочно")});
    return factors;
}

Decimal shiftRecordPrice(const Decimal& basePrice, bool dayOff, int shift) {
    return withFactors(basePrice, shiftRecordFactors(dayOff, shift));
}

PriceNorms readPriceNorms(Connection& c, int operId) {
    const Rows rows = c.rows(QString::fromLatin1(kPriceNormsSql), {{QStringLiteral("id"), operId}});
    PriceNorms norms;
    if (!rows.isEmpty()) {
        norms.lowest = Decimal::parseOrZero(rows.first().text(QStringLiteral("lowest")));
        norms.count = rows.first().integer(QStringLiteral("cnt"));
    }
    return norms;
}

QString shiftRecordPriceWhy(const PriceNorms& norms, bool dayOff, int shift, const QString& quantity,
                            const QString& rejects, const std::optional<Decimal>& storedPrice, const QLocale& locale) {
    QString text;
    Decimal price;
    if (norms.count == 0) {
        text = QStringLiteral("Нормы нет: цена %1").arg(priceWhyText(Decimal(), locale));
    } else {
        QString start = QStringLiteral("Норма ") + priceWhyText(norms.lowest, locale);
        if (norms.count > 1)
            start += QStringLiteral(" (наименьшая из %1)").arg(norms.count);
        // The price as the record holds it, rounded as a save rounds it.
        price = Decimal::parseOrZero(storedPriceText(shiftRecordPrice(norms.lowest, dayOff, shift)));
        text = factorsWhy(start, price, shiftRecordFactors(dayOff, shift), {}, locale);
    }
    if (storedPrice && !(storedPrice->rounded(4) == price)) {
        text += QStringLiteral(". Сохранённая цена %1; по прейскуранту сегодня %2")
                    .arg(priceWhyText(*storedPrice, locale), priceWhyText(price, locale));
        price = Decimal::parseOrZero(storedPriceText(*storedPrice));
    }
    const Decimal q = Decimal::parseOrZero(quantity.trimmed());
    const Decimal r = Decimal::parseOrZero(rejects.trimmed());
    text += QStringLiteral("; (%1 − %2) × %3 = %4")
                .arg(localeGeneral(q, locale), localeGeneral(r, locale), priceWhyText(price, locale),
                     moneyText((q - r) * price, Thousands::Together, locale));
    return text;
}

QString storedPriceText(const Decimal& price) { return price.rounded(4, Decimal::Rounding::HalfEven).toString(); }

void lockPieceworkRow(Connection& connection, int workerId, int shift, int month, int year) {
    lockTimesheetRow(connection, TimesheetRowKey::piecework(workerId, shift, QDate(year, month, 1)));
}

namespace {
TimesheetRowKey rowOf(int w, int s, const QDate& d) { return TimesheetRowKey::piecework(w, s, d); }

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
std::optional<RecordDay> recordDay(Connection& c, int id) {
    const Rows rows = c.rows(QString::fromLatin1(kRecordDaySql), {{QStringLiteral("id"), id}});
    if (rows.isEmpty())
        return std::nullopt;
    const Rows::Row r = rows.first();
    return RecordDay{r.integer(QStringLiteral("w_id")), r.integer(QStringLiteral("smena")),
                     r.date(QStringLiteral("data"))};
}

// The day the desk read the record on, when it keeps the record as read: its locks are taken
// without reading the record first, and a record found elsewhere under them has been changed.
std::optional<RecordDay> dayAsRead(const RowAsRead& asRead) {
    if (asRead.isEmpty())
        return std::nullopt;
    bool worker = false, shift = false;
    const RecordDay d{asRead.fields.value(QStringLiteral("w_id")).toInt(&worker),
                      asRead.fields.value(QStringLiteral("smena")).toInt(&shift),
                      QDate::fromString(asRead.fields.value(QStringLiteral("data")), QStringLiteral("dd.MM.yyyy"))};
    if (!worker || !shift || !d.date.isValid())
        return std::nullopt;
    return d;
}

// Another desk changed or deleted the record after this desk read it: nothing is written, and the
// message says what differs (now: the record as it stands, read again when not given).
Outcome changedSinceRead(Connection& c, const RowAsRead& asRead, std::optional<RowAsRead> now = std::nullopt) {
    Outcome o(Outcome::ChangedElsewhere, asRead.id);
    o.message = changedElsewhereText(c, kRecordShape, asRead, now ? *now : readRowAsRead(c, kRecordShape, asRead.id));
    return o;
}

// Runs body under the row locks of the existing record id's own day and of extra (taken in one
// fixed order, so two clients locking the same two rows from opposite ends cannot wait on each
// other) with extra's whole worker day after them. The record's day is the one the desk read it
// on (asRead); without a record as read it is read before its lock can be taken, so another
// client may move the record meanwhile; then the attempt is made again with the new day
// (record_day_write.h). The record is read under the locks with the fields another desk must not
// change unseen, and compared with asRead in the same round trip: ChangedElsewhere (nothing
// written) when it differs, is gone or stands on another day. body returns the outcome and
// whether to commit. NotFound (nothing written) when the record does not exist.
template <typename Body>
Outcome withRecordLocked(Connection& c, int id, const RowAsRead& asRead, const std::optional<RecordDay>& extra,
                         Body body) {
    const std::optional<RecordDay> read = dayAsRead(asRead);
    return writeRecordAndDay<Outcome>(c, [&](bool& commit) -> std::optional<Outcome> {
        const std::optional<RecordDay> seen = read ? read : recordDay(c, id);
        if (!seen)
            return Outcome(Outcome::NotFound);
        QList<TimesheetRowKey> rows{seen->row()};
        if (extra)
            rows << extra->row();
        // The locks, then the record as it stands now (locked): gone or moved meanwhile, no row.
        const QString locks =
            extra ? timesheetRowAndDayLocksSql(rows, extra->worker, extra->date) : timesheetRowLocksSql(rows);
        const QStringList still = c.runStatements(
            {Connection::Statement{{}, locks, {}},
             Connection::Statement{QByteArray("tabel_shift_record_locked"),
                                   QStringLiteral("select time, ") + comparedFieldsSql() + kDayRecords +
                                       QStringLiteral(" and id=$4::integer for update"),
                                   {num(seen->worker), num(seen->shift), isoDate(seen->date), num(id)}}});
        if (still.isEmpty()) {
            if (read)
                return changedSinceRead(c, asRead);
            return std::nullopt;
        }
        if (read) {
            const RowAsRead now = comparedFieldsAsRead(id, still, 1);
            if (now.fields != asRead.fields)
                return changedSinceRead(c, asRead, now);
        } else if (std::optional<Outcome> elsewhere = changedElsewhere(c, kRecordShape, asRead)) {
            // a record as read whose day cannot be told: compared by a read of its own
            return *elsewhere;
        }
        RecordDay locked = *seen;
        locked.hours = still.value(0).toInt();
        return body(locked, commit);
    });
}

// A record the desk read that is gone now was deleted by another desk: say who and when.
Outcome goneElsewhere(Connection& c, const Outcome& outcome, const RowAsRead& asRead) {
    if (outcome != Outcome::NotFound || asRead.isEmpty())
        return outcome;
    return changedElsewhere(c, kRecordShape, asRead).value_or(outcome);
}

void announceDay(Connection& c, const RecordDay& d) {
    c.announce(Change::records(d.date, d.shift));
    c.announce(Change::timesheet(d.date.month(), d.date.year()));
}
} // namespace

void rollUpDayAfterSave(Connection& c, int w, int s, const QDate& d) {
    c.runStatements({Connection::Statement{{}, timesheetRowLocksSql({rowOf(w, s, d)}), {}},
                     Connection::Statement{{}, rollUpSaveSql(d.day()), dayValues(w, s, d)}});
}

Outcome saveShiftRecord(Connection& c, const ShiftRecord& r) {
    // Check the typed numbers before anything is sent.
    requireDigits(r.quantity);
    requireDigits(r.rejects);
    requireDigits(r.hours);
    if (r.rejects.toLongLong() > r.quantity.toLongLong())
        return Outcome::RejectsOverQuantity;
    const long long hours = r.hours.toLongLong();
    if (hours > kMaxDayHours)
        return Outcome::RecordOverDay;
    auto overfull = [&](int others) {
        Outcome o(Outcome::DayOverfull);
        o.otherDayHours = others;
        return o;
    };
    const RecordDay target{r.workerId, r.shift, r.date};
    if (r.id == 0) {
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
                           "from accounts_dep.fatigue where id_p=$1::integer and d_date=$3::date) "
                           "as allday from accounts_dep.smena where w_id=$1::integer and data=$3::date), "
                           "ins as (insert into accounts_dep.SMENA(w_id, i_id, o_id, cena, kol_vo, brak, data, smena, "
                           "color, time, vvod, ok, prize, id_doc, id_doc_item, f_gds_qty_use, id_gds_use, "
                           "id_cons_use) select $1::integer, $5::integer, $4::integer, $7::numeric, $8::integer, "
                           "$9::integer, $3::date, $2::smallint, $6::integer, $10::integer, "
                           "$11::date, 'no', 0, 0, 0, 0, 0, 0 from day where cnt = 0 and allday + "
                           "$10::integer <= 24 returning id, time), ") +
                pieceworkDayWriteItems(d, QStringLiteral("$1::integer"), QStringLiteral("$2::smallint"),
                                       QStringLiteral("$12::smallint"), QStringLiteral("$13::smallint"),
                                       QStringLiteral("(select tim from day) + (select time from ins)"),
                                       QStringLiteral("exists (select 1 from ins)")) +
                QStringLiteral(" select cnt, allday, (select id from ins) from day"),
            {num(r.workerId), num(r.shift), isoDate(r.date), num(r.operId), num(r.productId), num(r.colour),
             storedPriceText(r.price), r.quantity, r.rejects, r.hours, isoDate(r.entered), num(r.date.month()),
             num(r.date.year())}};
        const QStringList outcome = c.runStatements(
            {Connection::Statement{{}, timesheetRowAndDayLocksSql({target.row()}, r.workerId, r.date), {}}, save});
        if (outcome.value(0).toInt() > 0)
            return Outcome::Duplicate;
        const int others = outcome.value(1).toInt();
        if (others + hours > kMaxDayHours)
            return overfull(others);
        announceDay(c, target);
        return Outcome(Outcome::Saved, outcome.value(2).toLongLong());
    }
    // A change may move the record to another worker, shift or date: the day it leaves loses its
    // hours in the same transaction as the day it reaches gains them. One round trip under the
    // locks: the change unless it makes a duplicate, both days, the duplicates counted and the
    // worker's other hours of the day it reaches (a duplicate or a day past 24 hours: everything
    // is rolled back). A day already over (records of before) may keep what it has.
    const Outcome outcome = withRecordLocked(c, r.id, r.asRead, target, [&](const RecordDay& old, bool& commit) {
        const QStringList values{num(r.workerId),  num(r.shift),  isoDate(r.date),          num(r.operId),
                                 num(r.productId), num(r.colour), storedPriceText(r.price), r.quantity,
                                 r.rejects,        r.hours,       isoDate(r.entered),       num(r.id)};
        const int day = r.date.day();
        QList<Connection::Statement> script{
            Connection::Statement{QByteArray("tabel_shift_record_change"), kChangeSql, values},
            Connection::Statement{QByteArray("tabel_shift_record_roll_up_d") + QByteArray::number(day),
                                  rollUpSaveSql(day), dayValues(r.workerId, r.shift, r.date)}};
        if (old != target)
            script << Connection::Statement{
                QByteArray("tabel_shift_record_roll_off_d") + QByteArray::number(old.date.day()),
                rollUpDeleteSql(old.date.day()), dayValues(old.worker, old.shift, old.date)};
        // The duplicates, the worker's other hours of the day, and the record as saved.
        script << Connection::Statement{QByteArray("tabel_shift_record_changed"),
                                        QStringLiteral("select (") + duplicatesSql(QStringLiteral("$7")) +
                                            QStringLiteral("), ") +
                                            workerDayHoursSql(QStringLiteral("$1::integer"), QStringLiteral("$3::date"),
                                                              QStringLiteral("$7::integer"), QStringLiteral("0")) +
                                            QStringLiteral(", ") + comparedFieldsSql() +
                                            QStringLiteral(" from accounts_dep.smena where id=$7::integer"),
                                        values.mid(0, 6) << num(r.id)};
        const QStringList counted = c.runStatements(script);
        if (counted.value(0).toInt() > 0)
            return Outcome(Outcome::Duplicate);
        const int others = counted.value(1).toInt();
        const bool sameWorkerDay = old.worker == r.workerId && old.date == r.date;
        const bool addsHours = !sameWorkerDay || hours > old.hours;
        if (others + hours > kMaxDayHours && addsHours)
            return overfull(others);
        commit = true;
        announceDay(c, target);
        if (old != target)
            announceDay(c, old);
        Outcome saved(Outcome::Saved, r.id);
        if (!r.asRead.isEmpty())
            saved.asSaved = comparedFieldsAsRead(r.id, counted, 2);
        return saved;
    });
    return goneElsewhere(c, outcome, r.asRead);
}

bool paintingOperation(const QString& description) { return description.toUpper().contains(QStringLiteral("КРАСКА")); }

QString shiftRecordRefusalText(const Outcome& outcome, const ShiftRecord& r) {
    switch (outcome.kind) {
    case Outcome::Duplicate: return QStringLiteral("Позиция с такими параметрами уже заведена!");
    case Outcome::RejectsOverQuantity:
        return QStringLiteral("Брак (%1) больше количества (%2). Запись не сохранена.").arg(r.rejects, r.quantity);
    case Outcome::RecordOverDay: return recordOverDayMessage(r.hours.toInt());
    case Outcome::DayOverfull: return dayOverfullMessage(r.date, outcome.otherDayHours, r.hours.toInt());
    default: return {};
    }
}

Outcome setAcceptMark(Connection& c, int recordId, const QString& mark) {
    const Rows marked =
        c.rows(QString::fromLatin1(kAcceptMarkSql), {{QStringLiteral("ok"), mark}, {QStringLiteral("id"), recordId}});
    if (marked.isEmpty())
        return Outcome::NotFound;
    c.announce(
        Change::records(marked.first().date(QStringLiteral("data")), marked.first().integer(QStringLiteral("smena"))));
    return Outcome(Outcome::Saved, recordId);
}

Outcome deleteShiftRecord(Connection& c, int recordId, const RowAsRead& asRead) {
    // The day recomputed is the record's own as stored, whatever the caller's list still shows.
    const Outcome outcome =
        withRecordLocked(c, recordId, asRead, std::nullopt, [&](const RecordDay& day, bool& commit) {
            c.runStatements(
                {Connection::Statement{
                     QByteArray("tabel_shift_record_delete"), QString::fromLatin1(kDeleteSql), {num(recordId)}},
                 Connection::Statement{QByteArray("tabel_shift_record_roll_off_d") + QByteArray::number(day.date.day()),
                                       rollUpDeleteSql(day.date.day()), dayValues(day.worker, day.shift, day.date)}});
            commit = true;
            announceDay(c, day);
            return Outcome(Outcome::Deleted, recordId);
        });
    return goneElsewhere(c, outcome, asRead);
}

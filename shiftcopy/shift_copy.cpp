/*
 * Copies the records of one date and shift onto another inside a single transaction, and turns the
 * outcome into the text the user is shown. copyShift reads the source records and lists any
 * asked-for ids that are gone. It then locks the workers' target time-sheet rows and days, and
 * stops if the target month is closed. Under those locks it loads the target's existing keys, the
 * workers' day hours and the operation prices. Each source record is then copied or skipped, the
 * accepted ones go in as one multi-row insert, and the day's hours are rolled into the time sheet
 * before commit. shiftLabel, skippedLine and shiftCopyReport only format what copyShift returned.
 */
#include "shiftcopy/shift_copy.h"

#include "closing/month_close.h"
#include "data/connection.h"
#include "data/decimal.h"
#include "data/notices.h"
#include "data/rows.h"
#include "shift/shift_record.h"
#include "timesheets/timesheet_rows.h"
#include "timesheets/worker_day.h"

#include <QHash>
#include <QSet>
#include <algorithm>
#include <set>
#include <tuple>

namespace {
// The records of the source shift that its log shows (worker, product and operation known).
// :every 1 takes all of them, else only those in :ids.
const char* const kSourceSql =
    "select smena.id, smena.w_id, smena.i_id, smena.o_id, smena.color, smena.kol_vo, smena.brak, smena.time, "
    "(select person.s_caption from cmn_contractor.person person where person.id=smena.w_id or "
    "person.s_code::t_id=smena.w_id order by person.id<>smena.w_id limit 1) as fio, izdel.marka, vid_oper.vid "
    "from accounts_dep.smena join accounts_dep.izdel on izdel.id=smena.i_id join accounts_dep.oper on "
    "oper.id=smena.o_id join accounts_dep.vid_oper on vid_oper.id=oper.vid where smena.data=:d and smena.smena=:s "
    "and (:every=1 or smena.id=any(:ids::integer[])) and exists (select 1 from cmn_contractor.person person where "
    "person.id=smena.w_id or person.s_code::t_id=smena.w_id) order by smena.id";
// The lowest norm price of each operation, as the record dialog starts from.
const char* const kLowestNormsSql = "select o_id, min(price)::numeric::text as lowest from accounts_dep.norm where "
                                    "o_id=any(:ops::integer[]) group by o_id";
// The target's records of the workers: the duplicate rule's keys.
const char* const kTargetKeysSql = "select w_id, o_id, i_id, color from accounts_dep.smena where data=:d and "
                                   "smena=:s and w_id=any(:ws::integer[])";
// The new records, in the order given; every column one array parameter.
const char* const kInsertSql =
    "insert into accounts_dep.smena(w_id, i_id, o_id, cena, kol_vo, brak, data, smena, color, time, vvod, ok, "
    "prize, id_doc, id_doc_item, f_gds_qty_use, id_gds_use, id_cons_use) select w, i, o, p, q, r, :d, :s, c, t, "
    ":entered, 'no', 0, 0, 0, 0, 0, 0 from unnest(:w::integer[], :i::integer[], :o::integer[], :p::numeric[], "
    ":q::integer[], :r::integer[], :c::integer[], :t::integer[]) with ordinality as x(w, i, o, p, q, r, c, t, n) "
    "order by n returning id";

// The workers' hours of the day, every shift and household work (worker_day.h).
QString dayHoursSql() {
    // unnest turns the worker array into one row per worker, so the result has exactly one hours
    // row for each id in :ws.
    return QStringLiteral("select w, ") +
           workerDayHoursSql(QStringLiteral("w"), QStringLiteral(":d::date"), QStringLiteral("0"),
                             QStringLiteral("0")) +
           QStringLiteral(" as hours from unnest(:ws::integer[]) as w");
}

// Each worker's piece-work row of the target month gets the shift's total of the day, inserted
// where the worker has no row yet (the rows' locks are held).
QString rollUpSql(int day) {
    // The day column's name is spliced into the SQL text because a column cannot be a bound
    // parameter. The total sums every record of the target shift for the worker, not only the new
    // copies. The update covers workers who already have a row, and the insert covers the rest.
    const QString column = dayColumn(day);
    return QStringLiteral("with totals as (select w_id, coalesce(sum(time), 0) as hours from accounts_dep.smena "
                          "where data=:d and smena=:s and w_id=any(:ws::integer[]) group by w_id), upd as (update "
                          "accounts_dep.h_tabel h set ") +
           column +
           QStringLiteral("=totals.hours from totals where h.w_id=totals.w_id and h.smena=:s and h.month=:m and "
                          "h.year=:y returning h.w_id) insert into accounts_dep.h_tabel(smena, w_id, month, year, ") +
           column +
           QStringLiteral(") select :s, totals.w_id, :m, :y, totals.hours from totals where not exists (select 1 "
                          "from upd where upd.w_id=totals.w_id)");
}

// Builds a PostgreSQL array literal for the ::type[] casts: arrayOf({3, 7}) gives "{3,7}", and an
// empty list gives "{}". Items are not quoted, so only numeric text fits.
QString arrayText(const QStringList& items) { return u'{' + items.join(u',') + u'}'; }
QString arrayOf(const QList<int>& items) {
    QStringList texts;
    for (int i : items)
        texts << QString::number(i);
    return arrayText(texts);
}

// One source record as read; quantity and rejects are kept as text because they go straight into
// the insert's array literals.
struct Source {
    int id = 0;
    int worker = 0;
    int product = 0;
    int oper = 0;
    int colour = 0;
    QString quantity;
    QString rejects;
    int hours = 0;
    QString fio;
    QString what;
};

using Key = std::tuple<int, int, int, int>; // worker, operation, product, colour

// With no ids asked for, :every is 1 and the ids array is "{}", so every record the log shows is
// taken. The rows come ordered by id, and that order decides which of two same-key records is
// copied.
std::vector<Source> readSource(Connection& c, const ShiftCopy& copy) {
    const Rows rows =
        c.rows(QString::fromLatin1(kSourceSql), {{QStringLiteral("d"), copy.fromDate},
                                                 {QStringLiteral("s"), copy.fromShift},
                                                 {QStringLiteral("every"), copy.recordIds.isEmpty() ? 1 : 0},
                                                 {QStringLiteral("ids"), arrayOf(copy.recordIds)}});
    std::vector<Source> records;
    records.reserve(static_cast<size_t>(rows.size()));
    for (int i = 0; i < rows.size(); ++i) {
        const Rows::Row r = rows[i];
        Source s;
        s.id = r.integer(QStringLiteral("id"));
        s.worker = r.integer(QStringLiteral("w_id"));
        s.product = r.integer(QStringLiteral("i_id"));
        s.oper = r.integer(QStringLiteral("o_id"));
        s.colour = r.integer(QStringLiteral("color"));
        s.quantity = QString::number(r.integer(QStringLiteral("kol_vo")));
        s.rejects = QString::number(r.integer(QStringLiteral("brak")));
        s.hours = r.integer(QStringLiteral("time"));
        // The name and "<marka>; <vid>" are kept only for the skipped-record report lines.
        s.fio = r.text(QStringLiteral("fio")).trimmed();
        s.what =
            r.text(QStringLiteral("marka")).trimmed() + QStringLiteral("; ") + r.text(QStringLiteral("vid")).trimmed();
        records.push_back(s);
    }
    return records;
}

// The price per piece of each operation on the target, exactly as the record dialog gives it.
QHash<int, QString> targetPrices(Connection& c, const QList<int>& opers, const ShiftCopy& copy) {
    // Every operation first gets the zero price, so an operation without any norm row still has an
    // entry that the copy loop can read.
    QHash<int, QString> prices;
    for (int o : opers)
        prices[o] = storedPriceText(Decimal()); // no norm: 0, as the dialog has it
    const Rows rows = c.rows(QString::fromLatin1(kLowestNormsSql), {{QStringLiteral("ops"), arrayOf(opers)}});
    for (int i = 0; i < rows.size(); ++i) {
        const Decimal lowest = Decimal::parseOrZero(rows[i].text(QStringLiteral("lowest")));
        // The lowest norm goes through shiftRecordPrice with the target's day-off flag and shift,
        // so a copy onto another shift or a day off can get a different price than the source had.
        prices[rows[i].integer(QStringLiteral("o_id"))] =
            storedPriceText(shiftRecordPrice(lowest, copy.toDayOff, copy.toShift));
    }
    return prices;
}
} // namespace

// Each return before tx.commit() leaves without committing, so MonthClosed and the cases where
// nothing is copied commit nothing.
ShiftCopyOutcome copyShift(Connection& c, const ShiftCopy& copy) {
    ShiftCopyOutcome result;
    Transaction tx(c);
    std::vector<Source> source = readSource(c, copy);
    // Records asked for that the shift no longer holds are named by their id only.
    if (!copy.recordIds.isEmpty()) {
        QSet<int> found;
        for (const Source& s : source)
            found.insert(s.id);
        for (int id : copy.recordIds)
            if (!found.contains(id))
                result.skipped.push_back({id, SkippedRecord::Gone, {}, {}, 0, 0});
    }
    if (source.empty()) {
        // If ids 5 and 9 were asked for and both are gone, the outcome is Saved with two skipped
        // records. Empty is only reached when the shift itself holds nothing to copy.
        result.outcome = result.skipped.empty() ? Outcome::Empty : Outcome::Saved;
        return result;
    }
    QList<int> workers;
    QList<int> opers;
    for (const Source& s : source) {
        workers << s.worker;
        opers << s.oper;
    }
    // std::unique needs the sorted list. Sorting also fixes the ascending worker order in which
    // the locks below are taken, and each worker is locked once.
    std::sort(workers.begin(), workers.end());
    workers.erase(std::unique(workers.begin(), workers.end()), workers.end());
    std::sort(opers.begin(), opers.end());
    opers.erase(std::unique(opers.begin(), opers.end()), opers.end());

    // The rows of the target month (its lock shared), then each worker's day, in the one order every
    // writer keeps; the duplicates and the days' hours are counted under them. A month closed
    // meanwhile has its close wait for these locks, so the check after them holds until the commit.
    QList<TimesheetRowKey> rows;
    for (int w : workers)
        rows << TimesheetRowKey::piecework(w, copy.toShift, copy.toDate);
    QString locks = timesheetRowLocksSql(rows);
    for (int w : workers)
        locks += QStringLiteral(", ") + workerDayLockCall(w, copy.toDate);
    // The query is run only for its locks; its rows are ignored.
    c.rows(locks);
    // The closed-month check comes after the locks, so a close that starts later has to wait for
    // this transaction.
    if (dayInClosedMonth(c, copy.toDate)) {
        result.outcome = Outcome::MonthClosed;
        return result;
    }

    const QVariantMap target{{QStringLiteral("d"), copy.toDate},
                             {QStringLiteral("s"), copy.toShift},
                             {QStringLiteral("ws"), arrayOf(workers)}};
    // Only the target records of these workers are loaded, since the worker is part of every key.
    std::set<Key> taken;
    const Rows existing = c.rows(QString::fromLatin1(kTargetKeysSql), target);
    for (int i = 0; i < existing.size(); ++i) {
        const Rows::Row r = existing[i];
        taken.insert({r.integer(QStringLiteral("w_id")), r.integer(QStringLiteral("o_id")),
                      r.integer(QStringLiteral("i_id")), r.integer(QStringLiteral("color"))});
    }
    QHash<int, int> dayHours;
    const Rows hours = c.rows(dayHoursSql(), target);
    for (int i = 0; i < hours.size(); ++i)
        dayHours[hours[i].integer(QStringLiteral("w"))] = hours[i].integer(QStringLiteral("hours"));
    const QHash<int, QString> prices = targetPrices(c, opers, copy);

    QStringList w, i, o, p, q, r, col, t;
    for (const Source& s : source) {
        const Key key{s.worker, s.oper, s.product, s.colour};
        // Because accepted keys are added to taken, a second source record with the same worker,
        // operation, product and colour is skipped as a duplicate of the first.
        if (taken.count(key) != 0) {
            result.skipped.push_back({s.id, SkippedRecord::Duplicate, s.fio, s.what, 0, 0});
            continue;
        }
        // With keepHours off, a record adds 0 hours. It can then only be skipped if the worker's
        // day already exceeds kMaxDayHours.
        const int adds = copy.keepHours ? s.hours : 0;
        // operator[] gives 0 for a worker the hours query did not return. The reference lets
        // accepted hours add up across the same worker's later records: with a 24-hour limit, a
        // day at 20 takes a 3-hour record, and then rejects a 2-hour one.
        int& day = dayHours[s.worker];
        if (day + adds > kMaxDayHours) {
            result.skipped.push_back({s.id, SkippedRecord::DayOverfull, s.fio, s.what, day, adds});
            continue;
        }
        // The key is taken only after both checks pass, so a record skipped for an overfull day
        // does not block a later record with the same key.
        taken.insert(key);
        day += adds;
        w << QString::number(s.worker);
        i << QString::number(s.product);
        o << QString::number(s.oper);
        // value() always finds a price here, because targetPrices filled an entry for every
        // operation in opers.
        p << prices.value(s.oper);
        q << (copy.keepQuantities ? s.quantity : QStringLiteral("0"));
        r << (copy.keepQuantities ? s.rejects : QStringLiteral("0"));
        col << QString::number(s.colour);
        t << QString::number(adds);
    }
    // Saved also covers every record being skipped. In that case nothing is inserted, rolled up or
    // announced.
    result.outcome = Outcome::Saved;
    if (w.isEmpty())
        return result;
    // WITH ORDINALITY and ORDER BY n keep the rows in the order the arrays were built, which is
    // the source order. The new ids are collected as they are returned.
    const Rows inserted = c.rows(QString::fromLatin1(kInsertSql), {{QStringLiteral("d"), copy.toDate},
                                                                   {QStringLiteral("s"), copy.toShift},
                                                                   {QStringLiteral("entered"), copy.entered},
                                                                   {QStringLiteral("w"), arrayText(w)},
                                                                   {QStringLiteral("i"), arrayText(i)},
                                                                   {QStringLiteral("o"), arrayText(o)},
                                                                   {QStringLiteral("p"), arrayText(p)},
                                                                   {QStringLiteral("q"), arrayText(q)},
                                                                   {QStringLiteral("r"), arrayText(r)},
                                                                   {QStringLiteral("c"), arrayText(col)},
                                                                   {QStringLiteral("t"), arrayText(t)}});
    for (int n = 0; n < inserted.size(); ++n)
        result.copies << inserted[n].integer64(QStringLiteral("id"));
    // The roll-up reuses the target's date, shift and workers, and adds the month and year that
    // identify the time-sheet rows.
    QVariantMap rollUp = target;
    rollUp[QStringLiteral("m")] = copy.toDate.month();
    rollUp[QStringLiteral("y")] = copy.toDate.year();
    // This runs after the insert, so each worker's day column gets the shift total including the
    // new copies.
    c.exec(rollUpSql(copy.toDate.day()), rollUp);
    // The target shift's records changed, and so did its month's time sheet through the roll-up.
    c.announce(Change::records(copy.toDate, copy.toShift));
    c.announce(Change::timesheet(copy.toDate.month(), copy.toDate.year()));
    tx.commit();
    return result;
}

// Shift 4 is labelled as overtime; any other shift number is shown as "смена №N".
QString shiftLabel(const QDate& day, int shift) {
    const QString date = day.toString(QStringLiteral("dd.MM.yyyy"));
    return shift == 4 ? QStringLiteral("переработка за %1").arg(date)
                      : QStringLiteral("смена №%1 за %2").arg(shift).arg(date);
}

// A Gone record has no worker or operation text read, so its line names only the id.
QString skippedLine(const SkippedRecord& s) {
    if (s.reason == SkippedRecord::Gone)
        return QStringLiteral("запись %1 — её уже нет в смене (удалена или перенесена)").arg(s.recordId);
    const QString who = QStringLiteral("%1 (%2)").arg(s.worker, s.what);
    if (s.reason == SkippedRecord::Duplicate)
        return who + QStringLiteral(" — такая запись уже есть");
    // The total is the day's hours plus the record's: dayHours 20 and hours 6 read "26 ч. (уже 20
    // ч., запись 6 ч.)".
    return who + QStringLiteral(" — в сутках было бы %1 ч. (уже %2 ч., запись %3 ч.), а в сутках 24 часа")
                     .arg(s.dayHours + s.hours)
                     .arg(s.dayHours)
                     .arg(s.hours);
}

// MonthClosed and Empty return their own text. Otherwise the count of copies and the target label
// come first, then one bullet line per skipped record.
QString shiftCopyReport(const ShiftCopy& copy, const ShiftCopyOutcome& outcome) {
    const QString to = shiftLabel(copy.toDate, copy.toShift);
    if (outcome.outcome == Outcome::MonthClosed)
        return monthClosedText(copy.toDate.year(), copy.toDate.month());
    if (outcome.outcome == Outcome::Empty)
        return QStringLiteral("Копировать нечего: в смене нет записей.");
    QString text =
        outcome.copies.isEmpty()
            ? QStringLiteral("Ничего не скопировано (%1).").arg(to)
            : QStringLiteral("Скопировано записей: %1 (%2, отметка «no»).").arg(outcome.copies.size()).arg(to);
    if (!outcome.skipped.empty()) {
        text += QStringLiteral("\n\nПропущено записей: %1").arg(outcome.skipped.size());
        for (const SkippedRecord& s : outcome.skipped)
            text += QStringLiteral("\n• ") + skippedLine(s);
    }
    return text;
}

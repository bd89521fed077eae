/*
 * SQL statements and transactional steps for household time records: listing, pricing, saving,
 * deleting and recomputing a month's average-piecework prices. Save and delete run their body
 * inside writeRecordAndDay. The body reads the stored record, locks the time-sheet rows, reads it
 * again, and returns nullopt when the keys moved in between. Every write then rewrites the
 * affected time-sheet day from the sum of that day's records and announces household and
 * time-sheet notices, which the register listens to. The pricing helpers turn a norm, or a
 * worker's monthly piece work, into an hourly price together with a readable account of factors.
 */
#include "timesheets/household_steps.h"

#include "app/collision.h"
#include "data/connection.h"
#include "data/db_error.h"
#include "data/number_text.h"
#include "timesheets/record_day_write.h"
#include "timesheets/timesheet_rows.h"
#include "timesheets/worker_day.h"

#include <algorithm>
#include <optional>

// Rows are ordered by worker name, then id, so the same read gives the same row order. The
// register's return-to-row-number relies on this. The holiday and night flags are shown as '+' or
// empty text.
const char* const kHouseholdListSql =
    "select distinct vo.vid, p.fio, i.s_caption, (f.cnt*f.price) as summ,  f.*, case when coalesce(f.i_holiday,0)=0 "
    "then "
    "'' "
    "else '+' end as s_holiday, case when coalesce(f.i_night,0)=0 then '' else '+' end as s_night\n"
    "from accounts_dep.fatigue f, cmn_classifier.item i, accounts_dep.person p,accounts_dep.vid_oper vo, "
    "accounts_dep.oper o \n"
    "where f.id_nom =i.id and p.id=f.id_p and vo.id = f.id_o and o.i_id >=7777 and o.vid >=7777 and f.d_date "
    "= "
    ":d_date\n"
    "order by p.fio, f.id";

// :cnt only scales the summ column. The entry dialog keeps it at 0 and reads just the price per
// hour.
const char* const kWorkKindsSql = "select vo.id, vo.vid, n.price, (n.price*:cnt) as summ from "
                                  "accounts_dep.vid_oper vo,accounts_dep.norm n, "
                                  "accounts_dep.oper o \n"
                                  "where n.o_id =o.id and o.vid=vo.id and (vo.id = 7777 or vo.id = 7778)";

namespace {
// A null flag reads as 0, so a record without a night flag counts as day work.
bool isNight(const QVariant& flag) { return flag.toInt() != 0; }

const char* const kStoredRecordSql = "select id_p, id_o, i_night, d_date, cnt from accounts_dep.fatigue where id=:id";
// Returns no row at all when the worker has no matching record that day. householdDayHours reports
// this case separately from a sum of 0.
const char* const kDayHoursSql = "select sum(f.cnt) as tim from accounts_dep.fatigue f where f.id_p=:w and f.id_o=:k "
                                 "and coalesce(i_night,0)=:n and f.d_date=:d group by f.id_p, f.d_date";
// The price arrives as text from statementNumber and is cast to numeric in the statement. The new
// id is returned for the outcome.
const char* const kInsertSql =
    "INSERT INTO accounts_dep.fatigue(id_nom, id_o, id_p, d_date, i_mnth, i_year, i_smena, cnt, price, i_holiday, "
    "i_night) VALUES(:nom, :kind, :worker, :d, :month, :year, :shift, :hours, :price::numeric, :holiday, :night) "
    "returning id";
const char* const kUpdateSql = "UPDATE accounts_dep.fatigue SET id_nom=:nom, id_o=:kind, id_p=:worker, cnt=:hours, "
                               "price=:price::numeric, i_holiday=:holiday, i_night=:night where id=:id";
const char* const kDeleteSql = "delete from accounts_dep.fatigue where id=:id";
// The month's records are totalled once for each worker and pair of holiday and night flags that
// the month's average-piecework rows carry (the flags scale each record's price before it is summed,
// as a row's own sum did), and every row takes the price of its worker and flags; a row whose worker
// has no records in the month is priced 0.
const char* const kRecomputeSql =
    "with r as materialized (select p.id, k.h, k.n, case when coalesce(sum(s.time),0)::numeric(10,2)=0 then 0 else "
    "coalesce(sum((s.kol_vo-s.brak)*(s.cena+s.cena*k.h+s.cena*k.n*0.2))/sum(time),0)::numeric(10,2) end as price "
    "from (select distinct id_p, coalesce(i_holiday,0) h, coalesce(i_night,0) n from accounts_dep.fatigue where "
    "i_mnth=:m and i_year=:y and id_o=7778) k join accounts_dep.smena s on s.w_id=k.id_p join accounts_dep.person p "
    "on p.id=s.w_id where s.data<:next and s.data>=:first group by p.id, p.fio, k.h, k.n)\n"
    "UPDATE accounts_dep.fatigue f SET price=coalesce(x.price,0) FROM (select f0.id, r.price from "
    "accounts_dep.fatigue f0 left join r on r.id=f0.id_p and r.h=coalesce(f0.i_holiday,0) and "
    "r.n=coalesce(f0.i_night,0) where f0.i_mnth=:m and f0.i_year=:y and f0.id_o=7778) x "
    "where x.id=f.id and f.i_mnth=:m and f.i_year=:y and f.id_o=7778";
// A worker's piece work of a month as the recomputation above totals it.
const char* const kPieceworkMonthSql =
    "select coalesce(sum((s.kol_vo-s.brak)*s.cena),0) as money, coalesce(sum(s.time),0) as hours from "
    "accounts_dep.smena s join accounts_dep.person p on p.id=s.w_id where s.w_id=:w and s.data>=:first and "
    "s.data<:next";

// The key of a household row of the time sheet and of the records summed into one of its days.
struct DayKey {
    // worker, kind and the night flag pick the household row of the time sheet. day picks the
    // column within it and the row's month.
    int worker = 0;
    int kind = 0;
    bool night = false;
    QDate day;
    TimesheetRowKey row() const { return TimesheetRowKey::household(worker, kind, night, day); }
    bool operator==(const DayKey& o) const {
        return worker == o.worker && kind == o.kind && night == o.night && day == o.day;
    }
};

// After a save: the day's full total into the row, inserting the row when there is none.
void writeDayAfterSave(Connection& c, const DayKey& k) {
    // After a save at least the saved record is on the day, so no "had records" answer is needed.
    writeTimesheetDay(c, k.row(), k.day.day(), householdDayHours(c, k.worker, k.kind, k.night, k.day, nullptr));
}

// After records left a day: the remaining total, or an empty day when none remain; the row's
// other days stay as they are.
void writeDayAfterRemoval(Connection& c, const DayKey& k) {
    // had keeps a day whose records sum to 0 hours (written as 0) apart from a day with no records
    // left (cleared).
    bool had = false;
    const int tim = householdDayHours(c, k.worker, k.kind, k.night, k.day, &had);
    setTimesheetDay(c, k.row(), k.day.day(), had ? std::optional<int>(tim) : std::nullopt);
}

struct StoredRecord {
    bool found = false;
    DayKey key;
    int hours = 0;
};

// found stays false when the id no longer exists. The key and hours then stay at their defaults.
StoredRecord readStoredRecord(Connection& c, int id) {
    const Rows rows = c.rows(QString::fromLatin1(kStoredRecordSql), {{QStringLiteral("id"), id}});
    StoredRecord r;
    if (!rows.isEmpty()) {
        const Rows::Row row = rows.first();
        r.found = true;
        r.key = DayKey{row.integer(QStringLiteral("id_p")), row.integer(QStringLiteral("id_o")),
                       isNight(row.value(QStringLiteral("i_night"))), row.date(QStringLiteral("d_date"))};
        r.hours = row.integer(QStringLiteral("cnt"));
    }
    return r;
}

// Flags go in as 0 or 1. The date, month, year, shift and id are added by the caller, since an
// insert and an update need different ones.
QVariantMap recordParams(const HouseholdRecord& r) {
    return {{QStringLiteral("nom"), r.nomId},
            {QStringLiteral("kind"), r.kind},
            {QStringLiteral("worker"), r.workerId},
            {QStringLiteral("hours"), r.hours},
            {QStringLiteral("price"), statementNumber(r.price)},
            {QStringLiteral("holiday"), r.dayOff ? 1 : 0},
            {QStringLiteral("night"), r.night ? 1 : 0}};
}

// What a desk must not overwrite unseen: every field the register shows of a record.
const RowShape kRecordShape{
    "accounts_dep.fatigue",
    "accounts_dep.fatigue",
    {{"id_p", "Работник", "select s_caption from cmn_contractor.person where id=:id"},
     {"id_o", "Вид работы", "select vid from accounts_dep.vid_oper where id=:id"},
     {"id_nom", "Номенклатурная группа", "select s_caption from cmn_classifier.item where id=:id"},
     {"d_date", "Дата"},
     {"cnt", "Часы"},
     {"price", "Цена"},
     {"i_holiday", "Выходной"},
     {"i_night", "Ночь"}}};

// A record the desk read that is gone now was deleted by another desk: say who and when.
Outcome goneElsewhere(Connection& c, const Outcome& outcome, const RowAsRead& asRead) {
    // Only a NotFound with a snapshot from the list is checked for another desk's delete. If
    // nothing is found to say, the NotFound stands.
    if (outcome != Outcome::NotFound || asRead.isEmpty())
        return outcome;
    return changedElsewhere(c, kRecordShape, asRead).value_or(outcome);
}

// The household notice re-reads a register on that day. The time-sheet notice covers the day's
// whole month.
void announceDay(Connection& c, const QDate& day) {
    c.announce(Change::household(day));
    c.announce(Change::timesheet(day.month(), day.year()));
}
} // namespace

RowAsRead householdRecordAsListed(int id, const std::function<QString(const QString&)>& text) {
    return rowAsReadFrom(kRecordShape, id, text);
}

// Each flag adds its own factor. With both set the list holds 2 and 1.2, for example as two lines
// of the explanation.
QList<PriceFactor> householdFactors(bool dayOff, bool night) {
    QList<PriceFactor> factors;
    if (dayOff)
        factors.append({Decimal::fromInt(2), QStringLiteral("выходной")});
    if (night)
        factors.append({*Decimal::parse(u"1.2"), QStringLiteral("ночные")});
    return factors;
}

Decimal householdHourPrice(const Decimal& norm, bool dayOff, bool night) {
    return withFactors(norm, householdFactors(dayOff, night));
}

Decimal householdSavedPrice(const Decimal& norm, bool dayOff, bool night) {
    // Kept to 4 decimals, half up. For example, a norm of 0.12345 with the night flag gives
    // 0.14814, saved as 0.1481.
    return householdHourPrice(norm, dayOff, night).rounded(4, Decimal::Rounding::HalfUp);
}

QString householdPriceWhy(const Decimal& norm, bool dayOff, bool night, const QString& hours,
                          const std::optional<Decimal>& storedPrice, const QLocale& locale) {
    const QString unit = QStringLiteral("за час");
    const Decimal price = householdSavedPrice(norm, dayOff, night);
    // Text that is not a number counts as 0 hours, so the sum shown is 0 rather than an error.
    const Decimal h = Decimal::parseOrZero(hours.trimmed());
    QString text = factorsWhy(QStringLiteral("Норма %1 %2").arg(priceWhyText(norm, locale), unit), price,
                              householdFactors(dayOff, night), unit, locale);
    // The stored price is rounded the same way before comparing. The note appears only when the
    // record would actually be written with a different price.
    if (storedPrice && !(storedPrice->rounded(4, Decimal::Rounding::HalfUp) == price))
        text += QStringLiteral(". Сохранённая цена %1; по прейскуранту сегодня %2, она и будет записана")
                    .arg(priceWhyText(*storedPrice, locale), priceWhyText(price, locale));
    // The sum uses the saved, rounded price, so it matches price times hours as the record keeps
    // them.
    return text + QStringLiteral("; %1 ч × %2 = %3")
                      .arg(localeGeneral(h, locale), priceWhyText(price, locale),
                           moneyText(h * price, Thousands::Together, locale));
}

PieceworkMonth readPieceworkMonth(Connection& c, int workerId, int month, int year) {
    // The month is the half-open range from the 1st up to the 1st of the next month, as in the
    // recomputation.
    const QDate first(year, month, 1);
    const Rows rows = c.rows(QString::fromLatin1(kPieceworkMonthSql), {{QStringLiteral("w"), workerId},
                                                                       {QStringLiteral("first"), first},
                                                                       {QStringLiteral("next"), first.addMonths(1)}});
    PieceworkMonth p;
    // With no data the totals stay zero, which averagePieceworkPrice turns into a price of 0.
    if (!rows.isEmpty()) {
        p.money = Decimal::parseOrZero(rows.first().decimalText(QStringLiteral("money")));
        p.hours = Decimal::parseOrZero(rows.first().decimalText(QStringLiteral("hours")));
    }
    return p;
}

// The flags add into one factor, matching the statement's cena+cena*h+cena*n*0.2. Day off gives 2,
// night gives 1.2, and both give 2.2, labelled "выходной и ночные".
QList<PriceFactor> averagePieceworkFactors(bool dayOff, bool night) {
    if (!dayOff && !night)
        return {};
    Decimal factor = Decimal::fromInt(1);
    QStringList reasons;
    if (dayOff) {
        factor = factor + Decimal::fromInt(1);
        reasons << QStringLiteral("выходной");
    }
    if (night) {
        factor = factor + *Decimal::parse(u"0.2");
        reasons << QStringLiteral("ночные");
    }
    return {{factor, reasons.join(QStringLiteral(" и "))}};
}

Decimal averagePieceworkPrice(const PieceworkMonth& p, bool dayOff, bool night) {
    // Hours that round to 0.00 give a price of 0, as the statement's case does, instead of
    // dividing by zero.
    if (p.hours.rounded(2, Decimal::Rounding::HalfUp) == Decimal())
        return {};
    // Money times the factor, divided by hours, to 2 decimals half up. For example, 5000 for 160
    // hours at night: 5000×1.2/160 = 37.50.
    return withFactors(p.money, averagePieceworkFactors(dayOff, night)).divided(p.hours, 2, Decimal::Rounding::HalfUp);
}

QString averagePieceworkWhy(const PieceworkMonth& p, int month, int year, bool dayOff, bool night,
                            const std::optional<Decimal>& storedPrice, const QLocale& locale) {
    const QString unit = QStringLiteral("за час");
    const Decimal price = averagePieceworkPrice(p, dayOff, night);
    // The month is zero-padded to two digits, so March reads "03.2024"-style as month then year.
    QString text = QStringLiteral("Ср. сдельная за %1.%2: ").arg(month, 2, 10, QChar(u'0')).arg(year);
    // This branch is taken only when there are no hours. A 0 price from real hours (for example,
    // no money) still shows the calculation.
    if (price == Decimal() && p.hours.rounded(2, Decimal::Rounding::HalfUp) == Decimal()) {
        text += QStringLiteral("сдельных часов за месяц нет, цена %1").arg(priceWhyText(price, locale));
    } else {
        // The plain rate, before any factor, is shown to 4 decimals. The factors then lead to the
        // 2-decimal price.
        const Decimal rate = p.money.divided(p.hours, 4, Decimal::Rounding::HalfUp);
        text += factorsWhy(QStringLiteral("сдельно %1 р. за %2 ч = %3 %4")
                               .arg(moneyText(p.money, Thousands::Grouped, locale), localeGeneral(p.hours, locale),
                                    priceWhyText(rate, locale), unit),
                           price, averagePieceworkFactors(dayOff, night), unit, locale);
    }
    // The comparison is at 2 decimals, the precision the recomputation writes, so only a real
    // difference is reported.
    if (storedPrice && !(storedPrice->rounded(2, Decimal::Rounding::HalfUp) == price))
        text += QStringLiteral(". Сохранённая цена %1; пересчёт даст %2")
                    .arg(priceWhyText(*storedPrice, locale), priceWhyText(price, locale));
    return text;
}

// Keeps about 15 significant digits for the statement text. A whole part of "1234" leaves 11
// decimals. Below 1, the leading zeros are added on top: "0.000123456" has 3 zeros, so 18
// decimals. The sign is removed only for counting and stays in the rounded value.
QString statementNumber(const Decimal& value) {
    QString plain = value.toString();
    if (plain.startsWith(u'-'))
        plain.remove(0, 1);
    const int point = plain.indexOf(u'.');
    const QString whole = point < 0 ? plain : plain.left(point);
    int decimals = 0;
    if (whole != QStringLiteral("0")) {
        decimals = std::max(0, 15 - static_cast<int>(whole.size()));
    } else {
        // Below 1 the zeros after the point are not significant.
        int zeros = 0;
        // The loop is skipped when there is no point, so a value of exactly 0 keeps 15 decimals.
        for (int i = point + 1; point >= 0 && i < plain.size() && plain[i] == u'0'; ++i)
            ++zeros;
        decimals = 15 + zeros;
    }
    return value.rounded(decimals).toString();
}

int householdDayHours(Connection& c, int workerId, int kind, bool night, const QDate& day, bool* hadRecords) {
    const Rows rows = c.rows(QString::fromLatin1(kDayHoursSql), {{QStringLiteral("w"), workerId},
                                                                 {QStringLiteral("k"), kind},
                                                                 {QStringLiteral("n"), night ? 1 : 0},
                                                                 {QStringLiteral("d"), day}});
    // hadRecords may be null when the caller does not need to know.
    if (hadRecords)
        *hadRecords = !rows.isEmpty();
    return rows.isEmpty() ? 0 : rows.first().integer(QStringLiteral("tim"));
}

Outcome saveHouseholdRecord(Connection& c, const HouseholdRecord& r) {
    // Refused before any transaction or lock, because a single record can never exceed a day.
    if (r.hours > kMaxDayHours)
        return Outcome::RecordOverDay;
    const bool change = r.id != 0;
    // A change may race with another client moving the same record: the keys are read, locked,
    // and read again until they hold still.
    const Outcome outcome = writeRecordAndDay<Outcome>(c, [&](bool& commit) -> std::optional<Outcome> {
        StoredRecord old;
        if (change) {
            old = readStoredRecord(c, r.id);
            if (!old.found)
                return Outcome(Outcome::NotFound);
        }
        // A change keeps the record's stored date. r.date is used only for inserts, so a change
        // cannot move a record to another day.
        const QDate day = change ? old.key.day : r.date;
        const DayKey now{r.workerId, r.kind, r.night, day};
        // For a change both the new and the old row are locked. When the key is unchanged, the
        // same row appears twice.
        QList<TimesheetRowKey> keys{now.row()};
        if (change)
            keys << old.key.row();
        // The worker's whole day is locked after the rows and counted under the lock: his
        // household and his piece-work hours are one day's work.
        lockTimesheetRowsAndDay(c, keys, r.workerId, day);
        int oldHours = 0;
        if (change) {
            const StoredRecord again = readStoredRecord(c, r.id);
            if (!again.found)
                return Outcome(Outcome::NotFound);
            // The keys moved between the two reads. Returning nothing lets the outer write read
            // and lock again.
            if (!(again.key == old.key))
                return std::nullopt;
            if (std::optional<Outcome> elsewhere = changedElsewhere(c, kRecordShape, r.asRead))
                return elsewhere;
            oldHours = again.hours;
        }
        // Counts the worker's other hours of that day, leaving this record out by its id. A new
        // record has id 0, so nothing is left out.
        const int others =
            c.scalar(QStringLiteral("select ") + workerDayHoursSql(QStringLiteral(":w"), QStringLiteral(":d"),
                                                                   QStringLiteral("0"), QStringLiteral(":id")),
                     {{QStringLiteral("w"), r.workerId}, {QStringLiteral("d"), day}, {QStringLiteral("id"), r.id}})
                .toInt();
        // A change that keeps the worker and does not raise the hours passes even on an overfull
        // day. With others at 10, lowering a record from 6 to 5 hours is saved, so an existing
        // excess can be reduced.
        const bool addsHours = !change || old.key.worker != r.workerId || r.hours > oldHours;
        if (others + r.hours > kMaxDayHours && addsHours) {
            Outcome o(Outcome::DayOverfull);
            o.otherDayHours = others;
            return o;
        }
        QVariantMap params = recordParams(r);
        qint64 id = r.id;
        if (change) {
            params[QStringLiteral("id")] = r.id;
            c.exec(QString::fromLatin1(kUpdateSql), params);
        } else {
            params[QStringLiteral("d")] = r.date;
            params[QStringLiteral("month")] = r.date.month();
            params[QStringLiteral("year")] = r.date.year();
            params[QStringLiteral("shift")] = r.shift;
            id = c.scalar(QString::fromLatin1(kInsertSql), params).toLongLong();
        }
        // The new row's day is always rewritten. The old row's day is rewritten only when the
        // worker, kind or night flag changed, so hours do not stay counted in a row the record has
        // left.
        writeDayAfterSave(c, now);
        if (change && !(old.key == now))
            writeDayAfterRemoval(c, old.key);
        // commit is set before the notices are queued inside the body.
        commit = true;
        announceDay(c, day);
        Outcome saved(Outcome::Saved, id);
        // The saved fields are read back only for callers that gave a snapshot, so they can
        // compare against the next change.
        if (!r.asRead.isEmpty())
            saved.asSaved = readRowAsRead(c, kRecordShape, id);
        return saved;
    });
    // Turns a NotFound on a change into the message about who removed the record, when that can be
    // found.
    return goneElsewhere(c, outcome, r.asRead);
}

Outcome deleteHouseholdRecord(Connection& c, int recordId, int workerId, int kind, bool night, const QDate& day,
                              const RowAsRead& asRead) {
    return writeRecordAndDay<Outcome>(c, [&](bool& commit) -> std::optional<Outcome> {
        // Another client may have moved the record since the list was read: the day to recompute
        // is the one the record stands on now.
        const StoredRecord stored = readStoredRecord(c, recordId);
        // The key passed by the caller is used only when the record is already gone. Its day is
        // then still recomputed, and the result is NotFound.
        const DayKey key = stored.found ? stored.key : DayKey{workerId, kind, night, day};
        // Only the time-sheet row is locked here, not the worker's whole day, and no day limit is
        // checked on removal.
        lockTimesheetRow(c, key.row());
        const StoredRecord again = readStoredRecord(c, recordId);
        // Retries when the record appeared, disappeared or changed its key between the two reads.
        if (again.found != stored.found || (again.found && !(again.key == key)))
            return std::nullopt;
        if (std::optional<Outcome> elsewhere = changedElsewhere(c, kRecordShape, asRead))
            return elsewhere;
        c.exec(QString::fromLatin1(kDeleteSql), {{QStringLiteral("id"), recordId}});
        writeDayAfterRemoval(c, key);
        commit = true;
        announceDay(c, key.day);
        return Outcome(stored.found ? Outcome::Deleted : Outcome::NotFound, recordId);
    });
}

// Runs as a single transaction for the month of the given year. The count returned is the number
// of records the update touched.
int recomputeAveragePiecework(Connection& c, int month, int year) {
    const QDate first(year, month, 1);
    // The person view has no key of its own, so the name ordered by is grouped as well. The
    // product table the statement once listed was never joined: it only multiplied the sum and
    // the hours alike, cost seconds on a large catalogue, overflowed the hours' cast there and
    // priced everything 0 on an empty one. A record without a night flag is day work.
    Transaction tx(c);
    const int priced = c.exec(QString::fromLatin1(kRecomputeSql), {{QStringLiteral("first"), first},
                                                                   {QStringLiteral("next"), first.addMonths(1)},
                                                                   {QStringLiteral("m"), month},
                                                                   {QStringLiteral("y"), year}});
    tx.commit();
    // The household notice carries the 1st of the month as its day. A register compares it with
    // the day its list was opened for.
    c.announce(Change::household(first));
    c.announce(Change::timesheet(month, year));
    return priced;
}

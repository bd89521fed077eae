/*
 * Defines the month's checks as SQL statements over session copies of the month's shift records,
 * household records and time-sheet rows, and turns each returned row into a Finding. Every
 * statement returns w_id, day and shift, and may also return ids (comma-separated record ids),
 * sheet_row, and a, b and c, which the check's lambda turns into the detail text. checkMonth and
 * runMonthCheck open a transaction, copy the month, run the checks, drop the copies and commit.
 * They then name the workers in one query and sort the findings. monthChecks builds the list once,
 * and its order is the order of the findings and of the summary.
 */
#include "checks/month_checks.h"

#include "data/connection.h"
#include "data/decimal.h"
#include "data/number_text.h"
#include "reports/excel_export.h"

#include <QHash>
#include <algorithm>

namespace {
// The month's shift records, household records and time-sheet rows are copied once per run into
// tables of the session (dropped with the run's transaction), and every check reads the copies: a
// check scanning the whole tables itself costs a full scan each where the optional indexes are
// missing. The copies keep the tables' columns.
const char* const kCopyMonth[] = {
    "create temporary table tabel_check_s (like accounts_dep.smena) on commit drop",
    "create temporary table tabel_check_f (like accounts_dep.fatigue) on commit drop",
    "create temporary table tabel_check_t (like accounts_dep.h_tabel) on commit drop",
    "insert into tabel_check_s select * from accounts_dep.smena where data >= :first::date and data < :next::date",
    "insert into tabel_check_f select * from accounts_dep.fatigue where d_date >= :first::date and d_date < "
    ":next::date",
    "insert into tabel_check_t select * from accounts_dep.h_tabel where month = :month::integer and year = "
    ":year::integer",
    // Without statistics of the copies the planner takes them for a few rows and loops over them.
    "analyze tabel_check_s (w_id, data, smena), tabel_check_f (id_p, id_o, d_date, i_night), tabel_check_t (w_id, "
    "smena, i_type, i_night)",
};
// Dropped at the end of a run as well, for a run inside a longer transaction of its caller.
const char* const kDropMonth = "drop table pg_temp.tabel_check_s, pg_temp.tabel_check_f, pg_temp.tabel_check_t";

// The month's shift records (alias s) and household records (alias f).
const QString kRecords = QStringLiteral(" tabel_check_s s");
const QString kHousehold = QStringLiteral(" tabel_check_f f");

// Every day cell of the month's time-sheet rows (alias t) as (day, hours); cells past the month's
// last day are left out.
QString sheetCells(const QString& rowFilter) {
    // A time-sheet row has one column per day. The lateral values list turns each row into 31
    // (day, hours) rows, and the days bound drops the ones past the month's end, for example days
    // 29 to 31 in a 28-day February.
    QStringList values;
    for (int d = 1; d <= 31; ++d)
        values << QStringLiteral("(%1, t.%2)").arg(d).arg(dayColumn(d));
    // The day number becomes a date as first + (day - 1), so day 1 is the first of the month.
    // rowFilter is appended after "and", so it must be a boolean expression; "true" keeps every
    // row.
    return QStringLiteral("select t.id, t.w_id, t.smena, t.i_type, t.i_night, :first::date + (v.day - 1) as day, "
                          "v.hours from tabel_check_t t cross join lateral (values ") +
           values.join(QStringLiteral(", ")) + QStringLiteral(") v(day, hours) where v.day <= :days::integer and ") +
           rowFilter;
}

// The time sheet against its records: piece work per worker, shift and day; household work per
// worker, kind, night flag and day. cells and recs share the columns w_id, k1, k2, day, hours;
// recs has ids.
QString sheetAgainstRecords(bool household, const QString& select) {
    // Household cells are rows whose i_type is 7777 or 7778, keyed by that type and the night
    // flag. Piece-work cells are rows of type 0 in shifts 1 to 4, keyed by shift with k2 fixed at
    // 0. Both sides therefore join on the same four columns.
    const QString cells =
        household ? QStringLiteral("select id, w_id, i_type as k1, i_night as k2, day, hours from (") +
                        sheetCells(QStringLiteral("t.i_type in (7777, 7778)")) + QStringLiteral(") c")
                  : QStringLiteral("select id, w_id, smena as k1, 0 as k2, day, hours from (") +
                        sheetCells(QStringLiteral("t.i_type = 0 and t.smena between 1 and 4")) + QStringLiteral(") c");
    // Records are summed per key and day, so several records in one shift compare against one
    // time-sheet cell. ids lists their ids in ascending order for the finding.
    const QString recs =
        household ? QStringLiteral("select f.id_p::integer as w_id, f.id_o::integer as k1, f.i_night as k2, f.d_date "
                                   "as day, sum(f.cnt) as hours, string_agg(f.id::text, ',' order by f.id) as ids "
                                   "from") +
                        kHousehold + QStringLiteral(" where f.id_o in (7777, 7778) group by 1, 2, 3, 4")
                  : QStringLiteral("select s.w_id, s.smena as k1, 0 as k2, s.data as day, sum(s.time) as hours, "
                                   "string_agg(s.id::text, ',' order by s.id) as ids from") +
                        kRecords + QStringLiteral(" group by 1, 2, 3, 4");
    // The select that follows the two CTEs may read cells, recs or both.
    return QStringLiteral("with cells as (") + cells + QStringLiteral("), recs as (") + recs + QStringLiteral(") ") +
           select;
}

// The join is inner, so only keys that have records are compared here; keys without any are left
// to rowWithoutRecords. A null cell counts as 0, so a blank cell against records worth 3 hours
// gives a=0 and b=3.
QString differs(bool household) {
    return sheetAgainstRecords(
        household,
        QStringLiteral("select c.w_id, c.day, %1 as shift, r.ids, c.id as sheet_row, coalesce(c.hours, 0) as a, "
                       "r.hours as b from cells c join recs r on r.w_id = c.w_id and r.k1 = c.k1 and r.k2 = c.k2 "
                       "and r.day = c.day where coalesce(c.hours, 0) <> r.hours")
            .arg(household ? QStringLiteral("0") : QStringLiteral("c.k1")));
}

// Only non-zero cells are reported. A null cell makes c.hours <> 0 unknown, so a blank or zero
// cell without records is not a finding.
QString rowWithoutRecords(bool household) {
    return sheetAgainstRecords(
        household,
        QStringLiteral("select c.w_id, c.day, %1 as shift, c.id as sheet_row, c.hours as a from cells c where "
                       "c.hours <> 0 and not exists (select 1 from recs r where r.w_id = c.w_id and r.k1 = c.k1 "
                       "and r.k2 = c.k2 and r.day = c.day)")
            .arg(household ? QStringLiteral("0") : QStringLiteral("c.k1")));
}

// The match is against a whole time-sheet row for the worker and shift (or type and night flag),
// not a day cell. Records are reported only when the worker has no such row in the month at all.
QString recordsWithoutRow(bool household) {
    const QString row = household ? QStringLiteral("t.w_id = r.w_id and t.i_type = r.k1 and t.i_night = r.k2")
                                  : QStringLiteral("t.w_id = r.w_id and t.smena = r.k1 and t.i_type = 0");
    return sheetAgainstRecords(
        household,
        QStringLiteral("select r.w_id, r.day, %1 as shift, r.ids, r.hours as a from recs r where not exists (select 1 "
                       "from tabel_check_t t where %2)")
            .arg(household ? QStringLiteral("0") : QStringLiteral("r.k1"), row));
}

// One finding per shift record that the condition picks (joins may name s's operation o).
QString perRecord(const QString& condition, const QString& extra = {}, const QString& joins = {}) {
    // joins, when given, must end in a comma, because the shift records follow it in the same from
    // list. extra adds columns such as a and b after ids.
    return QStringLiteral("select s.w_id, s.data as day, s.smena as shift, s.id::text as ids") + extra +
           QStringLiteral(" from") + joins + kRecords + QStringLiteral(" where ") + condition;
}

// The price of a record as the shift record dialog derives it (shiftRecordPrice): the lowest norm
// price of its operation, doubled on a day off, then times 1.2 in the third shift or 1.5 in
// overtime. The day-off box is ticked by hand on holidays and working weekends, and the record does
// not keep it: a price either way is the price list's.
const QString kShiftFactor = QStringLiteral("case s.smena when 3 then 1.2 when 4 then 1.5 else 1 end");
// The price as stored (4 decimals) may be half a ten-thousandth off the exact product.
const QString kPriceDiffers = QStringLiteral("abs(%1::numeric - %2) > 0.00005");
// The hourly price of household work as its entry derives it: the kind's norm, doubled on a day
// off, then times 1.2 at night.
const QString kHouseholdNorm =
    QStringLiteral("(select min(n.price) from accounts_dep.norm n join accounts_dep.oper o on o.id = n.o_id where "
                   "o.vid = 7777 and o.i_id >= 7777)");
// As a worked number, a norm of 10 gives 10 * 2 * 1.2 = 24 for a holiday night hour, and 10 for a
// weekday day hour.
const QString kHouseholdFactor =
    QStringLiteral("(case when f.i_holiday <> 0 then 2 else 1 end) * (case when f.i_night <> 0 then 1.2 else 1 end)");

// Average-piecework records whose worker has no piece-work hours in the month.
const QString kWithoutPiecework = QStringLiteral(
    " where f.id_o = 7778 and f.id_p::integer not in (select s.w_id from tabel_check_s s where s.w_id is not null "
    "group by s.w_id having sum(s.time) > 0)");

// Average-piecework records priced 0 whose worker has piece-work hours in the month (alias w: his
// hours): the month's average was not computed since they were entered.
const QString kWithPiecework = QStringLiteral(
    " join (select s.w_id, sum(s.time) as hours from tabel_check_s s where s.w_id is not null group by s.w_id "
    "having sum(s.time) > 0 and coalesce(sum((s.kol_vo - s.brak) * s.cena), 0) <> 0) w on w.w_id = f.id_p::integer "
    "where f.id_o = 7778 and coalesce(f.price, 0) = 0");

// Whether a worker id names a person of the books (by id, or by the code older records hold).
QString inBooks(const QString& id) {
    // The result is two exists clauses joined by or, and callers wrap it in not (...) so that the
    // or stays inside the negation.
    return QStringLiteral("exists (select 1 from cmn_contractor.person p where p.id = %1) or exists (select 1 from "
                          "cmn_contractor.person p where p.s_code::t_id = %1)")
        .arg(id);
}

// A null or unselected value reaches the lambdas as empty text and is shown as 0.
QString num(const QString& text) { return text.isEmpty() ? QStringLiteral("0") : text; }
QString price(const QString& text) { return maskedText(Decimal::parseOrZero(text), 2, 2); }

std::vector<MonthCheck> makeChecks() {
    using T = FindingTable;
    // The order of this list is the order in which findings and summary lines appear, because
    // sortWithinChecks ranks findings by their check's position here.
    std::vector<MonthCheck> c;
    // Shift hours and household counts are summed in separate columns so the detail can show both
    // parts. Household rows add a null id, which string_agg skips. For example, 20 h in shifts and
    // 6 h of household work give a=26, b=20 and c=6.
    c.push_back({"day-records", QStringLiteral("День больше 24 часов по записям"), T::ShiftRecord, false,
                 QStringLiteral("with r as (select s.w_id, s.data as day, s.id, s.time as hours, 0 as hh from") +
                     kRecords + QStringLiteral(" union all select f.id_p::integer, f.d_date, null, 0, f.cnt from") +
                     kHousehold +
                     QStringLiteral(") select w_id, day, 0 as shift, string_agg(id::text, ',' order by id) as ids, "
                                    "sum(hours) + sum(hh) as a, sum(hours) as b, sum(hh) as c from r group by w_id, "
                                    "day having sum(hours) + sum(hh) > 24"),
                 [](const QStringList& v) {
                     return QStringLiteral("за день %1 ч.: в сменах %2 ч., хоз. работы %3 ч.")
                         .arg(num(v[0]), num(v[1]), num(v[2]));
                 }});
    // This sums every time-sheet row the worker has for the day, piece work and household alike,
    // skipping null cells. min(id) names one of those rows as the finding's place.
    c.push_back({"day-sheet", QStringLiteral("День больше 24 часов по табелю"), T::TimesheetRow, false,
                 QStringLiteral("select w_id, day, 0 as shift, min(id) as sheet_row, sum(hours) as a from (") +
                     sheetCells(QStringLiteral("true")) +
                     QStringLiteral(") c group by w_id, day having sum(hours) > 24"),
                 [](const QStringList& v) {
                     return QStringLiteral("в табеле за день %1 ч. (все строки работника)").arg(num(v[0]));
                 }});
    c.push_back({"sheet-differs", QStringLiteral("Табель не равен записям"), T::TimesheetRow, false, differs(false),
                 [](const QStringList& v) {
                     return QStringLiteral("в табеле %1 ч., в записях смены %2 ч.").arg(num(v[0]), num(v[1]));
                 }});
    c.push_back({"sheet-without-records", QStringLiteral("День табеля без записей"), T::TimesheetRow, false,
                 rowWithoutRecords(false), [](const QStringList& v) {
                     return QStringLiteral("в табеле %1 ч., записей смены за день нет").arg(num(v[0]));
                 }});
    c.push_back({"records-without-sheet", QStringLiteral("Записи без строки табеля"), T::ShiftRecord, false,
                 recordsWithoutRow(false), [](const QStringList& v) {
                     return QStringLiteral("записи смены на %1 ч., строки табеля за месяц нет").arg(num(v[0]));
                 }});
    c.push_back({"household-sheet-differs", QStringLiteral("Табель хоз. работ не равен записям"), T::TimesheetRow, true,
                 differs(true), [](const QStringList& v) {
                     return QStringLiteral("в табеле %1 ч., в хоз. работах %2 ч.").arg(num(v[0]), num(v[1]));
                 }});
    c.push_back({"household-sheet-without-records", QStringLiteral("День табеля хоз. работ без записей"),
                 T::TimesheetRow, true, rowWithoutRecords(true), [](const QStringList& v) {
                     return QStringLiteral("в табеле %1 ч., хоз. работ за день нет").arg(num(v[0]));
                 }});
    c.push_back({"household-without-sheet", QStringLiteral("Хоз. работы без строки табеля"), T::Household, true,
                 recordsWithoutRow(true), [](const QStringList& v) {
                     return QStringLiteral("хоз. работы на %1 ч., строки табеля за месяц нет").arg(num(v[0]));
                 }});
    c.push_back({"not-accepted", QStringLiteral("Запись не принята"), T::ShiftRecord, false,
                 perRecord(QStringLiteral("trim(s.ok) = 'no'")),
                 [](const QStringList&) { return QStringLiteral("отметка «no»: мастер запись не принял"); }});
    // Records that share worker, operation, product, day, shift and colour are grouped together.
    // group by treats nulls as equal, so two records that both lack a colour also count as
    // repeats.
    c.push_back(
        {"duplicates", QStringLiteral("Повтор записи"), T::ShiftRecord, false,
         QStringLiteral("select s.w_id, s.data as day, s.smena as shift, string_agg(s.id::text, ',' order by s.id) as "
                        "ids, count(*) as a from") +
             kRecords +
             QStringLiteral(" group by s.w_id, s.o_id, s.i_id, s.data, s.smena, s.color having count(*) > 1"),
         [](const QStringList& v) {
             return QStringLiteral("%1 записи с той же операцией, изделием и цветом в одной смене").arg(num(v[0]));
         }});
    c.push_back({"price-zero", QStringLiteral("Цена 0"), T::ShiftRecord, false,
                 perRecord(QStringLiteral("coalesce(s.cena, 0) = 0")),
                 [](const QStringList&) { return QStringLiteral("цена изделия 0: сумма записи 0"); }});
    // The from list holds oper and norm ahead of the records, so o.id = s.o_id is the join. A
    // record passes when its price matches the base times the shift factor, either as it is or
    // doubled, within the tolerance. With a base of 10 in shift 3, both 12 and 24 pass. An
    // operation with no norms is always a finding. A price of 0 is left to price-zero.
    c.push_back(
        {"price-list", QStringLiteral("Цена не по прейскуранту"), T::ShiftRecord, false,
         perRecord(QStringLiteral("o.id = s.o_id and coalesce(s.cena, 0) <> 0 and (n.base is null or (") +
                       kPriceDiffers.arg(QStringLiteral("s.cena"), QStringLiteral("n.base * ") + kShiftFactor) +
                       QStringLiteral(" and ") +
                       kPriceDiffers.arg(QStringLiteral("s.cena"), QStringLiteral("n.base * 2 * ") + kShiftFactor) +
                       QStringLiteral("))"),
                   QStringLiteral(", s.cena as a, round(n.base * ") + kShiftFactor +
                       QStringLiteral(", 4) as b, round(n.base * 2 * ") + kShiftFactor + QStringLiteral(", 4) as c"),
                   QStringLiteral(" accounts_dep.oper o left join (select o_id, min(price) as base from "
                                  "accounts_dep.norm group by o_id) n on n.o_id = o.id,")),
         [](const QStringList& v) {
             // An empty b means the left join found no norm for the operation.
             if (v[1].isEmpty())
                 return QStringLiteral("цена %1, у расценки нет норм").arg(price(v[0]));
             return QStringLiteral("цена %1, по прейскуранту %2 (в выходной %3)")
                 .arg(price(v[0]), price(v[1]), price(v[2]));
         }});
    // Only records with id_o 7777 are priced against the norm. A price that is 0 or null is a
    // finding as well as one that is off the norm, and b shows the price the norm gives.
    c.push_back(
        {"household-price", QStringLiteral("Цена хоз. работ не по норме"), T::Household, true,
         QStringLiteral("select f.id_p::integer as w_id, f.d_date as day, 0 as shift, f.id::text as ids, "
                        "f.price as a, round(") +
             kHouseholdNorm + QStringLiteral(" * ") + kHouseholdFactor + QStringLiteral(", 4) as b from") + kHousehold +
             QStringLiteral(" where f.id_o = 7777 and (coalesce(f.price, 0) = 0 or ") +
             kPriceDiffers.arg(QStringLiteral("f.price"), kHouseholdNorm + QStringLiteral(" * ") + kHouseholdFactor) +
             QStringLiteral(")"),
         [](const QStringList& v) {
             return QStringLiteral("цена часа %1, по норме %2").arg(price(v[0]), price(v[1]));
         }});
    // A record needs a colour when its operation's kind has vid containing КРАСКА, or its
    // product's marka does, compared in upper case. A colour that is null or 0 counts as missing.
    // Records whose operation is gone drop out of this check through the inner join.
    c.push_back(
        {"painting-colour", QStringLiteral("Покраска без цвета"), T::ShiftRecord, false,
         perRecord(QStringLiteral("o.id = s.o_id and coalesce(s.color, 0) = 0 and (upper(v.vid) like '%КРАСКА%' "
                                  "or s.i_id::numeric in (select i.id from accounts_dep.izdel i where "
                                  "upper(i.marka) like '%КРАСКА%'))"),
                   {}, QStringLiteral(" accounts_dep.oper o join accounts_dep.vid_oper v on v.id = o.vid,")),
         [](const QStringList&) { return QStringLiteral("операция покраски, цвет не указан"); }});
    // A null count makes the comparison unknown, so such a record is not reported here.
    c.push_back(
        {"rejects", QStringLiteral("Брака больше, чем изделий"), T::ShiftRecord, false,
         perRecord(QStringLiteral("s.brak > s.kol_vo"), QStringLiteral(", s.kol_vo as a, s.brak as b")),
         [](const QStringList& v) { return QStringLiteral("изделий %1, брака %2").arg(num(v[0]), num(v[1])); }});
    c.push_back(
        {"pieces-no-hours", QStringLiteral("Изделия без часов"), T::ShiftRecord, false,
         perRecord(QStringLiteral("s.kol_vo > 0 and coalesce(s.time, 0) = 0"), QStringLiteral(", s.kol_vo as a")),
         [](const QStringList& v) { return QStringLiteral("изделий %1 за 0 ч.").arg(num(v[0])); }});
    c.push_back({"hours-no-pieces", QStringLiteral("Часы без изделий"), T::ShiftRecord, false,
                 perRecord(QStringLiteral("s.time > 0 and coalesce(s.kol_vo, 0) = 0"), QStringLiteral(", s.time as a")),
                 [](const QStringList& v) { return QStringLiteral("%1 ч. без изделий").arg(num(v[0])); }});
    // Each distinct worker of the month is looked up in the books once, and then every record of a
    // worker who is not found becomes a finding.
    c.push_back(
        {"worker-gone", QStringLiteral("Работника нет в справочнике"), T::ShiftRecord, false,
         perRecord(QStringLiteral("s.w_id in (select w.w_id from (select distinct w_id from") + kRecords +
                   QStringLiteral(") w where not (") + inBooks(QStringLiteral("w.w_id")) + QStringLiteral("))")),
         [](const QStringList&) { return QStringLiteral("работник записи удалён из справочника"); }});
    c.push_back({"household-worker-gone", QStringLiteral("Работника хоз. работ нет в справочнике"), T::Household, true,
                 QStringLiteral("select f.id_p::integer as w_id, f.d_date as day, 0 as shift, f.id::text as ids from") +
                     kHousehold + QStringLiteral(" where not (") + inBooks(QStringLiteral("f.id_p::integer")) +
                     QStringLiteral(")"),
                 [](const QStringList&) { return QStringLiteral("работник хоз. работ удалён из справочника"); }});
    // Records whose operation is gone also drop out of price-list and painting-colour, which join
    // oper.
    c.push_back(
        {"operation-gone", QStringLiteral("Расценки нет в справочнике"), T::ShiftRecord, false,
         perRecord(QStringLiteral("not exists (select 1 from accounts_dep.oper o where o.id = s.o_id)"),
                   QStringLiteral(", s.o_id as a")),
         [](const QStringList& v) { return QStringLiteral("расценка %1 удалена из справочника цен").arg(num(v[0])); }});
    c.push_back({"product-gone", QStringLiteral("Изделия нет в справочнике"), T::ShiftRecord, false,
                 perRecord(QStringLiteral("not exists (select 1 from accounts_dep.izdel i where i.id = s.i_id)"),
                           QStringLiteral(", s.i_id as a")),
                 [](const QStringList& v) {
                     return QStringLiteral("изделие %1 удалено из справочника изделий").arg(num(v[0]));
                 }});
    c.push_back({"average-without-piecework", QStringLiteral("Ср. сдельная без сдельных работ"), T::Household, true,
                 QStringLiteral("select f.id_p::integer as w_id, f.d_date as day, 0 as shift, f.id::text as ids, "
                                "f.cnt as a from") +
                     kHousehold + kWithoutPiecework,
                 [](const QStringList& v) {
                     return QStringLiteral("%1 ч. ср. сдельной, а сдельных работ за месяц нет: цена 0").arg(num(v[0]));
                 }});
    // b is the worker's piece-work hours in the month, taken from the w join in kWithPiecework.
    c.push_back({"average-unpriced", QStringLiteral("Ср. сдельная не рассчитана"), T::Household, true,
                 QStringLiteral("select f.id_p::integer as w_id, f.d_date as day, 0 as shift, f.id::text as ids, "
                                "f.cnt as a, w.hours as b from") +
                     kHousehold + kWithPiecework,
                 [](const QStringList& v) {
                     return QStringLiteral("%1 ч. ср. сдельной по цене 0, а сдельных часов за месяц %2: нажмите "
                                           "«Расчитать ср.сд.»")
                         .arg(num(v[0]), num(v[1]));
                 }});
    return c;
}

// Splitting skips empty parts, so a null ids column, read as empty text, gives an empty list.
std::vector<int> idList(const QString& text) {
    std::vector<int> ids;
    for (const QString& part : text.split(u',', Qt::SkipEmptyParts))
        ids.push_back(part.toInt());
    return ids;
}

// The names of the workers found, in one statement: by id, or by the code older records hold.
const char* const kWorkerNamesSql =
    "select w.id, coalesce((select p.s_caption from cmn_contractor.person p where p.id = w.id), (select p.s_caption "
    "from cmn_contractor.person p where p.s_code::t_id = w.id order by p.id limit 1)) as fio from "
    "unnest(:ids::integer[]) w(id)";

// Each worker id is sent once, as an array literal such as {12,40}. A worker found neither by id
// nor by code keeps an empty name, which findingCells shows as missing from the books.
void nameWorkers(Connection& connection, std::vector<Finding>& findings) {
    QStringList ids;
    for (const Finding& f : findings)
        ids << QString::number(f.workerId);
    ids.removeDuplicates();
    // With no findings, no query is made.
    if (ids.isEmpty())
        return;
    const Rows rows = connection.rows(QString::fromLatin1(kWorkerNamesSql),
                                      {{QStringLiteral("ids"), QStringLiteral("{%1}").arg(ids.join(u','))}});
    QHash<int, QString> names;
    for (int i = 0; i < rows.size(); ++i)
        names.insert(rows[i].integer(QStringLiteral("id")), rows[i].text(QStringLiteral("fio")).trimmed());
    for (Finding& f : findings)
        f.worker = names.value(f.workerId);
}

QVariantMap monthParams(int year, int month) {
    // next is the first of the following month, so the date filters are first <= day < next. days
    // is the month's length, 28 to 31, and feeds sheetCells' bound.
    const QDate first(year, month, 1);
    return {{QStringLiteral("first"), first},
            {QStringLiteral("next"), first.addMonths(1)},
            {QStringLiteral("month"), month},
            {QStringLiteral("year"), year},
            {QStringLiteral("days"), first.daysInMonth()}};
}

// Copies the month's rows the checks read; inside the caller's transaction, which drops them.
void copyMonth(Connection& connection, int year, int month) {
    const QVariantMap params = monthParams(year, month);
    for (const char* sql : kCopyMonth)
        connection.exec(QString::fromLatin1(sql), params);
}

std::vector<Finding> runCheck(Connection& connection, const MonthCheck& check, int year, int month) {
    const Rows rows = connection.rows(check.sql, monthParams(year, month));
    std::vector<Finding> found;
    found.reserve(static_cast<size_t>(rows.size()));
    for (int i = 0; i < rows.size(); ++i) {
        const Rows::Row row = rows[i];
        // A column the check does not select and a null value both read as empty text, so one
        // lambda shape serves every check.
        auto optional = [&](const char* field) {
            const QString name = QString::fromLatin1(field);
            return rows.hasField(name) && !row.isNull(name) ? row.text(name) : QString();
        };
        Finding f;
        f.key = QString::fromLatin1(check.key);
        f.kind = check.kind;
        f.workerId = row.integer(QStringLiteral("w_id"));
        f.date = row.date(QStringLiteral("day"));
        f.shift = row.integer(QStringLiteral("shift"));
        f.table = check.table;
        f.household = check.household;
        f.records = idList(optional("ids"));
        // A missing sheet_row gives 0, and findingCells then leaves the row number out of the
        // place cell.
        f.sheetRow = optional("sheet_row").toInt();
        // what always receives three values, with empty text for any that are absent.
        f.what = check.what({optional("a"), optional("b"), optional("c")});
        found.push_back(std::move(f));
    }
    return found;
}

void sortWithinChecks(std::vector<Finding>& findings) {
    // Findings are ranked by their check's position in monthChecks. Within one check they go by
    // worker name in the locale's order, then worker id, date, shift and record ids. stable_sort
    // keeps query order for exact ties.
    QHash<QString, int> order;
    int n = 0;
    for (const MonthCheck& c : monthChecks())
        order.insert(QString::fromLatin1(c.key), n++);
    std::stable_sort(findings.begin(), findings.end(), [&](const Finding& a, const Finding& b) {
        const int ka = order.value(a.key);
        const int kb = order.value(b.key);
        if (ka != kb)
            return ka < kb;
        const int byName = QString::localeAwareCompare(a.worker, b.worker);
        if (byName != 0)
            return byName < 0;
        if (a.workerId != b.workerId)
            return a.workerId < b.workerId;
        if (a.date != b.date)
            return a.date < b.date;
        if (a.shift != b.shift)
            return a.shift < b.shift;
        // Record id lists compare element by element, in vector's lexicographic order.
        return a.records < b.records;
    });
}
} // namespace

QString findingTableText(FindingTable table) {
    switch (table) {
    case FindingTable::ShiftRecord: return QStringLiteral("запись смены");
    case FindingTable::Household: return QStringLiteral("хоз. работы");
    case FindingTable::TimesheetRow: return QStringLiteral("строка табеля");
    }
    // Reached only for a value outside the three enumerators.
    return {};
}

const std::vector<MonthCheck>& monthChecks() {
    // A function-local static, so the SQL texts are built once, on first use.
    static const std::vector<MonthCheck> checks = makeChecks();
    return checks;
}

std::vector<Finding> runMonthCheck(Connection& connection, const MonthCheck& check, int year, int month) {
    Transaction tx(connection);
    copyMonth(connection, year, month);
    std::vector<Finding> found = runCheck(connection, check, year, month);
    connection.exec(QString::fromLatin1(kDropMonth));
    tx.commit();
    // Names are read after the commit, outside the transaction.
    nameWorkers(connection, found);
    sortWithinChecks(found);
    return found;
}

std::vector<Finding> checkMonth(Connection& connection, int year, int month) {
    std::vector<Finding> all;
    Transaction tx(connection);
    // One copy of the month serves every check in the loop.
    copyMonth(connection, year, month);
    for (const MonthCheck& check : monthChecks()) {
        std::vector<Finding> found = runCheck(connection, check, year, month);
        std::move(found.begin(), found.end(), std::back_inserter(all));
    }
    connection.exec(QString::fromLatin1(kDropMonth));
    tx.commit();
    nameWorkers(connection, all);
    sortWithinChecks(all);
    return all;
}

// Produces one line per check that has findings, in check order, as its kind followed by ": " and
// the count. The result is empty when there are no findings.
QString findingsSummary(const std::vector<Finding>& findings) {
    QStringList lines;
    for (const MonthCheck& c : monthChecks()) {
        const auto n = std::count_if(findings.begin(), findings.end(),
                                     [&](const Finding& f) { return f.key == QLatin1String(c.key); });
        if (n > 0)
            lines << QStringLiteral("%1: %2").arg(c.kind).arg(n);
    }
    return lines.join(u'\n');
}

QStringList findingColumns() {
    return {QStringLiteral("Что не так"), QStringLiteral("Работник"), QStringLiteral("Таб. №"),
            QStringLiteral("Дата"),       QStringLiteral("Смена"),    QStringLiteral("Где"),
            QStringLiteral("Записи"),     QStringLiteral("Подробно")};
}

// Cells come in findingColumns' order. A shift of 0, as for a whole day or household work, is left
// blank. Record ids are joined with commas. A non-zero sheet row is appended to the place, as in
// "строка табеля 57".
QStringList findingCells(const Finding& f) {
    QStringList ids;
    for (int id : f.records)
        ids << QString::number(id);
    QString where = findingTableText(f.table);
    if (f.sheetRow != 0)
        where += QStringLiteral(" %1").arg(f.sheetRow);
    return {f.kind,
            f.worker.isEmpty() ? QStringLiteral("(нет в справочнике)") : f.worker,
            QString::number(f.workerId),
            f.date.toString(QStringLiteral("dd.MM.yyyy")),
            f.shift > 0 ? QString::number(f.shift) : QString(),
            where,
            ids.join(QStringLiteral(", ")),
            f.what};
}

// The command and the window both use this as the workbook's title when they open the book.
QString checksBookTitle(int month, int year) {
    return workbookTitle(QStringLiteral("Проверка месяца"), workbookMonth(month, year));
}

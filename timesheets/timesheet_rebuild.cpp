#include "timesheets/timesheet_rebuild.h"

#include "closing/month_close.h"
#include "data/connection.h"
#include "data/db_error.h"
#include "timesheets/timesheet_rows.h"

#include <QDate>

namespace {
// What sets the two rebuilds apart: where their source is and how a source line becomes a row's
// key, and which rows of the month are theirs.
struct Family {
    const char* source; // the month's source grouped by day (:d1, :d2), named s below
    const char* day;    // the source's date column
    const char* shift;  // the row's key as expressions over s
    const char* worker;
    const char* type;
    const char* night;
    const char* produced; // which source lines make rows of this family
    const char* rows;     // the family's rows in h_tabel
};

// Piece work: a row per worker and shift (1..4); a record of no shift makes no row, as no row
// outside the family could be put right by the next rebuild.
const Family kPiecework{kPieceworkMonthSql, "data",     "s.smena::integer", "coalesce(s.w_id, 0)", "0", "0",
                        "s.smena > 0",      "smena > 0"};
// Household work: a row per worker, work kind and night flag, shift 0.
const Family kHousehold{kHouseholdMonthSql,
                        "d_date",
                        "0",
                        "coalesce(s.id_p, 0)::integer",
                        "coalesce(s.id_o, 0)::integer",
                        "case when s.i_night <> 0 then 1 else 0 end",
                        "true",
                        "smena = 0"};

QString dayList(const QString& prefix) {
    QStringList days;
    for (int d = 1; d <= 31; ++d)
        days << prefix + dayColumn(d);
    return days.join(QStringLiteral(", "));
}

// One statement: the month's rows as the source makes them (want), the family's rows there are
// (have; of rows doubled under one key the oldest is the row), and only the difference written —
// a row whose days differ updated in place, a missing row inserted (in the order of the first day
// it has hours), a row without source and every double deleted. A month that has not changed
// writes nothing, so it leaves no history and no dead rows behind.
QString rebuildSql(const Family& f) {
    QStringList sums;
    for (int d = 1; d <= 31; ++d)
        sums << QStringLiteral("(sum(tim) filter (where day = %1))::smallint as %2").arg(d).arg(dayColumn(d));
    const QString key = QStringLiteral("%1.w_id = %2.w_id and %1.smena = %2.smena and %1.i_type = %2.i_type and "
                                       "%1.i_night = %2.i_night");
    return QStringLiteral("with want as (select smena, w_id, i_type, i_night, min(day) as first_day, ") +
           sums.join(QStringLiteral(", ")) + QStringLiteral(" from (select ") + QString::fromLatin1(f.shift) +
           QStringLiteral(" as smena, ") + QString::fromLatin1(f.worker) + QStringLiteral(" as w_id, ") +
           QString::fromLatin1(f.type) + QStringLiteral(" as i_type, ") + QString::fromLatin1(f.night) +
           QStringLiteral(" as i_night, extract(day from s.") + QString::fromLatin1(f.day) +
           QStringLiteral(")::integer as day, s.tim from (") + QString::fromLatin1(f.source) +
           QStringLiteral(") s where ") + QString::fromLatin1(f.produced) +
           QStringLiteral(") l group by smena, w_id, i_type, i_night), "
                          "have as (select id, w_id, smena::integer as smena, i_type, i_night, row_number() over "
                          "(partition by w_id, smena, i_type, i_night order by id) as n from accounts_dep.h_tabel "
                          "where ") +
           QString::fromLatin1(f.rows) +
           QStringLiteral(" and month = :m and year = :y), "
                          "pair as (select h.id, w.* from have h join want w on h.n = 1 and ") +
           key.arg(QStringLiteral("h"), QStringLiteral("w")) +
           QStringLiteral("), upd as (update accounts_dep.h_tabel t set (") + dayList(QString()) +
           QStringLiteral(") = (") + dayList(QStringLiteral("p.")) +
           QStringLiteral(") from pair p where t.id = p.id and (") + dayList(QStringLiteral("t.")) +
           QStringLiteral(") is distinct from (") + dayList(QStringLiteral("p.")) +
           QStringLiteral(") returning 1), del as (delete from accounts_dep.h_tabel t using have h where t.id = h.id "
                          "and not exists (select 1 from pair p where p.id = h.id) returning 1), "
                          "ins as (insert into accounts_dep.h_tabel (smena, w_id, month, year, i_type, i_night, ") +
           dayList(QString()) + QStringLiteral(") select w.smena, w.w_id, :m, :y, w.i_type, w.i_night, ") +
           dayList(QStringLiteral("w.")) +
           QStringLiteral(" from want w where not exists (select 1 from pair p where ") +
           key.arg(QStringLiteral("p"), QStringLiteral("w")) +
           QStringLiteral(") order by w.first_day, w.w_id, w.smena, w.i_type, w.i_night returning 1) "
                          "select (select count(*) from want) as rows, (select count(*) from upd) as updated, "
                          "(select count(*) from del) as deleted, (select count(*) from ins) as inserted");
}

int rebuild(Connection& c, const Family& family, int month, int year, const RebuildProgress& progress) {
    const QDate first(year, month, 1);
    if (!first.isValid())
        throw DbError(QStringLiteral("Неверный месяц табеля: %1.%2").arg(month).arg(year));
    static const QString piecework = rebuildSql(kPiecework);
    static const QString household = rebuildSql(kHousehold);
    Transaction tx(c);
    lockTimesheetMonth(c, month, year, MonthLock::Exclusive);
    // A month that has not changed writes no row, which the database's month close would refuse:
    // a closed month refuses its rebuild here whatever it would write.
    if (monthCloseAvailable(c) && monthIsClosed(c, year, month))
        throw DbError(monthClosedText(year, month));
    const Rows result =
        c.rows(&family == &kPiecework ? piecework : household, {{QStringLiteral("d1"), first},
                                                                {QStringLiteral("d2"), first.addMonths(1)},
                                                                {QStringLiteral("m"), month},
                                                                {QStringLiteral("y"), year}});
    tx.commit();
    const int days = first.daysInMonth();
    if (progress)
        for (int day = 1; day <= days; ++day)
            progress(day, days);
    c.announce(Change::timesheet(month, year));
    return result[0].integer(QStringLiteral("rows"));
}
} // namespace

int rebuildHouseholdRows(Connection& c, int month, int year, const RebuildProgress& progress) {
    return rebuild(c, kHousehold, month, year, progress);
}

int rebuildPieceworkRows(Connection& c, int month, int year, const RebuildProgress& progress) {
    return rebuild(c, kPiecework, month, year, progress);
}

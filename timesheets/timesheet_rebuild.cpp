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
    // the row's key as expressions over s
    const char* shift;
    const char* worker;
    const char* type;
    const char* night;
    const char* produced; // which source lines make rows of this family
    const char* rows;     // the family's rows of h_tabel t
};

// Piece work: a row per worker and shift (1..4); a record of no shift makes no row, as no row
// outside the family could be put right by the next rebuild.
const Family kPiecework{.source = kPieceworkMonthSql,
                        .day = "data",
                        .shift = "s.smena::integer",
                        .worker = "coalesce(s.w_id, 0)",
                        .type = "0",
                        .night = "0",
                        .produced = "s.smena > 0",
                        .rows = "t.smena > 0"};
// Household work: a row per worker, work kind and night flag, shift 0.
const Family kHousehold{.source = kHouseholdMonthSql,
                        .day = "d_date",
                        .shift = "0",
                        .worker = "coalesce(s.id_p, 0)::integer",
                        .type = "coalesce(s.id_o, 0)::integer",
                        .night = "case when s.i_night <> 0 then 1 else 0 end",
                        .produced = "true",
                        .rows = "t.smena = 0"};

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
    // $1 and $2 the 1st of the month and of the next, $3 the month, $4 the year
    const QString family = QString::fromLatin1(f.rows) + QStringLiteral(" and t.month = $3 and t.year = $4");
    // Each key's days and hours side by side (both aggregates see the lines in one order); a day's
    // cell is the hours at the day's place, so 31 look-ups in a short array per row, where 31
    // filtered sums would each look at every line.
    QStringList cells;
    for (int d = 1; d <= 31; ++d)
        cells << QStringLiteral("hours[array_position(days, %1)]::smallint as %2").arg(d).arg(dayColumn(d));
    const QString key = QStringLiteral("w_id, smena, i_type, i_night");
    return QStringLiteral("with want as (select ") + key + QStringLiteral(", first_day, ") +
           cells.join(QStringLiteral(", ")) + QStringLiteral(" from (select ") + key +
           QStringLiteral(", min(day) as first_day, array_agg(day) as days, array_agg(tim) as hours from (select ") +
           QString::fromLatin1(f.shift) + QStringLiteral(" as smena, ") + QString::fromLatin1(f.worker) +
           QStringLiteral(" as w_id, ") + QString::fromLatin1(f.type) + QStringLiteral(" as i_type, ") +
           QString::fromLatin1(f.night) + QStringLiteral(" as i_night, extract(day from s.") +
           QString::fromLatin1(f.day) + QStringLiteral(")::integer as day, s.tim from (") +
           QString::fromLatin1(f.source)
               .replace(QStringLiteral(":d1"), QStringLiteral("$1"))
               .replace(QStringLiteral(":d2"), QStringLiteral("$2")) +
           QStringLiteral(") s where ") + QString::fromLatin1(f.produced) + QStringLiteral(") l group by ") + key +
           QStringLiteral(") k), have as (select t.id, t.w_id, t.smena::integer as smena, t.i_type, t.i_night, "
                          "row_number() over (partition by t.w_id, t.smena, t.i_type, t.i_night order by t.id) as n "
                          "from accounts_dep.h_tabel t where ") +
           family +
           QStringLiteral("), pair as (select h.id, w.* from have h join want w on h.n = 1 and h.w_id = w.w_id and "
                          "h.smena = w.smena and h.i_type = w.i_type and h.i_night = w.i_night), "
                          "upd as (update accounts_dep.h_tabel t set (") +
           dayList(QString()) + QStringLiteral(") = (") + dayList(QStringLiteral("p.")) +
           QStringLiteral(") from pair p where t.id = p.id and ") + family + QStringLiteral(" and (") +
           dayList(QStringLiteral("t.")) + QStringLiteral(") is distinct from (") + dayList(QStringLiteral("p.")) +
           QStringLiteral(") returning 1), del as (delete from accounts_dep.h_tabel t where ") + family +
           QStringLiteral(" and t.id not in (select id from pair) returning 1), "
                          "ins as (insert into accounts_dep.h_tabel (smena, w_id, month, year, i_type, i_night, ") +
           dayList(QString()) + QStringLiteral(") select w.smena, w.w_id, $3, $4, w.i_type, w.i_night, ") +
           dayList(QStringLiteral("w.")) + QStringLiteral(" from want w where (") + key +
           QStringLiteral(") not in (select ") + key +
           QStringLiteral(" from pair) order by w.first_day, w.w_id, w.smena, w.i_type, w.i_night returning 1) "
                          "select (select count(*) from want) as rows, (select count(*) from upd) as updated, "
                          "(select count(*) from del) as deleted, (select count(*) from ins) as inserted");
}

// A closed month refuses as the database refuses a write into it (the same message): a month that
// has not changed writes no row that the database could refuse. Only where it keeps the month close.
const char* const kRefuseClosedSql = "select accounts_dep.tabel_refuse_closed($3) from accounts_dep.tabel_month "
                                     "where i_year = $1 and i_month = $2 and b_closed";

int rebuild(Connection& c, const Family& family, const char* name, int month, int year,
            const RebuildProgress& progress) {
    const QDate first(year, month, 1);
    if (!first.isValid())
        throw DbError(QStringLiteral("Неверный месяц табеля: %1.%2").arg(month).arg(year));
    // Kept prepared with its plan (Connection::runStatements): planning it costs about as much as
    // a month that has not changed takes to run.
    static const QString piecework = rebuildSql(kPiecework);
    static const QString household = rebuildSql(kHousehold);
    Transaction tx(c);
    // The month's lock first, and whether the database keeps the month close, in one round trip;
    // then the refusal of a closed month and the rows in another.
    const Rows locked = c.rows(QStringLiteral("select ") + timesheetMonthLockCall(month, year, MonthLock::Exclusive) +
                               QStringLiteral(", to_regclass('accounts_dep.tabel_month') is not null as guarded"));
    QList<Connection::Statement> statements;
    if (locked[0].value(QStringLiteral("guarded")).toBool())
        statements << Connection::Statement{"tabel_rebuild_closed",
                                            QString::fromLatin1(kRefuseClosedSql),
                                            {QString::number(year), QString::number(month), monthLabel(year, month)}};
    statements << Connection::Statement{name,
                                        &family == &kPiecework ? piecework : household,
                                        {first.toString(Qt::ISODate), first.addMonths(1).toString(Qt::ISODate),
                                         QString::number(month), QString::number(year)}};
    const QStringList counted = c.runStatements(statements);
    tx.commit();
    const int days = first.daysInMonth();
    if (progress)
        for (int day = 1; day <= days; ++day)
            progress(day, days);
    c.announce(Change::timesheet(month, year));
    return counted.value(0).toInt();
}
} // namespace

int rebuildHouseholdRows(Connection& c, int month, int year, const RebuildProgress& progress) {
    return rebuild(c, kHousehold, "tabel_rebuild_household", month, year, progress);
}

int rebuildPieceworkRows(Connection& c, int month, int year, const RebuildProgress& progress) {
    return rebuild(c, kPiecework, "tabel_rebuild_piecework", month, year, progress);
}

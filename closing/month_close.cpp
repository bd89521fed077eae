/*
 * Reads and changes the accounts_dep.tabel_month rows that mark a month closed or reopened, and
 * announces each change on the connection for other desks. Every public step except monthIsClosed
 * first asks monthCloseAvailable, which checks the table exists with to_regclass, so a database
 * without it reads as all months open and writes return Unavailable. Closing runs in a transaction
 * that sets a lock timeout, share-locks the three record tables to wait out writes in flight, then
 * upserts the month as closed. Reopening updates only a closed row and stores the trimmed reason;
 * both announce Change::monthClose after commit.
 */
#include "closing/month_close.h"

#include "data/connection.h"
#include "data/notices.h"
#include "data/rows.h"
#include "data/sql_params.h"

namespace {
const char* const kAvailableSql = "select to_regclass('accounts_dep.tabel_month') is not null";

const char* const kStatesSql =
    "select i_year, i_month, b_closed, d_changed, s_who, s_host, s_reason from accounts_dep.tabel_month "
    "order by i_year desc, i_month desc";

const char* const kStateSql =
    "select i_year, i_month, b_closed, d_changed, s_who, s_host, s_reason from accounts_dep.tabel_month "
    "where i_year = :year and i_month = :month";

const char* const kClosedSql = "select exists (select 1 from accounts_dep.tabel_month "
                               "where i_year = :year and i_month = :month and b_closed)";

// The writes of other desks that are under way end first; new ones see the closed month.
const char* const kWaitForWritersSql =
    "lock table accounts_dep.smena, accounts_dep.fatigue, accounts_dep.h_tabel in share mode";
// set local lasts only for the transaction, so the 15-second bound applies to the share lock below
// and ends with the close.
const char* const kLockTimeoutSql = "set local lock_timeout = '15s'";

// The update's where clause touches no row when the month is already closed, so exec returns 0 and
// closeMonth reports Duplicate; a reopened month is closed again and its reason cleared.
const char* const kCloseSql =
    "insert into accounts_dep.tabel_month as m (i_year, i_month, b_closed, s_reason) "
    "values (:year, :month, true, null) "
    "on conflict (i_year, i_month) do update set b_closed = true, s_reason = null where not m.b_closed";

// Matches only a closed row, so a never-closed or already reopened month updates nothing and
// reopenMonth reports NotFound.
const char* const kReopenSql = "update accounts_dep.tabel_month set b_closed = false, s_reason = :reason "
                               "where i_year = :year and i_month = :month and b_closed";

MonthState stateOf(const Rows::Row& r) {
    MonthState s;
    s.year = r.integer(QStringLiteral("i_year"));
    s.month = r.integer(QStringLiteral("i_month"));
    s.closed = r.value(QStringLiteral("b_closed")).toBool();
    // Converted to local time so the window and the command show the desk's own clock.
    s.changed = r.value(QStringLiteral("d_changed")).toDateTime().toLocalTime();
    s.who = r.text(QStringLiteral("s_who"));
    s.host = r.text(QStringLiteral("s_host"));
    s.reason = r.text(QStringLiteral("s_reason"));
    return s;
}

QVariantMap monthParams(int year, int month) {
    return {{QStringLiteral("year"), year}, {QStringLiteral("month"), month}};
}
} // namespace

bool monthCloseAvailable(Connection& c) { return c.scalar(QString::fromLatin1(kAvailableSql)).toBool(); }

QString monthCloseMissingText() {
    return QStringLiteral("В базе данных нет закрытия месяца и истории изменений. Их добавляет администратор базы "
                          "данных: psql -h <сервер> -d <база> -f db/upgrade.sql");
}

std::vector<MonthState> monthStates(Connection& c) {
    std::vector<MonthState> states;
    if (!monthCloseAvailable(c))
        return states;
    const Rows rows = c.rows(QString::fromLatin1(kStatesSql));
    states.reserve(static_cast<size_t>(rows.size()));
    for (int i = 0; i < rows.size(); ++i)
        states.push_back(stateOf(rows[i]));
    return states;
}

MonthState monthState(Connection& c, int year, int month) {
    if (monthCloseAvailable(c)) {
        const Rows rows = c.rows(QString::fromLatin1(kStateSql), monthParams(year, month));
        if (!rows.isEmpty())
            return stateOf(rows[0]);
    }
    // No row means the month was never closed: open, with an invalid changed time, which the
    // command prints as plain open.
    MonthState open;
    open.year = year;
    open.month = month;
    return open;
}

bool monthIsClosed(Connection& c, int year, int month) {
    return c.scalar(QString::fromLatin1(kClosedSql), monthParams(year, month)).toBool();
}

bool dayInClosedMonth(Connection& c, const QDate& day) {
    return day.isValid() && monthState(c, day.year(), day.month()).closed;
}

Outcome closeMonth(Connection& c, int year, int month) {
    if (!monthCloseAvailable(c))
        return Outcome::Unavailable;
    Transaction tx(c);
    c.exec(QString::fromLatin1(kLockTimeoutSql));
    // A share lock conflicts with the row-exclusive locks that inserts, updates and deletes take,
    // so it waits for those in flight and holds new ones off until commit.
    c.exec(QString::fromLatin1(kWaitForWritersSql));
    if (c.exec(QString::fromLatin1(kCloseSql), monthParams(year, month)) == 0)
        return Outcome::Duplicate;
    tx.commit();
    c.announce(Change::monthClose(month, year));
    return Outcome::Saved;
}

Outcome reopenMonth(Connection& c, int year, int month, const QString& reason) {
    if (!monthCloseAvailable(c))
        return Outcome::Unavailable;
    if (reason.trimmed().isEmpty())
        return Outcome::Empty;
    QVariantMap params = monthParams(year, month);
    // The trimmed reason is stored, so surrounding spaces never reach the record.
    params.insert(QStringLiteral("reason"), reason.trimmed());
    Transaction tx(c);
    if (c.exec(QString::fromLatin1(kReopenSql), params) == 0)
        return Outcome::NotFound;
    tx.commit();
    c.announce(Change::monthClose(month, year));
    return Outcome::Saved;
}

QString monthLabel(int year, int month) {
    // Month zero-padded to two digits, then the year: month 3 of 2026 gives "03.2026".
    return QStringLiteral("%1.%2").arg(month, 2, 10, QLatin1Char('0')).arg(year);
}

QString monthClosedText(int year, int month) { return monthClosedMessage(monthLabel(year, month)); }

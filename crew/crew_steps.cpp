#include "crew/crew_steps.h"

#include "closing/month_close.h"
#include "data/connection.h"
#include "shift/shift_record.h"
#include "timesheets/timesheet_rows.h"
#include "timesheets/worker_day.h"

#include <algorithm>
#include <optional>

namespace {
const char* const kCandidatesSql = "select id, fio from accounts_dep.person order by fio, id";
const QString kNotSaved = QStringLiteral("Бригада не записана, ни одна запись не сохранена:");

bool digitsOnly(const QString& text) {
    return std::all_of(text.begin(), text.end(), [](QChar c) { return c >= u'0' && c <= u'9'; });
}

// What is wrong with a worker's values before the database is asked; nothing when they may go.
// The longest numbers are those every value of that many digits fits its column with.
std::optional<Outcome> typedProblem(const Crew& crew, const CrewMember& m) {
    const struct {
        const QString& text;
        const char* caption;
        int digits;
    } fields[] = {{m.quantity, "Кол-во", 9}, {m.rejects, "Брак", 4}, {m.hours, "Время", 4}};
    QStringList missing;
    for (const auto& f : fields)
        if (f.text.isEmpty())
            missing << QString::fromUtf8(f.caption);
    if (crew.colourNeeded && m.colour == 0)
        missing << QStringLiteral("Цвет");
    if (!missing.isEmpty()) {
        Outcome o(Outcome::Empty);
        o.message = QStringLiteral("не заполнено: %1").arg(missing.join(QStringLiteral(", ")));
        return o;
    }
    for (const auto& f : fields) {
        if (!digitsOnly(f.text) || f.text.size() > f.digits) {
            Outcome o(Outcome::BadNumber);
            o.message = QStringLiteral("%1 «%2» — не целое неотрицательное число до %3 цифр")
                            .arg(QString::fromUtf8(f.caption), f.text)
                            .arg(f.digits);
            return o;
        }
    }
    return std::nullopt;
}

ShiftRecord recordOf(const Crew& crew, const CrewMember& m) {
    ShiftRecord r;
    r.workerId = m.workerId;
    r.productId = crew.productId;
    r.operId = crew.operId;
    r.price = crew.price;
    r.quantity = m.quantity;
    r.rejects = m.rejects;
    r.hours = m.hours;
    r.colour = crew.colourNeeded ? m.colour : 0;
    r.shift = crew.shift;
    r.date = crew.date;
    r.entered = crew.entered;
    return r;
}

// Every time-sheet row the crew writes, then every worker's day, each in one fixed order: two
// desks saving overlapping crews take them alike and never wait on each other crosswise, and no
// row's lock is taken while a day's is held.
QString crewLocksSql(const Crew& crew) {
    QList<TimesheetRowKey> rows;
    QList<int> workers;
    for (const CrewMember& m : crew.members) {
        rows << TimesheetRowKey::piecework(m.workerId, crew.shift, crew.date);
        workers << m.workerId;
    }
    std::sort(workers.begin(), workers.end());
    workers.erase(std::unique(workers.begin(), workers.end()), workers.end());
    QString sql = timesheetRowLocksSql(rows);
    for (int w : workers)
        sql += QStringLiteral(", ") + workerDayLockCall(w, crew.date);
    return sql;
}

struct Refusal {
    qsizetype index; // the worker's place in the crew
    QString fio;
    Outcome outcome;
};

Outcome refused(QList<Refusal> refusals) {
    std::stable_sort(refusals.begin(), refusals.end(),
                     [](const Refusal& a, const Refusal& b) { return a.index < b.index; });
    Outcome o = refusals.first().outcome;
    QStringList lines{kNotSaved};
    for (const Refusal& r : refusals)
        lines << QStringLiteral("%1: %2").arg(r.fio, r.outcome.message);
    o.message = lines.join(u'\n');
    return o;
}
} // namespace

QList<CrewCandidate> crewCandidates(Connection& c) {
    QList<CrewCandidate> out;
    const Rows rows = c.rows(QString::fromLatin1(kCandidatesSql));
    for (int i = 0; i < rows.size(); ++i)
        out << CrewCandidate{rows[i].integer(QStringLiteral("id")), rows[i].text(QStringLiteral("fio")).trimmed()};
    return out;
}

QList<long long> splitEvenly(long long total, int parts) {
    QList<long long> shares;
    if (parts <= 0)
        return shares;
    const long long each = total / parts;
    const long long rest = total % parts;
    for (int i = 0; i < parts; ++i)
        shares << each + (i < rest ? 1 : 0);
    return shares;
}

Outcome saveCrew(Connection& c, const Crew& crew) {
    if (crew.members.isEmpty()) {
        Outcome o(Outcome::Empty);
        o.message = QStringLiteral("В бригаде нет ни одного работника.");
        return o;
    }
    // Every worker's own problems first, so the foreman sees them all at once.
    QList<Refusal> refusals;
    QList<bool> typedWell;
    for (qsizetype i = 0; i < crew.members.size(); ++i) {
        const std::optional<Outcome> problem = typedProblem(crew, crew.members[i]);
        if (problem)
            refusals << Refusal{i, crew.members[i].fio, *problem};
        typedWell << !problem;
    }
    Transaction tx(c);
    c.scalar(crewLocksSql(crew));
    // Under the month's lock (shared, with the rows'), so the month cannot close meanwhile.
    if (dayInClosedMonth(c, crew.date)) {
        Outcome o(Outcome::MonthClosed);
        o.message = monthClosedText(crew.date.year(), crew.date.month());
        return o;
    }
    int saved = 0;
    for (qsizetype i = 0; i < crew.members.size(); ++i) {
        if (!typedWell[i])
            continue;
        const CrewMember& m = crew.members[i];
        const ShiftRecord record = recordOf(crew, m);
        // Inside the crew's transaction: each record sees the ones saved before it, so the same
        // worker twice is a duplicate too; its notices wait for the commit.
        Outcome outcome = saveShiftRecord(c, record);
        if (outcome == Outcome::Saved) {
            ++saved;
            continue;
        }
        outcome.message = shiftRecordRefusalText(outcome, record);
        refusals << Refusal{i, m.fio, outcome};
    }
    if (!refusals.isEmpty())
        return refused(refusals); // the transaction rolls back, its notices with it
    tx.commit();
    return Outcome(Outcome::Saved, saved);
}

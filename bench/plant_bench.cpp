// Everything that opens a month or a year, on a plant database of many years made by bench/make-plant
// (bench/run-all --plant makes it): the statements each window runs, through the program's own
// connection and datasets, and the headless commands as child processes. Each beside a reference
// measured in the same run: the same figures computed by one set-based statement written here (a
// period's records totalled once per worker, product or group), sent through libpq.
//   bench_plant <database> <label> [--quick] [--tabel PATH] [--timeout SECONDS] [--only TEXT]
// label names the database in the figures ("with upgrade.sql", "without"). A statement or command
// that takes longer than the timeout is stopped (its server statement cancelled) and shown as such;
// --only measures just the figures whose names hold the text.
#include "app/data_module.h"
#include "bench/bench_support.h"
#include "data/connection.h"
#include "data/dataset.h"
#include "data/db_error.h"
#include "maintenance/db_structure.h"
#include "refbooks/nomenclature_groups_steps.h"
#include "reports/report_layouts.h"
#include "shift/shift_record.h"
#include "timesheets/household_steps.h"
#include "timesheets/monthly_sheet.h"
#include "timesheets/nomenclature_sheet.h"
#include "timesheets/shift_sheet.h"

#include <QCoreApplication>
#include <QDate>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <libpq-fe.h>
#include <optional>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

extern char** environ;

namespace {
// The last full month and year of the plant make-plant makes by default.
constexpr int kMonth = 11, kYear = 2026, kYearOfReports = 2025;
const QDate kDay(2026, 11, 16); // a Monday

struct Settings {
    QString database, label, tabel;
    QString only; // measures only what the figure names with this text
    bool quick = false;
    int timeoutSeconds = 60;
    int runs() const { return quick ? 1 : 3; }
};

// A timing that may have been stopped: nullopt.
bool wanted(const Settings& s, const QString& what) { return s.only.isEmpty() || what.contains(s.only); }

using Ms = std::optional<double>;

QString msText(const Ms& ms, int timeoutSeconds) {
    if (!ms)
        return QStringLiteral("> %1 s (stopped)").arg(timeoutSeconds);
    return *ms >= 1000 ? QStringLiteral("%1 s").arg(*ms / 1000, 0, 'f', 2)
                       : QStringLiteral("%1 ms").arg(*ms, 0, 'f', 1);
}

// One line in the table's form: figure: what | time | baseline | baseline time | ratio | goal.
void figure(const Settings& s, const QString& what, const Ms& ms, const QString& baseline, const Ms& baseMs,
            const QString& goal) {
    QString ratio = QStringLiteral("-");
    if (ms && baseMs && *baseMs > 0)
        ratio = QString::number(*ms / *baseMs, 'f', 2);
    else if (!ms && baseMs && *baseMs > 0)
        ratio = QStringLiteral("> %1").arg(s.timeoutSeconds * 1000.0 / *baseMs, 0, 'f', 0);
    std::printf("figure: %s (%s) | %s | %s | %s | %s | %s\n", qPrintable(what), qPrintable(s.label),
                qPrintable(msText(ms, s.timeoutSeconds)), qPrintable(baseline),
                baseline == QLatin1String("-") ? "-" : qPrintable(msText(baseMs, s.timeoutSeconds)), qPrintable(ratio),
                qPrintable(goal));
    std::fflush(stdout);
}

// The median of runs of f; nullopt as soon as one run was stopped.
// The first run of a statement on a connection also pays its first use there (catalog look-ups,
// planning, prepared statements, the server compiling trigger functions): a first run under a
// second is a warm-up and not counted, on both sides alike; a slower one is counted.
Ms timed(const Settings& s, const std::function<bool()>& f) {
    std::vector<double> times;
    bool warm = false;
    while (static_cast<int>(times.size()) < s.runs()) {
        QElapsedTimer t;
        t.start();
        if (!f())
            return std::nullopt;
        const double ms = static_cast<double>(t.nsecsElapsed()) / 1e6;
        if (!warm && ms < 1000.0) {
            warm = true;
            continue;
        }
        warm = true;
        times.push_back(ms);
    }
    return median(times);
}

// The reference side: libpq, every value read as text.
class Reference {
public:
    explicit Reference(PGconn* pg, int timeoutSeconds) : pg_(pg) {
        exec(QStringLiteral("set statement_timeout = %1").arg(timeoutSeconds * 1000));
    }
    // Runs the statements (several separated by ';' allowed), reading every row; false when stopped.
    bool exec(const QString& sql) {
        if (!PQsendQuery(pg_, sql.toUtf8().constData()))
            return fail();
        bool ok = true;
        while (PGresult* r = PQgetResult(pg_)) {
            const ExecStatusType st = PQresultStatus(r);
            if (st == PGRES_TUPLES_OK) {
                for (int row = 0; row < PQntuples(r); ++row)
                    for (int col = 0; col < PQnfields(r); ++col)
                        (void)PQgetvalue(r, row, col);
                rows_ = PQntuples(r);
            } else if (st != PGRES_COMMAND_OK) {
                const QString state = QString::fromLatin1(PQresultErrorField(r, PG_DIAG_SQLSTATE));
                if (state != QLatin1String("57014"))
                    std::fprintf(stderr, "reference: %s\n", PQresultErrorMessage(r));
                ok = false;
            }
            PQclear(r);
        }
        return ok;
    }
    int rows() const { return rows_; }

private:
    bool fail() {
        std::fprintf(stderr, "reference: %s\n", PQerrorMessage(pg_));
        return false;
    }
    PGconn* pg_;
    int rows_ = 0;
};

// The program's side: a statement the server stopped at the timeout reads as false.
bool program(Connection& c, const std::function<void()>& f) {
    try {
        f();
        return true;
    } catch (const DbError& e) {
        if (c.inTransaction())
            c.rollback();
        if (!e.text().contains(QStringLiteral("statement timeout")) && !e.text().contains(QStringLiteral("тайм-аут")) &&
            !e.text().contains(QStringLiteral("57014")))
            std::fprintf(stderr, "program: %s\n", qPrintable(e.text()));
        return false;
    }
}

void openDataset(Dataset& ds) {
    ds.close();
    ds.open();
}

QString lit(const QDate& d) { return QStringLiteral("date '%1'").arg(d.toString(Qt::ISODate)); }

// Worker codes: a worker's records carry his id or, for an old worker, his old code.
const char* const kCodes =
    "codes as (select id, id as code from cmn_contractor.person union all select id, s_code::integer from "
    "cmn_contractor.person where s_code ~ '^[0-9]+$' and s_code::integer <> id)";

// A monthly sheet as the window shows it: one line per worker (and night flag for the household
// work) of the month's time-sheet rows of its kind, joined by the worker's id, with the days summed
// over the line's rows, the month's hours, money and money per hour of the line's work, and the four
// footer totals of the priced records (piece work, household work, average piecework, all).
QString referenceSheet(SheetMode mode, const QDate& from, const QDate& to) {
    const QString month = QStringLiteral("h.month = %1 and h.year = %2").arg(from.month()).arg(from.year());
    const QString records = QStringLiteral("data >= %1 and data < %2").arg(lit(from), lit(to));
    const QString householdRecords = QStringLiteral("d_date >= %1 and d_date < %2").arg(lit(from), lit(to));
    const bool household = mode == SheetMode::Household || mode == SheetMode::AveragePiecework;
    QStringList days;
    for (int d = 1; d <= 31; ++d)
        days << QStringLiteral("sum(h.d%1)").arg(d);
    // The piece work per worker where the lines show it, else its month's total alone; the
    // household work per worker, kind and night flag where the lines show it, else per kind.
    const QString piece =
        household ? QStringLiteral("piece as (select sum((kol_vo - brak) * cena) filter (where cena > 0 and kol_vo > "
                                   "0) as priced from accounts_dep.smena where %1)")
                        .arg(records)
                  : QStringLiteral("piece as (select w_id, sum(time) as hours, sum((kol_vo - brak) * cena) as money, "
                                   "sum((kol_vo - brak) * cena) filter (where cena > 0 and kol_vo > 0) as priced from "
                                   "accounts_dep.smena where %1 group by w_id)")
                        .arg(records);
    const QString work =
        mode == SheetMode::Piecework
            ? QStringLiteral("work as (select id_o, sum(cnt * price) filter (where cnt > 0 and price > 0) as priced "
                             "from accounts_dep.fatigue where %1 group by id_o)")
                  .arg(householdRecords)
            : QStringLiteral("work as (select id_p, id_o, coalesce(i_night, 0) as night, sum(cnt) as hours, sum(cnt * "
                             "price) as money, sum(cnt * price) filter (where cnt > 0 and price > 0) as priced from "
                             "accounts_dep.fatigue where %1 group by id_p, id_o, coalesce(i_night, 0))")
                  .arg(householdRecords);
    const QString foot =
        QStringLiteral(
            "foot as materialized (select a.priced as price, (select sum(priced) from work where id_o = 7777) as "
            "price7, (select sum(priced) from work where id_o = 7778) as price8, (select sum(priced) from "
            "work) as household from (select %1 as priced) a)")
            .arg(household ? QStringLiteral("(select priced from piece)")
                           : QStringLiteral("(select sum(priced) from piece)"));
    const QString footer =
        QStringLiteral("foot.price::numeric(100, 2), foot.price7::numeric(100, 2), foot.price8::numeric(100, 2), case "
                       "when foot.price is null and foot.household is null then null else (coalesce(foot.price, 0) + "
                       "coalesce(foot.household, 0))::numeric(20, 2) end");
    const QString footGroup = QStringLiteral("foot.price, foot.price7, foot.price8, foot.household");
    const QString head = QStringLiteral("with %1, %2, %3 ").arg(piece, work, foot);
    switch (mode) {
    case SheetMode::Piecework:
        return head + QStringLiteral("select p.s_caption, p.id, piece.hours, piece.money::numeric(10, 2), "
                                     "coalesce(piece.money / nullif(piece.hours, 0), 0)::numeric(10, 2), %1, %2 from "
                                     "accounts_dep.h_tabel h join cmn_contractor.person p on p.id = h.w_id left join "
                                     "piece on piece.w_id = p.id cross join foot where %3 and h.i_type = 0 group by "
                                     "p.id, p.s_caption, piece.hours, piece.money, %4 order by p.s_caption")
                          .arg(footer, days.join(QStringLiteral(", ")), month, footGroup);
    case SheetMode::Household:
    case SheetMode::AveragePiecework:
        return head + QStringLiteral("select p.s_caption, p.id, h.i_night, work.hours, work.money::numeric(10, 2), "
                                     "coalesce(work.money / nullif(work.hours, 0), 0)::numeric(10, 2), %1, %2 from "
                                     "accounts_dep.h_tabel h join cmn_contractor.person p on p.id = h.w_id left join "
                                     "work on work.id_p = p.id and work.id_o = h.i_type and work.night = h.i_night "
                                     "cross join foot where %3 and h.i_type = %4 group by p.id, p.s_caption, "
                                     "h.i_night, work.hours, work.money, %5 order by p.s_caption")
                          .arg(footer, days.join(QStringLiteral(", ")), month)
                          .arg(mode == SheetMode::Household ? 7777 : 7778)
                          .arg(footGroup);
    case SheetMode::General: break;
    }
    return QStringLiteral("with %1, %2, %3, ").arg(piece, work, foot) +
           QStringLiteral("total as (select w_id, sum(money) as money, sum(hours) as hours from (select w_id, "
                          "money::numeric(10, 2) as money, hours from piece union all select id_p, "
                          "sum(money)::numeric(10, 2), sum(hours) from work group by id_p) m group by w_id) "
                          "select p.s_caption, p.id, total.hours, total.money, %1, %2 from accounts_dep.h_tabel "
                          "h join cmn_contractor.person p on p.id = h.w_id left join total on total.w_id = p.id "
                          "cross join foot where %3 group by p.id, p.s_caption, total.hours, total.money, %4 "
                          "order by p.s_caption")
               .arg(footer, days.join(QStringLiteral(", ")), month, footGroup);
}

// A period's records totalled once, as the report shows them. By product: per product name,
// operation and colour. By worker: the lines of the workers whose code the records carry (the
// reports match a record's worker by his code alone), per product group (summary) or mark
// (detailed), operation kind and name and colour, with the worker's household and average-piecework
// amounts of the period (the summary's per group as well), and the period's totals of both over every
// household record, in the report's order.
QString referenceReport(bool byWorker, bool detailed, const QDate& from, const QDate& to) {
    const QString period = QStringLiteral("s.data >= %1 and s.data < %2").arg(lit(from), lit(to));
    if (!byWorker)
        return QStringLiteral("select g.s_caption, v.vid, o.naimen, s.color%1, sum(s.kol_vo - s.brak) as pieces, "
                              "sum((s.kol_vo - s.brak) * s.cena) as money, sum(s.time) as hours, sum((s.kol_vo - "
                              "s.brak) * g.massa) as mass from accounts_dep.smena s join cmn_gds_and_srv.gds_and_srv g "
                              "on g.id = s.i_id join accounts_dep.oper o on o.id = s.o_id join accounts_dep.vid_oper v "
                              "on v.id = o.vid where %2 group by g.s_caption, v.vid, o.naimen, s.color%1 order by 1, 2")
            .arg(detailed ? QStringLiteral(", s.w_id") : QString(), period);
    const QString records = QStringLiteral(
        "from accounts_dep.smena s join cmn_contractor.person p on s.w_id = p.s_code::integer join "
        "cmn_gds_and_srv.gds_and_srv g on g.id = s.i_id left join cmn_classifier.item i on i.id = g.id_class_item "
        "join accounts_dep.oper o on o.id = s.o_id join accounts_dep.vid_oper v on v.id = o.vid where ");
    const QString householdRecords =
        QStringLiteral("from accounts_dep.fatigue f where f.d_date >= %1 and f.d_date < %2").arg(lit(from), lit(to));
    if (!detailed)
        return QStringLiteral(
                   "with work as (select p.s_caption, s.w_id, i.id as id_nom, i.s_caption as nom, v.vid, o.naimen, "
                   "s.color, sum(s.kol_vo - s.brak) as pieces, sum((s.kol_vo - s.brak) * s.cena) as money %1 %2 "
                   "group by p.s_caption, s.w_id, i.id, i.s_caption, v.vid, o.naimen, s.color), household as "
                   "(select f.id_p, f.id_nom, sum(f.cnt * f.price) filter (where f.id_o = 7777) as kind7, "
                   "sum(f.cnt * f.price) filter (where f.id_o = 7778) as kind8, sum(sum(f.cnt * f.price)) over "
                   "(partition by f.id_p) as worker, sum(sum(f.cnt * f.price) filter (where f.id_o = 7777)) over () "
                   "as all7, sum(sum(f.cnt * f.price) filter (where f.id_o = 7778)) over () as all8 %3 group by "
                   "f.id_p, f.id_nom) select w.*, g.kind7, g.kind8, h.worker, a.all7, a.all8 from work w left join "
                   "household g on g.id_p = w.w_id and g.id_nom = w.id_nom left join (select distinct id_p, worker "
                   "from household) h on h.id_p = w.w_id cross join (select max(all7) as all7, max(all8) as all8 "
                   "from household) a order by w.s_caption, w.nom")
            .arg(records, period, householdRecords);
    QStringList amounts;
    for (const char* kind : {"7777", "7778"})
        for (const char* night : {"coalesce(f.i_night, 0) = 0", "f.i_night = 1"})
            for (const char* value : {"f.cnt", "f.cnt * f.price"})
                amounts << QStringLiteral("sum(%1) filter (where f.id_o = %2 and %3) as a%4")
                               .arg(QString::fromLatin1(value), QString::fromLatin1(kind), QString::fromLatin1(night))
                               .arg(amounts.size());
    return QStringLiteral(
               "with work as (select p.s_caption, s.w_id, g.s_caption as marka, v.vid, o.naimen, s.color, "
               "sum(s.time) as hours, sum(s.kol_vo) as pieces, sum(s.brak) as rejects, sum((s.kol_vo - s.brak) * "
               "s.cena) as money %1 %2 group by p.s_caption, s.w_id, g.s_caption, v.vid, o.naimen, s.color), "
               "household as (select f.id_p, %3, sum(sum(f.cnt * f.price) filter (where f.id_o = 7777)) over () as "
               "all7, sum(sum(f.cnt * f.price) filter (where f.id_o = 7778)) over () as all8 %4 group by f.id_p) "
               "select w.*, h.*, a.all7, a.all8 from work w left join household h on h.id_p = w.w_id cross join "
               "(select max(all7) as all7, max(all8) as all8 from household) a order by w.s_caption, w.marka, w.vid, "
               "w.naimen")
        .arg(records, period, amounts.join(QStringLiteral(", ")), householdRecords);
}

// A child process: wall time, peak resident memory and exit status; stopped at the timeout.
struct ChildRun {
    Ms ms;
    long peakKb = 0;
    bool ok = false;
};

ChildRun runChild(const Settings& s, const QStringList& args, const QString& program = {},
                  const QStringList& environment = {}) {
    std::vector<QByteArray> bytes;
    bytes.reserve(static_cast<size_t>(args.size()) + 1);
    bytes.push_back((program.isEmpty() ? s.tabel : program).toLocal8Bit());
    for (const QString& a : args)
        bytes.push_back(a.toLocal8Bit());
    std::vector<char*> argv;
    argv.reserve(bytes.size() + 1);
    for (QByteArray& b : bytes)
        argv.push_back(b.data());
    argv.push_back(nullptr);
    std::vector<QByteArray> extra;
    for (const QString& e : environment)
        extra.push_back(e.toLocal8Bit());
    std::vector<char*> env;
    for (char** e = environ; *e; ++e)
        env.push_back(*e);
    for (QByteArray& e : extra)
        env.push_back(e.data());
    env.push_back(nullptr);
    QElapsedTimer t;
    t.start();
    pid_t pid = 0;
    if (posix_spawn(&pid, argv[0], nullptr, nullptr, argv.data(), env.data()) != 0) {
        std::fprintf(stderr, "cannot start %s\n", argv[0]);
        return {};
    }
    ChildRun run;
    // The child's own high-water mark, read while it runs: the rusage a wait gives also counts the
    // memory of this benchmark, which the child's start shared before it loaded its program.
    const QByteArray statusFile = "/proc/" + QByteArray::number(pid) + "/status";
    long peakKb = 0;
    for (;;) {
        int status = 0;
        rusage usage{};
        if (FILE* f = std::fopen(statusFile.constData(), "r")) {
            char line[256];
            while (std::fgets(line, sizeof line, f))
                if (std::strncmp(line, "VmHWM:", 6) == 0)
                    peakKb = std::max(peakKb, std::strtol(line + 6, nullptr, 10));
            std::fclose(f);
        }
        const pid_t done = wait4(pid, &status, WNOHANG, &usage);
        if (done == pid) {
            run.ms = static_cast<double>(t.nsecsElapsed()) / 1e6;
            run.peakKb = peakKb;
            run.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
            if (!run.ok)
                std::fprintf(stderr, "%s %s: exit status %d\n", argv[0], qPrintable(args.join(u' ')), status);
            return run;
        }
        if (t.elapsed() > s.timeoutSeconds * 1000LL) {
            kill(pid, SIGKILL);
            waitpid(pid, &status, 0);
            return run;
        }
        usleep(1000);
    }
}

// Median of the runs of a headless command; stopped at the first run that was stopped.
ChildRun headless(const Settings& s, const QStringList& args, PGconn* admin) {
    std::vector<double> times;
    ChildRun last;
    for (int i = 0; i < s.runs(); ++i) {
        last = runChild(s, args);
        if (!last.ms) {
            // A killed client leaves its statement running on the server: end it there too.
            PQclear(PQexec(admin, QStringLiteral("select pg_cancel_backend(pid) from pg_stat_activity where datname = "
                                                 "'%1' and pid <> pg_backend_pid()")
                                      .arg(s.database)
                                      .toUtf8()
                                      .constData()));
            return last;
        }
        times.push_back(*last.ms);
    }
    last.ms = median(times);
    return last;
}

// A headless command against a reference that pays what it pays beyond its statement: psql started,
// connected, running the same reference statement into a CSV file, timed as the command is.
void againstPsql(const Settings& s, const QString& what, const ChildRun& command, const QString& sql,
                 const QString& file, const QString& goal) {
    if (sql.isEmpty())
        return;
    static const QString psql = QStandardPaths::findExecutable(QStringLiteral("psql"));
    if (psql.isEmpty()) {
        std::fprintf(stderr, "psql not found: no reference into a file\n");
        return;
    }
    const ConnectionParams p = connectionParams(s.database, QStringLiteral("127.0.0.1"));
    const QStringList args = {QStringLiteral("-X"), QStringLiteral("-q"),
                              QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"),
                              QStringLiteral("-h"), p.server,
                              QStringLiteral("-p"), QString::number(p.port),
                              QStringLiteral("-U"), p.user,
                              QStringLiteral("-d"), p.database,
                              QStringLiteral("-c"), QStringLiteral("\\copy (%1) to '%2' csv header").arg(sql, file)};
    const QStringList env = {QStringLiteral("PGPASSWORD=") + p.password,
                             QStringLiteral("PGOPTIONS=-c statement_timeout=%1").arg(s.timeoutSeconds * 1000)};
    std::vector<double> times;
    Ms ms;
    for (int i = 0; i < s.runs(); ++i) {
        const ChildRun run = runChild(s, args, psql, env);
        if (!run.ms || !run.ok)
            break;
        times.push_back(*run.ms);
    }
    if (times.size() == static_cast<size_t>(s.runs()))
        ms = median(times);
    figure(s, what + QStringLiteral(" against psql into a file"), command.ms, QStringLiteral("psql \\copy to CSV"), ms,
           goal);
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    Settings s;
    const QStringList args = QCoreApplication::arguments().mid(1);
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        if (a == QLatin1String("--quick"))
            s.quick = true;
        else if (a == QLatin1String("--tabel") && i + 1 < args.size())
            s.tabel = args[++i];
        else if (a == QLatin1String("--only") && i + 1 < args.size())
            s.only = args[++i];
        else if (a == QLatin1String("--timeout") && i + 1 < args.size())
            s.timeoutSeconds = args[++i].toInt();
        else if (s.database.isEmpty())
            s.database = a;
        else
            s.label = a;
    }
    if (s.database.isEmpty()) {
        std::fprintf(stderr,
                     "usage: bench_plant <database> <label> [--quick] [--tabel PATH] [--timeout S] [--only TEXT]\n");
        return 2;
    }
    if (s.label.isEmpty())
        s.label = s.database;
    if (s.tabel.isEmpty())
        s.tabel = QCoreApplication::applicationDirPath() + QStringLiteral("/../tabel");
    onLocalCluster(s.database);

    std::unique_ptr<Connection> connection = connectToCluster(s.database);
    Connection& c = *connection;
    c.exec(QStringLiteral("set statement_timeout = %1").arg(s.timeoutSeconds * 1000));
    const ConnectionParams p = connectionParams(s.database, QStringLiteral("127.0.0.1"));
    const QByteArray conninfo = QStringLiteral("host=%1 port=%2 dbname=%3 user=%4 password=%5")
                                    .arg(p.server)
                                    .arg(p.port)
                                    .arg(p.database, p.user, p.password)
                                    .toUtf8();
    PGconn* pg = PQconnectdb(conninfo.constData());
    PGconn* admin = PQconnectdb(conninfo.constData());
    if (PQstatus(pg) != CONNECTION_OK || PQstatus(admin) != CONNECTION_OK) {
        std::fprintf(stderr, "libpq: %s\n", PQerrorMessage(pg));
        return 1;
    }
    Reference ref(pg, s.timeoutSeconds);
    // The goals differ for a plant that ran db/upgrade.sql and one that did not.
    const bool indexed = missingOptionalIndexes(c).isEmpty();
    std::fprintf(stderr, "%s: %s shift records, %s household records, %s time-sheet rows\n", qPrintable(s.database),
                 qPrintable(c.scalar(QStringLiteral("select count(*) from accounts_dep.smena")).toString()),
                 qPrintable(c.scalar(QStringLiteral("select count(*) from accounts_dep.fatigue")).toString()),
                 qPrintable(c.scalar(QStringLiteral("select count(*) from accounts_dep.h_tabel")).toString()));

    const QDate monthFrom(kYear, kMonth, 1), monthTo = monthFrom.addMonths(1);
    const QDate yearFrom(kYearOfReports, 1, 1), yearTo = yearFrom.addYears(1);
    const QString monthGoal = indexed ? QStringLiteral("≤ 1.5, < 1 s") : QStringLiteral("< 3 s");
    const QString yearGoal = indexed ? QStringLiteral("≤ 2") : QStringLiteral("-");
    const QString setBased = QStringLiteral("one set-based statement");

    // The four monthly sheets: the sheet, whose rows carry the footer totals the window shows.
    const struct {
        SheetMode mode;
        const char* name;
        const char* command;
    } sheets[] = {{SheetMode::Piecework, "monthly sheet, piece work", "piecework"},
                  {SheetMode::Household, "monthly sheet, household work", "household"},
                  {SheetMode::AveragePiecework, "monthly sheet, average piecework", "average"},
                  {SheetMode::General, "monthly sheet, general", "general"}};
    QTemporaryDir out;
    std::map<QString, Ms> references;
    std::map<QString, QString> referenceSql; // for the headless commands' reference into a file
    for (const auto& sheet : sheets) {
        if (!wanted(s, QString::fromLatin1(sheet.name)))
            continue;
        Dataset ds(c, QStringLiteral("sheet"), monthlySheetSql(sheet.mode));
        const Ms mine = timed(s, [&] {
            return program(c, [&] {
                setSheetParams(ds, sheet.mode, kMonth, kYear);
                openDataset(ds);
            });
        });
        const QString refSql = referenceSheet(sheet.mode, monthFrom, monthTo);
        const Ms base = timed(s, [&] { return ref.exec(refSql); });
        references[QString::fromLatin1(sheet.command)] = base;
        referenceSql[QString::fromLatin1(sheet.command)] = refSql;
        figure(s, QStringLiteral("%1: window statement").arg(QString::fromLatin1(sheet.name)), mine, setBased, base,
               monthGoal);
    }
    // The sheet by shifts and the average piecework by nomenclature group.
    if (wanted(s, QStringLiteral("sheet by shifts: window statements")) ||
        wanted(s, QStringLiteral("sheet by nomenclature group: window statement"))) {
        // The window's three tabs from one statement, and the month's totals it prints and exports.
        Dataset all(c, QStringLiteral("shifts"), shiftSheetsSql());
        std::vector<std::unique_ptr<Dataset>> tabs;
        for (int shift = 1; shift <= 3; ++shift)
            tabs.push_back(std::make_unique<Dataset>(c, QStringLiteral("shift")));
        Dataset totals(c, QStringLiteral("totals"), monthTotalsSql());
        const Ms mine = timed(s, [&] {
            return program(c, [&] {
                setShiftSheetParams(all, kMonth, kYear);
                openDataset(all);
                for (int shift = 1; shift <= 3; ++shift)
                    openShiftSheet(*tabs[static_cast<size_t>(shift - 1)], all, shift);
                setMonthTotalsParams(totals, kMonth, kYear);
                openDataset(totals);
            });
        });
        const QString refSql =
            QStringLiteral("with %1 select s.smena, p.s_caption, sum(s.time) as hours, sum((s.kol_vo - s.brak) * "
                           "s.cena) as money, sum((s.kol_vo - s.brak) * s.cena) / nullif(sum(s.time), 0) as price "
                           "from accounts_dep.smena s join codes c on c.code = s.w_id join cmn_contractor.person p on "
                           "p.id = c.id where s.data >= %2 and s.data < %3 group by grouping sets ((s.smena, "
                           "p.s_caption), (p.s_caption)) order by 1, 2")
                .arg(QString::fromLatin1(kCodes), lit(monthFrom), lit(monthTo));
        const Ms base = timed(s, [&] { return ref.exec(refSql); });
        references[QStringLiteral("shifts")] = base;
        referenceSql[QStringLiteral("shifts")] = refSql;
        figure(s, QStringLiteral("sheet by shifts: window statements"), mine, setBased, base, monthGoal);

        Dataset groups(c, QStringLiteral("groups"), nomenclatureSheetSql());
        const Ms mineGroups = timed(s, [&] {
            return program(c, [&] {
                setNomenclatureSheetMonth(groups, kMonth, kYear);
                openDataset(groups);
            });
        });
        // Its lines: a group's worker by night flag, with the days, hours, money and money per hour.
        QStringList groupDays;
        for (int d = 1; d <= 31; ++d)
            groupDays << QStringLiteral("sum(f.cnt) filter (where f.day = %1)").arg(d);
        const QString groupSql =
            QStringLiteral("select i.s_caption, p.s_caption, coalesce(f.i_night, 0), sum(f.cnt) as hours, sum(f.cnt * "
                           "f.price)::numeric(10, 2) as money, coalesce(sum(f.cnt * f.price) / nullif(sum(f.cnt), 0), "
                           "0)::numeric(10, 2), %1 from (select *, extract(day from d_date)::integer as day from "
                           "accounts_dep.fatigue where id_o = 7778 and d_date >= %2 and d_date < %3 offset 0) f join "
                           "cmn_contractor.person p on p.id = f.id_p left join cmn_classifier.item i on i.id = "
                           "f.id_nom group by i.id, i.s_caption, p.id, p.s_caption, coalesce(f.i_night, 0) order by "
                           "i.id is null, 1, 2")
                .arg(groupDays.join(QStringLiteral(", ")), lit(monthFrom), lit(monthTo));
        const Ms baseGroups = timed(s, [&] { return ref.exec(groupSql); });
        references[QStringLiteral("nomenclature")] = baseGroups;
        referenceSql[QStringLiteral("nomenclature")] = groupSql;
        figure(s, QStringLiteral("sheet by nomenclature group: window statement"), mineGroups, setBased, baseGroups,
               monthGoal);
    }
    // The headless sheets, whole (statements, layout and the workbook written).
    for (const char* command : {"piecework", "household", "average", "general", "shifts", "nomenclature"}) {
        if (!wanted(s, QStringLiteral("tabel timesheet %1").arg(QString::fromLatin1(command))))
            continue;
        const QString file = out.filePath(QStringLiteral("%1.xlsx").arg(QString::fromLatin1(command)));
        const ChildRun run =
            headless(s,
                     {QStringLiteral("timesheet"), QString::fromLatin1(command), QStringLiteral("--month"),
                      QString::number(kMonth), QStringLiteral("--year"), QString::number(kYear),
                      QStringLiteral("--out"), file, s.database, QStringLiteral("127.0.0.1")},
                     admin);
        figure(s, QStringLiteral("tabel timesheet %1 (headless)").arg(QString::fromLatin1(command)), run.ms, setBased,
               references[QString::fromLatin1(command)], monthGoal);
        againstPsql(s, QStringLiteral("tabel timesheet %1 (headless)").arg(QString::fromLatin1(command)), run,
                    referenceSql[QString::fromLatin1(command)], file + QStringLiteral(".csv"), monthGoal);
    }

    // The period reports: their statements through the layouts' datasets, then the headless commands.
    const struct {
        ReportKind kind;
        const char* command;
        bool byWorker, detailed;
    } reports[] = {{ReportKind::WorkerSummary, "worker", true, false},
                   {ReportKind::WorkerDetail, "worker-detail", true, true},
                   {ReportKind::ProductSummary, "product", false, false},
                   {ReportKind::ProductDetail, "product-detail", false, true}};
    for (const bool year : {false, true}) {
        const QDate from = year ? yearFrom : monthFrom, to = year ? yearTo : monthTo;
        const QString period = year ? QStringLiteral("a year") : QStringLiteral("a month");
        const QString goal = year ? yearGoal : monthGoal;
        for (const auto& r : reports) {
            if (!wanted(s, QStringLiteral("report %1, %2").arg(QString::fromLatin1(r.command), period)))
                continue;
            ReportLayout layout(c, r.kind);
            const Ms mine = timed(s, [&] {
                return program(c, [&] {
                    Dataset& ds = layout.dataset();
                    ds.close();
                    setPeriodParams(ds, from, to);
                    ds.open();
                });
            });
            layout.dataset().close();
            const QString refSql = referenceReport(r.byWorker, r.detailed, from, to);
            const Ms base = timed(s, [&] { return ref.exec(refSql); });
            figure(s, QStringLiteral("report %1, %2: statement").arg(QString::fromLatin1(r.command), period), mine,
                   setBased, base, goal);
            const QString file = out.filePath(QStringLiteral("%1.pdf").arg(QString::fromLatin1(r.command)));
            const ChildRun run = headless(s,
                                          {QStringLiteral("report"), QString::fromLatin1(r.command),
                                           QStringLiteral("--from"), from.toString(QStringLiteral("dd.MM.yyyy")),
                                           QStringLiteral("--to"), to.toString(QStringLiteral("dd.MM.yyyy")),
                                           QStringLiteral("--out"), file, s.database, QStringLiteral("127.0.0.1")},
                                          admin);
            figure(s, QStringLiteral("tabel report %1, %2 (headless)").arg(QString::fromLatin1(r.command), period),
                   run.ms, setBased, base, goal);
            againstPsql(s, QStringLiteral("tabel report %1, %2 (headless)").arg(QString::fromLatin1(r.command), period),
                        run, refSql, file + QStringLiteral(".csv"), goal);
            if (year && r.kind == ReportKind::WorkerSummary && run.ms) {
                const double pdfMb = static_cast<double>(QFileInfo(file).size()) / 1048576.0;
                const double peakMb = static_cast<double>(run.peakKb) / 1024.0;
                std::printf("figure: tabel report worker, a year: peak RSS (%s) | %.1f MB | its PDF file | %.1f MB | "
                            "%.2f | ≤ 2\n",
                            qPrintable(s.label), peakMb, pdfMb, pdfMb > 0 ? peakMb / pdfMb : 0.0);
                // Most of that is the program started with Qt, its fonts and a connection: the same
                // command over a period without records shows how much; the rest is the report's own.
                const ChildRun empty =
                    runChild(s, {QStringLiteral("report"), QString::fromLatin1(r.command), QStringLiteral("--from"),
                                 QStringLiteral("01.01.1990"), QStringLiteral("--to"), QStringLiteral("01.02.1990"),
                                 QStringLiteral("--out"), out.filePath(QStringLiteral("empty.pdf")), s.database,
                                 QStringLiteral("127.0.0.1")});
                if (empty.peakKb > 0) {
                    const double ownMb = static_cast<double>(run.peakKb - empty.peakKb) / 1024.0;
                    std::printf("figure: tabel report worker, a year: peak RSS above the same command's over an empty "
                                "period, %.1f MB (%s) | %.1f MB | its PDF file | %.1f MB | %.2f | ≤ 2\n",
                                static_cast<double>(empty.peakKb) / 1024.0, qPrintable(s.label), ownMb, pdfMb,
                                pdfMb > 0 ? ownMb / pdfMb : 0.0);
                }
                std::fflush(stdout);
            }
        }
    }

    // "Расчитать ср.сд." of the month, rolled back after each run.
    if (wanted(s, QStringLiteral("\"Расчитать ср.сд.\""))) {
        const Ms mine = timed(s, [&] {
            return program(c, [&] {
                c.begin();
                recomputeAveragePiecework(c, kMonth, kYear);
                c.rollback();
            });
        });
        const QString refSql =
            QStringLiteral("begin; with rate as (select w_id, sum((kol_vo - brak) * cena) as money, sum(kol_vo - brak) "
                           "as pieces, sum(time) as hours from accounts_dep.smena where data >= %1 and data < %2 group "
                           "by w_id) update accounts_dep.fatigue f set price = coalesce(case when coalesce(r.hours, 0) "
                           "= 0 then 0 else (r.money * (1 + coalesce(f.i_holiday, 0) + coalesce(f.i_night, 0) * 0.2) "
                           "/ r.hours) end, 0)::numeric(10, 2) from accounts_dep.fatigue f0 left join rate r on "
                           "r.w_id = f0.id_p where f0.id = f.id and f.i_mnth = %3 and f.i_year = %4 and f.id_o = "
                           "7778; rollback")
                .arg(lit(monthFrom), lit(monthTo))
                .arg(kMonth)
                .arg(kYear);
        const Ms base = timed(s, [&] { return ref.exec(refSql); });
        figure(s, QStringLiteral("\"Расчитать ср.сд.\", a month"), mine, setBased, base,
               indexed ? QStringLiteral("≤ 2") : QStringLiteral("< 3 s"));
    }
    // The shift log of a day: the four shifts' lists as the main window reads them.
    if (wanted(s, QStringLiteral("shift log"))) {
        Dataset day(c, QStringLiteral("SmenaDay"), TDataModule6::smenaDaySql());
        std::vector<std::unique_ptr<Dataset>> logs;
        for (int shift = 1; shift <= 4; ++shift) {
            logs.push_back(std::make_unique<Dataset>(c, QStringLiteral("Smena"), TDataModule6::smenaSql(shift)));
            logs.back()->setParam(QStringLiteral("data"), kDay);
            logs.back()->setParam(QStringLiteral("ok"), QStringLiteral("ta"));
        }
        const std::array<Dataset*, 4> four{logs[0].get(), logs[1].get(), logs[2].get(), logs[3].get()};
        const Ms mine = timed(s, [&] {
            return program(c, [&] {
                for (Dataset* d : four)
                    d->close();
                TDataModule6::openShiftLogs(day, four);
            });
        });
        const QString refSql =
            QStringLiteral(
                "with %1 select s.*, p.s_caption, g.s_caption, v.vid, case o.naimen when 0 then 'Готовая "
                "продукция' else 'Заготовки' end, o.naimen, round((s.kol_vo - s.brak) * s.cena::numeric, 2) "
                "from accounts_dep.smena s join codes c on c.code = s.w_id join cmn_contractor.person p on "
                "p.id = c.id join cmn_gds_and_srv.gds_and_srv g on g.id = s.i_id join accounts_dep.oper o on "
                "o.id = s.o_id join accounts_dep.vid_oper v on v.id = o.vid where s.data = %2 and s.ok <> "
                "'ta' order by s.smena, p.s_caption, g.s_caption, v.vid, o.naimen, s.color")
                .arg(QString::fromLatin1(kCodes), lit(kDay));
        const Ms base = timed(s, [&] { return ref.exec(refSql); });
        figure(s, QStringLiteral("shift log of a day, 4 shifts"), mine, setBased, base, monthGoal);
    }
    // A record saved unchanged (its day rolled up again), rolled back after each run.
    if (wanted(s, QStringLiteral("shift record save"))) {
        const int id = c.scalar(QStringLiteral("select min(id) from accounts_dep.smena where data = :d and smena = 1"),
                                {{QStringLiteral("d"), kDay}})
                           .toInt();
        const std::optional<ShiftRecordView> view = readShiftRecord(c, id);
        if (view) {
            const Ms mine = timed(s, [&] {
                return program(c, [&] {
                    c.begin();
                    (void)saveShiftRecord(c, view->record);
                    c.rollback();
                });
            });
            const ShiftRecord& r = view->record;
            const QString refSql =
                QStringLiteral("begin; update accounts_dep.smena set time = time where id = %1; update "
                               "accounts_dep.h_tabel set d%2 = (select sum(time) from accounts_dep.smena where w_id = "
                               "%3 and data = %4 and smena = %5) where w_id = %3 and smena = %5 and month = %6 and "
                               "year = %7; rollback")
                    .arg(id)
                    .arg(r.date.day())
                    .arg(r.workerId)
                    .arg(lit(r.date))
                    .arg(r.shift)
                    .arg(r.date.month())
                    .arg(r.date.year());
            const Ms base = timed(s, [&] { return ref.exec(refSql); });
            figure(s, QStringLiteral("shift record save with its roll-up"), mine, setBased, base, monthGoal);
        }
    }
    // The nomenclature-group delete check on a group in use (refused, nothing deleted).
    if (wanted(s, QStringLiteral("nomenclature-group delete check"))) {
        const int group = c.scalar(QStringLiteral("select min(id_nom) from accounts_dep.fatigue")).toInt();
        const Ms mine = timed(s, [&] { return program(c, [&] { (void)deleteNomenclatureGroup(c, group); }); });
        const QString refSql =
            QStringLiteral("select exists (select 1 from cmn_gds_and_srv.gds_and_srv where id_class_item = %1), "
                           "exists (select 1 from accounts_dep.fatigue where id_nom = %1), exists (select 1 from "
                           "accounts_dep.smena s join cmn_gds_and_srv.gds_and_srv g on g.id = s.i_id where "
                           "g.id_class_item = %1)")
                .arg(group);
        const Ms base = timed(s, [&] { return ref.exec(refSql); });
        figure(s, QStringLiteral("nomenclature-group delete check"), mine, setBased, base, QStringLiteral("-"));
    }
    PQfinish(pg);
    PQfinish(admin);
    return 0;
}

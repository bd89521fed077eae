// Many desks at once: several processes, each with its own connection, save, change (also moving
// records to another worker, day or shift) and delete shift records and household records, rebuild
// the month and accept records, all on the same few workers and days, bounded in count and time.
// Afterwards the database must hold: one time-sheet row per key, every day cell equal to the sum of
// its records, the duplicate rule kept, as many shift records as the desks said they added and
// removed, and no deadlock or refused statement. Prints the counts; exit status 0 when all holds.
//
//   bench_load [--processes 8] [--ops 400] [--seconds 60] [--keep]
// Needs the local cluster with the template database: scripts/db start && scripts/db template.
#include "app/data_module.h"
#include "bench/bench_support.h"
#include "data/connection.h"
#include "data/dataset.h"
#include "data/db_error.h"
#include "shift/shift_record.h"
#include "timesheets/household_steps.h"
#include "timesheets/timesheet_rebuild.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QProcess>
#include <QRandomGenerator>
#include <cstdio>
#include <map>

namespace {
// All four of these constants keep the number of distinct worker, day and colour keys small, so
// concurrent desks keep touching the same time-sheet rows and the same duplicate keys.
constexpr int kWorkers = 4; // few workers, days and colours: the desks collide on purpose
constexpr int kDays = 3;    // 1..3 March 2024
constexpr int kColours = 3;
const QDate kToday(2024, 3, 29);

// What one desk did; added up over the desks.
struct LoadCounts {
    // Counts keyed by outcome name. A std::map keeps the keys sorted, so toLine always lists them
    // in the same order for every desk and for the total.
    std::map<QString, long> n;
    void bump(const QString& what) { ++n[what]; }
    // Merges another desk's counts by adding value to value. A key that only the other side has
    // starts from zero.
    void add(const LoadCounts& o) {
        for (const auto& [k, v] : o.n)
            n[k] += v;
    }
    // Unlike bump, this lookup never inserts a key. A name that no desk reported reads as 0, which
    // checkLoadDatabase relies on for "deadlocks" and "refused".
    long operator[](const QString& k) const {
        const auto it = n.find(k);
        return it == n.end() ? 0 : it->second;
    }
    // Writes the counts as space-separated name=value pairs, for example "desks=1 shift_added=12".
    // This is the line a child prints and the parent parses with fromLine.
    QString toLine() const {
        QStringList parts;
        for (const auto& [k, v] : n)
            parts << k + '=' + QString::number(v);
        return parts.join(' ');
    }
    // Inverse of toLine. Parts with no '=' or with '=' first (eq <= 0) are skipped, and a name
    // that repeats is summed, so "a=2 a=3" gives a=5.
    static LoadCounts fromLine(const QString& line) {
        LoadCounts c;
        for (const QString& part : line.split(' ', Qt::SkipEmptyParts)) {
            const int eq = part.indexOf('=');
            if (eq > 0)
                c.n[part.left(eq)] += part.mid(eq + 1).toLong();
        }
        return c;
    }
};

// The ids the desks build records from: the lowest worker id and the two operations of product
// 1001.
struct Plant {
    int firstWorker = 0;
    int opers[2] = {0, 0};
};

// Takes the lowest and highest operation id of product 1001. These are the two rows
// prepareLoadDatabase inserts; with a single row, both slots would hold the same id.
Plant readPlant(Connection& c) {
    Plant p;
    p.firstWorker = c.scalar("select min(id) from cmn_contractor.person").toInt();
    p.opers[0] = c.scalar("select min(id) from accounts_dep.oper where i_id=1001").toInt();
    p.opers[1] = c.scalar("select max(id) from accounts_dep.oper where i_id=1001").toInt();
    return p;
}

// Seeds the scratch database once, before any desk starts. It adds four workers, which matches
// kWorkers, then product 1001 and two operations of one kind.
void prepareLoadDatabase(const QString& db) {
    const std::unique_ptr<Connection> connection = connectToCluster(db);
    Connection& c = *connection;
    c.exec("insert into cmn_contractor.person (s_caption) select 'Рабочий ' || g from generate_series(1, 4) g");
    c.exec("insert into cmn_gds_and_srv.gds_and_srv (id, s_caption, id_msm_bs, massa) values (1001, 'Рама', 6, 1)");
    const int kind = c.scalar("insert into accounts_dep.vid_oper (vid) values ('Сварка') returning id").toInt();
    for (int i = 0; i < 2; ++i)
        c.exec("insert into accounts_dep.oper (vid, naimen, i_id, cena_new) values (:k, :n, 1001, 0)",
               {{"k", kind}, {"n", i}});
}

// Matches either the word in the message or SQLSTATE 40P01, PostgreSQL's deadlock code, so the
// detection does not depend on the server's message language.
bool isDeadlock(const DbError& e) {
    return e.text().contains(QStringLiteral("deadlock"), Qt::CaseInsensitive) ||
           e.text().contains(QStringLiteral("40P01"));
}

// One desk's work, run in a child process on its own connection. It performs up to ops random
// operations and returns what happened, one count per outcome.
LoadCounts runLoadDesk(const QString& db, int index, int ops, int seconds) {
    ConnectedDataModule dm(db);
    Connection& c = dm.ADO_DB;
    // Workers are chosen as firstWorker plus 0..kWorkers-1, which assumes the four ids
    // prepareLoadDatabase inserted are consecutive from the minimum.
    const Plant plant = readPlant(c);
    // Each desk gets its own fixed seed, so a run is repeatable while the desks still differ from
    // one another.
    QRandomGenerator rng(0x5eed + index);
    auto pick = [&](int n) { return int(rng.bounded(n)); };
    auto randomRecord = [&] {
        ShiftRecord r;
        r.workerId = plant.firstWorker + pick(kWorkers);
        r.productId = 1001;
        r.operId = plant.opers[pick(2)];
        r.price = *Decimal::parse(u"12.5");
        r.quantity = QString::number(1 + pick(20));
        r.rejects = QStringLiteral("0");
        r.hours = QString::number(pick(6)); // 0-hour records too
        r.colour = pick(kColours);
        r.shift = 1 + pick(4);
        // Day 1..kDays of March 2024. These are the same month and year the rebuild operations
        // below use.
        r.date = QDate(2024, 3, 1 + pick(kDays));
        r.entered = kToday;
        return r;
    };
    auto randomHousehold = [&] {
        HouseholdRecord h;
        h.workerId = plant.firstWorker + pick(kWorkers);
        h.kind = pick(2) ? kHouseholdWork : kAveragePiecework;
        h.hours = 1 + pick(5);
        h.price = Decimal::fromInt(100);
        h.night = pick(2);
        h.date = QDate(2024, 3, 1 + pick(kDays));
        return h;
    };
    // Picks a random existing id from the named table. A result of 0 is taken as an empty table,
    // and the caller then skips the operation.
    auto randomId = [&](const char* table) {
        return c
            .scalar(QStringLiteral("select id from accounts_dep.%1 order by random() limit 1")
                        .arg(QString::fromLatin1(table)))
            .toInt();
    };

    LoadCounts counts;
    QElapsedTimer clock;
    clock.start();
    // The loop stops at whichever limit comes first, op count or elapsed time. The time is checked
    // only before each op, so a slow statement can run past the limit. Ops skipped with continue
    // still use up one of ops.
    for (int op = 0; op < ops && clock.elapsed() < seconds * 1000LL; ++op) {
        // The roll divides a hundred into shares: 30 add shift, 15 change shift, 10 delete shift,
        // 18 add household, 10 change household, 7 delete household, 6 piecework rebuild, 2
        // household rebuild, 2 accept. For example, roll 50 deletes a shift record.
        const int roll = pick(100);
        try {
            if (roll < 30) {
                const Outcome o = saveShiftRecord(c, randomRecord());
                counts.bump(o == Outcome::Saved         ? "shift_added"
                            : o == Outcome::DayOverfull ? "shift_add_day_full"
                                                        : "shift_add_duplicate");
            } else if (roll < 45) {
                const int id = randomId("smena");
                if (id == 0)
                    continue;
                // A change gives an existing id a wholly new random record, so the change can move
                // it to another worker, day, shift or colour.
                ShiftRecord r = randomRecord();
                r.id = id;
                const Outcome o = saveShiftRecord(c, r);
                counts.bump(o == Outcome::Saved         ? "shift_changed"
                            : o == Outcome::Duplicate   ? "shift_change_duplicate"
                            : o == Outcome::DayOverfull ? "shift_change_day_full"
                                                        : "shift_change_gone");
            } else if (roll < 55) {
                const int id = randomId("smena");
                if (id == 0)
                    continue;
                counts.bump(deleteShiftRecord(c, id) == Outcome::Deleted ? "shift_deleted" : "shift_delete_gone");
            } else if (roll < 73) {
                const Outcome o = saveHouseholdRecord(c, randomHousehold());
                counts.bump(o == Outcome::Saved ? "household_added" : "household_add_day_full");
            } else if (roll < 83) {
                const int id = randomId("fatigue");
                if (id == 0)
                    continue;
                HouseholdRecord h = randomHousehold();
                h.id = id;
                const Outcome o = saveHouseholdRecord(c, h);
                counts.bump(o == Outcome::Saved         ? "household_changed"
                            : o == Outcome::DayOverfull ? "household_change_day_full"
                                                        : "household_change_gone");
            } else if (roll < 90) {
                // The id and the fields that deleteHouseholdRecord also needs are read from one
                // row in one statement, so they belong together.
                const Rows picked = c.rows(
                    "select id, id_p, id_o, i_night, d_date from accounts_dep.fatigue order by random() limit 1");
                if (picked.isEmpty())
                    continue;
                const Rows::Row q = picked.first();
                const int id = q.integer("id"), w = q.integer("id_p"), kind = q.integer("id_o");
                const bool night = q.integer("i_night") != 0;
                const QDate day = q.date("d_date");
                deleteHouseholdRecord(c, id, w, kind, night, day);
                // This outcome is counted without looking at the result, unlike the shift delete,
                // which separates deleted from gone.
                counts.bump("household_deleted");
            } else if (roll < 96) {
                rebuildPieceworkRows(c, 3, 2024);
                counts.bump("piecework_rebuilds");
            } else if (roll < 98) {
                rebuildHouseholdRows(c, 3, 2024);
                counts.bump("household_rebuilds");
            } else {
                // accepting a record
                const int id = randomId("smena");
                if (id == 0)
                    continue;
                c.exec("update accounts_dep.smena set ok='ok' where id=:id", {{"id", id}});
                counts.bump("accepted");
            }
        } catch (const DbError& e) {
            counts.bump(isDeadlock(e) ? "deadlocks" : "refused");
            std::fprintf(stderr, "desk %d: %s\n", index, qPrintable(e.text()));
        }
    }
    // Counts 1 for each desk that left its loop, so after summing, "desks" is the number of desks
    // that reported.
    counts.bump("desks");
    return counts;
}

struct LoadVerdict {
    bool ok = true;
    QStringList report;
    // ok latches false: one failing expectation fails the whole verdict, and every line is still
    // reported.
    void expect(bool holds, const QString& what) {
        report << QStringLiteral("%1 %2").arg(holds ? "ok  " : "FAIL", what);
        ok = ok && holds;
    }
};

// Every day column of every time-sheet row, beside the hours of the records it stands for.
const char* const kCellMismatchSql = R"(
with cells as (
  select h.w_id, h.smena, h.i_type, h.i_night, make_date(h.year, h.month, d.day) as day, d.val
  from accounts_dep.h_tabel h
  cross join lateral (values (1,h.d1),(2,h.d2),(3,h.d3),(4,h.d4),(5,h.d5),(6,h.d6),(7,h.d7),(8,h.d8),
    (9,h.d9),(10,h.d10),(11,h.d11),(12,h.d12),(13,h.d13),(14,h.d14),(15,h.d15),(16,h.d16),(17,h.d17),
    (18,h.d18),(19,h.d19),(20,h.d20),(21,h.d21),(22,h.d22),(23,h.d23),(24,h.d24),(25,h.d25),(26,h.d26),
    (27,h.d27),(28,h.d28),(29,h.d29),(30,h.d30),(31,h.d31)) d(day, val)
  where d.day <= extract(day from make_date(h.year, h.month, 1) + interval '1 month' - interval '1 day')
),
sources as (
  select w_id, smena, 0 as i_type, 0 as i_night, data as day, sum(time) as hours
  from accounts_dep.smena group by w_id, smena, data
  union all
  select id_p::int, 0, id_o::int, i_night, d_date, sum(cnt)
  from accounts_dep.fatigue group by id_p, id_o, i_night, d_date
)
select count(*) from cells full join sources s using (w_id, smena, i_type, i_night, day)
where coalesce(cells.val, 0) <> coalesce(s.hours, 0) or (s.hours is not null and cells.val is null)
)";

LoadVerdict checkLoadDatabase(const QString& db, const LoadCounts& total) {
    const std::unique_ptr<Connection> connection = connectToCluster(db);
    Connection& c = *connection;
    LoadVerdict v;
    const int duplicateRows =
        c.scalar("select count(*) from (select 1 from accounts_dep.h_tabel group by w_id, smena, month, year, i_type, "
                 "i_night having count(*) > 1) x")
            .toInt();
    v.expect(duplicateRows == 0, QStringLiteral("time-sheet rows per key: %1 duplicated").arg(duplicateRows));
    // The full join counts both cells without any records and records without a cell. A row with
    // no cells and no records matches on both sides as 0, so it is not counted.
    const int mismatches = c.scalar(QString::fromLatin1(kCellMismatchSql)).toInt();
    v.expect(mismatches == 0, QStringLiteral("day cells equal to their records' hours: %1 differ").arg(mismatches));
    const int duplicateRecords =
        c.scalar("select count(*) from (select 1 from accounts_dep.smena group by w_id, o_id, i_id, data, smena, color "
                 "having count(*) > 1) x")
            .toInt();
    v.expect(duplicateRecords == 0,
             QStringLiteral("duplicate rule: %1 duplicated shift records").arg(duplicateRecords));
    const long records = c.scalar("select count(*) from accounts_dep.smena").toLongLong();
    // Changes and the other outcomes leave the row count unchanged, so only adds less deletes
    // should remain. This assumes smena was empty before the desks ran, since prepareLoadDatabase
    // adds no shift records.
    const long expected = total["shift_added"] - total["shift_deleted"];
    v.expect(records == expected, QStringLiteral("shift records: %1 in the table, %2 added less deleted by the desks")
                                      .arg(records)
                                      .arg(expected));
    // A worker's day: all his shift records and household records together.
    const int overfullDays =
        c.scalar("select count(*) from (select w, day from (select w_id as w, data as day, time as h from "
                 "accounts_dep.smena union all select id_p::integer, d_date, cnt from accounts_dep.fatigue) x group by "
                 "w, day having sum(h) > 24) y")
            .toInt();
    v.expect(overfullDays == 0, QStringLiteral("worker days over 24 hours: %1").arg(overfullDays));
    v.expect(total["deadlocks"] == 0, QStringLiteral("deadlocks: %1").arg(total["deadlocks"]));
    v.expect(total["refused"] == 0, QStringLiteral("statements refused: %1").arg(total["refused"]));
    v.expect(total["desks"] > 0, QStringLiteral("desks that finished: %1").arg(total["desks"]));
    return v;
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    // Returns the integer after the named flag. Index 0 is the program's own path, so i > 0 is
    // required, and a flag with no value after it gives the fallback.
    auto option = [&](const char* name, int fallback) {
        const int i = args.indexOf(QString::fromLatin1(name));
        return i > 0 && i + 1 < args.size() ? args.at(i + 1).toInt() : fallback;
    };
    // In child mode, the process runs one desk and prints only its counts line on stdout. The
    // parent reads that line.
    if (args.contains(QStringLiteral("--child"))) {
        const int index = option("--child", 0);
        const QString db = args.at(args.indexOf(QStringLiteral("--db")) + 1);
        const LoadCounts counts = runLoadDesk(db, index, option("--ops", 400), option("--seconds", 60));
        std::printf("%s\n", qPrintable(counts.toLine()));
        return 0;
    }

    const int processes = option("--processes", 8);
    BenchDatabase scratch(QStringLiteral("tabel_bench_load"));
    const QString& db = scratch.name();
    prepareLoadDatabase(db);

    QList<QProcess*> desks;
    for (int i = 0; i < processes; ++i) {
        auto* p = new QProcess(&app);
        // Children's stderr, which carries the per-desk error lines, goes straight to this
        // terminal; their stdout is captured for the counts.
        p->setProcessChannelMode(QProcess::ForwardedErrorChannel);
        p->start(QCoreApplication::applicationFilePath(),
                 {"--child", QString::number(i), "--db", db, "--ops", QString::number(option("--ops", 400)),
                  "--seconds", QString::number(option("--seconds", 60))});
        desks << p;
    }
    LoadCounts total;
    bool desksOk = true;
    for (QProcess* p : desks) {
        // All desks run at once. Waiting on them one by one, with no time limit, only decides the
        // order their results are collected in.
        p->waitForFinished(-1);
        const QString out = QString::fromUtf8(p->readAllStandardOutput()).trimmed();
        // A crashed desk, a nonzero exit or empty output marks the run failed, and its counts are
        // left out of the total.
        if (p->exitStatus() != QProcess::NormalExit || p->exitCode() != 0 || out.isEmpty()) {
            std::fprintf(stderr, "a desk ended abnormally: exit %d\n", p->exitCode());
            desksOk = false;
            continue;
        }
        // Only the final line of the output is parsed as counts.
        total.add(LoadCounts::fromLine(out.split('\n').last()));
    }
    std::printf("%d desks: %s\n", processes, qPrintable(total.toLine()));
    // The database checks run only after every desk has ended, so they see the final state.
    const LoadVerdict verdict = checkLoadDatabase(db, total);
    for (const QString& line : verdict.report)
        std::printf("%s\n", qPrintable(line));
    if (args.contains(QStringLiteral("--keep")))
        scratch.keep();
    const bool ok = desksOk && verdict.ok;
    std::printf("load: %s\n", ok ? "all invariants hold" : "FAILED");
    return ok ? 0 : 1;
}

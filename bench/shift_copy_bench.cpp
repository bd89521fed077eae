// Copying a 600-record day (300 workers, two operations each) to another day with the roll-ups of
// the workers' days, beside one bare INSERT … SELECT of the same rows committed in one transaction,
// in the same run. Medians over a few copies, each onto a day of its own. The goal is under 1 s.
// Needs the local cluster with the template database: scripts/db start && scripts/db template.
#include "app/data_module.h"
#include "bench/bench_support.h"
#include "data/connection.h"
#include "shiftcopy/shift_copy.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
// Each worker gets one record per operation on the source day, so the copy is expected to yield
// kRecords = 2 × 300 = 600 records.
constexpr int kWorkers = 300;
// Held as qsizetype so it compares directly with the size of the returned copy list, which is
// printed as a long long below.
constexpr qsizetype kRecords = qsizetype{2} * kWorkers;
// Every run copies this day onto kSource + 1 + i, so no two runs write the same day and none
// writes back onto the source.
const QDate kSource(2024, 3, 1);
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // A first argument starting with '-' is a flag, such as the one read by withoutMonthClose, and
    // not a run count; a count is raised to at least 3 (e.g. "1" gives 3), and the default is 9.
    const int runs = argc > 1 && argv[1][0] != '-' ? std::max(3, atoi(argv[1])) : 9;
    const BenchDatabase db(QStringLiteral("tabel_bench_shift_copy"));
    ConnectedDataModule dm(db.name());
    Connection& c = dm.ADO_DB;
    if (withoutMonthClose(argc, argv))
        dropMonthClose(c);
    c.exec(QStringLiteral("insert into cmn_contractor.person (s_caption) select 'Рабочий ' || g from "
                          "generate_series(1, %1) g")
               .arg(kWorkers));
    c.exec("insert into cmn_gds_and_srv.gds_and_srv (id, s_caption, id_msm_bs, massa) values (1001, 'Рама', 6, 1)");
    // One operation kind with two operations of product 1001, each given two norm rows, so the
    // copy has prices and norms to look up.
    const int kind = c.scalar("insert into accounts_dep.vid_oper (vid) values ('Сварка') returning id").toInt();
    QList<int> opers;
    for (int i = 0; i < 2; ++i) {
        const int oper =
            c.scalar("insert into accounts_dep.oper (vid, naimen, i_id, cena_new) values (:k, :n, 1001, 10) "
                     "returning id",
                     {{"k", kind}, {"n", i}})
                .toInt();
        c.exec("insert into accounts_dep.norm (o_id, norma, prize, price) values (:o, 1, 0, 10), (:o, 2, 0, 12.5)",
               {{"o", oper}});
        opers << oper;
    }
    // The source-day rows use firstWorker + g / 2 with g from 0 to 599, covering firstWorker to
    // firstWorker + 299, with even g on opers[0] and odd g on opers[1] (g = 5 gives worker
    // firstWorker + 2 on opers[1]).
    const int firstWorker = c.scalar("select min(id) from cmn_contractor.person").toInt();
    // the day copied, and a month of other records and time-sheet rows around it
    c.exec(QStringLiteral("insert into accounts_dep.smena (data, smena, w_id, i_id, o_id, cena, kol_vo, brak, color, "
                          "time, ok, vvod, prize, id_doc, id_doc_item, f_gds_qty_use, id_gds_use, id_cons_use) "
                          "select :d, 1, %1 + g / 2, 1001, case when g % 2 = 0 then %2 else %3 end, 10, 5, 0, 0, 4, "
                          "'ok', now(), 0, 0, 0, 0, 0, 0 from generate_series(0, %4) g")
               .arg(firstWorker)
               .arg(opers[0])
               .arg(opers[1])
               .arg(kWorkers * 2 - 1),
           {{"d", kSource}});
    // 20,000 February records in shifts 1–4 over 28 days (g = 29 gives 2 February, shift 2, worker
    // firstWorker + 29), all with ok = 'no', so the copy's lookups have to search among many rows.
    c.exec(QStringLiteral("insert into accounts_dep.smena (data, smena, w_id, i_id, o_id, cena, kol_vo, brak, color, "
                          "time, ok, vvod, prize, id_doc, id_doc_item, f_gds_qty_use, id_gds_use, id_cons_use) "
                          "select date '2024-02-01' + g % 28, 1 + g % 4, %1 + g % %3, 1001, %2, 10, 5, 0, 0, 4, "
                          "'no', now(), 0, 0, 0, 0, 0, 0 from generate_series(1, 20000) g")
               .arg(firstWorker)
               .arg(opers[0])
               .arg(kWorkers));
    // Refreshes the planner statistics for the rows just added, so the timed statements are
    // planned for the real table sizes.
    c.exec("analyze");

    std::vector<double> copies, inserts;
    for (int i = 0; i < runs; ++i) {
        ShiftCopy copy;
        copy.fromDate = kSource;
        copy.toDate = kSource.addDays(1 + i);
        copy.toShift = 2;
        // dayOfWeek returns 6 or 7 for a weekend; run 0 targets 2 March 2024, a Saturday, and run
        // 1 targets 3 March, a Sunday, so both day kinds are timed.
        copy.toDayOff = copy.toDate.dayOfWeek() >= 6;
        copy.entered = kSource;
        QElapsedTimer t;
        t.start();
        const ShiftCopyOutcome done = copyShift(c, copy);
        copies.push_back(t.nsecsElapsed() / 1e6);
        // A run counts only when the copy saved all 600 records; otherwise the copied and skipped
        // counts are printed and the program exits with 1.
        if (done.outcome != Outcome::Saved || done.copies.size() != kRecords) {
            std::fprintf(stderr, "copy %d: %lld records copied, %zu left out\n", i,
                         static_cast<long long>(done.copies.size()), done.skipped.size());
            return 1;
        }

        t.restart();
        {
            // The baseline writes the source day's shift-1 rows into shift 3 of the same target
            // day as one statement and one commit, with no roll-up.
            Transaction tx(c);
            c.exec(
                "insert into accounts_dep.smena (data, smena, w_id, i_id, o_id, cena, kol_vo, brak, color, time, ok, "
                "vvod, prize, id_doc, id_doc_item, f_gds_qty_use, id_gds_use, id_cons_use) select :to, 3, w_id, "
                "i_id, o_id, cena, kol_vo, brak, color, time, 'no', vvod, 0, 0, 0, 0, 0, 0 from accounts_dep.smena "
                "where data=:from and smena=1",
                {{"to", copy.toDate}, {"from", kSource}});
            tx.commit();
        }
        inserts.push_back(t.nsecsElapsed() / 1e6);
    }
    const double a = median(copies), b = median(inserts);
    std::printf("copy of a %d-record day with roll-ups, median of %d: %.1f ms; bare INSERT … SELECT of the same rows "
                "in one transaction: %.1f ms; ratio %.2f (goal: under 1 s)\n",
                kWorkers * 2, runs, a, b, a / b);
    printFigure("copy of a 600-record day with roll-ups", a, "one INSERT … SELECT of its rows", b);
    // The exit status reports the goal: 1 when the median copy takes 1000 ms or more.
    return a < 1000 ? 0 : 1;
}

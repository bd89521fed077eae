// Opening the four shift datasets of a day with 600 records (one statement split by shift), beside
// the same statement run directly through libpq (PQexecParams, all rows read as text) in the same run.
// Needs the local cluster with the template database: scripts/db start && scripts/db template.
#include "app/data_module.h"
#include "app/services.h"
#include "bench/bench_support.h"
#include "data/connection.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <algorithm>
#include <cstdio>
#include <libpq-fe.h>
#include <vector>

namespace {
// Builds 150 workers, 40 products and 10 operation kinds with an operation for each kind and
// product pair, then 600 records on 5 March spread over shifts 1–4, with every third one 'ok' and
// each taking the operation at offset g % 300.
void fill(Connection& c) {
    c.exec("insert into cmn_contractor.person (s_caption) select 'Рабочий ' || g from generate_series(1, 150) g");
    c.exec("insert into cmn_gds_and_srv.gds_and_srv (id, s_caption, id_msm_bs, massa) "
           "select 1000 + g, 'Изделие ' || g, 6, 1 from generate_series(1, 40) g");
    c.exec("insert into accounts_dep.vid_oper (vid) select 'Операция ' || g from generate_series(1, 10) g");
    // The filter on vid below 7777 keeps this cross join, and the lateral pick below, to operation
    // kinds under that id.
    c.exec("insert into accounts_dep.oper (vid, naimen, i_id, cena_new) select v.id, 0, p.id, 0 "
           "from accounts_dep.vid_oper v, cmn_gds_and_srv.gds_and_srv p where v.id < 7777 and p.id > 1000");
    c.exec("insert into accounts_dep.smena (data, smena, w_id, i_id, o_id, cena, kol_vo, brak, color, time, ok, "
           "vvod, prize, id_doc, id_doc_item, f_gds_qty_use, id_gds_use, id_cons_use) "
           "select date '2024-03-05', 1 + g % 4, (select min(id) from cmn_contractor.person) + g % 150, o.i_id, o.id, "
           "2.5, 10, 1, 0, 4, case when g % 3 = 0 then 'ok' else 'no' end, date '2024-03-05', 0, 0, 0, 0, 0, 0 "
           "from generate_series(1, 600) g join lateral (select * from accounts_dep.oper where vid < 7777 "
           "offset (g % 300) limit 1) o on true");
    // other days, so the day's rows are found among many
    c.exec(
        "insert into accounts_dep.smena (data, smena, w_id, i_id, o_id, cena, kol_vo, brak, color, time, ok, "
        "vvod, prize, id_doc, id_doc_item, f_gds_qty_use, id_gds_use, id_cons_use) "
        "select date '2024-03-05' + (g % 60) - 30, 1 + g % 4, (select min(id) from cmn_contractor.person) + g % 150, "
        "s.i_id, s.o_id, 2.5, 10, 1, 0, 4, 'ok', now(), 0, 0, 0, 0, 0, 0 "
        "from generate_series(1, 30000) g, (select i_id, o_id from accounts_dep.smena limit 1) s "
        "where (g % 60) <> 30");
    // Refreshes the planner statistics for the new rows before any timing.
    c.exec("analyze");
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Unlike the other benches, every first argument is read as a run count, raised to at least 5;
    // the default is 51.
    const int runs = argc > 1 ? std::max(5, atoi(argv[1])) : 51;
    const BenchDatabase db(QStringLiteral("tabel_bench_shift_log"));
    ConnectedDataModule dm(db.name());
    fill(dm.ADO_DB);

    const QDate day(2024, 3, 5);
    for (int s = 1; s <= 4; ++s) {
        // Each of the four shift datasets is filtered by the same day and the same ok value; the
        // libpq side below passes the same two values.
        dm.smena(s).setParam("data", day);
        dm.smena(s).setParam("ok", "ta");
    }
    // A second, plain libpq connection to the same database; without it the bench exits with 1.
    PGconn* pg = db.bareConnection();
    if (!pg)
        return 1;
    std::vector<QByteArray> raw;
    // The day's single statement, rewritten for libpq: :data becomes $1::date and :ok1 to :ok4 all
    // become $2 (":ok3" becomes "$2"), so two positional values cover every placeholder.
    QString sql = TDataModule6::smenaDaySql();
    sql.replace(":data", "$1::date").replace(QRegularExpression(":ok[1-4]"), "$2");
    raw.push_back(sql.toUtf8());

    std::vector<double> dataset, direct;
    int rows = 0;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer t;
        t.start();
        // The dataset timing covers closing all four datasets, reopening them through
        // openShiftLogs and summing their record counts.
        rows = 0;
        for (int s = 1; s <= 4; ++s)
            dm.smena(s).close();
        dm.openShiftLogs();
        for (int s = 1; s <= 4; ++s)
            rows += dm.smena(s).recordCount();
        dataset.push_back(t.nsecsElapsed() / 1e6);

        t.restart();
        int directRows = 0;
        const char* values[2] = {"2024-03-05", "ta"};
        for (const QByteArray& sql : raw) {
            // Parameter types are left to the server except the date cast, and results come back
            // as text (format 0).
            PGresult* r = PQexecParams(pg, sql.constData(), 2, nullptr, values, nullptr, nullptr, 0);
            if (PQresultStatus(r) != PGRES_TUPLES_OK) {
                std::fprintf(stderr, "libpq: %s\n", PQresultErrorMessage(r));
                return 1;
            }
            const int n = PQntuples(r), f = PQnfields(r);
            size_t bytes = 0;
            // Every value of every row is read, so the direct side also pays for walking the whole
            // result.
            for (int row = 0; row < n; ++row)
                for (int col = 0; col < f; ++col)
                    bytes += static_cast<size_t>(PQgetlength(r, row, col)) + (PQgetvalue(r, row, col)[0] != 0);
            directRows += n;
            (void)bytes;
            PQclear(r);
        }
        direct.push_back(t.nsecsElapsed() / 1e6);
        // The counts must agree, so both sides are shown to have read the same rows of the day.
        if (directRows != rows) {
            std::fprintf(stderr, "row counts differ: %d vs %d\n", rows, directRows);
            return 1;
        }
    }
    PQfinish(pg);
    const double a = median(dataset), b = median(direct);
    std::printf("shift log, 4 datasets, %d rows, median of %d runs: datasets %.2f ms, libpq %.2f ms, ratio %.2f\n",
                rows, runs, a, b, a / b);
    printFigure("shift log open (4 datasets)", a, "the same statement through libpq", b, 1.5);

    return 0;
}

// The detailed report by worker for a year of a 300-worker plant (about 200,000 shift records):
// preparing its pages (opening the dataset and laying it out on a PDF writer's metrics) beside its
// statement alone through libpq (PQexecParams, every row read as text), medians of several runs;
// then the PDF writing time per page.
// Needs the local cluster with the template database: scripts/db start && scripts/db template.
#include "bench/bench_support.h"
#include "data/connection.h"
#include "data/sql_params.h"
#include "reports/engine/painter.h"
#include "reports/report_layouts.h"

#include <QElapsedTimer>
#include <QGuiApplication>
#include <QPainter>
#include <QPdfWriter>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <cstdio>
#include <libpq-fe.h>
#include <vector>

namespace {
// Benchmarks one report against its bare SQL statement. fill seeds a fresh database with a year of
// shift records. main then, in each run, sends the report's statement through libpq, prepares the
// report's pages through its dataset and layout, and writes those pages to a PDF, timing each
// step. forLibpq turns the statement's named parameters into positional ones with date text so
// that PQexecParams can take it. The layout, its text measurer and the libpq connection are built
// once and reused by every run, and the medians are printed and passed to printFigure.
void fill(Connection& c) {
    c.exec("insert into cmn_contractor.person (s_caption) select 'Рабочий ' || lpad(g::text, 3, '0') || ' А.Б.' "
           "from generate_series(1, 300) g");
    c.exec("insert into cmn_classifier.item (s_caption) select 'Группа ' || g from generate_series(1, 30) g");
    c.exec("insert into cmn_gds_and_srv.gds_and_srv (s_caption, massa, id_class_item) "
           "select 'Изделие ' || g, 0.25 * (1 + g % 4), (select min(id) from cmn_classifier.item) + g % 30 "
           "from generate_series(1, 200) g");
    c.exec("insert into accounts_dep.vid_oper (vid) select 'Операция ' || g from generate_series(1, 11) g");
    c.exec("insert into accounts_dep.vid_oper (vid) values ('Покраска КРАСКА')");
    // Cross joins every operation kind with an id below 7777 against every product, so up to 12 ×
    // 200 = 2,400 operation rows, all priced 0.
    c.exec("insert into accounts_dep.oper (vid, naimen, i_id, cena_new) select v.id, p.id % 2, p.id, 0 "
           "from accounts_dep.vid_oper v, cmn_gds_and_srv.gds_and_srv p where v.id < 7777");
    // Each worker works on 24 operations of the year, painting in three colours; 200,000 records.
    c.exec("create temporary table ops as select row_number() over (order by id) - 1 as n, id, i_id, vid "
           "from accounts_dep.oper where id < 7777");
    // The worker is row g % 300 and the operation index is ((g % 300) * 37 + (g / 300) % 24)
    // modulo the ops count, so each worker cycles through 24 operations offset by 37 per worker.
    // For example, g = 301 gives worker 1 and index 38. Only operations of the highest kind id
    // below 7777 get a nonzero colour, picked from the array by g % 3.
    c.exec("insert into accounts_dep.smena (data, smena, w_id, i_id, o_id, cena, kol_vo, brak, color, time, ok, "
           "prize) "
           "select date '2023-01-01' + (g % 365), 1 + g % 3, w.s_code::integer, o.i_id, o.id, 1.25 + (g % 7) * "
           "0.5, "
           "10 + g % 20, g % 3, case when o.vid = (select max(id) from accounts_dep.vid_oper where id < 7777) "
           "then (array[0, 1, 9010])[1 + g % 3] else 0 end, 1 + g % 8, 'ok', 10 "
           "from generate_series(0, 199999) g "
           "join (select s_code, row_number() over (order by id) - 1 as k from cmn_contractor.person) w "
           "on w.k = g % 300 "
           "join ops o on o.n = ((g % 300) * 37 + (g / 300) % 24) % (select count(*) from ops)");
    // 30,000 rows spread over the 300 workers and 30 classifier items, with id_o alternating
    // between 7777 and 7778 on the parity of g.
    c.exec("insert into accounts_dep.fatigue (id_o, id_p, id_nom, d_date, i_mnth, i_year, i_smena, cnt, price, "
           "i_night) select case when g % 2 = 0 then 7777 else 7778 end, w.s_code::integer, "
           "(select min(id) from cmn_classifier.item) + g % 30, date '2023-01-01' + (g % 365), 1, 2023, 1, 1 + "
           "g % 8, "
           "150, (g / 2) % 2 from generate_series(0, 29999) g "
           "join (select s_code, row_number() over (order by id) - 1 as k from cmn_contractor.person) w "
           "on w.k = g % 300");
    // Gives the planner statistics on the freshly loaded tables before anything is timed.
    c.exec("analyze");
}

// The statement with $1.. for :data1.., dates as text.
std::pair<QByteArray, std::vector<QByteArray>> forLibpq(const QString& sql, const QDate& from, const QDate& to) {
    QString text = sql;
    // Placeholder numbers follow this order: the name at position i becomes $(i+1), and values are
    // pushed in the same order.
    const QStringList names = sqlParameterNames(sql);
    std::vector<QByteArray> values;
    // longest names first, so :data1 does not eat the start of :data10
    QStringList byLength = names;
    std::sort(byLength.begin(), byLength.end(), [](const QString& a, const QString& b) { return a.size() > b.size(); });
    for (const QString& n : byLength)
        text.replace(QRegularExpression(QStringLiteral(":") + n + QStringLiteral("\\b")),
                     QStringLiteral("$") + QString::number(names.indexOf(n) + 1));
    for (const QString& n : names) {
        // Takes the number after the four-character prefix. Odd numbers get the start date and
        // even ones the end date, so data1 gets from and data2 gets to. A suffix that is not a
        // number reads as 0 and gets to.
        const bool odd = n.mid(4).toInt() % 2 == 1;
        values.push_back((odd ? from : to).toString(Qt::ISODate).toLatin1());
    }
    return {text.toUtf8(), values};
}
} // namespace

int main(int argc, char** argv) {
    // Must be set before QGuiApplication is built so that fonts and the PDF writers work without a
    // display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // A given count below 3, or one that is not a number (atoi gives 0), becomes 3.
    const int runs = argc > 1 ? std::max(3, atoi(argv[1])) : 5;
    const BenchDatabase db(QStringLiteral("tabel_bench_report"));
    const std::unique_ptr<Connection> connection = connectToCluster(db.name());
    Connection& conn = *connection;
    std::fprintf(stderr, "filling a year of 200,000 shift records ...\n");
    fill(conn);
    // The end is the first day after the year.
    const QDate from(2023, 1, 1), to(2024, 1, 1);

    PGconn* pg = db.bareConnection();
    if (!pg)
        return 1;
    const auto [sql, values] = forLibpq(QString::fromUtf8(kWorkerDetailSql), from, to);
    std::vector<const char*> params;
    // params point into the byte arrays held by values, which live to the end of main.
    for (const QByteArray& v : values)
        params.push_back(v.constData());

    QTemporaryDir dir;
    // Used only for text metrics on the report's page layout, so that page preparation measures as
    // the final PDF will.
    QPdfWriter probe(dir.filePath(QStringLiteral("probe.pdf")));
    ReportLayout layout(conn, ReportKind::WorkerDetail);
    layout.QRLabel1 = reportTitle(ReportKind::WorkerDetail, from, to);
    probe.setPageLayout(report::pageLayoutOf(layout.layout()));
    const report::DeviceTextMeasurer measurer(probe, layout.layout().fontFamily);

    std::vector<double> statement, prepare, pdf;
    int rows = 0;
    size_t pages = 0;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer t;
        t.start();
        // Null parameter types let the server infer them; the final 0 asks for text results.
        PGresult* res = PQexecParams(pg, sql.constData(), static_cast<int>(params.size()), nullptr, params.data(),
                                     nullptr, nullptr, 0);
        if (PQresultStatus(res) != PGRES_TUPLES_OK) {
            std::fprintf(stderr, "libpq: %s\n", PQresultErrorMessage(res));
            return 1;
        }
        const int n = PQntuples(res), f = PQnfields(res);
        size_t bytes = 0;
        // Reading every field's length walks the whole result, so the timing covers reading the
        // rows and not just receiving them.
        for (int i = 0; i < n; ++i)
            for (int j = 0; j < f; ++j)
                bytes += static_cast<size_t>(PQgetlength(res, i, j));
        PQclear(res);
        statement.push_back(t.nsecsElapsed() / 1e6);
        (void)bytes;

        t.restart();
        Dataset& ds = layout.dataset();
        // Closing and reopening with fresh period parameters makes each run execute the dataset's
        // query again.
        ds.close();
        setPeriodParams(ds, from, to);
        ds.open();
        const report::PageModel model = layout.prepare(measurer);
        prepare.push_back(t.nsecsElapsed() / 1e6);
        // Overwritten on every run, so the printed counts come from the last run.
        rows = ds.recordCount();
        pages = model.pages.size();

        t.restart();
        const QString path = dir.filePath(QStringLiteral("report.pdf"));
        // Each run writes the same file again; the writer is destroyed at the end of the
        // iteration.
        QPdfWriter writer(path);
        writer.setPageLayout(report::pageLayoutOf(model));
        QPainter painter(&writer);
        report::paintPages(painter, writer, model);
        // Ends the painting before the timer is read, so finishing the document is counted in the
        // PDF time.
        painter.end();
        pdf.push_back(t.nsecsElapsed() / 1e6);
        std::fprintf(stderr, "run %d: statement %.0f ms, prepare %.0f ms, pdf %.0f ms\n", r + 1, statement.back(),
                     prepare.back(), pdf.back());
    }
    PQfinish(pg);
    // Medians of the per-run millisecond figures.
    const double s = median(statement), pr = median(prepare), pd = median(pdf);
    std::printf("detailed report by worker, a year of 200,000 shift records: %d rows, %zu pages\n", rows, pages);
    std::printf("statement alone (libpq):          median %8.1f ms\n", s);
    std::printf("prepare pages (dataset + layout): median %8.1f ms  (%.2f x the statement)\n", pr, pr / s);
    std::printf("PDF writing:                      median %8.1f ms  (%.2f ms per page)\n", pd, pd / pages);
    printFigure("detailed report by worker, a year, into pages", pr, "its statement through libpq", s, 2.0);
    layout.dataset().close();
    return 0;
}

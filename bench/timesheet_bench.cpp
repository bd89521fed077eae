// A month of a 300-worker plant (3 shifts, 22 working days, about 20,000 shift records and a
// month of household records):
//  - the piece-work and household rebuilds of a month that has not changed beside one set-based
//    INSERT ... SELECT of the same rows (with the same delete, in one transaction) sent through
//    libpq, and the rebuilds after a few records of the month were changed by another client;
//  - opening the monthly time sheet in the general mode beside its statement alone through libpq.
// Medians of several runs each. Needs the local cluster with the template database:
// scripts/db start && scripts/db template.
#include "app/data_module.h"
#include "app/forms.h"
#include "app/gui_services.h"
#include "bench/bench_support.h"
#include "data/connection.h"
#include "data/dataset.h"
#include "timesheets/monthly_sheet.h"
#include "timesheets/monthly_sheet_window.h"
#include "timesheets/timesheet_rebuild.h"

#include <QApplication>
#include <QDate>
#include <QElapsedTimer>
#include <cstdio>
#include <functional>
#include <libpq-fe.h>
#include <memory>
#include <vector>

namespace {
constexpr int kWorkers = 300;

// Every modal dialog returns Rejected at once, so opening forms never waits for input in the
// offscreen run.
struct NoModal : ModalRunner {
    int showModal(QDialog&) override { return QDialog::Rejected; }
};
struct FixedToday : Clock {
    // Pins the forms' notion of today to 20 March 2024, inside the month being built.
    QDate today() const override { return QDate(2024, 3, 20); }
};

// Wall time of f in milliseconds, taken from the nanosecond timer.
double timeMs(const std::function<void()>& f) {
    QElapsedTimer t;
    t.start();
    f();
    return static_cast<double>(t.nsecsElapsed()) / 1e6;
}

// Runs a statement on the bare connection; any status other than a command or rows result prints
// the connection's error and ends the process with 1.
void pq(PGconn* c, const char* sql) {
    PGresult* r = PQexec(c, sql);
    const ExecStatusType s = PQresultStatus(r);
    if (s != PGRES_COMMAND_OK && s != PGRES_TUPLES_OK) {
        std::fprintf(stderr, "%s\n", PQerrorMessage(c));
        std::exit(1);
    }
    PQclear(r);
}

// One filtered sum per day, in the same 1–31 order as dayColumns; day 3 gives "sum(time) filter
// (where extract(day from data)=3)".
QString daySums(const char* value, const char* dateColumn) {
    QStringList parts;
    for (int d = 1; d <= 31; ++d)
        parts << QStringLiteral("sum(%1) filter (where extract(day from %2)=%3)").arg(value, dateColumn).arg(d);
    return parts.join(QStringLiteral(", "));
}

QString dayColumns() {
    QStringList parts;
    for (int d = 1; d <= 31; ++d)
        parts << QStringLiteral("d%1").arg(d);
    return parts.join(QStringLiteral(", "));
}
} // namespace

int main(int argc, char** argv) {
    // Set before QApplication is built, so the widgets need no display.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const int runs = argc > 1 && argv[1][0] != '-' ? std::max(3, atoi(argv[1])) : 9;
    const BenchDatabase db(QStringLiteral("tabel_bench_timesheet"));
    NullMessenger m;
    NoModal modal;
    FixedToday today;
    // Services assembled from the no-op messenger, the rejecting modal runner and the fixed clock.
    Services services{m, modal, today, [] { return BuildStamp{}; }, [] {}};
    auto formsOwner = std::make_unique<Forms>(services);
    Forms& forms = *formsOwner;
    if (!forms.createAll(db.args())) {
        std::fprintf(stderr, "no connection\n");
        return 1;
    }
    TDataModule6& dm = *forms.DataModule6;
    Connection& c = dm.ADO_DB;
    if (withoutMonthClose(argc, argv))
        dropMonthClose(c);
    c.exec(QStringLiteral("insert into cmn_contractor.person (s_caption) select 'Рабочий ' || g from "
                          "generate_series(1, %1) g")
               .arg(kWorkers));
    const int first = c.scalar("select min(id) from cmn_contractor.person").toInt();
    // each worker in one shift, three records on each of the 22 working days of March 2024
    c.exec(QStringLiteral("insert into accounts_dep.smena (data, smena, w_id, i_id, o_id, cena, kol_vo, brak, color, "
                          "time, ok) select d, 1 + w %% 3, %1 + w, 1, 1, 1.25, 10, 1, r, 1 + (w + r) %% 4, 'ok' "
                          "from generate_series(0, %2 - 1) w, generate_series(1, 3) r, "
                          "generate_series(date '2024-03-01', date '2024-03-31', interval '1 day') d "
                          "where extract(isodow from d) < 6")
               .arg(first)
               .arg(kWorkers)
               .replace(QStringLiteral("%%"), QStringLiteral("%")));
    // household records of a third of the plant, day and night, both kinds
    c.exec(QStringLiteral("insert into accounts_dep.fatigue (id_o, id_p, id_nom, d_date, i_mnth, i_year, i_smena, cnt, "
                          "price, i_holiday, i_night) select 7777 + w %% 2, %1 + w, 1, d, 3, 2024, 1, 2, 100, 0, "
                          "w %% 3 / 2 from generate_series(0, %2 - 1, 3) w, "
                          "generate_series(date '2024-03-01', date '2024-03-31', interval '1 day') d "
                          "where extract(isodow from d) < 6")
               .arg(first)
               .arg(kWorkers)
               .replace(QStringLiteral("%%"), QStringLiteral("%")));
    c.exec("analyze");
    // Counted after analyze for the plant summary printed below.
    const int records = c.scalar("select count(*) from accounts_dep.smena").toInt();
    const int householdRecords = c.scalar("select count(*) from accounts_dep.fatigue").toInt();
    // An initial rebuild of both kinds, so the timed runs start from a month whose sheet is
    // already built.
    rebuildPieceworkRows(dm.ADO_DB, 3, 2024);
    rebuildHouseholdRows(dm.ADO_DB, 3, 2024);
    std::printf("plant: %d workers, %d shift records, %d household records, %d time-sheet rows\n", kWorkers, records,
                householdRecords, c.scalar("select count(*) from accounts_dep.h_tabel").toInt());

    PGconn* raw = db.bareConnection();
    if (!raw)
        return 1;
    // The piece-work baseline deletes March 2024's sheet rows with smena above 0 and inserts one
    // row per shift and worker with the 31 day sums of time, between its own begin and commit.
    const QByteArray pieceSql =
        (QStringLiteral("begin; delete from accounts_dep.h_tabel where smena>0 and month=3 and year=2024; "
                        "insert into accounts_dep.h_tabel (smena, w_id, month, year, ") +
         dayColumns() + QStringLiteral(") select smena, w_id, 3, 2024, ") + daySums("time", "data") +
         QStringLiteral(" from accounts_dep.smena where data >= date '2024-03-01' and data < date '2024-04-01' "
                        "group by smena, w_id; commit"))
            .toUtf8();
    // The household baseline deletes the rows with smena 0 and inserts one row per type, worker
    // and night flag with the 31 day sums of cnt.
    const QByteArray householdSql =
        (QStringLiteral("begin; delete from accounts_dep.h_tabel where smena=0 and month=3 and year=2024; "
                        "insert into accounts_dep.h_tabel (i_type, w_id, i_night, month, year, ") +
         dayColumns() + QStringLiteral(") select id_o, id_p, i_night, 3, 2024, ") + daySums("cnt", "d_date") +
         QStringLiteral(" from accounts_dep.fatigue where d_date >= date '2024-03-01' and d_date < date '2024-04-01' "
                        "group by id_o, id_p, i_night; commit"))
            .toUtf8();

    std::vector<double> piece, pieceRaw, household, householdRaw;
    for (int i = 0; i < runs; ++i) {
        // Each run times every rebuild right beside its set-based counterpart, so all four
        // measurements see the same state of the server.
        piece.push_back(timeMs([&] { rebuildPieceworkRows(dm.ADO_DB, 3, 2024); }));
        pieceRaw.push_back(timeMs([&] { pq(raw, pieceSql.constData()); }));
        household.push_back(timeMs([&] { rebuildHouseholdRows(dm.ADO_DB, 3, 2024); }));
        householdRaw.push_back(timeMs([&] { pq(raw, householdSql.constData()); }));
    }
    std::printf("piece-work rebuild     %8.2f ms   one INSERT...SELECT %8.2f ms   ratio %.2f\n", median(piece),
                median(pieceRaw), median(piece) / median(pieceRaw));
    std::printf("household rebuild      %8.2f ms   one INSERT...SELECT %8.2f ms   ratio %.2f\n", median(household),
                median(householdRaw), median(household) / median(householdRaw));
    printFigure("month rebuild, piece work", median(piece), "one INSERT...SELECT", median(pieceRaw), 2.0);
    printFigure("month rebuild, household", median(household), "one INSERT...SELECT", median(householdRaw), 2.0);

    // The common case: a few records changed since the last rebuild, by a client that left the time
    // sheet as it was (five workers' hours of one day, another day each run).
    std::vector<double> pieceChanged, householdChanged;
    for (int i = 0; i < runs; ++i) {
        // The days cycle over 4–8 March 2024, Monday to Friday, so each one holds records.
        const QString day = QDate(2024, 3, 4).addDays(i % 5).toString(Qt::ISODate);
        // time % 4 + 1 always changes the value (1 to 2, …, 4 to 1); color = 1 picks one of the
        // three records per worker and day, for the five workers below first + 5. The doubled % is
        // turned back into one after the arguments are filled.
        c.exec(QStringLiteral("update accounts_dep.smena set time = time %% 4 + 1 where data = '%1' and color = 1 "
                              "and w_id < %2")
                   .arg(day)
                   .arg(first + 5)
                   .replace(QStringLiteral("%%"), QStringLiteral("%")));
        pieceChanged.push_back(timeMs([&] { rebuildPieceworkRows(dm.ADO_DB, 3, 2024); }));
        // Household records exist for every third worker, so id_p below first + 15 takes workers
        // 0, 3, 6, 9 and 12: five rows, with cnt going from 2 to 3 on the first change.
        c.exec(QStringLiteral("update accounts_dep.fatigue set cnt = cnt %% 4 + 1 where d_date = '%1' and id_p < %2")
                   .arg(day)
                   .arg(first + 15)
                   .replace(QStringLiteral("%%"), QStringLiteral("%")));
        householdChanged.push_back(timeMs([&] { rebuildHouseholdRows(dm.ADO_DB, 3, 2024); }));
    }
    std::printf("piece-work rebuild, 5 rows changed   %8.2f ms   ratio to one INSERT...SELECT %.2f\n",
                median(pieceChanged), median(pieceChanged) / median(pieceRaw));
    std::printf("household rebuild, 5 rows changed    %8.2f ms   ratio to one INSERT...SELECT %.2f\n",
                median(householdChanged), median(householdChanged) / median(householdRaw));
    printFigure("month rebuild after a few changes, piece work", median(pieceChanged), "one INSERT...SELECT",
                median(pieceRaw), 2.0);
    printFigure("month rebuild after a few changes, household", median(householdChanged), "one INSERT...SELECT",
                median(householdRaw), 2.0);

    // the general sheet: the window's whole opening beside its statement with the month written in
    QString sheetSql = monthlySheetSql(SheetMode::General);
    // Odd-numbered date parameters get 1 April and even ones 1 March; :d_date3, for example,
    // becomes date '2024-04-01'.
    for (int i = 8; i >= 1; --i)
        sheetSql.replace(QStringLiteral(":d_date%1").arg(i),
                         i % 2 ? QStringLiteral("date '2024-04-01'") : QStringLiteral("date '2024-03-01'"));
    // Year and month are filled in as literals, so the statement needs no parameters through
    // PQexec.
    sheetSql.replace(QStringLiteral(":i_year"), QStringLiteral("2024"))
        .replace(QStringLiteral(":i_month"), QStringLiteral("3"));
    const QByteArray sheetBytes = sheetSql.toUtf8();
    TForm27& sheet = *forms.Form27;
    std::vector<double> open, statement;
    int lines = 0;
    for (int i = 0; i < runs; ++i) {
        // Times the window's whole opening in general mode, statement included.
        open.push_back(timeMs([&] { sheet.openInMode(SheetMode::General); }));
        statement.push_back(timeMs([&] {
            PGresult* r = PQexec(raw, sheetBytes.constData());
            if (PQresultStatus(r) != PGRES_TUPLES_OK) {
                std::fprintf(stderr, "%s\n", PQerrorMessage(raw));
                std::exit(1);
            }
            // Each value is read as it would be for display, so the statement timing includes
            // walking its result.
            lines = PQntuples(r);
            for (int row = 0; row < PQntuples(r); ++row)
                for (int col = 0; col < PQnfields(r); ++col)
                    (void)PQgetvalue(r, row, col);
            PQclear(r);
        }));
    }
    std::printf("general sheet (%d lines): window opening %8.2f ms   statement alone %8.2f ms   ratio %.2f\n", lines,
                median(open), median(statement), median(open) / median(statement));
    printFigure("monthly sheet open, general mode", median(open), "its statement through libpq", median(statement),
                1.5);
    // The bare connection is closed first, then the forms are destroyed before the function
    // returns.
    PQfinish(raw);
    formsOwner.reset();
    return 0;
}

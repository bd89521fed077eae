// Saving a crew of 30 workers at once (one transaction: every worker's lock, duplicate check,
// insert and roll-up of his day), beside 30 bare inserts of the same records in one transaction
// committed together, in the same run. Medians over up to 124 crews (a month's days and shifts).
// Needs the local cluster with the template database: scripts/db start && scripts/db template.
#include "app/data_module.h"
#include "app/services.h"
#include "bench/bench_support.h"
#include "crew/crew_steps.h"
#include "data/connection.h"
#include "shift/shift_record.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
constexpr int kCrew = 30;
constexpr int kWorkers = 40;
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    // Each crew takes a day and shift of its own: March has 31 × 4 of them.
    const int runs = std::clamp(argc > 1 && argv[1][0] != '-' ? atoi(argv[1]) : 124, 5, 124);
    const BenchDatabase db(QStringLiteral("tabel_bench_crew"));
    ConnectedDataModule dm(db.name());
    Connection& c = dm.ADO_DB;
    if (withoutMonthClose(argc, argv))
        dropMonthClose(c);
    const WeldingBench plant = fillWeldingBench(c);
    const int oper = plant.oper;
    const int firstWorker = plant.firstWorker;

    const QDate today(2024, 3, 29);
    auto crewNo = [&](int i) {
        Crew crew;
        crew.operId = oper;
        crew.productId = 1001;
        crew.price = Decimal::fromDouble(10.0 / 3.0);
        crew.shift = 1 + i % 4;
        crew.date = QDate(2024, 3, 1 + (i / 4) % 31);
        crew.entered = today;
        for (int w = 0; w < kCrew; ++w)
            crew.members << CrewMember{firstWorker + (i + w) % kWorkers,
                                       QStringLiteral("Рабочий"),
                                       QStringLiteral("12"),
                                       QStringLiteral("0"),
                                       QStringLiteral("2"),
                                       0};
        return crew;
    };
    // The same record as a bare insert, with a colour of its own (no duplicate of the crew's).
    auto bareInsert = [&](const Crew& crew, const CrewMember& m) {
        return QStringLiteral("insert into accounts_dep.SMENA(w_id, i_id, o_id, cena, kol_vo, brak, data, smena, "
                              "color, time, vvod,ok, prize, id_doc, id_doc_item, f_gds_qty_use, id_gds_use, "
                              "id_cons_use) values(%1, %2, %3, %4,%5, %6, to_date('%7', 'DD.MM.YYYY HH24:MI:SS'), "
                              "%8, 1000000, %9, '%10', 'no', 0, 0, 0, 0, 0, 0)")
            .arg(m.workerId)
            .arg(crew.productId)
            .arg(crew.operId)
            .arg(storedPriceText(crew.price), m.quantity, m.rejects, crew.date.toString("dd.MM.yyyy"))
            .arg(crew.shift)
            .arg(m.hours, today.toString("dd.MM.yyyy"));
    };

    std::vector<double> crews, inserts;
    for (int i = 0; i < runs; ++i) {
        const Crew crew = crewNo(i);
        QElapsedTimer t;
        t.start();
        const Outcome saved = saveCrew(c, crew);
        if (saved != Outcome::Saved) {
            std::fprintf(stderr, "crew %d refused: %s\n", i, qPrintable(saved.message));
            return 1;
        }
        crews.push_back(t.nsecsElapsed() / 1e6);

        t.restart();
        {
            Transaction tx(c);
            for (const CrewMember& m : crew.members)
                c.exec(bareInsert(crew, m));
            tx.commit();
        }
        inserts.push_back(t.nsecsElapsed() / 1e6);
    }
    const double a = median(crews), b = median(inserts);
    std::printf("crew of %d saved with roll-ups, median of %d: %.3f ms; %d bare inserts in one transaction: %.3f ms; "
                "ratio %.2f\n",
                kCrew, runs, a, kCrew, b, a / b);
    printFigure("crew of 30 saved with roll-ups", a, "30 bare inserts in one transaction", b, 3.0);
    return 0;
}

// Saving one shift record with the roll-up of its day (one transaction: lock, duplicate check,
// insert, time-sheet count, day total, time-sheet write), beside one bare insert of the same
// record committed on its own, in the same run. Medians over a few hundred saves each.
// Needs the local cluster with the template database: scripts/db start && scripts/db template.
#include "app/data_module.h"
#include "app/services.h"
#include "bench/bench_support.h"
#include "data/connection.h"
#include "data/dataset.h"
#include "shift/shift_record.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
constexpr int kWorkers = 40;
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int runs = argc > 1 && argv[1][0] != '-' ? std::max(11, atoi(argv[1])) : 400;
    const BenchDatabase db(QStringLiteral("tabel_bench_shift"));
    ConnectedDataModule dm(db.name());
    Connection& c = dm.ADO_DB;
    if (withoutMonthClose(argc, argv))
        dropMonthClose(c);
    const WeldingBench plant = fillWeldingBench(c);
    const int oper = plant.oper;
    const int firstWorker = plant.firstWorker;

    const QDate today(2024, 3, 29);
    auto recordNo = [&](int i) {
        ShiftRecord r;
        r.workerId = firstWorker + i % kWorkers;
        r.productId = 1001;
        r.operId = oper;
        r.price = Decimal::fromDouble(10.0 / 3.0);
        r.quantity = QStringLiteral("12");
        r.rejects = QStringLiteral("0");
        r.hours = QStringLiteral("2");
        r.colour = i; // keeps every record apart from the others for the duplicate rule
        r.shift = 1 + (i / kWorkers) % 4;
        r.date = QDate(2024, 3, 1 + (i / (kWorkers * 4)) % 31);
        r.entered = today;
        return r;
    };
    auto bareInsert = [&](const ShiftRecord& r) {
        return QStringLiteral("insert into accounts_dep.SMENA(w_id, i_id, o_id, cena, kol_vo, brak, data, smena, "
                              "color, time, vvod,ok, prize, id_doc, id_doc_item, f_gds_qty_use, id_gds_use, "
                              "id_cons_use) values(%1, %2, %3, %4,%5, %6, to_date('%7', 'DD.MM.YYYY HH24:MI:SS'), "
                              "%8, %9, %10, '%11', 'no', 0, 0, 0, 0, 0, 0)")
            .arg(r.workerId)
            .arg(r.productId)
            .arg(r.operId)
            .arg(storedPriceText(r.price), r.quantity, r.rejects, r.date.toString("dd.MM.yyyy"))
            .arg(r.shift)
            .arg(r.colour + 1'000'000)
            .arg(r.hours, today.toString("dd.MM.yyyy"));
    };

    std::vector<double> saves, inserts;
    std::vector<int> ids;
    for (int i = 0; i < runs; ++i) {
        const ShiftRecord r = recordNo(i);
        QElapsedTimer t;
        t.start();
        const Outcome added = saveShiftRecord(c, r);
        ids.push_back(static_cast<int>(added.id));
        if (added != Outcome::Saved) {
            std::fprintf(stderr, "record %d refused as a duplicate\n", i);
            return 1;
        }
        saves.push_back(t.nsecsElapsed() / 1e6);

        t.restart();
        c.exec(bareInsert(r)); // autocommit: the insert with its commit
        inserts.push_back(t.nsecsElapsed() / 1e6);
    }
    const int sheetRows = c.scalar("select count(*) from accounts_dep.h_tabel").toInt();
    const double a = median(saves), b = median(inserts);
    std::printf("shift record save with roll-up, median of %d: %.3f ms; bare insert with commit: %.3f ms; "
                "ratio %.2f (%d time-sheet rows)\n",
                runs, a, b, a / b, sheetRows);
    printFigure("shift record save with roll-up", a, "bare insert with commit", b, 3.0);

    // A change of a record the desk read: with the comparison against the row as read (and the row
    // as saved given back) beside the same change carrying no row as read.
    std::vector<double> checked, unchecked;
    for (int i = 0; i < runs; ++i) {
        const std::optional<ShiftRecordView> view = readShiftRecord(c, ids[i]);
        if (!view)
            return 1;
        ShiftRecord r = view->record;
        r.entered = today;
        const bool check = i % 2 == 0;
        if (!check)
            r.asRead = {};
        r.quantity = QString::number(20 + i % 7);
        QElapsedTimer t;
        t.start();
        if (saveShiftRecord(c, r) != Outcome::Saved) {
            std::fprintf(stderr, "change of record %d refused\n", i);
            return 1;
        }
        (check ? checked : unchecked).push_back(t.nsecsElapsed() / 1e6);
    }
    const double ch = median(checked), un = median(unchecked);
    std::printf("shift record change compared with the row as read, median of %zu: %.3f ms; the same change "
                "unchecked: %.3f ms; ratio %.2f\n",
                checked.size(), ch, un, ch / un);
    printFigure("shift record change compared with the row as read", ch, "the same change unchecked", un, 1.5);

    return 0;
}

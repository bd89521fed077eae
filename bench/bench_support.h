#pragma once
// What the database benchmarks share: a messenger that stays silent, the median of timings,
// and a scratch database copied from the template database of the local cluster (the tests' own
// fresh database and connected data module).
#include "app/services.h"
#include "data/connection.h"
#include "tests/support/fresh_database.h"

#include <QString>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <libpq-fe.h>
#include <vector>

struct NullMessenger : Messenger {
    void error(const QString&, const QString&) override {}
    bool question(const QString&, const QString&) override { return false; }
    void information(const QString&, const QString&) override {}
};

// One figure of a benchmark in the form bench/run-all collects: what was measured, its time, the
// time of its bare baseline in the same run, and the goal for their ratio ("-" when there is none:
// the figure is only recorded).
inline void printFigure(const char* what, double ms, const char* baseline, double baselineMs, double goal) {
    char goalText[32] = "-";
    if (goal > 0)
        std::snprintf(goalText, sizeof goalText, "%.2f", goal);
    std::printf("figure: %s | %.3f ms | %s | %.3f ms | %.2f | %s\n", what, ms, baseline, baselineMs,
                baselineMs > 0 ? ms / baselineMs : 0.0, goalText);
    std::fflush(stdout);
}
// A figure without a goal.
inline void printFigure(const char* what, double ms, const char* baseline, double baselineMs) {
    printFigure(what, ms, baseline, baselineMs, 0);
}

// "--without-month-close" among the arguments: the run takes db/upgrade.sql's month close and change
// history out of its database first (the indexes stay), for the figures without them.
inline bool withoutMonthClose(int argc, char** argv) {
    for (int i = 1; i < argc; ++i)
        if (std::strcmp(argv[i], "--without-month-close") == 0)
            return true;
    return false;
}

inline void dropMonthClose(Connection& c) {
    c.exec(QStringLiteral("do $$ declare t record; begin for t in select tgname, tgrelid::regclass as tbl from "
                          "pg_trigger where tgname like 'tabel\\_%' loop execute format('drop trigger %I on %s', "
                          "t.tgname, t.tbl); end loop; end $$"));
    c.exec(QStringLiteral("drop table if exists accounts_dep.tabel_history, accounts_dep.tabel_month"));
}

inline double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// Points the port at the local cluster of scripts/db unless set.
inline const QString& onLocalCluster(const QString& name) {
    if (qEnvironmentVariableIsEmpty(kPortOverrideEnv))
        qputenv(kPortOverrideEnv, "54329");
    return name;
}

// The benchmark's scratch database on the local cluster, dropped when the run ends.
class BenchDatabase : public FreshDatabase {
public:
    explicit BenchDatabase(const QString& name) : FreshDatabase(onLocalCluster(name)) {}

    // A bare libpq connection to it, for the baselines; nullptr (the reason on stderr) when refused.
    PGconn* bareConnection() const {
        const ConnectionParams p = connectionParams(name(), QStringLiteral("127.0.0.1"));
        const QByteArray conninfo = QStringLiteral("host=%1 port=%2 dbname=%3 user=%4 password=%5")
                                        .arg(p.server)
                                        .arg(p.port)
                                        .arg(p.database, p.user, p.password)
                                        .toUtf8();
        PGconn* pg = PQconnectdb(conninfo.constData());
        if (PQstatus(pg) == CONNECTION_OK)
            return pg;
        std::fprintf(stderr, "libpq: %s\n", PQerrorMessage(pg));
        PQfinish(pg);
        return nullptr;
    }
};

// The small plant the record benchmarks save into: 40 workers, one product (1001) and a welding
// operation on it, and a month (February 2024) of 20,000 other records around the measured ones.
struct WeldingBench {
    int oper = 0;
    int firstWorker = 0;
};
inline WeldingBench fillWeldingBench(Connection& c) {
    WeldingBench plant;
    c.exec("insert into cmn_contractor.person (s_caption) select 'Рабочий ' || g from generate_series(1, 40) g");
    c.exec("insert into cmn_gds_and_srv.gds_and_srv (id, s_caption, id_msm_bs, massa) values (1001, 'Рама', 6, 1)");
    const int kind = c.scalar("insert into accounts_dep.vid_oper (vid) values ('Сварка') returning id").toInt();
    plant.oper =
        c.scalar("insert into accounts_dep.oper (vid, naimen, i_id, cena_new) values (:k, 0, 1001, 10) returning id",
                 {{"k", kind}})
            .toInt();
    plant.firstWorker = c.scalar("select min(id) from cmn_contractor.person").toInt();
    c.exec(QStringLiteral("insert into accounts_dep.smena (data, smena, w_id, i_id, o_id, cena, kol_vo, brak, color, "
                          "time, ok, vvod, prize, id_doc, id_doc_item, f_gds_qty_use, id_gds_use, id_cons_use) "
                          "select date '2024-02-01' + g % 28, 1 + g % 4, %1 + g % 40, 1001, %2, 10, 5, 0, 0, 4, 'no', "
                          "now(), 0, 0, 0, 0, 0, 0 from generate_series(1, 20000) g")
               .arg(plant.firstWorker)
               .arg(plant.oper));
    c.exec("analyze");
    return plant;
}

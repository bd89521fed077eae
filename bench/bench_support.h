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

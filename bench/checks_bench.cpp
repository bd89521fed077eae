// The month's checks on a plant database: each check's time and the whole run, medians of a few.
//   TABEL_PGPORT=54343 build/bench/bench_checks tabel_plant 11 2026 [runs]
#include "checks/month_checks.h"
#include "data/connection.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <vector>

namespace {
// Takes the timings by value, so sorting does not reorder the caller's list. With an even count it
// takes the upper of the two middle values: for 1, 2, 3 and 4 ms it gives 3.
double median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}
} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments();
    if (args.size() < 4) {
        std::fprintf(stderr, "usage: bench_checks <database> <month> <year> [runs]\n");
        return 2;
    }
    const int month = args[2].toInt();
    const int year = args[3].toInt();
    // Without a fourth argument, each check and the whole month are timed three times.
    const int runs = args.size() > 4 ? args[4].toInt() : 3;
    Connection c;
    c.setParams(connectionParams(args[1], QString::fromLatin1(kDefaultServer)));
    c.open();
    for (const MonthCheck& check : monthChecks()) {
        std::vector<double> ms;
        size_t found = 0;
        for (int r = 0; r < runs; ++r) {
            QElapsedTimer t;
            t.start();
            // Every run queries the same month, and only the count of findings from the last run
            // is printed beside the median time.
            found = runMonthCheck(c, check, year, month).size();
            ms.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
        }
        std::printf("%-34s %9.1f ms  %zu\n", check.key, median(ms), found);
    }
    std::vector<double> ms;
    size_t found = 0;
    for (int r = 0; r < runs; ++r) {
        QElapsedTimer t;
        t.start();
        // The whole month goes through checkMonth, timed separately from the single checks above.
        // Its figure can therefore be set against the sum of the per-check lines.
        found = checkMonth(c, year, month).size();
        ms.push_back(static_cast<double>(t.nsecsElapsed()) / 1e6);
    }
    std::printf("%-34s %9.1f ms  %zu\n", "all checks of the month", median(ms), found);
    return 0;
}

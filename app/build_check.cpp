#include "app/build_check.h"

#include "app/data_module.h"

StampVerdict checkBuildStamp(TDataModule6& dm, const BuildStamp& build) {
    Dataset ver(dm.ADO_DB, QStringLiteral("ver"), QStringLiteral("select d, t, delim from accounts_dep.ver"));
    ver.open();
    ver.first();
    StampVerdict verdict = StampVerdict::Equal;
    if (ver.isEmpty()) {
        dm.ADO_DB.exec(QStringLiteral("insert into accounts_dep.ver (d, t) values (:d, :t)"),
                       {{QStringLiteral("d"), build.date}, {QStringLiteral("t"), build.time}});
        return StampVerdict::Stamped;
    }
    // An empty d or t reads as 0: any build is newer than that.
    int d = ver.asInt(QStringLiteral("d"));
    int t = ver.asInt(QStringLiteral("t"));
    if (d < build.date || (d == build.date && t < build.time)) {
        // Only moves the stamp forward, so two builds starting together never step it back; a row
        // whose d or t is empty counts as older than any build.
        dm.ADO_DB.exec(QStringLiteral("update accounts_dep.ver set d=:d, t=:t where coalesce(d, 0) < :d or "
                                      "(coalesce(d, 0) = :d and coalesce(t, 0) < :t)"),
                       {{QStringLiteral("d"), build.date}, {QStringLiteral("t"), build.time}});
        d = build.date;
        t = build.time;
        verdict = StampVerdict::Stamped;
    }
    if (d > build.date || (d == build.date && t > build.time))
        verdict = StampVerdict::DatabaseNewer;
    return verdict;
}

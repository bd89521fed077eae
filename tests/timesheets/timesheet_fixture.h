#pragma once
// A small plant for the time sheet tests: workers, shift records and household records written
// directly, and readers of the time sheet's rows.
#include "app/data_module.h"
#include "data/connection.h"
#include "data/dataset.h"
#include "tests/support/record_values.h"
#include "tests/support/test_support.h"

#include <QDate>
#include <QStringList>
#include <ostream>

// Texts in failure messages as text.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

using SheetModule = DataModuleOn;

struct SheetPlant {
    TestDb& db;
    explicit SheetPlant(TestDb& d) : db(d) {}

    void worker(int id, const QString& name) {
        db.exec("insert into cmn_contractor.person (id, s_caption) values (:i, :n)", {{"i", id}, {"n", name}});
    }
    // A shift record of the worker: pieces, rejects, price, hours.
    void record(int worker, const QDate& day, int shift, int hours, int pieces = 10, int rejects = 0,
                double price = 1.5) {
        db.exec("insert into accounts_dep.smena (data, smena, w_id, i_id, o_id, cena, kol_vo, brak, color, time, ok) "
                "values (:d, :s, :w, 1, 1, :c, :k, :b, 0, :t, 'ok')",
                {{"d", day}, {"s", shift}, {"w", worker}, {"c", price}, {"k", pieces}, {"b", rejects}, {"t", hours}});
    }
    void household(int worker, const QDate& day, int kind, int hours, bool night = false, const char* price = "100") {
        db.exec("insert into accounts_dep.fatigue (id_o, id_p, id_nom, d_date, i_mnth, i_year, i_smena, cnt, price, "
                "i_holiday, i_night) values (:k, :w, 1, :d, :m, :y, 1, :c, :p::numeric, 0, :n)",
                {{"k", kind},
                 {"w", worker},
                 {"d", day},
                 {"m", day.month()},
                 {"y", day.year()},
                 {"c", hours},
                 {"p", QString::fromLatin1(price)},
                 {"n", night ? 1 : 0}});
    }
    // A time-sheet row written directly: days given as "day:hours".
    void row(int worker, int shift, int type, int night, int month, int year, const QList<QPair<int, int>>& days) {
        const int id = db.scalar("insert into accounts_dep.h_tabel (w_id, smena, i_type, i_night, month, year) "
                                 "values (:w, :s, :t, :n, :m, :y) returning id",
                                 {{"w", worker}, {"s", shift}, {"t", type}, {"n", night}, {"m", month}, {"y", year}})
                           .toInt();
        for (const auto& [d, h] : days)
            db.exec(QStringLiteral("update accounts_dep.h_tabel set d%1=:h where id=:i").arg(d), {{"h", h}, {"i", id}});
    }

    // Every row of the time sheet as text, without its id, in a fixed order: "w/smena/type/night m.y: d1 .. d31"
    // with "-" for an empty day.
    QStringList rows(const QString& where = QStringLiteral("true")) {
        QStringList out;
        Dataset q(db.sql(), QStringLiteral("q"));
        QString days;
        for (int d = 1; d <= 31; ++d)
            days += QStringLiteral("||' '||coalesce(d%1::text,'-')").arg(d);
        q.setSql(QStringLiteral("select w_id||'/'||smena||'/'||i_type||'/'||i_night||' '||month||'.'||year||':'") +
                 days + QStringLiteral(" as t from accounts_dep.h_tabel where ") + where +
                 QStringLiteral(" order by 1"));
        q.open();
        for (q.first(); !q.eof(); q.next())
            out << q.asString(QStringLiteral("t"));
        return out;
    }
};

#pragma once
// A plant whose records were written from desks that told the database who they are, as the
// program does after its login.
#include "data/connection.h"
#include "history/change_history.h"
#include "tests/support/test_support.h"

#include <QDate>
#include <memory>

struct HistoryPlant {
    static constexpr int kIvanov = 12;
    static constexpr int kPetrov = 13; // old records carry his code 900
    static constexpr int kPetrovCode = 900;
    static constexpr int kProduct = 101;
    static constexpr int kGroup = 501; // "Баки"

    explicit HistoryPlant(TestDb& db) {
        db.exec("insert into cmn_contractor.person (id, s_code, s_caption) values (12, '12', 'Иванов И.И.'), "
                "(13, '900', 'Петров П.П.')");
        db.exec("insert into cmn_gds_and_srv.gds_and_srv (id, s_caption, id_msm_bs, massa) values "
                "(101, 'СТ-120', 6, 1)");
        db.exec("insert into cmn_classifier.item (id, s_caption) values (501, 'Баки')");
    }
};

// A desk's session: the role chosen at login, the desk's host and user.
struct HistoryDesk {
    HistoryDesk(TestDb& db, const QString& role, const QString& host, const QString& osUser) {
        c.setParams(connectionParams(db.args()));
        c.open();
        SessionIdentity who;
        who.role = role;
        who.host = host;
        who.osUser = osUser;
        c.setIdentity(who);
    }
    // A shift record of the day as the shift log shows it (not accepted yet).
    int shiftRecord(int worker, const QDate& day, int pieces, const char* price) {
        return c
            .scalar("insert into accounts_dep.smena (data, smena, w_id, i_id, o_id, cena, kol_vo, brak, color, time, "
                    "ok, vvod, prize) values (:d, 1, :w, 101, 7777, :p::double precision, :k, 0, 0, 4, 'no', :d, 0) "
                    "returning id",
                    {{"d", day}, {"w", worker}, {"p", QString::fromLatin1(price)}, {"k", pieces}})
            .toInt();
    }
    int householdRecord(int worker, const QDate& day, int hours) {
        return c
            .scalar("insert into accounts_dep.fatigue (id_o, id_p, id_nom, d_date, i_mnth, i_year, i_smena, cnt, "
                    "price, i_holiday, i_night) values (7777, :w, 501, :d, :m, :y, 1, :h, 150, 0, 1) returning id",
                    {{"w", worker}, {"d", day}, {"m", day.month()}, {"y", day.year()}, {"h", hours}})
            .toInt();
    }
    Connection c;
};

// Entries as "action|field|was|became" lines, newest first.
inline QStringList fieldLines(const std::vector<HistoryEntry>& entries) {
    QStringList out;
    for (const HistoryLine& l : historyLines(entries))
        out << QStringList{l.action, l.field, l.was, l.became}.join(u'|');
    return out;
}

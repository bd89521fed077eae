#pragma once
// A month without faults (March 2024) for the month's checks: two workers with shift records of
// every shift, on a working day, a holiday priced as a day off and a Sunday, household work by day
// and at night on a day off, average piecework, every time-sheet row equal to its records; and
// faulty rows in the neighbouring months that March must not see.
#include "data/decimal.h"
#include "shift/shift_record.h"
#include "tests/support/test_support.h"

#include <QDate>
#include <QString>
#include <ostream>

// Texts in failure messages as text.
inline void PrintTo(const QString& s, std::ostream* os) { *os << '"' << s.toStdString() << '"'; }

namespace checks_fixture {
inline QString price(const char* base, bool dayOff, int shift) {
    return storedPriceText(shiftRecordPrice(*Decimal::parse(QString::fromLatin1(base)), dayOff, shift));
}

inline void record(TestDb& db, int id, int worker, const QDate& day, int shift, int oper, int product,
                   const QString& cena, int pieces, int rejects, int hours, int colour = 0, const char* ok = "ok") {
    db.exec("insert into accounts_dep.smena (id, data, smena, w_id, i_id, o_id, cena, kol_vo, brak, color, time, ok, "
            "vvod) values (:id, :d, :s, :w, :i, :o, :c::double precision, :k, :b, :col, :t, :ok, :d)",
            {{"id", id},
             {"d", day},
             {"s", shift},
             {"w", worker},
             {"i", product},
             {"o", oper},
             {"c", cena},
             {"k", pieces},
             {"b", rejects},
             {"col", colour},
             {"t", hours},
             {"ok", QString::fromLatin1(ok)}});
}

inline void household(TestDb& db, int id, int worker, const QDate& day, int kind, int hours, const char* price,
                      bool holiday = false, bool night = false) {
    db.exec("insert into accounts_dep.fatigue (id, id_o, id_p, id_nom, d_date, i_mnth, i_year, i_smena, cnt, price, "
            "i_holiday, i_night) values (:id, :k, :w, 1, :d, :m, :y, 1, :c, :p::numeric, :h, :n)",
            {{"id", id},
             {"k", kind},
             {"w", worker},
             {"d", day},
             {"m", day.month()},
             {"y", day.year()},
             {"c", hours},
             {"p", QString::fromLatin1(price)},
             {"h", holiday ? 1 : 0},
             {"n", night ? 1 : 0}});
}

// A time-sheet row with one day filled.
inline void row(TestDb& db, int id, int worker, int shift, int type, int night, const QDate& day, int hours) {
    db.exec(QStringLiteral("insert into accounts_dep.h_tabel (id, w_id, smena, i_type, i_night, month, year, d%1) "
                           "values (:id, :w, :s, :t, :n, :m, :y, :h)")
                .arg(day.day()),
            {{"id", id},
             {"w", worker},
             {"s", shift},
             {"t", type},
             {"n", night},
             {"m", day.month()},
             {"y", day.year()},
             {"h", hours}});
}

inline const QDate kFriday1(2024, 3, 1);   // a working day
inline const QDate kFriday8(2024, 3, 8);   // a holiday on a weekday, priced as a day off
inline const QDate kFriday15(2024, 3, 15); // a working day
inline const QDate kSaturday16(2024, 3, 16);
inline const QDate kWednesday20(2024, 3, 20);
inline const QDate kSunday31(2024, 3, 31);

// Workers 1 Иванов, 2 Петров (piece work and household work), 3 Сидоров (kept by code 103 in
// his records, as older records hold it); operation 1 "Сборка" of product 1 (norms 12 and 10),
// operation 2 "Краска порошковая" of product 2 (norm 5).
inline void cleanMonth(TestDb& db) {
    for (const char* s : {
             "insert into cmn_contractor.person (id, s_caption, s_code) values (1, 'Иванов И.И.', '1'), "
             "(2, 'Петров П.П.', '2'), (3, 'Сидоров С.С.', '103')",
             "insert into cmn_gds_and_srv.gds_and_srv (id, s_caption) values (1, 'Стол СТ-1'), (2, 'Шкаф ШК-2')",
             "insert into accounts_dep.vid_oper (id, vid) values (1, 'Сборка'), (2, 'Краска порошковая')",
             "insert into accounts_dep.oper (id, vid, naimen, i_id, cena_new) values (1, 1, 0, 1, 0), (2, 2, 0, 2, 0)",
             "insert into accounts_dep.norm (o_id, norma, prize, price) values (1, 1, 0, 12), (1, 2, 0, 10), "
             "(2, 1, 0, 5)",
         })
        db.exec(QString::fromUtf8(s));
    record(db, 1, 1, kFriday1, 1, 1, 1, price("10", false, 1), 5, 1, 8);
    record(db, 2, 1, kFriday1, 2, 1, 1, price("10", false, 2), 2, 0, 2);
    record(db, 3, 1, kFriday8, 3, 1, 1, price("10", true, 3), 6, 0, 8);
    record(db, 4, 1, kSunday31, 3, 2, 2, price("5", true, 3), 4, 0, 8, 9003);
    record(db, 5, 2, kFriday15, 4, 1, 1, price("10", false, 4), 3, 0, 4);
    record(db, 6, 103, kFriday15, 1, 1, 1, price("10", false, 1), 7, 0, 6);
    row(db, 1, 1, 1, 0, 0, kFriday1, 8);
    row(db, 2, 1, 2, 0, 0, kFriday1, 2);
    row(db, 3, 1, 3, 0, 0, kFriday8, 8);
    db.exec("update accounts_dep.h_tabel set d31 = 8 where id = 3");
    row(db, 4, 2, 4, 0, 0, kFriday15, 4);
    row(db, 5, 103, 1, 0, 0, kFriday15, 6);
    household(db, 1, 2, kFriday15, 7777, 4, "150");
    household(db, 2, 2, kSaturday16, 7777, 4, "360", true, true);
    household(db, 3, 2, kWednesday20, 7778, 8, "20.5");
    row(db, 6, 2, 0, 7777, 0, kFriday15, 4);
    row(db, 7, 2, 0, 7777, 1, kSaturday16, 4);
    row(db, 8, 2, 0, 7778, 0, kWednesday20, 8);
    // The months around it, with faults of their own: not accepted, price 0, no time-sheet row; a
    // February row without records on its last day; an April row with a day April lacks.
    record(db, 90, 1, QDate(2024, 2, 29), 1, 1, 1, QStringLiteral("0"), 5, 0, 30, 0, "no");
    record(db, 91, 1, QDate(2024, 4, 1), 1, 1, 1, QStringLiteral("0"), 5, 0, 30, 0, "no");
    household(db, 90, 2, QDate(2024, 2, 29), 7778, 8, "0");
    household(db, 91, 2, QDate(2024, 4, 1), 7777, 8, "1");
    row(db, 90, 2, 1, 0, 0, QDate(2024, 2, 29), 30);
    row(db, 91, 2, 1, 0, 0, QDate(2024, 4, 30), 30);
    db.exec("update accounts_dep.h_tabel set d31 = 9 where id = 91");
    // rows added later take keys past the fixture's
    for (const char* table : {"smena", "fatigue", "h_tabel"})
        db.exec(QStringLiteral("select setval(pg_get_serial_sequence('accounts_dep.%1', 'id'), 1000)")
                    .arg(QString::fromLatin1(table)));
}
} // namespace checks_fixture

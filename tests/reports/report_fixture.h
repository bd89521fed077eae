#pragma once
// A small plant whose report totals are worked out by hand (see the comments), for March 2024.
#include "tests/support/test_support.h"

#include <QDate>
#include <QString>
#include <QVariant>

struct ReportPlant {
    explicit ReportPlant(TestDb& db) : db(db) {}
    TestDb& db;
    int ivanov = 0, petrov = 0, sidorovCode = 9001, kuznetsov = 0;
    int brackets = 0, shelves = 0; // nomenclature groups "Кронштейны", "Полки"
    int kr1 = 0, kr2 = 0, pl1 = 0;
    int welding = 0, painting = 0;

    int person(const QString& name, const QVariant& code = {}) {
        return db
            .scalar("insert into cmn_contractor.person(s_caption, s_code) values (:n, :c) returning "
                    "s_code::integer",
                    {{"n", name}, {"c", code}})
            .toInt();
    }
    int group(const QString& caption) {
        return db.scalar("insert into cmn_classifier.item(s_caption) values (:c) returning id", {{"c", caption}})
            .toInt();
    }
    int product(const QString& mark, const QString& massa, int groupId) {
        return db
            .scalar("insert into cmn_gds_and_srv.gds_and_srv(s_caption, massa, id_class_item) values (:m, "
                    ":w, :g) "
                    "returning id",
                    {{"m", mark}, {"w", massa}, {"g", groupId}})
            .toInt();
    }
    int kind(const QString& name) {
        return db.scalar("insert into accounts_dep.vid_oper(vid) values (:v) returning id", {{"v", name}}).toInt();
    }
    int operation(int kindId, int naimen, int productId) {
        return db
            .scalar("insert into accounts_dep.oper(vid, naimen, i_id, cena_new) values (:k, :n, :p, 1) "
                    "returning id",
                    {{"k", kindId}, {"n", naimen}, {"p", productId}})
            .toInt();
    }
    void shift(const QDate& day, int worker, int productId, int operationId, int made, int rejected, double price,
               int color, int hours) {
        db.exec("insert into accounts_dep.smena(data, smena, w_id, i_id, o_id, cena, kol_vo, brak, color, "
                "time, ok, "
                "prize) values (:d, 1, :w, :i, :o, :c, :k, :b, :col, :t, 'ok', 10)",
                {{"d", day},
                 {"w", worker},
                 {"i", productId},
                 {"o", operationId},
                 {"c", price},
                 {"k", made},
                 {"b", rejected},
                 {"col", color},
                 {"t", hours}});
    }
    void fatigue(const QDate& day, int worker, int code, int nomGroup, int hours, const QString& price, int night) {
        db.exec("insert into accounts_dep.fatigue(id_o, id_p, id_nom, d_date, i_mnth, i_year, i_smena, cnt, "
                "price, "
                "i_night) values (:o, :p, :g, :d, :m, :y, 1, :c, :pr, :n)",
                {{"o", code},
                 {"p", worker},
                 {"g", nomGroup},
                 {"d", day},
                 {"m", day.month()},
                 {"y", day.year()},
                 {"c", hours},
                 {"pr", price},
                 {"n", night}});
    }

    static QDate from() { return {2024, 3, 1}; }
    static QDate to() { return {2024, 4, 1}; }

    void fill() {
        ivanov = person(QStringLiteral("Иванов И.И."));
        petrov = person(QStringLiteral("Петров П.П."));
        person(QStringLiteral("Сидоров С.С."), QString::number(sidorovCode)); // known by its code only
        kuznetsov = person(QStringLiteral("Кузнецов К.К."));                  // household work only
        brackets = group(QStringLiteral("Кронштейны"));
        shelves = group(QStringLiteral("Полки"));
        kr1 = product(QStringLiteral("КР-1"), QStringLiteral("0.5"), brackets);
        kr2 = product(QStringLiteral("КР-2"), QStringLiteral("0.25"), brackets);
        pl1 = product(QStringLiteral("ПЛ-1"), QStringLiteral("2"), shelves);
        welding = kind(QStringLiteral("Сварка"));
        painting = kind(QStringLiteral("Покраска КРАСКА"));
        const int kr1Weld = operation(welding, 0, kr1);
        const int kr1Paint = operation(painting, 0, kr1);
        const int kr2Weld = operation(welding, 0, kr2);
        const int pl1Weld = operation(welding, 1, pl1);
        const int pl1Paint = operation(painting, 1, pl1);
        // Иванов: КР-1 welding 10-1 at 2.50 = 22.50 (4 h); КР-1 primer 20 at 1.25 = 25.00 (3 h);
        // ПЛ-1 welding RAL 9010 5 at 3.10 = 15.50 (2 h): 63.00 in 9 h.
        shift({2024, 3, 4}, ivanov, kr1, kr1Weld, 10, 1, 2.5, 0, 4);
        shift({2024, 3, 5}, ivanov, kr1, kr1Paint, 20, 0, 1.25, 1, 3);
        shift({2024, 3, 31}, ivanov, pl1, pl1Weld, 5, 0, 3.1, 9010, 2);
        // Петров: КР-2 welding 7 at 3.00 and 3-1 at 3.00 = 27.00 in 8 h
        shift({2024, 3, 1}, petrov, kr2, kr2Weld, 7, 0, 3.0, 0, 8);
        shift({2024, 3, 12}, petrov, kr2, kr2Weld, 3, 1, 3.0, 0, 0);
        // Сидоров (code 9001): ПЛ-1 painting RAL 9010 6 at 0.75 = 4.50, no hours
        shift({2024, 3, 20}, sidorovCode, pl1, pl1Paint, 6, 0, 0.75, 9010, 0);
        // Outside: on the "to" day, the day before the period, and a worker code nobody has.
        shift({2024, 4, 1}, ivanov, kr1, kr1Weld, 100, 0, 2.5, 0, 8);
        shift({2024, 2, 29}, ivanov, kr1, kr1Weld, 100, 0, 2.5, 0, 8);
        shift({2024, 3, 6}, 99999, kr1, kr1Weld, 100, 0, 2.5, 0, 8);
        // Household 300.00 (Иванов, 2 h day, Кронштейны) + 300.00 (Кузнецов) = 600.00;
        // average piecework 180.00 (Иванов, 1 h night, Полки); April is outside.
        fatigue({2024, 3, 10}, ivanov, 7777, brackets, 2, QStringLiteral("150"), 0);
        fatigue({2024, 3, 11}, ivanov, 7778, shelves, 1, QStringLiteral("180"), 1);
        fatigue({2024, 3, 12}, kuznetsov, 7777, shelves, 3, QStringLiteral("100"), 0);
        fatigue({2024, 4, 1}, ivanov, 7777, brackets, 10, QStringLiteral("100"), 0);
    }
};

// Rows with the longest values the columns hold: names and marks of 254 characters, operation kinds of
// 128 (wide capitals in words, so a wrap has blanks to break at), counts and amounts as large as the
// statements' numeric(10,2) columns take. Beside them the mark and operation that used to run into
// each other, and a worker with ordinary figures.
struct LongestRows {
    explicit LongestRows(TestDb& db) : plant(db) {}
    ReportPlant plant;

    // Words of wide capitals, exactly n characters, ending in the tail.
    static QString wide(int n, const QString& tail) {
        QString s;
        while (s.size() < n - tail.size())
            s += QStringLiteral("ШИРОКОЕ ЖЁЛТОЕ МЕСТО ");
        return s.left(n - tail.size()) + tail;
    }
    static QString longMark() { return wide(254, QStringLiteral("-1")); }
    static QString shortMark() { return QStringLiteral("Лист перфорированный ЛП-1"); }
    static QString shortKind() { return QStringLiteral("Зачистка"); }

    void fill() {
        const int first = plant.person(wide(254, QStringLiteral(" А.")));
        const int second = plant.person(wide(254, QStringLiteral(" Б.")));
        const int group = plant.group(wide(254, QStringLiteral(" Г")));
        const int product = plant.product(longMark(), QStringLiteral("0.999999"), group);
        const int sheet = plant.product(shortMark(), QStringLiteral("0.5"), group);
        const int kind = plant.kind(wide(128, QStringLiteral(" К")));
        const int cleaning = plant.kind(shortKind());
        const int longOper = plant.operation(kind, 0, product);
        const int sheetOper = plant.operation(cleaning, 1, sheet);
        // 99 999 999 pieces, 32 767 rejects (the most a smallint holds), amount 99 997 222.17
        plant.shift({2024, 3, 4}, first, product, longOper, 99999999, 32767, 1.0003, 2147483647, 2147483647);
        plant.shift({2024, 3, 5}, first, sheet, sheetOper, 10, 1, 2.5, 1, 4);
        plant.shift({2024, 3, 6}, second, sheet, sheetOper, 10, 0, 2.5, 9010, 4);
        // Four amounts of 24 998 999.xx: their sum per worker still fits numeric(10,2).
        for (int code : {7777, 7778})
            for (int night : {0, 1})
                plant.fatigue({2024, 3, 10}, first, code, group, 49999, QStringLiteral("499.99"), night);
        for (int shift = 1; shift <= 3; ++shift) {
            QString days;
            for (int d = 1; d <= 31; ++d)
                days += QStringLiteral(", 32767");
            plant.db.exec(QStringLiteral("insert into accounts_dep.h_tabel(w_id, smena, month, year, d1, d2, d3, d4, "
                                         "d5, d6, d7, d8, d9, d10, d11, d12, d13, d14, d15, d16, d17, d18, d19, d20, "
                                         "d21, d22, d23, d24, d25, d26, d27, d28, d29, d30, d31) values (%1, %2, 3, "
                                         "2024%3)")
                              .arg(first)
                              .arg(shift)
                              .arg(days));
        }
    }
};

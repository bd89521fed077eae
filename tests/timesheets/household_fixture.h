#pragma once
// A small plant for the household work tests: three workers, two nomenclature groups, a product
// for the shift records, and the data module connected as the program holds it.
#include "app/data_module.h"
#include "data/connection.h"
#include "data/dataset.h"
#include "tests/support/record_values.h"
#include "tests/support/test_support.h"
#include "timesheets/household_steps.h"

#include <QDate>

struct HouseholdPlant {
    static constexpr int kWorker = 12;      // "Иванов И.И."
    static constexpr int kOtherWorker = 13; // "Петров П.П."
    static constexpr int kIdleWorker = 14;  // "Сидоров С.С.": no shift records
    int frames = 0;                         // group "Каркасы"
    int tanks = 0;                          // group "Баки"

    explicit HouseholdPlant(TestDb& db) {
        db.exec("insert into cmn_contractor.person (id, s_caption) values (12, 'Иванов И.И.'), (13, 'Петров "
                "П.П.'), "
                "(14, 'Сидоров С.С.')");
        frames = db.scalar("insert into cmn_classifier.item (s_caption) values ('Каркасы') returning id").toInt();
        tanks = db.scalar("insert into cmn_classifier.item (s_caption) values ('Баки') returning id").toInt();
        db.exec("insert into cmn_gds_and_srv.gds_and_srv (id, s_caption, id_msm_bs, massa, id_class_item) values "
                "(101, 'Рама-1', 6, 1, :g), (102, 'Бак-2', 6, 1, :t)",
                {{"g", frames}, {"t", tanks}});
    }

    // A shift record as the shift log holds it.
    static void shiftRecord(TestDb& db, int worker, const QDate& day, int pieces, int rejects, const char* price,
                            int hours) {
        db.exec("insert into accounts_dep.smena (data, smena, w_id, i_id, o_id, cena, kol_vo, brak, color, "
                "time, ok) "
                "values (:d, 1, :w, 101, 0, :c::double precision, :k, :b, 0, :t, 'ok')",
                {{"d", day},
                 {"w", worker},
                 {"c", QString::fromLatin1(price)},
                 {"k", pieces},
                 {"b", rejects},
                 {"t", hours}});
    }
    // A household record written directly, as another client or an older program left it.
    static int record(TestDb& db, int worker, int kind, int group, const QDate& day, int hours, const char* price,
                      bool dayOff = false, bool night = false) {
        return db
            .scalar("insert into accounts_dep.fatigue (id_o, id_p, id_nom, d_date, i_mnth, i_year, i_smena, "
                    "cnt, price, "
                    "i_holiday, i_night) values (:o, :w, :g, :d, :m, :y, 1, :c, :p::numeric, :h, :n) "
                    "returning id",
                    {{"o", kind},
                     {"w", worker},
                     {"g", group},
                     {"d", day},
                     {"m", day.month()},
                     {"y", day.year()},
                     {"c", hours},
                     {"p", QString::fromLatin1(price)},
                     {"h", dayOff ? 1 : 0},
                     {"n", night ? 1 : 0}})
            .toInt();
    }
};

// Average piecework of March 2024 in two groups, with records around it that the sheet by
// nomenclature group leaves out.
inline void fillAveragePieceworkMarch(TestDb& db, const HouseholdPlant& plant) {
    using P = HouseholdPlant;
    P::record(db, P::kWorker, kAveragePiecework, plant.frames, QDate(2024, 3, 5), 4, "180");
    P::record(db, P::kWorker, kAveragePiecework, plant.frames, QDate(2024, 3, 6), 2, "200");
    P::record(db, P::kWorker, kAveragePiecework, plant.frames, QDate(2024, 3, 31), 1, "180");
    P::record(db, P::kWorker, kAveragePiecework, plant.tanks, QDate(2024, 3, 5), 3, "190");
    P::record(db, P::kWorker, kAveragePiecework, plant.tanks, QDate(2024, 3, 7), 2, "216", false, true);
    P::record(db, P::kOtherWorker, kAveragePiecework, plant.frames, QDate(2024, 3, 5), 8, "150.55");
    // Not in the sheet: household work, and average piecework of the months around.
    P::record(db, P::kWorker, kHouseholdWork, plant.frames, QDate(2024, 3, 5), 5, "150");
    P::record(db, P::kWorker, kAveragePiecework, plant.frames, QDate(2024, 4, 1), 6, "180");
    P::record(db, P::kWorker, kAveragePiecework, plant.tanks, QDate(2024, 2, 29), 6, "180");
}

// Makes the database read dates month first for the program's role, as a plant's server may.
inline void readDatesMonthFirst(TestDb& db) {
    db.exec(QStringLiteral("alter role %1 in database %2 set DateStyle = 'ISO, MDY'").arg(programRole(), db.name()));
}

using HouseholdModule = DataModuleOn;

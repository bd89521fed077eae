/*
 * Extends the shift-record test plant with persons 14, 15 and 16, inserted into
 * cmn_contractor.person next to workers 12 and 13. It also adds helpers that build crew members
 * whose names match those rows, so tests can compare the saved data and refusal messages by name.
 */
#pragma once
// The shift records' small plant with a crew's worth of workers more: 12 and 13 as there, and
// 14, 15 and 16.
#include "crew/crew_steps.h"
#include "tests/shift/shift_fixture.h"

struct CrewPlant : ShiftPlant {
    static constexpr int kThird = 14;
    static constexpr int kFourth = 15;
    static constexpr int kFifth = 16;
    explicit CrewPlant(TestDb& db) : ShiftPlant(db) {
        db.exec("insert into cmn_contractor.person (id, s_caption) values (14, 'Сидоров С.С.'), "
                "(15, 'Кузнецов К.К.'), (16, 'Смирнова А.В.')");
    }
    static QString fio(int worker) {
        switch (worker) {
        case kWorker: return QStringLiteral("Иванов И.И.");
        case kOtherWorker: return QStringLiteral("Петров П.П.");
        case kThird: return QStringLiteral("Сидоров С.С.");
        case kFourth: return QStringLiteral("Кузнецов К.К.");
        // The default branch catches kFifth and also any id not listed, which then gets the fifth
        // worker's name.
        default: return QStringLiteral("Смирнова А.В.");
        }
    }
};

inline CrewMember member(int worker, const char* quantity, const char* hours = "8", const char* rejects = "0",
                         int colour = 0) {
    // The parameters take quantity, hours, rejects in that order, but CrewMember is filled as
    // quantity, rejects, hours.
    return CrewMember{worker,
                      CrewPlant::fio(worker),
                      QString::fromLatin1(quantity),
                      QString::fromLatin1(rejects),
                      QString::fromLatin1(hours),
                      colour};
}

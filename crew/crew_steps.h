#pragma once
// A crew's shift: several workers doing one operation on one product in the same shift, entered
// at once. Each worker gets a shift record of his own, under the very rules of a single record
// (shift/shift_record.h), and the crew is saved whole or not at all.
#include "app/outcome.h"
#include "data/decimal.h"

#include <QDate>
#include <QList>
#include <QString>

class Connection;

// One worker of the crew with what he did, as typed (trimmed): digits only.
struct CrewMember {
    int workerId = 0;
    QString fio;
    QString quantity;
    QString rejects = QStringLiteral("0");
    QString hours = QStringLiteral("0");
    // Painting only (0: none).
    int colour = 0;
};

// The crew's operation, its price per piece (as the shift record dialog derives it for the date,
// shift and day off) and the day and shift every record goes to.
struct Crew {
    int operId = 0;
    int productId = 0;
    Decimal price;
    // The operation is painting: every worker needs a colour.
    bool colourNeeded = false;
    int shift = 1;
    QDate date;
    // The day the records are entered on.
    QDate entered;
    QList<CrewMember> members;
};

// A worker the crew can take, as the workers list names him.
struct CrewCandidate {
    int id = 0;
    QString fio; // trimmed
};
// Every worker of the workers list, by name.
QList<CrewCandidate> crewCandidates(Connection& connection);

// A total shared by parts as evenly as whole pieces go: each gets total / parts, and the first
// total % parts get one more (10 over 3: 4, 3, 3). Nothing for no parts.
QList<long long> splitEvenly(long long total, int parts);

// Saves one shift record per worker, marked "no", each rolled into the worker's day of the time
// sheet, all in one transaction: either every record is written or none. A worker is refused for
// an empty quantity, rejects or hours, a missing colour on painting, more rejects than pieces, more
// hours than a day has, a duplicate (also the same worker twice in the crew) or a day past 24
// hours; then nothing is written and the outcome (the first refused worker's kind) carries a
// message naming each refused worker and why. MonthClosed when the crew's day falls into a closed
// month, Empty for a crew without workers. Saved (id: how many records) after the commit, which
// announces the records of the day and the month's time sheet.
Outcome saveCrew(Connection& connection, const Crew& crew);

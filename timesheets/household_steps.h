#pragma once
#include "app/outcome.h"
#include "data/decimal.h"
#include "data/row_as_read.h"
#include "shift/price_why.h"

#include <QDate>
#include <QString>
#include <functional>
#include <optional>

class Connection;

// The two special work kinds a household record carries.
inline constexpr int kHouseholdWork = 7777;    // "Хоз. работы"
inline constexpr int kAveragePiecework = 7778; // "Ср. сдел."

// The register's list of one day's household records (parameter d_date).
extern const char* const kHouseholdListSql;
// The work kinds with the hourly price of their norm (parameter cnt).
extern const char* const kWorkKindsSql;

// Hourly price of a household record from the kind's norm price: doubled on a day off, then
// times 1.2 for night work (a night hour on a day off costs 2.4 times the norm). Exact decimals.
Decimal householdHourPrice(const Decimal& norm, bool dayOff, bool night);
// The factors of that price, in the order they apply.
QList<PriceFactor> householdFactors(bool dayOff, bool night);
// The price per hour a household record is saved with: the norm with its factors, rounded to the
// 4 decimals the record keeps as the server rounds (halves away from zero).
Decimal householdSavedPrice(const Decimal& norm, bool dayOff, bool night);
// How a household record's price per hour and amount come about, for the user: the kind's norm
// per hour, the day-off and night factors and the hourly price saved, then hours × price =
// amount («Норма 50,00 за час × 2 (выходной) × 1,2 (ночные) = 120,00 за час; 8 ч × 120,00 =
// 960,00»). Hours as typed (empty counts as 0). A stored record whose price is not what its norm
// gives today says so and shows both; a save writes today's.
QString householdPriceWhy(const Decimal& norm, bool dayOff, bool night, const QString& hours,
                          const std::optional<Decimal>& storedPrice = std::nullopt, const QLocale& locale = QLocale());

// A worker's piece work of a month, which his average-piecework price comes from: what his shift
// records earned ((pieces − rejects) × price, summed) and their hours.
struct PieceworkMonth {
    Decimal money;
    Decimal hours;
};
PieceworkMonth readPieceworkMonth(Connection& connection, int workerId, int month, int year);
// The uplifts of an average-piecework price: a day off adds the rate once more, night work a fifth
// (both: × 2,2); one factor, since they add up rather than multiply.
QList<PriceFactor> averagePieceworkFactors(bool dayOff, bool night);
// The average-piecework price per hour as the recomputation stores it: earnings × uplift ÷ hours,
// to kopecks (halves away from zero); 0 without piece-work hours.
Decimal averagePieceworkPrice(const PieceworkMonth& piecework, bool dayOff, bool night);
// How an average-piecework price comes about («Ср. сдельная за 03.2024: сдельно 1 234,50 р. за
// 40 ч = 30,8625 за час × 2 (выходной) = 61,73 за час»); where the stored price is another, says
// so and what a recomputation would give.
QString averagePieceworkWhy(const PieceworkMonth& piecework, int month, int year, bool dayOff, bool night,
                            const std::optional<Decimal>& storedPrice = std::nullopt,
                            const QLocale& locale = QLocale());

// A number as a statement takes it: a point, no exponent, the shortest text that keeps up to 15
// significant digits ("432", "0.333333333333333").
QString statementNumber(const Decimal& value);

// One household record as the entry dialog hands it over.
struct HouseholdRecord {
    int id = 0; // 0: a new record; else the record to change
    int workerId = 0;
    int kind = kHouseholdWork;
    int nomId = 0;
    int hours = 0;
    Decimal price;
    bool dayOff = false;
    bool night = false;
    QDate date; // used when adding; a change keeps the record's own date
    int shift = 1;
    // A change: the record as the register listed it when the dialog opened; the change is refused
    // when another desk changed it since. Empty: not compared.
    RowAsRead asRead;
};

// The record as a list shows it (text gives a column's value, e.g. the register's dataset).
RowAsRead householdRecordAsListed(int id, const std::function<QString(const QString&)>& text);

// Adds a record (id 0; Saved with its id) or changes the record id, and writes the worker's hours
// of that day, kind and night flag into the household row of the month's time sheet, all as one
// unit. A change that moves the record to another worker, kind or night flag also recomputes the
// day it left. NotFound when the record to change no longer exists (nothing is written);
// RecordOverDay: more hours in the one record than a day has; DayOverfull: the record would take
// its worker's day past 24 hours (worker_day.h: his shift records of the day count as well),
// otherDayHours the hours the day has without this record. A change that does not add hours to
// its worker's day is not refused for a day that was already over. Throws DbError when the server
// refuses a step; then nothing stays written. After the commit the household records of the day
// and the month's time sheet are announced. A change of a record another desk changed or deleted
// after this desk read it is refused (ChangedElsewhere with its message) when the record carries
// the record as read; Saved then gives the record as saved in asSaved.
Outcome saveHouseholdRecord(Connection& connection, const HouseholdRecord& record);

// Deletes a record and recomputes its worker's day for its kind and night flag, as one unit: the
// remaining hours, or an empty day when none remain (the row's other days stay). The worker, kind,
// night flag and day are those the caller's list shows; when another client has moved the record
// meanwhile, the day it stands on now is the one recomputed. NotFound when it was already gone;
// ChangedElsewhere when asRead is given and another desk changed or deleted the record since.
Outcome deleteHouseholdRecord(Connection& connection, int recordId, int workerId, int kind, bool night,
                              const QDate& day, const RowAsRead& asRead = {});

// Sets the price of every average-piecework record of the month to the worker's piece-work
// earnings per hour in that month, with the record's day-off and night uplifts; 0 for a worker
// without shift hours. Household work is not touched. Returns the number of records priced.
int recomputeAveragePiecework(Connection& connection, int month, int year);

// The hours of a worker's records of a kind and night flag on a day; hadRecords false when none.
int householdDayHours(Connection& connection, int workerId, int kind, bool night, const QDate& day, bool* hadRecords);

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

// Price per piece of a shift record for an operation whose lowest norm price is basePrice:
// doubled on a day off, then times 1.2 in the third shift or times 1.5 in overtime (shift 4).
// Exact, so 10 on a day off in shift 3 gives 24.
Decimal shiftRecordPrice(const Decimal& basePrice, bool dayOff, int shift);
// The factors of that price, in the order they apply (none in a plain weekday shift).
QList<PriceFactor> shiftRecordFactors(bool dayOff, int shift);

// The norms an operation's price comes from: the lowest norm price and how many norms have one.
struct PriceNorms {
    Decimal lowest;
    int count = 0;
};
PriceNorms readPriceNorms(Connection& connection, int operId);

// How a record's price and amount come about, for the user: the norm used (the lowest of count),
// the day-off and shift factors and the price, then (quantity − rejects) × price = amount
// («Норма 10,00 (наименьшая из 2) × 2 (выходной) × 1,2 (3-я смена) = 24,00; (5 − 1) × 24,00 =
// 96,00»). Quantity and rejects as typed (empty counts as 0). A stored record whose price is not
// what the norms give today says so, shows both, and its amount is at the stored price.
QString shiftRecordPriceWhy(const PriceNorms& norms, bool dayOff, int shift, const QString& quantity,
                            const QString& rejects, const std::optional<Decimal>& storedPrice = std::nullopt,
                            const QLocale& locale = QLocale());

// The price as the record stores it: rounded to 4 decimals, halves to the even neighbour,
// written with a point whatever the locale (1/3 -> "0.3333").
QString storedPriceText(const Decimal& price);

// One production record as the dialog hands it over: id 0 is a new record, any other the record
// to change.
struct ShiftRecord {
    int id = 0;
    int workerId = 0;
    int productId = 0;
    int operId = 0;
    Decimal price;
    // As typed (trimmed): digits only.
    QString quantity;
    QString rejects;
    QString hours;
    int colour = 0;
    int shift = 1;
    QDate date;
    // The day the record is entered on (the "Заведен" column).
    QDate entered;
    // A change: the record as the desk read it when it opened it (readShiftRecord gives it); the
    // change is refused when another desk changed it since. Empty: not compared.
    RowAsRead asRead;
};

// A stored record as the dialog shows it for a change or a copy.
struct ShiftRecordView {
    ShiftRecord record;
    QString fio;
    QString mark;       // the product's mark
    QString kind;       // the operation kind
    int naimen = 0;     // 0 finished product, else blanks
    QString colourText; // the colour as stored (empty when none)
};
// The record id; nothing when it is gone. Its record carries the record as read.
std::optional<ShiftRecordView> readShiftRecord(Connection& connection, int id);
// The record as a list shows it (text gives a column's value, e.g. the shift log's dataset), for a
// delete that must not remove what another desk changed since the list was read.
RowAsRead shiftRecordAsListed(int id, const std::function<QString(const QString&)>& text);

// Saves a record and rolls the worker's hours of its day into the monthly time sheet, as one
// unit: a new record is inserted marked "no" (Saved with its id); otherwise the record is updated
// and keeps its mark. A record with the same worker, operation, product, date, shift and colour as
// another one is refused (Duplicate) and nothing is written; so are more rejects than pieces
// (RejectsOverQuantity), more hours in the record than a day has (RecordOverDay) and a record that
// would take its worker's day (every shift and his household work) past 24 hours (DayOverfull,
// otherDayHours the hours the day has without it). A change that does not add hours to its day is
// not refused for a day that was already over. A change that moves the record to another worker,
// shift or date also recomputes the day it left. A change of a record that no longer exists
// (another client deleted it) writes nothing (NotFound); so does a change of a record another desk
// changed or deleted after this desk read it (ChangedElsewhere with its message, when the record
// carries the record as read; Saved then gives the record as saved in asSaved, for the desk's next
// save). A new record goes in one round trip.
// Throws DbError when the server refuses a step; then nothing stays written. After the commit the
// records of the day (both days of a move) and the month's time sheet are announced.
Outcome saveShiftRecord(Connection& connection, const ShiftRecord& record);

// Whether an operation's description (or its kind alone) names painting: such a record needs a
// colour.
bool paintingOperation(const QString& description);

// What the user is told when saveShiftRecord refused the record (Duplicate, RejectsOverQuantity,
// RecordOverDay, DayOverfull); empty for any other outcome.
QString shiftRecordRefusalText(const Outcome& outcome, const ShiftRecord& record);

// Writes a record's acceptance mark ("ok" or "no"). NotFound when the record is gone.
Outcome setAcceptMark(Connection& connection, int recordId, const QString& mark);

// Deletes a record and recomputes the hours of its worker, shift and date as stored, as one unit.
// NotFound when there was no such record (nothing is written then); ChangedElsewhere when asRead is
// given and another desk changed or deleted the record since.
Outcome deleteShiftRecord(Connection& connection, int recordId, const RowAsRead& asRead = {});

// Writes the full total of the worker's hours in that shift and day into the day's column of
// the worker's piece-work row for the month, inserting the row when there is none.
void rollUpDayAfterSave(Connection& connection, int workerId, int shift, const QDate& day);

// Serialises writers of one piece-work time-sheet row (worker, shift, month, year) and of the
// worker's records of that shift and month, until the surrounding transaction ends (the row's
// lock of timesheets/timesheet_rows.h, with its month's lock shared). Whoever counts and then
// inserts such a row takes it first.
void lockPieceworkRow(Connection& connection, int workerId, int shift, int month, int year);

#pragma once
#include <QDate>
#include <QObject>
#include <QString>

// What a committed write changed, for the lists and sheets that show it. A window that shows such
// rows re-reads them on the notice instead of being closed or reopened by the window that wrote.
struct Change {
    enum Kind {
        ShiftRecords,       // records of a day (day; shift 0 for every shift)
        HouseholdRecords,   // household records of a day (day)
        Timesheet,          // time-sheet rows of a month (month, year)
        Workers,            // the workers book (id; 0 for several)
        Products,           // the products book (id)
        OperationPrices,    // the price list (id)
        Norms,              // the norms of an operation price (id: the price's)
        OperationKinds,     // the operation kinds book (id)
        NomenclatureGroups, // the nomenclature groups book (id)
        MonthClose,         // a month closed or reopened (month, year)
    };
    Kind kind = ShiftRecords;
    qint64 id = 0;
    QDate day;
    int shift = 0;
    int month = 0;
    int year = 0;

    static Change records(const QDate& day, int shift = 0) { return {ShiftRecords, 0, day, shift, 0, 0}; }
    static Change household(const QDate& day) { return {HouseholdRecords, 0, day, 0, 0, 0}; }
    static Change timesheet(int month, int year) { return {Timesheet, 0, {}, 0, month, year}; }
    static Change book(Kind kind, qint64 id = 0) { return {kind, id, {}, 0, 0, 0}; }
    static Change monthClose(int month, int year) { return {MonthClose, 0, {}, 0, month, year}; }
    // A change of records, household records or time-sheet rows of the month; a book's change
    // belongs to no month.
    bool inMonth(int m, int y) const {
        switch (kind) {
        case ShiftRecords:
        case HouseholdRecords: return day.isValid() && day.month() == m && day.year() == y;
        case Timesheet:
        case MonthClose: return month == m && year == y;
        default: return false;
        }
    }
};

// The notices of one connection: changed() is sent once the write that made the change is
// committed (at once when it was not in a transaction); a rolled-back write sends nothing.
class Notices : public QObject {
    Q_OBJECT
public:
    using QObject::QObject;
signals:
    void changed(const Change& change);
};

Q_DECLARE_METATYPE(Change)

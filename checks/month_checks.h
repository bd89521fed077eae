#pragma once
#include <QDate>
#include <QString>
#include <QStringList>
#include <vector>

class Connection;

// What a finding is about, as the findings list names it.
enum class FindingTable {
    ShiftRecord,  // accounts_dep.smena
    Household,    // accounts_dep.fatigue
    TimesheetRow, // accounts_dep.h_tabel
};
QString findingTableText(FindingTable table);

// One thing found wrong in a month, in the program's words.
struct Finding {
    QString key;  // the check's key ("duplicates"), for scripts and tests
    QString kind; // the check's name as the user reads it
    int workerId = 0;
    QString worker; // the worker's name; empty when he is not in the books
    QDate date;
    int shift = 0; // 1..4, 0 when the finding is not about one shift
    FindingTable table = FindingTable::ShiftRecord;
    // The records concerned: shift records, or household records when household is set.
    std::vector<int> records;
    bool household = false;
    int sheetRow = 0; // the time-sheet row concerned, 0 when none
    QString what;
};

// One check of a month: a single statement over the month's records and time-sheet rows, with the
// month's bounds bound as dates (:first, :next: the month is first <= day < next), its number and
// year (:month, :year) and its count of days (:days). Each row it returns is one finding:
// w_id, day, shift, ids (the record ids, comma-separated, or null), sheet_row, and whatever its
// wording reads (a, b, c).
struct MonthCheck {
    const char* key;
    QString kind;
    FindingTable table;
    bool household; // ids are household records
    QString sql;
    QString (*what)(const QStringList& abc);
};
// Every check, in the order the findings are listed.
const std::vector<MonthCheck>& monthChecks();

// Runs every check over the month; the findings in the checks' order, each check's by worker, date
// and shift. Throws DbError when the server refuses a statement.
std::vector<Finding> checkMonth(Connection& connection, int year, int month);
// One check alone (tests, and a caller that wants one kind).
std::vector<Finding> runMonthCheck(Connection& connection, const MonthCheck& check, int year, int month);

// How many findings of each kind, one line per kind ("Повтор записи: 2"), in the checks' order;
// empty when there are none. For the month close to show before it closes.
QString findingsSummary(const std::vector<Finding>& findings);

// The findings as a workbook sheet and on the terminal share these column titles and texts.
QStringList findingColumns();
QStringList findingCells(const Finding& finding);
// "Проверка месяца — ноябрь 2026", the workbook's title.
QString checksBookTitle(int month, int year);

#pragma once
// The change history the database keeps (db/upgrade.sql: tabel_history and its triggers), read back
// and told as the windows tell things: the book by the name of its menu item, each field by the
// caption of its column, values as the grids show them, the time on the desk's clock.
#include <QDate>
#include <QDateTime>
#include <QString>
#include <QStringList>
#include <vector>

class Connection;
class ExcelApp;
class ExcelExport;

// The tables whose writes are kept, by the name they are known to the history.
namespace HistoryTable {
inline constexpr const char* kShiftRecords = "accounts_dep.smena";
inline constexpr const char* kHousehold = "accounts_dep.fatigue";
inline constexpr const char* kTimesheet = "accounts_dep.h_tabel";
inline constexpr const char* kPrices = "accounts_dep.oper";
inline constexpr const char* kNorms = "accounts_dep.norm";
inline constexpr const char* kOperationKinds = "accounts_dep.vid_oper";
inline constexpr const char* kProducts = "cmn_gds_and_srv.gds_and_srv";
inline constexpr const char* kGroups = "cmn_classifier.item";
inline constexpr const char* kWorkers = "cmn_contractor.person";
inline constexpr const char* kMonths = "accounts_dep.tabel_month";
} // namespace HistoryTable

// One changed field of an entry, as the user reads it.
struct HistoryField {
    QString column;  // the table's column
    QString caption; // as the windows name it (the column's name where none does)
    QString was;     // empty for an added record
    QString became;  // empty for a deleted record
};

// One write of one record.
struct HistoryEntry {
    qint64 id = 0;
    QDateTime when; // the desk's local time
    QString who;    // the person, else the role chosen at login, else the database user
    QString desk;   // the desk's host, with its user in brackets
    QString table;  // as the history names it: "accounts_dep.smena"
    qint64 row = 0; // the record's id (year*100+month for a month)
    QChar action;   // I, U, D; C a month closed, O reopened
    qint64 worker = 0;
    QString workerName;
    QDate day;
    std::vector<HistoryField> fields;
};

// What a period's history is narrowed to; empty and 0 take everything.
struct HistoryFilter {
    QDate from; // the first day (the desk's local days)
    QDate to;   // the last day, included
    qint64 worker = 0;
    QString table; // "accounts_dep.smena", ...
    QString desk;  // the desk's host, letter case aside
    int limit = 0; // at most this many entries, the newest; 0: all
};

// Whether the database keeps the history (db/upgrade.sql has been run on it).
bool historyAvailable(Connection& c);

// Every write of one record, newest first. Empty where the database lacks the history.
std::vector<HistoryEntry> recordHistory(Connection& c, const QString& table, qint64 row);
// The writes of a period, newest first.
std::vector<HistoryEntry> periodHistory(Connection& c, const HistoryFilter& filter);

// The workers to narrow a period to: id and name, by name.
struct HistoryWorker {
    qint64 id = 0;
    QString name;
};
std::vector<HistoryWorker> historyWorkers(Connection& c);

// The tables the history keeps, in the order of the menus: the name the history knows, the caption.
struct HistoryTableName {
    QString table;
    QString caption;
};
const std::vector<HistoryTableName>& historyTables();
// "Смены" for accounts_dep.smena; an unknown table keeps its name.
QString historyTableCaption(const QString& table);
// The caption of a table's column as its window shows it; an unknown column keeps its name.
QString historyFieldCaption(const QString& table, const QString& column);
// "Добавлена", "Изменена", "Удалена", "Месяц закрыт", "Месяц открыт".
QString historyActionCaption(QChar action);

// One line of the window and the workbook: one changed field of an entry (an entry without fields
// gives one line with the field empty).
struct HistoryLine {
    QString when, who, desk, table, record, action, field, was, became;
};
std::vector<HistoryLine> historyLines(const std::vector<HistoryEntry>& entries);
// The titles of the lines' columns, in order.
const QStringList& historyColumnTitles();
// The record as a line names it: its number, its worker and its day where it has them.
QString historyRecordText(const HistoryEntry& entry);

// The lines as a finished workbook sheet; false when a write failed (said to the user).
bool writeHistoryWorkbook(ExcelExport& excel, ExcelApp& app, const std::vector<HistoryLine>& lines);
// "История изменений — 01.03.2024–31.03.2024": the file name of a period's workbook.
QString historyBookTitle(const QDate& from, const QDate& to);

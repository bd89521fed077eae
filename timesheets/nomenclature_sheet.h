#pragma once
#include "data/decimal.h"

#include <QString>
#include <QStringList>
#include <functional>
#include <vector>

class Dataset;
class ExcelApp;
class ExcelExport;

// The average-piecework time sheet of a month by nomenclature group: one line per group, worker
// and day/night kind, with the hours of each day and the month's hours, money and money per hour
// of that group's records. Parameters d_date2 (month start) and d_date1 (the 1st of the next month).
const QString& nomenclatureSheetSql();

// The month names of the month boxes, January first.
const QStringList& monthNames();

// Sets the sheet's parameters for a month.
void setNomenclatureSheetMonth(Dataset& sheet, int month, int year);

// One line of a grouped list: a group's heading, one of its rows, or its footer with the sum.
struct GroupedLine {
    enum class Kind { Heading, Row, Footer };
    Kind kind = Kind::Row;
    int row = -1;  // the source row of a Row line
    QString group; // the group's key
    Decimal sum;   // Footer: the sum over the group's rows
};

// Groups consecutive rows with the same key (the rows come ordered by it): a heading before each
// block, the rows, and a footer with the sum of the rows' values after it.
std::vector<GroupedLine> groupConsecutive(int rowCount, const std::function<QString(int)>& keyOf,
                                          const std::function<Decimal(int)>& valueOf);

// The grouped lines of an open sheet: group "s_nom", sum of "f_price".
std::vector<GroupedLine> groupNomenclatureSheet(const Dataset& sheet);

// Writes the open sheet, grouped, into the workbook opened on excelApp, laid out like the
// monthly sheets: the month and year, the column titles, then per group a heading line, the
// workers' lines and a bold "ИТОГО:" line with the group's money. progress(done, total) is
// called after each worker's line (total: the sheet's rows). Returns false when a write failed (the message
// has been shown).
// "Табель по номенклатурным группам — декабрь 2026".
QString nomenclatureSheetBookTitle(int month, int year);

bool writeNomenclatureSheet(ExcelExport& excel, ExcelApp& excelApp, const Dataset& sheet, int month, int year,
                            const std::function<void(int, int)>& progress = {});

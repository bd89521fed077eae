#pragma once
// The time sheet by shifts: the statements of the three shift sheets and of the month's sheet with
// every row added up per worker name (printed and exported), and that export.
#include <QString>
#include <functional>

class Dataset;
class FormattedExcel;

// The sheets of the three shifts read at once: each shift's rows (column smena, 1..3) of workers
// with shift records in the period, by shift and then by name. Parameters mnth, yea, date1, date2.
QString shiftSheetsSql();
void setShiftSheetParams(Dataset& sheets, int month, int year);
// Opens sheet with one shift's rows of the open statement of all of them, in their order.
void openShiftSheet(Dataset& sheet, const Dataset& sheets, int shift);

// Every time-sheet row of the month added up per worker name: fio, sd1 .. sd31. Parameters mnth, yea.
QString monthTotalsSql();
void setMonthTotalsParams(Dataset& totals, int month, int year);

// The period title of the printed sheet: "Март 2024 г.".
QString shiftSheetPeriodTitle(int month, const QString& yearText);

// Writes the open month totals into a new workbook with formatted writes on the time sheet by
// shifts handle and shows it; progress(k, n) follows every record. Returns -1 when no workbook could
// be made (messages shown).
// bookTitle names the workbook (shiftSheetBookTitle).
int exportMonthTotals(Dataset& totals, const QString& title, const QString& bookTitle, FormattedExcel& excel,
                      const std::function<void(int, int)>& progress = {});
// "Табель по сменам — декабрь 2026".
QString shiftSheetBookTitle(int month, int year);

namespace report {
struct Layout;
}

// The printed month (layout TForm15): A4 landscape, Arial 10 pt; the period and the day numbers on
// top of every page, one line per worker name with the hours of each day and their total, the page
// number at the foot of every page.
report::Layout shiftSheetLayout(const QString& periodTitle);

#pragma once
// The monthly time sheet of the plant in its four modes: the statements of the sheets and of the
// footer totals, their month parameters, and the sheet's spreadsheet export.
#include <QDate>
#include <QString>
#include <QStringList>
#include <functional>

class Connection;
class Dataset;
class ExcelApp;
class ExcelExport;

// Modes: the Tag each menu item gives the window.
enum class SheetMode { Piecework = 9, Household = 14, AveragePiecework = 15, General = 17 };

struct SheetModeInfo {
    SheetMode mode;
    const char* caption;
    const char* dataset; // name of the mode's dataset
    int nameWidth;       // width of the name column while the window is open in the mode
    bool nightColumn;
    bool hourPriceColumn;
};
const SheetModeInfo& sheetModeInfo(SheetMode mode);

// Statements of the sheets (H_Tabel0, H_Tabel7777, H_Tabel7778, H_Tabel_all) and of the footer totals.
// A sheet's rows also carry the month's footer totals (kFooterFields, the same figures as the
// footer statements give), so that a sheet with rows is one statement; the footer statements are for
// a month without rows in the sheet.
QString monthlySheetSql(SheetMode mode);
// The footer totals on every row of a sheet: price, price7, price8, all_price.
inline constexpr const char* kFooterFields[] = {"foot_price", "foot_price7", "foot_price8", "foot_all_price"};
QString footerPieceworkSql();    // price
QString footerKindSql(int kind); // price7 (7777) and price8 (7778)
QString footerTotalSql();        // all_price: empty only when both parts are
// The years the year box offers: those of the time sheet and today's year, which the sheets open
// on even before it has rows.
QList<int> sheetYears(Connection& connection, const QDate& today);

// The month as the sheets read it: from the 1st (inclusive) to the 1st of the next month.
QDate monthStart(int month, int year);
QDate monthEnd(int month, int year);
// "Январь" .. "Декабрь" (one list for every month box; defined with the nomenclature sheet).
const QStringList& monthNames();

// Sets the month parameters of a sheet's dataset (i_month, i_year and the date pairs) as the mode
// needs them; the dataset is left closed.
void setSheetParams(Dataset& sheet, SheetMode mode, int month, int year);
// The same for a footer dataset: d_date1 .. d_date<pairs*2>, odd numbers the month end.
void setFooterParams(Dataset& footer, int month, int year, int pairs);

// Writes the open sheet into a new workbook (formatted writes on the given handle) and shows it:
// the title row, the header, one row per record with all 31 day columns. progress(k, n) follows
// every record. Returns -1 when no workbook could be made (messages shown, nothing written).
// The current record is left where it was.
// bookTitle names the workbook (monthlySheetBookTitle).
int exportMonthlySheet(Dataset& sheet, SheetMode mode, const QString& title, const QString& bookTitle,
                       ExcelExport& excel, ExcelApp& handle, const std::function<void(int, int)>& progress = {});
// "Табель сделка — декабрь 2026": the sheet's kind and month, the name of its workbook.
QString monthlySheetBookTitle(SheetMode mode, int month, int year);

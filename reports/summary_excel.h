#pragma once
// The summary reports' "Excel" export: output by product, operation kind, product kind and colour of
// a period into a new workbook, through the spreadsheet component's plain writes.

#include <QDate>
#include <QString>
#include <functional>

class Dataset;
class PlainExcel;

// Statement of the export dataset XLS_Rep; parameters data1 (first day) and data2 (day after).
extern const char* const kSummaryExcelSql;

// The operation column: the kind followed by " (грунт)" for colour 1, " (цвет: N)" above 1.
QString excelOperationText(const QString& vid, long long color);

// Opens XLS_Rep for the period and product-kind choice (0 all, 1 finished, 2 blanks), writes the
// header and one row per record, makes the workbook visible and closes the dataset. progress gets
// (records written, record count) before the first row and after each. Returns -1 when no workbook
// could be made (the messages have been shown), otherwise 1.
int exportSummaryExcel(Dataset& XLS_Rep, const QDate& from, const QDate& to, int kindIndex, PlainExcel& excel,
                       const std::function<void(int written, int total)>& progress);

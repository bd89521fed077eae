#pragma once
#include <QString>

class TDataModule6;
class PlainExcel;

// Statement of the price list's export dataset XLS_Rep: every operation price, with or without norms,
// with the price a user sees in the list: its lowest norm price (empty without norms).
extern const char* const kXlsRepSql;

// The price list's "Excel" export: a header row "Марка", "Операция", "Цена", "Вид" and one row per
// operation price, written with plain writes on the handle the price list shares with the summary
// reports, then shown. Marks and operation names stay texts as typed ("0012" is never 12). Returns -1 when no workbook
// could be made (the messages have been shown and nothing is exported; the window puts the cursor back), otherwise 1.
int exportPriceList(TDataModule6& dm, PlainExcel& excel);

/*
 * Runs the price list's export query, opens a workbook on the plain handle the price list shares
 * with the summary reports, writes a header row and one row per operation below it, and then makes
 * the workbook visible. The dataset is opened before the workbook, so a query failure comes before
 * any workbook is made. Marks and operation names go out as texts, prices as number cells, and the
 * kind column is a label.
 */
#include "reports/price_list_export.h"

#include "app/data_module.h"
#include "data/dataset.h"
#include "data/decimal.h"
#include "data/number_text.h"
#include "reports/excel_export.h"

#include <QDate>
#include <QLocale>

// cena is the lowest norm price of the operation; it is null when the operation has no norms,
// which the loop tests before writing a price. Rows come ordered by mark, operation kind and name,
// so the sheet reads in that order.
const char* const kXlsRepSql =
    "select izdel.MARKA, vid_oper.VID, oper.NAIMEN,(SELECT (CASE naimen WHEN 0 THEN 'Готовая продукция' ELSE "
    "'Заготовки' END)) as nmn, (select min(norm.price) from accounts_dep.norm where norm.o_id=oper.id) as cena, "
    "oper.id, oper.i_id,"
    " oper.VID as oper_vid from accounts_dep.OPER,accounts_dep.IZDEL,accounts_dep.VID_OPER where OPER.i_id=IZDEL.id "
    "and oper.vid=vid_oper.id order by izdel.marka, vid_oper.vid, oper.naimen";

int exportPriceList(TDataModule6& dm, PlainExcel& excel) {
    Dataset XLS_Rep(dm.ADO_DB, QStringLiteral("XLS_Rep"), QString::fromUtf8(kXlsRepSql));
    XLS_Rep.open();
    // The title is "Цены операций" with today's date as dd.MM.yyyy. When ExcelOpen returns -1 its
    // messages are already shown, and nothing is written.
    if (excel.ExcelOpen(QString(), workbookTitle(QStringLiteral("Цены операций"),
                                                 QDate::currentDate().toString(QStringLiteral("dd.MM.yyyy")))) == -1)
        return -1;
    XLS_Rep.first();
    excel.ExcelWrite(1, 1, 1, QStringLiteral("Марка"));
    excel.ExcelWrite(1, 2, 1, QStringLiteral("Операция"));
    excel.ExcelWrite(1, 3, 1, QStringLiteral("Цена"));
    excel.ExcelWrite(1, 4, 1, QStringLiteral("Вид"));
    // Naming row 1 as the header makes it bold, frozen with the first column and repeated on each
    // printed page when the workbook is written.
    excel.ExcelHeaderRow(1, 1);
    int row = 2;
    while (!XLS_Rep.eof()) {
        excel.ExcelWriteText(1, 1, row, XLS_Rep.asString(QStringLiteral("MARKA")));
        // vid_oper.vid is a fixed-width text: shown, as everywhere, without its trailing blanks.
        excel.ExcelWriteText(1, 2, row, XLS_Rep.asString(QStringLiteral("VID")).trimmed());
        // Without norms the operation has no price: the cell stays empty, as in the list.
        if (!XLS_Rep.isNull(QStringLiteral("cena"))) {
            const Decimal price = Decimal::parseOrZero(XLS_Rep.asDecimal(QStringLiteral("cena")));
            // The double becomes a number cell; pieceRateText(price), the text the list shows,
            // only sizes the column.
            excel.ExcelWriteNumber(1, 3, row, price.toDouble(), pieceRateText(price), kPieceRateNumberFormat);
        }
        // naimen 0 is labelled finished products; any other value is labelled blanks.
        excel.ExcelWrite(1, 4, row,
                         XLS_Rep.asInt(QStringLiteral("naimen")) == 0 ? QStringLiteral("Готовая продукция")
                                                                      : QStringLiteral("Заготовки"));
        XLS_Rep.next();
        ++row;
    }
    // The return value is not checked: a failure to write or open the workbook raises
    // SpreadsheetError, which leaves this function before the dataset is closed.
    excel.ExcelVisible(true);
    XLS_Rep.close();
    return 1;
}

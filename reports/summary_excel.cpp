/*
 * Writes a period's output by product into a new workbook. The statement sums good pieces
 * (quantity minus rejects) and their mass for each product, colour, operation name and operation
 * kind, ordered by product number. exportSummaryExcel sets the period and the product-kind filter
 * on the dataset and opens it. It then opens the workbook and writes a header row, then one row
 * per record, reporting progress as it goes. The dataset is closed on every way out.
 */
#include "reports/summary_excel.h"

#include "data/dataset.h"
#include "data/decimal.h"
#include "reports/engine/engine.h"
#include "reports/excel_export.h"
#include "reports/report_layouts.h"

// The period is data1 inclusive and data2 exclusive. Mass is the product's unit mass times its
// summed good pieces.
const char* const kSummaryExcelSql =
    "select sum(smena.kol_vo-smena.brak)::numeric as kolvo, vid_oper.vid,\n"
    "izdel.nom, oper.naimen, color,izdel.massa*sum(smena.kol_vo-smena.brak) as mass \n"
    "from accounts_dep.smena,accounts_dep.izdel,accounts_dep.vid_oper, accounts_dep.oper where "
    "izdel.id=smena.i_id "
    "and vid_oper.id=oper.vid\n"
    "and oper.id=smena.o_id and smena.data<:data2 and smena.data>=:data1 \n"
    "group by izdel.nom,color, oper.naimen, vid_oper.vid, izdel.massa order by izdel.nom";

// Example: a kind padded to "Покраска   " with colour 3 gives "Покраска (цвет: 3)". Colour 0 or
// below gives the trimmed kind alone.
QString excelOperationText(const QString& vid, long long color) {
    // The kind is a fixed-width column: its padding would stand between the name and the colour.
    QString text = vid;
    while (text.endsWith(u' '))
        text.chop(1);
    if (color == 1)
        return text + QStringLiteral(" (грунт)");
    if (color > 1)
        return text + QStringLiteral(" (цвет: ") + QString::number(color) + u')';
    return text;
}

int exportSummaryExcel(Dataset& XLS_Rep, const QDate& from, const QDate& to, int kindIndex, PlainExcel& excel,
                       const std::function<void(int, int)>& progress) {
    setPeriodParams(XLS_Rep, from, to);
    applyProductKindFilter(XLS_Rep, kindIndex);
    XLS_Rep.open();
    // The destructor closes the dataset on the early -1 return, on an exception and on normal exit
    // alike.
    struct Closer {
        Dataset& ds;
        ~Closer() { ds.close(); }
    } closer{XLS_Rep};
    if (excel.ExcelOpen(QString(), workbookTitle(QStringLiteral("Выпуск продукции"), workbookPeriod(from, to))) == -1)
        return -1;
    // The count is taken before the loop so that each progress call can show "written of total".
    const int total = XLS_Rep.recordCount();
    if (progress)
        progress(0, total);
    XLS_Rep.first();
    const QStringList header = {QStringLiteral("Наименование"), QStringLiteral("Операция"),
                                QStringLiteral("Вид продукции"), QStringLiteral("Коробки"), QStringLiteral("Кол-во")};
    for (int c = 0; c < header.size(); ++c)
        excel.ExcelWrite(1, c + 1, 1, header[c], true);
    excel.ExcelHeaderRow(1, 1);
    int row = 2;
    int written = 0;
    while (!XLS_Rep.eof()) {
        excel.ExcelWrite(1, 1, row, XLS_Rep.asString(QStringLiteral("nom")), true);
        excel.ExcelWrite(
            1, 2, row,
            excelOperationText(XLS_Rep.asString(QStringLiteral("vid")), XLS_Rep.asInt64(QStringLiteral("color"))),
            true);
        excel.ExcelWrite(1, 3, row, productKindText(XLS_Rep.asInt(QStringLiteral("naimen"))), true);
        // Mass goes through the report's number format and is parsed back, so the stored number
        // equals the text shown in the cell.
        const Decimal mass = Decimal::parseOrZero(XLS_Rep.asDecimal(QStringLiteral("mass")));
        const QString massShown = report::formatNumber(mass, QString());
        excel.ExcelWriteNumber(1, 4, row, Decimal::parseOrZero(massShown).toDouble(), massShown);
        // Quantity is rounded half-even to whole pieces: 2.5 becomes 2 and 3.5 becomes 4.
        const Decimal kolvo =
            Decimal::parseOrZero(XLS_Rep.asDecimal(QStringLiteral("kolvo"))).rounded(0, Decimal::Rounding::HalfEven);
        excel.ExcelWriteNumber(1, 5, row, kolvo.toDouble(), kolvo.toString());
        XLS_Rep.next();
        ++row;
        ++written;
        if (progress)
            progress(written, total);
    }
    // The workbook is shown only after every row has been written.
    excel.ExcelVisible(true);
    return 1;
}

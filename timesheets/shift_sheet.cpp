/*
 * Builds the SQL statements, parameter settings, titles, Excel export and print layout for the
 * time sheet by shifts. A shift sheet's statement joins each h_tabel row to its worker's name and
 * to that worker's money for the period. The month totals statement adds every row up per name.
 * Callers set the parameters on a dataset with the matching set…Params function and then open it.
 * exportMonthTotals and shiftSheetLayout both read the totals dataset's fio and sd1..sd31 columns.
 */
#include "timesheets/shift_sheet.h"

#include "data/dataset.h"
#include "reports/engine/layout.h"
#include "reports/excel_export.h"
#include "timesheets/monthly_sheet.h"

namespace {
// The row's hours: every day, an empty one counting 0.
QString rowHours() {
    // Yields "coalesce(d1,0)+coalesce(d2,0)+…+coalesce(d31,0)", so a row with d1 = 8, d2 = 7 and
    // every other day null sums to 15 rather than to null.
    QStringList parts;
    for (int d = 1; d <= 31; ++d)
        parts << QStringLiteral("coalesce(d%1,0)").arg(d);
    return parts.join(QLatin1Char('+'));
}
} // namespace

// Reads one shift's rows for the month. The shift number is written into the text; month, year and
// the period bounds come as parameters. The inner join with money keeps only workers who have
// records with data >= date1 and data < date2.
QString shiftSheetSql(int shift) {
    // The month's money of every worker is totalled in one pass over the month's records and joined
    // to his row, instead of each row summing his records again: the month's rows of three shifts
    // would otherwise read the same records once per row.
    const QString s = rowHours();
    // rowHours is substituted three times through %1: for summ, for the zero test and for the
    // divisor, so a row with no hours gets average_price 0 instead of a division by zero; e.g.
    // cena_all 1500 over 30 hours gives 50.00.
    return QStringLiteral(
               "with money as (select w_id, sum(cena*(kol_vo-brak)) as cena_all from accounts_dep.smena \n"
               "where data >=:date1 and data <:date2 group by w_id)\n"
               "select person.s_caption fio, \n"
               "(%1) as summ, \n"
               "case when (%1)=0 then 0 else\n"
               "(money.cena_all/(%1)) end ::numeric(10,2) as average_price, "
               "money.cena_all::numeric(10,2) as cena_all,\n"
               "h_tabel.*\n"
               "from accounts_dep.h_tabel join cmn_contractor.person on h_tabel.w_id=person.s_code::integer\n"
               "join money on money.w_id=h_tabel.w_id\n"
               "where h_tabel.smena=%2 and h_tabel.month=:mnth and h_tabel.year=:yea\n"
               "order by fio")
        .arg(s)
        .arg(shift);
}

// The dataset is closed before mnth, yea, date1 and date2 are set, so the next open reads with the
// new month; date1 and date2 come from monthStart and monthEnd.
void setShiftSheetParams(Dataset& sheet, int month, int year) {
    sheet.close();
    sheet.setParam(QStringLiteral("mnth"), month);
    sheet.setParam(QStringLiteral("yea"), year);
    sheet.setParam(QStringLiteral("date1"), monthStart(month, year));
    sheet.setParam(QStringLiteral("date2"), monthEnd(month, year));
}

// Groups by the name, not by w_id, so two workers with the same s_caption share one line. A day
// that is null in every row of a name stays null in its sd column, since an SQL sum over only
// nulls is null.
QString monthTotalsSql() {
    return QStringLiteral(
        "select person.s_caption fio,sum(d1) as sd1,sum(d2) as sd2,sum(d3) as sd3,sum(d4) as sd4,\n"
        "sum(d5) as sd5,sum(d6) as sd6,sum(d7) as sd7,sum(d8) as sd8,sum(d9) as sd9,\n"
        "sum(d10) as sd10,sum(d11) as sd11,sum(d12) as sd12,sum(d13) as sd13,\n"
        "sum(d14) as sd14,sum(d15) as sd15,sum(d16) as sd16,sum(d17) as sd17,\n"
        "sum(d18) as sd18,sum(d19) as sd19,sum(d20) as sd20,sum(d21) as sd21,\n"
        "sum(d22) as sd22,sum(d23) as sd23,sum(d24) as sd24,sum(d25) as sd25,\n"
        "sum(d26) as sd26,sum(d27) as sd27,sum(d28) as sd28,sum(d29) as sd29,\n"
        "sum(d30) as sd30,sum(d31) as sd31 from accounts_dep.h_tabel, cmn_contractor.person person where\n"
        "h_tabel.w_id=person.s_code::t_integer and month=:mnth and\n"
        "year=:yea group by fio order by fio");
}

// Only mnth and yea are used by this statement; it is closed first, as for the shift sheet.
void setMonthTotalsParams(Dataset& totals, int month, int year) {
    totals.close();
    totals.setParam(QStringLiteral("mnth"), month);
    totals.setParam(QStringLiteral("yea"), year);
}

// monthNames() is indexed from 0, so month 3 takes its third entry; a month outside 1..12 gives an
// empty name, since QStringList::value returns an empty string out of range.
QString shiftSheetPeriodTitle(int month, const QString& yearText) {
    return monthNames().value(month - 1) + QStringLiteral(" ") + yearText + QStringLiteral(" г.");
}

QString shiftSheetBookTitle(int month, int year) {
    return workbookTitle(QStringLiteral("Табель по сменам"), workbookMonth(month, year));
}

// The sheet is laid out as: row 1 the title, row 2 the headers (name in column 1, days 1..31 in
// columns 2..32, the total in column 33), then one row per record from row 3. Returns -1 without
// writing when ExcelOpen fails, else 1. The workbook stays hidden while it is filled and is shown
// at the end.
int exportMonthTotals(Dataset& totals, const QString& title, const QString& bookTitle, FormattedExcel& excel,
                      const std::function<void(int, int)>& progress) {
    if (excel.ExcelOpen(QString(), bookTitle) == -1)
        return -1;
    excel.ExcelVisible(false);
    const int total = totals.recordCount();
    if (progress)
        progress(0, total);
    excel.ExcelWrite(1, 1, 1, title, true, true, true);
    excel.ExcelWrite(1, 1, 2, QStringLiteral("Фамилия И.О."), true, true, true);
    for (int d = 1; d <= 31; ++d)
        excel.ExcelWriteNumber(1, 1 + d, 2, d, QString::number(d), true, true);
    excel.ExcelWrite(1, 33, 2, QStringLiteral("Итого"), true, true, true);
    excel.ExcelHeaderRow(1, 2);
    int row = 3;
    for (totals.first(); !totals.eof(); totals.next()) {
        excel.ExcelWrite(1, 1, row, totals.asString(QStringLiteral("fio")).trimmed(), true, true, false);
        qint64 sum = 0;
        for (int d = 1; d <= 31; ++d) {
            const QString f = QStringLiteral("sd%1").arg(d);
            // A null day leaves its cell empty instead of writing 0; the number is parsed from the
            // field's text, and that text is also passed as the shown value.
            if (!totals.isNull(f))
                excel.ExcelWriteNumber(1, 1 + d, row, totals.asString(f).toDouble(), totals.asString(f), true, false);
            // The line's total is built in a qint64 from asInt64 of each day and written to column
            // 33; e.g. days of 8, 8 and 4 give 20.
            sum += totals.asInt64(f);
        }
        excel.ExcelWriteNumber(1, 33, row, static_cast<double>(sum), QString::number(sum), true, false);
        // Progress counts records from 1: the first record is on row 3, so it reports 1 of the
        // count taken before the loop.
        if (progress)
            progress(row - 2, total);
        ++row;
    }
    excel.ExcelVisible(true);
    return 1;
}

// Widths follow from the body width: the name takes 30 %, the total 14 mm, and the 31 days share
// the rest equally. With 277 mm that is 83.1 mm for the name and (277 − 83.1 − 14) / 31 ≈ 5.80 mm
// per day.
report::Layout shiftSheetLayout(const QString& periodTitle) {
    using namespace report;
    Layout l;
    l.name = QStringLiteral("TForm15");
    l.documentTitle = QStringLiteral("Табель по сменам — ") + periodTitle;
    l.orientation = Orientation::Landscape;
    l.baseFont = {10};
    const double width = l.body().width(); // 277 mm
    const double nameWidth = width * 0.3;
    const double totalWidth = 14;
    const double dayWidth = (width - nameWidth - totalWidth) / 31;
    // dayLeft(d) is the left edge of day d's column; dayLeft(32) equals width − totalWidth, which
    // is the left edge of the total.
    auto dayLeft = [&](int d) { return nameWidth + (d - 1) * dayWidth; };
    const QColor grey(128, 128, 128);
    const QColor lightGrey(192, 192, 192);

    l.pageHeader = Band(QStringLiteral("QRGroup1"), 7);
    l.pageHeader.add(line(QStringLiteral("topLine"), 0, 0, width));
    l.pageHeader.add(label(QStringLiteral("QRLabel33"), {0, 1, nameWidth, 5}, periodTitle).size(10).bold());
    for (int d = 1; d <= 31; ++d) {
        l.pageHeader.add(label(QStringLiteral("QRLabel%1").arg(d), {dayLeft(d), 1, dayWidth, 5}, QString::number(d))
                             .size(10)
                             .bold()
                             .center());
        l.pageHeader.add(box(QStringLiteral("side%1").arg(d), {dayLeft(d), 0.5, 0.1, 6}, grey, false));
    }
    // This 32nd separator closes the last day column against the total.
    l.pageHeader.add(box(QStringLiteral("side32"), {dayLeft(32), 0.5, 0.1, 6}, grey, false));
    l.pageHeader.add(label(QStringLiteral("QRLabel32"), {width - totalWidth, 1, totalWidth, 5}, QStringLiteral("Итого"))
                         .size(10)
                         .bold());
    l.pageHeader.add(line(QStringLiteral("bottomLine"), 0, 7, width));

    l.detail = Band(QStringLiteral("QRBand1"), 5.5);
    l.detail.add(line(QStringLiteral("topLine"), 0, 0, width));
    l.detail.add(field(QStringLiteral("fio"), {0.5, 0.5, nameWidth - 1, 4.5}, QStringLiteral("fio")));
    for (int d = 1; d <= 31; ++d) {
        l.detail.add(
            field(QStringLiteral("sd%1").arg(d), {dayLeft(d), 0.5, dayWidth, 4.5}, QStringLiteral("sd%1").arg(d))
                .center()
                .size(9));
        // Only even days get lines on both edges, and those lines also serve as the edges of the
        // odd days beside them; day 30's right line is day 31's left one, and in the detail band
        // day 31 has no line on its right.
        if (d % 2 == 0) {
            l.detail.add(box(QStringLiteral("left%1").arg(d), {dayLeft(d), 0, 0.1, 5.5}, lightGrey, false));
            l.detail.add(box(QStringLiteral("right%1").arg(d), {dayLeft(d + 1), 0, 0.1, 5.5}, lightGrey, false));
        }
    }
    // The total is added up from sd1..sd31 through Value's + operator at print time, since the
    // totals statement has no total column.
    l.detail.add(expr(QStringLiteral("total"), {width - totalWidth, 0.5, totalWidth, 4.5},
                      [](const Context& c) {
                          Value sum = c.field(QStringLiteral("sd1"));
                          for (int d = 2; d <= 31; ++d)
                              sum = sum + c.field(QStringLiteral("sd%1").arg(d));
                          return sum;
                      })
                     .number()
                     .size(10)
                     .bold()
                     .center());
    l.detail.add(line(QStringLiteral("bottomLine"), 0, 5.5, width));

    l.pageFooter = Band(QStringLiteral("QRBand2"), 6);
    // The page number is right-aligned in the last 40 mm of the footer.
    l.pageFooter.add(
        expr(QStringLiteral("page"), {width - 40, 1, 40, 5}, [](const Context& c) { return Value(c.page()); }).right());
    return l;
}

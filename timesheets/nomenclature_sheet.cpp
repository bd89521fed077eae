/*
 * Builds the SQL of the month's average-piecework sheet by nomenclature group, sets its date
 * parameters, groups its rows into heading, worker and total lines, and writes those lines into a
 * workbook. The query text is built once and kept in a static. setNomenclatureSheetMonth must be
 * called before the dataset opens. groupConsecutive works only on row indices and callbacks, and
 * groupNomenclatureSheet binds it to the sheet's group and money fields. writeNomenclatureSheet
 * walks the resulting lines, one workbook row per line.
 */
#include "timesheets/nomenclature_sheet.h"

#include "data/dataset.h"
#include "data/number_text.h"
#include "reports/engine/grouping.h"
#include "reports/excel_export.h"

#include <QDate>

namespace {
// Money per hour is the line's money divided by its hours, or 0 when the hours add up to 0. For
// example, 8 h at 100 and 4 h at 130 give 1320 over 12, which is 110.00.
QString buildSheetSql() {
    // Every figure of a line comes from the month's records of that group, so a worker who
    // worked for two groups shows each group's share, and the groups' money adds up to his
    // month once. Records whose group is missing (none named, or no longer in the catalogue) come
    // last, together under a heading that says so; a record without a night flag is day work.
    QString sql = QStringLiteral(
        "select case when i.id is null then 'Без группы' else Trim(coalesce(i.s_caption,'')) end as s_nom, "
        "Trim(p.s_caption) as fio,  \n"
        "case when coalesce(f.i_night,0)=0 then 'дн.' else 'ноч.' end as s_night, "
        "coalesce(f.i_night,0) as i_night,\n"
        "sum(f.cnt) i_time,\n"
        "sum(f.cnt*f.price)::numeric(10,2) f_price,\n"
        "case when coalesce(sum(f.cnt),0)::numeric(10,2)=0 then 0 else "
        "coalesce(sum((f.cnt*f.price))/sum(f.cnt),0)::numeric(10,2) end average_price,\n");
    // Each day column d1 to d31 sums only that day's hours. A day without records, including a day
    // the month lacks, sums to null and so gives an empty cell.
    for (int d = 1; d <= 31; ++d)
        sql += QStringLiteral("sum(f.cnt) filter (where f.day=%1) d%1,").arg(d) +
               (d % 4 == 0 ? QStringLiteral("\n") : QString());
    // A record's day is taken once, not once per day column: "offset 0" keeps the month's records
    // a step of their own rather than have the day's expression copied into every column.
    sql += QStringLiteral(" p.id,f.id_o::integer as i_type\n"
                          "from (select f.*, extract(day from f.d_date)::integer as day from accounts_dep.fatigue f\n"
                          "where f.d_date<:d_date1 and f.d_date>=:d_date2 and f.id_o=7778 offset 0) f\n"
                          "join cmn_contractor.person p on p.id=f.id_p\n"
                          "left join cmn_classifier.item i on i.id=f.id_nom\n"
                          "group by i.id, i.s_caption, p.id, p.s_caption, coalesce(f.i_night,0), f.id_o\n"
                          "order by i.id is null, s_nom, fio, p.id, coalesce(f.i_night,0)");
    // The date range is half-open: d_date2 is included and d_date1 is excluded, so a record on the
    // 1st of the next month is not counted.
    return sql;
}

QString cellText(const Dataset& ds, int row, const QString& field) {
    const QVariant v = ds.valueAt(row, field);
    // A null field gives an empty text, and the writers below treat an empty text as a cell to
    // leave blank rather than as a zero.
    if (v.isNull())
        return {};
    return v.toString().trimmed();
}
} // namespace

const QString& nomenclatureSheetSql() {
    // The text is built on first use and kept for the life of the program; the window and the
    // command share this one text.
    static const QString sql = buildSheetSql();
    return sql;
}

const QStringList& monthNames() {
    static const QStringList names{QStringLiteral("Январь"),  QStringLiteral("Февраль"), QStringLiteral("Март"),
                                   QStringLiteral("Апрель"),  QStringLiteral("Май"),     QStringLiteral("Июнь"),
                                   QStringLiteral("Июль"),    QStringLiteral("Август"),  QStringLiteral("Сентябрь"),
                                   QStringLiteral("Октябрь"), QStringLiteral("Ноябрь"),  QStringLiteral("Декабрь")};
    return names;
}

void setNomenclatureSheetMonth(Dataset& sheet, int month, int year) {
    // The month runs from its 1st up to the 1st of the next month. For month 12, addMonths gives
    // the 1st of January of the following year as the upper bound.
    const QDate start(year, month, 1);
    sheet.setParam(QStringLiteral("d_date2"), start);
    sheet.setParam(QStringLiteral("d_date1"), start.addMonths(1));
}

std::vector<GroupedLine> groupConsecutive(int rowCount, const std::function<QString(int)>& keyOf,
                                          const std::function<Decimal(int)>& valueOf) {
    // The same grouping as the printed reports', so a grid and a report of the rows agree.
    const std::vector<grouping::RowBreak> breaks =
        grouping::groupBreaks(rowCount, 1, [&keyOf](int row, int) { return keyOf(row); });
    grouping::RunningSums sums(1, 1);
    std::vector<GroupedLine> lines;
    for (int row = 0; row < rowCount; ++row) {
        const grouping::RowBreak& b = breaks[static_cast<size_t>(row)];
        const QString key = keyOf(row);
        // As used here, opens and closes equal to 0 mark the first and last row of a block at the
        // single grouping level, so a one-row block gets both a heading and a footer. Keys A, A, B
        // give: heading A, row 0, row 1, footer A with the sum of rows 0 and 1, heading B, row 2,
        // footer B.
        if (b.opens == 0)
            lines.push_back({GroupedLine::Kind::Heading, -1, key, {}});
        lines.push_back({GroupedLine::Kind::Row, row, key, {}});
        sums.add(0, valueOf(row));
        if (b.closes == 0) {
            lines.push_back({GroupedLine::Kind::Footer, -1, key, sums.value(0, 0)});
            sums.reset(0);
        }
    }
    return lines;
}

std::vector<GroupedLine> groupNomenclatureSheet(const Dataset& sheet) {
    return groupConsecutive(
        sheet.recordCount(), [&sheet](int row) { return sheet.valueAt(row, QStringLiteral("s_nom")).toString(); },
        [&sheet](int row) { return Decimal::parseOrZero(sheet.valueAt(row, QStringLiteral("f_price")).toString()); });
}

QString nomenclatureSheetBookTitle(int month, int year) {
    return workbookTitle(QStringLiteral("Табель по номенклатурным группам"), workbookMonth(month, year));
}

bool writeNomenclatureSheet(ExcelExport& excel, ExcelApp& app, const Dataset& sheet, int month, int year,
                            const std::function<void(int, int)>& progress) {
    auto write = [&](int column, int row, const QString& text, bool asText, bool bold) {
        // A write counts as done only when ExcelWrite returns 1, and each chain of writes below
        // stops at the first failure.
        return excel.ExcelWrite(1, column, row, text, asText, true, bold, app) == 1;
    };
    // Hours and money go out as numbers; the fitted width follows the text the window shows.
    auto number = [&](int column, int row, const QString& text, bool bold) {
        // An empty text is skipped and counts as written, so days without hours stay blank.
        return text.isEmpty() || excel.ExcelWriteNumber(1, column, row, text.toDouble(), text, true, bold, app) == 1;
    };
    auto money = [&](int column, int row, const QString& text, bool bold) {
        const Decimal amount = Decimal::parseOrZero(text);
        return text.isEmpty() || excel.ExcelWriteNumber(1, column, row, amount.toDouble(), moneyText(amount), true,
                                                        bold, app, moneyNumberFormat(Thousands::Together)) == 1;
    };
    // Row 1 holds the month and year, and row 2 the column titles. Column 1 is the name and column
    // 2 the day or night mark. Days 1 to 31 fill columns 3 to 33, then come hours in 34, money in
    // 35 and money per hour in 36. monthNames().value gives an empty name for a month outside 1 to
    // 12.
    bool ok = write(1, 1, monthNames().value(month - 1) + QStringLiteral(" ") + QString::number(year), true, true) &&
              write(1, 2, QStringLiteral("Фамилия И.О."), true, true);
    for (int d = 1; ok && d <= 31; ++d)
        ok = number(d + 2, 2, QString::number(d), true);
    ok = ok && write(34, 2, QStringLiteral("Итого (ч.)"), true, true) &&
         write(35, 2, QStringLiteral("Итого (р.)"), true, true) && write(36, 2, QStringLiteral("Час (р.)"), true, true);
    excel.ExcelHeaderRow(1, 2, app);
    const std::vector<GroupedLine> lines = groupNomenclatureSheet(sheet);
    const int total = sheet.recordCount();
    int row = 3;
    int written = 0;
    // Grouped lines start on row 3, one row per line, and the loop stops at the first failed
    // write.
    for (size_t i = 0; ok && i < lines.size(); ++i, ++row) {
        const GroupedLine& line = lines[i];
        switch (line.kind) {
        case GroupedLine::Kind::Heading: ok = write(1, row, line.group, true, true); break;
        case GroupedLine::Kind::Footer:
            ok = write(1, row, QStringLiteral("ИТОГО:"), true, true) && money(35, row, line.sum.toFixed(2), true);
            break;
        case GroupedLine::Kind::Row: {
            ok = write(1, row, cellText(sheet, line.row, QStringLiteral("fio")), true, false) &&
                 write(2, row, cellText(sheet, line.row, QStringLiteral("s_night")), true, false);
            for (int d = 1; ok && d <= 31; ++d)
                ok = number(d + 2, row, cellText(sheet, line.row, QStringLiteral("d%1").arg(d)), false);
            ok = ok && number(34, row, cellText(sheet, line.row, QStringLiteral("i_time")), false) &&
                 money(35, row, cellText(sheet, line.row, QStringLiteral("f_price")), false) &&
                 money(36, row, cellText(sheet, line.row, QStringLiteral("average_price")), false);
            // Progress counts worker lines only, so done reaches total, the sheet's row count,
            // once every row is written.
            if (ok && progress)
                progress(++written, total);
            break;
        }
        }
    }
    return ok;
}

#include "timesheets/monthly_sheet.h"

#include "data/connection.h"
#include "data/dataset.h"
#include "data/decimal.h"
#include "data/number_text.h"
#include "reports/excel_export.h"

#include <QLocale>

namespace {
const SheetModeInfo kModes[] = {
    {SheetMode::Piecework, "Табель сделка (27)", "H_Tabel0", 238, false, true},
    {SheetMode::Household, "Табель хоз. работы (27)", "H_Tabel7777", 208, true, true},
    {SheetMode::AveragePiecework, "Табель ср. сдельная (27)", "H_Tabel7778", 208, true, true},
    {SheetMode::General, "Общий табель (27)", "H_Tabel_all", 304, false, false},
};

QString daySums() {
    QStringList lines;
    for (int d = 1; d <= 31; ++d)
        lines << QStringLiteral("sum(h.d%1) as d%1%2").arg(d).arg(d < 31 ? QStringLiteral(",") : QString());
    return lines.join(QLatin1Char('\n'));
}

// The window runs one statement: the month's records are read once, totalled per worker (and per
// kind and night flag for the household work), and the footer's totals of the priced records come
// from the same pass. The piece-work total of the whole month is a grouping set of its own, so its
// sum is taken over the records, not over the workers' rounded figures. A worker without records in
// the month gets no totals (empty hours and money) and an average of 0, as a sum over no rows gives.
// A sheet totals per worker only the work its lines show: of the other work it needs the footer's
// sums alone, which are cheaper than a total per worker.
QString monthTotals(SheetMode mode) {
    const bool piecePerWorker = mode == SheetMode::Piecework || mode == SheetMode::General;
    const bool householdPerWorker = mode != SheetMode::Piecework;
    QString sql = piecePerWorker
                      ? QStringLiteral("with piece as (select grouping(s.w_id) whole, s.w_id, sum(s.time) i_time, "
                                       "sum((s.kol_vo-s.brak)*s.cena) money,\n"
                                       "sum((s.kol_vo-s.brak)*s.cena) filter (where s.cena>0 and s.kol_vo>0) priced\n"
                                       "from accounts_dep.smena s where s.data<:d_date1 and s.data>=:d_date2 group by "
                                       "grouping sets ((s.w_id), ())),\n")
                      : QStringLiteral("with piece as (select 1 whole, sum((s.kol_vo-s.brak)*s.cena) filter (where "
                                       "s.cena>0 and s.kol_vo>0) priced\n"
                                       "from accounts_dep.smena s where s.data<:d_date1 and s.data>=:d_date2),\n");
    sql +=
        householdPerWorker
            ? QStringLiteral("household as (select f.id_p, f.id_o, coalesce(f.i_night,0) i_night, sum(f.cnt) i_time, "
                             "sum(f.cnt*f.price) money,\n"
                             "sum(f.cnt*f.price) filter (where f.cnt>0 and f.price>0) priced\n"
                             "from accounts_dep.fatigue f where f.d_date<:d_date1 and f.d_date>=:d_date2\n"
                             "group by f.id_p, f.id_o, coalesce(f.i_night,0))\n")
            : QStringLiteral("household as (select f.id_o, sum(f.cnt*f.price) filter (where f.cnt>0 and f.price>0) "
                             "priced\n"
                             "from accounts_dep.fatigue f where f.d_date<:d_date1 and f.d_date>=:d_date2\n"
                             "group by f.id_o)\n");
    return sql;
}

// The footer: each part empty when the month has no priced records of it; the total empty only
// when both parts are.
const char* const kFooterColumns =
    "(select priced from piece where whole=1)::numeric(100,2) foot_price,\n"
    "(select sum(priced) from household where id_o=7777)::numeric(100,2) foot_price7,\n"
    "(select sum(priced) from household where id_o=7778)::numeric(100,2) foot_price8,\n"
    "(select case when t.a is null and t.b is null then null else (coalesce(t.a,0)+coalesce(t.b,0))::numeric(20,2) "
    "end\n"
    " from (select (select priced from piece where whole=1) a, (select sum(priced) from household) b) t) "
    "foot_all_price,\n";

QString averageOf(const char* hours, const char* money) {
    return QStringLiteral("case when coalesce(%1,0)::numeric(10,2)=0 then 0 else coalesce(%2/%1,0)::numeric(10,2) end")
        .arg(QString::fromLatin1(hours), QString::fromLatin1(money));
}

QString pieceworkTotals(bool average) {
    QString sql = QStringLiteral("(select w_id, i_time, money::numeric(10,2) f_price");
    if (average)
        sql += QStringLiteral(", ") + averageOf("i_time", "money") + QStringLiteral(" average_price");
    // The month's total has no worker (its w_id is null) and so joins no line; filtering it out
    // instead would make the planner expect one row and read the totals once per line.
    return sql + QStringLiteral(" from piece) s on s.w_id=p.id\n");
}

// The month's subtotals of a household row come from the records of its kind and night flag; a
// record without a night flag is day work, as the rebuild and the entry count it.
QString householdHead(SheetMode mode) {
    return monthTotals(mode) +
           QStringLiteral("select p.s_caption fio, p.id,h.i_type, case when h.i_night=0 then 'дн.' else 'ноч.' end "
                          "as s_night, h.i_night,\n"
                          "f.i_time, f.money::numeric(10,2) f_price, coalesce(") +
           averageOf("f.i_time", "f.money") + QStringLiteral(",0) average_price,\n") +
           QString::fromLatin1(kFooterColumns);
}

QString householdTail(int kind) {
    return QStringLiteral("\nfrom cmn_contractor.person p\n"
                          "join accounts_dep.h_tabel h on h.w_id=p.id\n"
                          // joined on the line's own kind rather than filtered by it, so that the
                          // planner hashes the month's totals instead of expecting a handful
                          "left join household f on f.id_p=p.id and f.i_night=h.i_night and f.id_o=h.i_type\n"
                          "where h.year=:i_year and h.month=:i_month and h.i_type=%1\n"
                          "group by p.id, p.s_caption, h.i_type, h.i_night, f.i_time, f.money\n"
                          "order by fio")
        .arg(kind);
}
} // namespace

const SheetModeInfo& sheetModeInfo(SheetMode mode) {
    for (const SheetModeInfo& m : kModes)
        if (m.mode == mode)
            return m;
    return kModes[0];
}

QString monthlySheetSql(SheetMode mode) {
    switch (mode) {
    case SheetMode::Piecework:
        return monthTotals(mode) +
               QStringLiteral("select p.s_caption fio, p.id,h.i_type,\n"
                              "s.i_time, s.f_price, coalesce(s.average_price,0) average_price,\n") +
               QString::fromLatin1(kFooterColumns) + daySums() +
               QStringLiteral("\nfrom cmn_contractor.person p\n"
                              "join accounts_dep.h_tabel h on h.w_id=p.id\n"
                              "left join ") +
               pieceworkTotals(true) +
               QStringLiteral("where h.year=:i_year and h.month=:i_month and h.i_type=0\n"
                              "group by p.id, p.s_caption, h.i_type, s.i_time, s.f_price, s.average_price\n"
                              "order by fio");
    case SheetMode::Household: return householdHead(mode) + daySums() + householdTail(7777);
    case SheetMode::AveragePiecework: return householdHead(mode) + daySums() + householdTail(7778);
    case SheetMode::General:
        return monthTotals(mode) +
               QStringLiteral("select p.s_caption fio, p.id,\n"
                              "coalesce(s.i_time,0)+coalesce(f.i_time,0) i_time,\n"
                              "coalesce(s.f_price,0)+coalesce(f.f_price,0) f_price,\n") +
               QString::fromLatin1(kFooterColumns) + daySums() +
               QStringLiteral("\nfrom cmn_contractor.person p\n"
                              "join accounts_dep.h_tabel h on h.w_id=p.id\n"
                              "left join ") +
               pieceworkTotals(false) +
               QStringLiteral("left join (select id_p, sum(i_time)::bigint i_time, sum(money)::numeric(10,2) f_price\n"
                              "from household group by id_p) f on f.id_p=p.id\n"
                              "where h.year=:i_year and h.month=:i_month\n"
                              "group by p.id, p.s_caption, s.i_time, s.f_price, f.i_time, f.f_price\n"
                              "order by fio");
    }
    return {};
}

QString footerPieceworkSql() {
    return QStringLiteral("select sum((s.kol_vo-s.brak)*s.cena)::numeric(100,2) as price from accounts_dep.smena s "
                          "where s.data<:d_date1 and s.data>=:d_date2 and s.cena>0 and s.kol_vo>0");
}

QString footerKindSql(int kind) {
    return QStringLiteral("select sum(f.cnt*f.price)::numeric(100,2) as price from accounts_dep.fatigue f where "
                          "f.d_date<:d_date1 and f.d_date>=:d_date2 and f.cnt>0 and f.price>0 and f.id_o=%1")
        .arg(kind);
}

QString footerTotalSql() {
    // Each part may be empty (no priced records of its kind): the total then shows the part there
    // is, and stays empty only when both are.
    return QStringLiteral("select case when t.a is null and t.b is null then null else\n"
                          "(coalesce(t.a,0)+coalesce(t.b,0))::numeric(20,2) end price from (select\n"
                          "(select sum((s.kol_vo-s.brak)*s.cena) from accounts_dep.smena s where s.data<:d_date1 "
                          "and s.data>=:d_date2 and s.cena>0 and s.kol_vo>0) a,\n"
                          "(select sum(f.cnt*f.price) from accounts_dep.fatigue f where f.d_date<:d_date3 and "
                          "f.d_date>=:d_date4 and f.cnt>0 and f.price>0) b) t");
}

const char* const kYearListSql = "select distinct ht.year from accounts_dep.h_tabel ht order by year";

QList<int> sheetYears(Connection& connection, const QDate& today) {
    QList<int> years;
    const Rows rows = connection.rows(QString::fromLatin1(kYearListSql));
    for (int i = 0; i < rows.size(); ++i)
        if (!rows[i].isNull(QStringLiteral("year")))
            years << rows[i].integer(QStringLiteral("year"));
    if (!years.contains(today.year())) {
        years << today.year();
        std::sort(years.begin(), years.end());
    }
    return years;
}

QDate monthStart(int month, int year) { return QDate(year, month, 1); }
QDate monthEnd(int month, int year) { return QDate(year, month, 1).addMonths(1); }

void setFooterParams(Dataset& footer, int month, int year, int pairs) {
    footer.close();
    for (int i = 1; i <= pairs * 2; ++i)
        footer.setParam(QStringLiteral("d_date%1").arg(i), i % 2 ? monthEnd(month, year) : monthStart(month, year));
}

void setSheetParams(Dataset& sheet, SheetMode mode, int month, int year) {
    setFooterParams(sheet, month, year, mode == SheetMode::General ? 4 : 3);
    sheet.setParam(QStringLiteral("i_month"), month);
    sheet.setParam(QStringLiteral("i_year"), year);
}

QString monthlySheetBookTitle(SheetMode mode, int month, int year) {
    QString kind = QString::fromUtf8(sheetModeInfo(mode).caption);
    kind.truncate(kind.lastIndexOf(QStringLiteral(" (")));
    return workbookTitle(kind, workbookMonth(month, year));
}

int exportMonthlySheet(Dataset& sheet, SheetMode mode, const QString& title, const QString& bookTitle,
                       ExcelExport& excel, ExcelApp& handle, const std::function<void(int, int)>& progress) {
    const int remembered = sheet.recNo();
    if (excel.ExcelOpen(QString(), handle, bookTitle) == -1)
        return -1;
    excel.ExcelVisible(false, handle);
    const int total = sheet.recordCount();
    if (progress)
        progress(0, total);
    const bool general = mode == SheetMode::General;
    const bool night = mode == SheetMode::Household || mode == SheetMode::AveragePiecework;
    auto write = [&](int column, int row, const QString& text, bool bold) {
        excel.ExcelWrite(1, column, row, text, true, true, bold, handle);
    };
    // Hours and money go out as numbers; the fitted width follows the text the window shows.
    auto number = [&](int column, int row, double value, const QString& shown, bool bold, const QString& format = {}) {
        excel.ExcelWriteNumber(1, column, row, value, shown, true, bold, handle, format);
    };
    write(1, 1, title, true);
    write(1, 2, QStringLiteral("Фамилия И.О."), true);
    for (int d = 1; d <= 31; ++d)
        number(2 + d, 2, d, QString::number(d), true);
    write(34, 2, QStringLiteral("Итого (ч.)"), true);
    write(35, 2, QStringLiteral("Итого (р.)"), true);
    if (!general)
        write(36, 2, QStringLiteral("Час (р.)"), true);
    excel.ExcelHeaderRow(1, 2, handle);
    auto hours = [&](int column, int row, const QString& field) {
        if (!sheet.isNull(field))
            number(column, row, sheet.asString(field).toDouble(), sheet.asString(field), false);
    };
    auto money = [&](int column, int row, const QString& field) {
        if (sheet.isNull(field))
            return;
        const Decimal amount = Decimal::parseOrZero(sheet.asDecimal(field));
        number(column, row, amount.toDouble(), moneyText(amount), false, moneyNumberFormat(Thousands::Together));
    };
    int row = 3;
    int written = 0;
    for (sheet.first(); !sheet.eof(); sheet.next()) {
        write(1, row, sheet.asString(QStringLiteral("fio")).trimmed(), false);
        if (night && !sheet.isNull(QStringLiteral("s_night")))
            write(2, row, sheet.asString(QStringLiteral("s_night")), false);
        for (int d = 1; d <= 31; ++d)
            hours(2 + d, row, QStringLiteral("d%1").arg(d));
        hours(34, row, QStringLiteral("i_time"));
        money(35, row, QStringLiteral("f_price"));
        if (!general)
            money(36, row, QStringLiteral("average_price"));
        ++row;
        ++written;
        if (progress)
            progress(written, total);
    }
    excel.ExcelVisible(true, handle);
    sheet.setRecNo(remembered);
    return 1;
}

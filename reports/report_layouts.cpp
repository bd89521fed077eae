/*
 * Defines the four period reports, each with its own SQL statement and a layout of bands and
 * groups. A table gives each kind its dataset name, statement, title prefix and layout builder.
 * ReportLayout owns the kind's dataset, and layout() builds a fresh layout titled from QRLabel1.
 * prepare runs the report engine over the dataset's open rows for a preview. stream instead runs
 * the statement itself, forward only, filters product kinds row by row and hands pages to a sink.
 * The period must be bound by setPeriodParams before either; the statements take data1 inclusive
 * and data2 exclusive.
 */
#include "reports/report_layouts.h"

#include "data/connection.h"
#include "data/dataset.h"
#include "data/db_error.h"
#include "data/sql_params.h"
#include "reports/engine/engine.h"

#include <QDate>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <deque>

// The statements are the contract with the shared database: their columns, names and order are
// those the program has always read. The bonus of the detailed report names the shift record's
// price (smena.cena): oper has a cena column too.
//
// The household sums of a line are the worker's (and in the summary the product group's) totals of
// the period. They are read in one pass over the period's household records (f), totalled per
// worker and group, and joined to the lines: a sub-query per line would read the records once per
// line, which without an index on the worker is a scan of every year's records per line.
const char* const kWorkerSummarySql =
    "with f as (select f.id_p, f.id_nom, sum(case when f.id_o=7777 then f.cnt*f.price end) s7,\n"
    "sum(case when f.id_o=7778 then f.cnt*f.price end) s8, sum(f.cnt*f.price) s78\n"
    "from accounts_dep.fatigue f where f.d_date<:data2 and f.d_date>=:data1 group by f.id_p, f.id_nom)\n"
    "select r.fio, r.kolvo, r.vid, r.summa, r.nom, r.naimen, r.color,\n"
    "coalesce(n.s7,0)::numeric(10,2) f_sum7, coalesce(n.s8,0)::numeric(10,2) f_sum8,\n"
    "coalesce(w.s78,0)::numeric(10,2) f_sum78, a.f_sum7_all, a.f_sum8_all\n"
    "from (select person.s_caption fio, sum(smena.kol_vo-smena.brak)::numeric(10,2) as kolvo,vid_oper.vid, \n"
    "sum((kol_vo-brak)*smena.cena)::numeric(10,2) as summa,izdel.nom, oper.naimen, color, smena.w_id, izdel.id_nom\n"
    "from cmn_contractor.person person,accounts_dep.smena,accounts_dep.izdel,accounts_dep.vid_oper,\n"
    "accounts_dep.oper where w_id=s_code::integer and izdel.id=smena.i_id and vid_oper.id=oper.vid\n"
    "and oper.id=smena.o_id and smena.data<:data2 and smena.data>=:data1\n"
    "group by fio, izdel.nom, vid_oper.vid, smena.w_id, izdel.id_nom, oper.naimen, color) r\n"
    "left join f n on n.id_p=r.w_id and n.id_nom=r.id_nom\n"
    "left join (select f.id_p, sum(f.s78) s78 from f group by f.id_p) w on w.id_p=r.w_id\n"
    "cross join (select coalesce(sum(f.s7),0)::numeric(10,2) f_sum7_all, coalesce(sum(f.s8),0)::numeric(10,2) "
    "f_sum8_all from f) a\n"
    "order by r.fio, r.nom";
// Per worker, the f sums split each of the two operation codes into day (i_night 0 or NULL) and
// night (i_night 1), as money (m) and as cnt (h). a7 and a8 take every record of the code whatever
// its i_night and feed only the all-workers totals. s_prize is prize percent of the good pieces'
// amount: prize 10 on an amount of 40 gives 4.00. kolvo here counts all pieces, rejects included,
// unlike the worker summary.
const char* const kWorkerDetailSql =
    "with f as (select f.id_p,\n"
    "sum(case when f.id_o=7777 and coalesce(f.i_night,0)=0 then f.cnt*f.price end) m7,\n"
    "sum(case when f.id_o=7777 and f.i_night=1 then f.cnt*f.price end) m7n,\n"
    "sum(case when f.id_o=7778 and coalesce(f.i_night,0)=0 then f.cnt*f.price end) m8,\n"
    "sum(case when f.id_o=7778 and f.i_night=1 then f.cnt*f.price end) m8n,\n"
    "sum(case when f.id_o=7777 and coalesce(f.i_night,0)=0 then f.cnt end) h7,\n"
    "sum(case when f.id_o=7777 and f.i_night=1 then f.cnt end) h7n,\n"
    "sum(case when f.id_o=7778 and coalesce(f.i_night,0)=0 then f.cnt end) h8,\n"
    "sum(case when f.id_o=7778 and f.i_night=1 then f.cnt end) h8n,\n"
    "sum(case when f.id_o=7777 then f.cnt*f.price end) a7,\n"
    "sum(case when f.id_o=7778 then f.cnt*f.price end) a8\n"
    "from accounts_dep.fatigue f where f.d_date<:data2 and f.d_date>=:data1 group by f.id_p)\n"
    "select r.fio, r.marka, r.vid, r.naimen, r.sum_time, r.kolvo, r.brk, r.summa, r.color, r.s_prize,\n"
    "coalesce(w.m7,0)::numeric(10,2) f_sum7, coalesce(w.m7n,0)::numeric(10,2) f_sum7_n,\n"
    "coalesce(w.m8,0)::numeric(10,2) f_sum8, coalesce(w.m8n,0)::numeric(10,2) f_sum8_n,\n"
    "coalesce(w.h7,0)::numeric(10,2) f_sum7h, coalesce(w.h7n,0)::numeric(10,2) f_sum7h_n,\n"
    "coalesce(w.h8,0)::numeric(10,2) f_sum8h, coalesce(w.h8n,0)::numeric(10,2) f_sum8h_n,\n"
    "a.f_sum7_all, a.f_sum8_all\n"
    "from (select s_caption fio, izdel.marka, vid_oper.vid, oper.naimen, sum(time) as sum_time,\n"
    "sum(smena.kol_vo)::numeric(10,2) as kolvo, sum(smena.brak) as brk, sum((kol_vo-brak)*\n"
    "smena.cena)::numeric(10,2) as summa, color, sum(prize*(kol_vo-brak)*smena.cena/100)::numeric(10,2) as "
    "s_prize, w_id\n"
    "from cmn_contractor.person "
    "person,accounts_dep.izdel,accounts_dep.oper,accounts_dep.smena,accounts_dep.vid_oper \n"
    "where smena.o_id=oper.id and smena.w_id=s_code::integer and smena.i_id=izdel.id \n"
    "and oper.vid=vid_oper.id and smena.data<:data2 and smena.data>=:data1 \n"
    "group by fio, marka,vid_oper.vid, oper.naimen, color, w_id) r\n"
    "left join f w on w.id_p=r.w_id\n"
    "cross join (select coalesce(sum(f.a7),0)::numeric(10,2) f_sum7_all, coalesce(sum(f.a8),0)::numeric(10,2) "
    "f_sum8_all from f) a\n"
    "order by r.fio, r.marka, r.vid, r.naimen";
// Good pieces (kol_vo minus brak) per product name, operation kind, product kind and colour; mass
// is massa times those pieces, rounded to two places. massa is also a grouping column, so one
// product name with two masses gives two lines. No worker table is joined, so all workers' shifts
// add together.
const char* const kProductSummarySql =
    "select sum(smena.kol_vo-smena.brak)::numeric as kolvo, vid_oper.vid,\n"
    "izdel.nom, oper.naimen, color,  round((izdel.massa*sum(smena.kol_vo-smena.brak))::numeric,2) as mass\n"
    "from accounts_dep.smena,accounts_dep.izdel,accounts_dep.vid_oper, accounts_dep.oper where "
    "izdel.id=smena.i_id and vid_oper.id=oper.vid\n"
    "and oper.id=smena.o_id and smena.data<:data2 and smena.data>=:data1 \n"
    "group by izdel.nom,color, oper.naimen, vid_oper.vid, izdel.massa order by izdel.nom";
// Unlike the product summary, kolvo and mass count all pieces, rejects included, while summa pays
// good pieces only. For example, kol_vo 10, brak 2, cena 5 and massa 0.5 give kolvo 10, brk 2,
// summa 40 and mass 5.00.
const char* const kProductDetailSql =
    "select izdel.marka, vid_oper.vid vid, oper.naimen, izdel.nom,\n"
    "sum(smena.kol_vo)::numeric as kolvo, sum(smena.brak) as brk, \n"
    "sum((kol_vo-brak)*smena.cena) as summa, color, round((izdel.massa*sum(smena.kol_vo))::numeric,2) as "
    "mass \n"
    "from accounts_dep.izdel,accounts_dep.oper,accounts_dep.smena,accounts_dep.vid_oper where "
    "smena.o_id=oper.id and smena.i_id=izdel.id \n"
    "and smena.o_id=oper.id and oper.vid=vid_oper.id and smena.data<:data2 and \n"
    "smena.data>=:data1 group by izdel.nom, marka, vid_oper.vid, oper.naimen, color,massa \n"
    "order by izdel.nom,marka, vid_oper.vid, oper.naimen";

using namespace report;

namespace {

const QColor kReportHeaderGrey(0xF4, 0xF4, 0xF4);
const QColor kOuterHeaderGrey(0xE0, 0xE0, 0xE0);
const QColor kReportFooterGrey(0xDC, 0xDC, 0xDC);
const QColor kTotalGrey(0xEF, 0xEF, 0xEF);
constexpr double kWidth = 190;  // A4 portrait inside the 10 mm margins
constexpr double kRow = 4.5;    // one line of 8-9 pt
constexpr double kBigRow = 5.5; // one line of 11 pt
// Lines a long mark or operation name of a detail line may take; the line grows to hold them, and
// what is longer still ends with an ellipsis.
constexpr int kNameLines = 3;

// A numeric field's value as a number whatever the driver gave (numeric columns come as text).
Value n(const Context& c, const char* name) { return Value(c.num(QString::fromLatin1(name))); }
// The returned expression reads the band's running total registered under that name by sumOf or
// sum. It keeps the pointer, so the name must outlive the layout, as the string literals passed
// here do.
Expr sumExpr(const char* name) {
    return [name](const Context& c) { return c.sum(QString::fromLatin1(name)); };
}
// Only naimen 0 gives the finished-products text; every other value gives the blanks text.
Value kindText(const Context& c) { return Value(productKindText(c.integer(QStringLiteral("naimen")))); }
Value colourSuffix(const Context& c) { return Value(printedColourSuffix(c.integer(QStringLiteral("color")))); }
// The colour suffix is a number in words: it shrinks to fit rather than losing digits.
Item colourItem(const QRectF& rect) {
    Item i = expr(QStringLiteral("colour"), rect, colourSuffix);
    i.fit = Fit::Shrink;
    return i;
}

// The frame every layout shares: the report header holding QRLabel1, the spacer under it and the
// page footer with the page number at the right.
Layout frame(const QString& name, const QString& title, double titlePt) {
    // Every layout starts from this frame. Three of them use a 10 pt title and the product detail
    // uses 9 pt. The page number box ends at kWidth and is right-aligned, so its digits sit
    // against the right margin.
    Layout l;
    l.name = name;
    l.baseFont = {9};
    l.reportHeader = Band(QStringLiteral("reportHeader"), 7).withFill(kReportHeaderGrey);
    l.reportHeader.add(label(QStringLiteral("QRLabel1"), {1, 1, 188, 5}, title).bold().size(titlePt));
    l.reportHeaderChild = Band(QStringLiteral("spacer"), kTwoPixels);
    l.pageFooter = Band(QStringLiteral("pageFooter"), 5);
    l.pageFooter.add(
        expr(QStringLiteral("pageNumber"), {kWidth - 40, 1, 40, 4}, [](const Context& c) { return Value(c.page()); })
            .right()
            .size(9));
    return l;
}

// The grey frame is inset half a millimetre at top and bottom. A band 7.5 high, as in both product
// layouts, draws a 6.5 box from 0.5 to 7.
Band reportFooterBox(double height, double pt) {
    Band b(QStringLiteral("reportFooter"), height);
    b.withFont(pt, true);
    b.add(box(QStringLiteral("frame"), {0, 0.5, kWidth, height - 1}, kReportFooterGrey, true));
    return b;
}

// A total on a grey field, centred in its column.
void total(Band& band, const QString& name, const QRectF& rect, Expr e, const QString& mask = {}) {
    // The grey box is added before the figure over the same rectangle. An empty mask leaves the
    // number in its default form.
    band.add(box(name + QStringLiteral("Field"), rect, kTotalGrey, false));
    Item i = expr(name, rect, std::move(e)).center().number();
    if (!mask.isEmpty())
        i.withMask(mask);
    band.add(std::move(i));
}

// Works as total does, but without the grey box; it serves the report footers, whose frame is
// already grey.
Item value(const QString& name, const QRectF& rect, Expr e, const QString& mask = {}) {
    Item i = expr(name, rect, std::move(e)).center().number();
    if (!mask.isEmpty())
        i.withMask(mask);
    return i;
}

// Captions of value columns: bold, centred, at the given height in their band.
struct ColumnCaption {
    const char* name;
    const char* caption;
    double left, width;
};
// Names are read as Latin-1 and captions as UTF-8, because the captions are Cyrillic.
void addColumnCaptions(Band& band, double top, double height, double pt, std::initializer_list<ColumnCaption> columns) {
    for (const ColumnCaption& col : columns)
        band.add(
            label(QString::fromLatin1(col.name), {col.left, top, col.width, height}, QString::fromUtf8(col.caption))
                .bold()
                .size(pt)
                .center());
}

// The outer group of both layouts by product: the product name on a grey band; its footer (bold, a
// row high) holds the totals each layout adds.
Group productGroup() {
    // The group changes on the product name text. Both product statements order by izdel.nom, so a
    // name's lines arrive together. Each caller adds its own sums and totals to the footer.
    Group product;
    product.name = QStringLiteral("product");
    product.key = [](const Context& c) { return c.text(QStringLiteral("nom")); };
    product.linkToFooter = true;
    product.header = Band(QStringLiteral("productHeader"), 6).withFill(kOuterHeaderGrey);
    product.header.add(field(QStringLiteral("nom"), {1, 0.5, 189, 5}, QStringLiteral("nom")).bold().size(10));
    product.footer = Band(QStringLiteral("productFooter"), kRow + 0.5).withFont(9, true);
    return product;
}

// The household and average-piecework lines of the report footer of both worker layouts, from the
// given height on: with and without the coefficient in the two value columns.
void allWorkersLines(Band& b, double top, double labelLeft, double withLeft, double withoutLeft, double w) {
    // Lines sit kBigRow apart from top. Each line has a caption from labelLeft to withLeft, the
    // figure, and the same figure divided by 1.2. The household and average amounts are the
    // all-workers columns that every row carries through the statement's cross join. The total
    // adds them to the report's piece-work sum, which the caller must register with
    // sumOf("summa"). For example, a household amount of 1200 prints as 1200.00 and 1000.00.
    const QString mask = QStringLiteral("#0.00");
    auto y = [top](int line) { return top + line * kBigRow; };
    auto row = [&](int line, const QString& caption, const QString& name, const Expr& e) {
        b.add(label(QStringLiteral("label") + name, {labelLeft, y(line), withLeft - labelLeft, kBigRow}, caption));
        b.add(value(name, {withLeft, y(line), w, kBigRow}, e, mask));
        b.add(value(
            name + QStringLiteral("Net"), {withoutLeft, y(line), w, kBigRow},
            [e](const Context& c) { return e(c) / Value(1.2); }, mask));
    };
    row(0, QStringLiteral("Хоз.р.:"), QStringLiteral("household"), [](const Context& c) { return n(c, "f_sum7_all"); });
    row(1, QStringLiteral("Ср.сд.:"), QStringLiteral("average"), [](const Context& c) { return n(c, "f_sum8_all"); });
    row(2, QStringLiteral("Итого:"), QStringLiteral("total"),
        [](const Context& c) { return c.sum(QStringLiteral("summa")) + n(c, "f_sum7_all") + n(c, "f_sum8_all"); });
}

} // namespace

// Colour 1 gets the fixed primer text. Any other positive number prints as a RAL code, so 9005
// gives " (RAL: 9005)". Zero or a negative value gives a single space.
QString printedColourSuffix(long long color) {
    if (color > 0)
        return color == 1 ? QStringLiteral(" (грунт)") : QStringLiteral(" (RAL: ") + QString::number(color) + u')';
    return QStringLiteral(" ");
}

QString productKindText(long long naimen) {
    return naimen == 0 ? QStringLiteral("Готовая продукция") : QStringLiteral("Заготовки");
}

// Summary by worker: worker, then product; piece work, household and average-piecework totals.
Layout workerSummaryLayout(const QString& title) {
    Layout l = frame(QStringLiteral("TForm16"), title, 10);
    // columns: kind 2..37, operation 37..80, colour 80..105, quantity 105..130, amount 130..160,
    // amount without the coefficient 160..190
    Group worker;
    // The worker is the outer group and the product the inner one, which matches the statement's
    // order by fio, then nom.
    worker.name = QStringLiteral("worker");
    worker.key = [](const Context& c) { return c.text(QStringLiteral("fio")); };
    worker.header = Band(QStringLiteral("workerHeader"), 6).withFill(kOuterHeaderGrey);
    worker.header.add(field(QStringLiteral("fio"), {1, 0.5, 128, 5}, QStringLiteral("fio")).bold().size(10));
    worker.header.add(label(QStringLiteral("netCaption"), {140, 0.5, 49, 5}, QStringLiteral("Сумма без Р/К"))
                          .bold()
                          .size(10)
                          .right());
    // The footer has two total lines. The first is piece work alone; the second is piece work plus
    // f_sum78, the worker's household and average amounts over all products. Each figure is also
    // shown divided by 1.2. For example, summa 500 and f_sum78 100 give 600.000 and 500.000 on the
    // second line.
    worker.footer = Band(QStringLiteral("workerFooter"), 2 * kRow + 1).withFont(9, true);
    worker.footer.sumOf(QStringLiteral("summa"));
    // sum registers a per-row expression whose total the footer reads under that name. Rows of 120
    // and 240 give a summa/1.2 total of 100 + 200 = 300.
    worker.footer.sum(QStringLiteral("summa/1.2"), [](const Context& c) { return n(c, "summa") / Value(1.2); });
    total(worker.footer, QStringLiteral("summa"), {130, 0, 30, kRow}, sumExpr("summa"), QStringLiteral("#0.00"));
    total(worker.footer, QStringLiteral("summaNet"), {160, 0, 30, kRow}, sumExpr("summa/1.2"), QStringLiteral("#0.00"));
    total(
        worker.footer, QStringLiteral("withFatigue"), {130, kRow, 30, kRow},
        [](const Context& c) { return c.sum(QStringLiteral("summa")) + n(c, "f_sum78"); }, QStringLiteral("#0.000"));
    total(
        worker.footer, QStringLiteral("withFatigueNet"), {160, kRow, 30, kRow},
        [](const Context& c) { return (c.sum(QStringLiteral("summa")) + n(c, "f_sum78")) / Value(1.2); },
        QStringLiteral("#0.000"));
    // The rule sits at 9.5, inside the band's 10 mm height (2 × 4.5 + 1).
    worker.footer.add(line(QStringLiteral("rule"), 0, 2 * kRow + 0.5, kWidth));

    // Built here rather than with productGroup, because this header is 5.5 high and has no grey
    // fill.
    Group product;
    product.name = QStringLiteral("product");
    product.key = [](const Context& c) { return c.text(QStringLiteral("nom")); };
    product.linkToFooter = true;
    product.header = Band(QStringLiteral("productHeader"), 5.5);
    product.header.add(field(QStringLiteral("nom"), {1, 0.5, 189, 5}, QStringLiteral("nom")).bold().size(10));
    product.footer = Band(QStringLiteral("productFooter"), 2 * kRow).withFont(9, true);
    Band& pf = product.footer;
    pf.sumOf(QStringLiteral("kolvo"));
    pf.sumOf(QStringLiteral("summa"));
    pf.sum(QStringLiteral("summa/1.2"), [](const Context& c) { return n(c, "summa") / Value(1.2); });
    // f_sum7 and f_sum8 are read as fields, not summed. The statement repeats the
    // worker-and-product household and average amounts on each line of that pair, so summing them
    // would count them once per line.
    pf.add(label(QStringLiteral("householdCaption"), {2, 0, 14, kRow}, QStringLiteral("Хоз.р.:")));
    pf.add(field(QStringLiteral("f_sum7"), {16, 0, 22, kRow}, QStringLiteral("f_sum7")).number());
    pf.add(label(QStringLiteral("averageCaption"), {38, 0, 16, kRow}, QStringLiteral("Ср. сд.:")));
    pf.add(field(QStringLiteral("f_sum8"), {54, 0, 22, kRow}, QStringLiteral("f_sum8")).number());
    total(pf, QStringLiteral("kolvo"), {105, 0, 25, kRow}, sumExpr("kolvo"));
    total(pf, QStringLiteral("summa"), {130, 0, 30, kRow}, sumExpr("summa"), QStringLiteral("#0.000"));
    total(pf, QStringLiteral("summaNet"), {160, 0, 30, kRow}, sumExpr("summa/1.2"), QStringLiteral("#0.000"));
    pf.add(label(QStringLiteral("totalCaption"), {105, kRow, 25, kRow}, QStringLiteral("Итого:")).right());
    // For example, piece work 300, household 40 and average 20 give 360.000, and 300.000 without
    // the coefficient.
    total(
        pf, QStringLiteral("total"), {130, kRow, 30, kRow},
        [](const Context& c) { return c.sum(QStringLiteral("summa")) + n(c, "f_sum7") + n(c, "f_sum8"); },
        QStringLiteral("#0.000"));
    total(
        pf, QStringLiteral("totalNet"), {160, kRow, 30, kRow},
        [](const Context& c) {
            return (c.sum(QStringLiteral("summa")) + n(c, "f_sum7") + n(c, "f_sum8")) / Value(1.2);
        },
        QStringLiteral("#0.000"));
    l.groups = {worker, product};

    // Detail lines hold kind, operation, colour, good pieces and amount. The amount without the
    // coefficient appears only in the footers, never on a detail line.
    l.detail = Band(QStringLiteral("detail"), kRow).withFont(9);
    l.detail.add(expr(QStringLiteral("kind"), {2, 0, 35, kRow}, kindText));
    l.detail.add(field(QStringLiteral("vid"), {37, 0, 43, kRow}, QStringLiteral("vid")).center().wrap(kNameLines));
    l.detail.add(colourItem({80, 0, 25, kRow}));
    l.detail.add(field(QStringLiteral("kolvo"), {105, 0, 25, kRow}, QStringLiteral("kolvo")).number().center());
    l.detail.add(field(QStringLiteral("summa"), {130, 0, 30, kRow}, QStringLiteral("summa"))
                     .withMask(QStringLiteral("#0.000"))
                     .center());

    // The height is 4 × 5.5 + 2 = 24. The report's piece-work totals sit on the first line at 1,
    // then the three all-workers lines run from 6.5 to 23.
    l.reportFooter = reportFooterBox(4 * kBigRow + 2, 11);
    Band& rf = l.reportFooter;
    rf.sumOf(QStringLiteral("summa"));
    rf.sum(QStringLiteral("summa/1.2"), [](const Context& c) { return n(c, "summa") / Value(1.2); });
    rf.add(value(QStringLiteral("summa"), {110, 1, 40, kBigRow}, sumExpr("summa"), QStringLiteral("#0.00")));
    rf.add(value(QStringLiteral("summaNet"), {150, 1, 40, kBigRow}, sumExpr("summa/1.2"), QStringLiteral("#0.00")));
    allWorkersLines(rf, 1 + kBigRow, 60, 110, 150, 40);
    return l;
}

// Detailed report by worker: one line per product mark, operation kind, product kind and colour;
// the worker's footer with household, average-piecework and piece-work hours and amounts.
Layout workerDetailLayout(const QString& title) {
    Layout l = frame(QStringLiteral("TForm20"), title, 10);
    // columns: mark 1..39, operation 40..66, colour 66..74, kind 74..102, hours 102..116,
    // rejects 116..130, quantity 130..156, amount 156..190
    Group worker;
    worker.name = QStringLiteral("worker");
    worker.key = [](const Context& c) { return c.text(QStringLiteral("fio")); };
    worker.linkToFooter = true;
    // The header is 10 high: the worker's name from 0.5 to 5.5 and the column captions from 5.5 to
    // 10.
    worker.header = Band(QStringLiteral("workerHeader"), 10).withFill(kOuterHeaderGrey);
    Band& wh = worker.header;
    wh.add(field(QStringLiteral("fio"), {1, 0.5, 189, 5}, QStringLiteral("fio")).bold().size(10));
    addColumnCaptions(wh, 5.5, kRow, 9,
                      {{"hoursCaption", "Часы", 102, 14},
                       {"rejectsCaption", "Брак", 116, 14},
                       {"quantityCaption", "Количество", 130, 26},
                       {"amountCaption", "Сумма", 156, 34}});

    Band& wf = worker.footer = Band(QStringLiteral("workerFooter"), 9 * kRow + 1).withFont(9, true);
    wf.sumOf(QStringLiteral("brk"));
    wf.sumOf(QStringLiteral("kolvo"));
    wf.sumOf(QStringLiteral("summa"));
    wf.sumOf(QStringLiteral("sum_time"));
    total(wf, QStringLiteral("brk"), {116, 0, 14, kRow}, sumExpr("brk"));
    total(wf, QStringLiteral("kolvo"), {130, 0, 26, kRow}, sumExpr("kolvo"));
    total(wf, QStringLiteral("summa"), {156, 0, 34, kRow}, sumExpr("summa"), QStringLiteral("#0.00"));
    // line 2: captions of the three value columns below (hours 96..116, with 116..153, without 153..190)
    wf.add(label(QStringLiteral("hoursCaption"), {96, kRow, 20, kRow}, QStringLiteral("Часы")).center());
    wf.add(label(QStringLiteral("withCaption"), {116, kRow, 37, kRow}, QStringLiteral("Сумма с р/к (р.)")).center());
    wf.add(
        label(QStringLiteral("withoutCaption"), {153, kRow, 37, kRow}, QStringLiteral("Сумма без р/к (р.)")).center());
    // masked gives hours and amounts the #0.00 mask. The four household and average lines print in
    // the default number form.
    struct Line {
        const char* name;
        const char* caption;
        Expr hours;
        Expr amount;
        bool masked;
    };
    const Value coefficient(1.2);
    auto fatigueTotal = [](const Context& c) {
        return c.sum(QStringLiteral("summa")) + n(c, "f_sum7") + n(c, "f_sum7_n") + n(c, "f_sum8") + n(c, "f_sum8_n");
    };
    // The total line's hours add piece-work hours to the four household and average counts. Its
    // amount, fatigueTotal, adds piece work to the four household and average amounts. Both the
    // with and without columns follow as on the other lines.
    const Line lines[] = {
        {"household", "Хоз. раб. (дн.)", [](const Context& c) { return n(c, "f_sum7h"); },
         [](const Context& c) { return n(c, "f_sum7"); }, false},
        {"householdNight", "Хоз. раб. (нч.)", [](const Context& c) { return n(c, "f_sum7h_n"); },
         [](const Context& c) { return n(c, "f_sum7_n"); }, false},
        {"average", "Ср. сд. (дн.)", [](const Context& c) { return n(c, "f_sum8h"); },
         [](const Context& c) { return n(c, "f_sum8"); }, false},
        {"averageNight", "Ср. сд. (нч.)", [](const Context& c) { return n(c, "f_sum8h_n"); },
         [](const Context& c) { return n(c, "f_sum8_n"); }, false},
        {"piecework", "Сдел.", sumExpr("sum_time"), sumExpr("summa"), true},
        {"total", "Итого:",
         [](const Context& c) {
             return c.sum(QStringLiteral("sum_time")) + n(c, "f_sum7h") + n(c, "f_sum7h_n") + n(c, "f_sum8h") +
                    n(c, "f_sum8h_n");
         },
         fatigueTotal, true},
    };
    int row = 2;
    for (const Line& ln : lines) {
        const QString name = QString::fromLatin1(ln.name);
        const QString mask = ln.masked ? QStringLiteral("#0.00") : QString();
        const double y = row * kRow;
        wf.add(label(name + QStringLiteral("Caption"), {40, y, 56, kRow}, QString::fromUtf8(ln.caption)));
        wf.add(value(name + QStringLiteral("Hours"), {96, y, 20, kRow}, ln.hours, mask));
        wf.add(value(name, {116, y, 37, kRow}, ln.amount, mask));
        // amount is copied out so the lambda owns its own expression rather than pointing into the
        // lines array, which ends with this function.
        const Expr amount = ln.amount;
        wf.add(value(
            name + QStringLiteral("Net"), {153, y, 37, kRow},
            [amount, coefficient](const Context& c) { return amount(c) / coefficient; }, mask));
        ++row;
    }
    // Earnings per hour of piece work; a worker without hours earns 0 per hour rather than failing.
    const double y9 = row * kRow;
    wf.add(label(QStringLiteral("perHourCaption"), {40, y9, 56, kRow}, QStringLiteral("Цена ср. сд. за 1 ч.:")));
    // Only the two amount columns are filled on this line; the hours column stays empty. For
    // example, 900 earned over 60 hours prints 15.00, and 12.50 without the coefficient.
    wf.add(value(
        QStringLiteral("perHour"), {116, y9, 37, kRow},
        [](const Context& c) { return divOrZero(c.sum(QStringLiteral("summa")), c.sum(QStringLiteral("sum_time"))); },
        QStringLiteral("#0.00")));
    wf.add(value(
        QStringLiteral("perHourNet"), {153, y9, 37, kRow},
        [coefficient](const Context& c) {
            return divOrZero(c.sum(QStringLiteral("summa")), c.sum(QStringLiteral("sum_time"))) / coefficient;
        },
        QStringLiteral("#0.00")));
    l.groups = {worker};

    // Detail lines use 8 pt and 4 mm rows, smaller than the other layouts' 9 pt and 4.5 mm. Colour
    // prints here as its plain number, not as the suffix text.
    l.detail = Band(QStringLiteral("detail"), 4).withFont(8);
    l.detail.add(field(QStringLiteral("marka"), {1, 0, 38, 4}, QStringLiteral("marka")).wrap(kNameLines));
    l.detail.add(field(QStringLiteral("vid"), {40, 0, 26, 4}, QStringLiteral("vid")).center().wrap(kNameLines));
    l.detail.add(field(QStringLiteral("color"), {66, 0, 8, 4}, QStringLiteral("color")).number().center());
    l.detail.add(expr(QStringLiteral("kind"), {74, 0, 28, 4}, kindText));
    l.detail.add(field(QStringLiteral("sum_time"), {102, 0, 14, 4}, QStringLiteral("sum_time")).number().center());
    l.detail.add(field(QStringLiteral("brk"), {116, 0, 14, 4}, QStringLiteral("brk")).number().center());
    l.detail.add(field(QStringLiteral("kolvo"), {130, 0, 26, 4}, QStringLiteral("kolvo")).number().center());
    l.detail.add(field(QStringLiteral("summa"), {156, 0, 34, 4}, QStringLiteral("summa"))
                     .withMask(QStringLiteral("#0.00"))
                     .center());

    // The grand totals under captions of their own: the pieces and the money in the columns of the
    // detail lines, the household and average-piecework amounts in the worker footer's "с р/к" and
    // "без р/к" columns. A value standing over another column's figure would be read as its total.
    l.reportFooter = reportFooterBox(4 * kBigRow + 2 * kRow + 2, 11);
    // The height is 4 × 5.5 + 2 × 4.5 + 2 = 33. Captions sit at 1 and totals at 5.5, the second
    // captions at 11, and the three all-workers lines run from 15.5 to 32.
    Band& rf = l.reportFooter;
    rf.sumOf(QStringLiteral("kolvo"));
    rf.sumOf(QStringLiteral("summa"));
    addColumnCaptions(rf, 1, kRow, 9,
                      {{"quantityCaption", "Количество", 130, 26}, {"amountCaption", "Сумма", 156, 34}});
    rf.add(value(QStringLiteral("kolvo"), {130, 1 + kRow, 26, kBigRow}, sumExpr("kolvo")));
    rf.add(value(QStringLiteral("summa"), {156, 1 + kRow, 34, kBigRow}, sumExpr("summa"), QStringLiteral("#0.00")));
    const double captions2 = 1 + kRow + kBigRow;
    addColumnCaptions(
        rf, captions2, kRow, 9,
        {{"withCaption", "Сумма с р/к (р.)", 116, 37}, {"withoutCaption", "Сумма без р/к (р.)", 153, 37}});
    allWorkersLines(rf, captions2 + kRow, 60, 116, 153, 37);
    return l;
}

// Summary by product: good pieces and boxes per product name, operation kind, product kind, colour.
Layout productSummaryLayout(const QString& title) {
    Layout l = frame(QStringLiteral("TForm17"), title, 10);
    // columns: kind 6..40, operation 40..90, colour 90..125, boxes 125..157, quantity 157..190
    l.reportHeader.height = 12; // the column captions under the title, which a long period would reach
    addColumnCaptions(l.reportHeader, 6.5, 5, 10,
                      {{"boxesCaption", "Коробки", 125, 32}, {"quantityCaption", "Количество", 157, 33}});
    Group product = productGroup();
    // The sums must be registered on the footer under the same names that the total expressions
    // below read.
    product.footer.sumOf(QStringLiteral("mass"));
    product.footer.sumOf(QStringLiteral("kolvo"));
    total(product.footer, QStringLiteral("mass"), {125, 0, 32, kRow}, sumExpr("mass"));
    total(product.footer, QStringLiteral("kolvo"), {157, 0, 33, kRow}, sumExpr("kolvo"));
    l.groups = {product};

    l.detail = Band(QStringLiteral("detail"), kRow).withFont(9);
    l.detail.add(expr(QStringLiteral("kind"), {6, 0, 34, kRow}, kindText));
    l.detail.add(field(QStringLiteral("vid"), {40, 0, 50, kRow}, QStringLiteral("vid")).center().wrap(kNameLines));
    l.detail.add(colourItem({90, 0, 35, kRow}));
    l.detail.add(field(QStringLiteral("mass"), {125, 0, 32, kRow}, QStringLiteral("mass")).number().center());
    l.detail.add(field(QStringLiteral("kolvo"), {157, 0, 33, kRow}, QStringLiteral("kolvo")).number().center());

    // The height is 5.5 + 2 = 7.5, enough for one line of totals. The #0 mask prints mass rounded
    // to whole units.
    l.reportFooter = reportFooterBox(kBigRow + 2, 11);
    Band& rf = l.reportFooter;
    rf.sumOf(QStringLiteral("mass"));
    rf.sumOf(QStringLiteral("kolvo"));
    rf.add(label(QStringLiteral("totalCaption"), {90, 1, 35, kBigRow}, QStringLiteral("Итого:")));
    rf.add(value(QStringLiteral("mass"), {125, 1, 32, kBigRow}, sumExpr("mass"), QStringLiteral("#0")));
    rf.add(value(QStringLiteral("kolvo"), {157, 1, 33, kBigRow}, sumExpr("kolvo")));
    return l;
}

// Detailed report by product: marks under each product name, with rejects, boxes, pieces, amount.
Layout productDetailLayout(const QString& title) {
    Layout l = frame(QStringLiteral("TForm21"), title, 9);
    // columns: mark 1..43, operation 44..73, colour 73..82, kind 82..113, rejects 113..126,
    // boxes 126..146, pieces 146..166, amount 166..190
    l.reportHeader.height = 12; // the column captions under the title, which a long period would reach
    addColumnCaptions(l.reportHeader, 6.5, 5, 10,
                      {{"rejectsCaption", "Брак", 113, 13},
                       {"boxesCaption", "Коробки", 126, 20},
                       {"quantityCaption", "Кол-во", 146, 20},
                       {"amountCaption", "Сумма", 166, 24}});
    Group product = productGroup();
    Band& pf = product.footer;
    // The same four fields are summed in both footers. The product footer prints mass and summa to
    // two places, while the report footer prints mass in the default form.
    for (const char* f : {"brk", "mass", "kolvo", "summa"})
        pf.sumOf(QString::fromLatin1(f));
    total(pf, QStringLiteral("brk"), {113, 0, 13, kRow}, sumExpr("brk"));
    total(pf, QStringLiteral("mass"), {126, 0, 20, kRow}, sumExpr("mass"), QStringLiteral("#0.00"));
    total(pf, QStringLiteral("kolvo"), {146, 0, 20, kRow}, sumExpr("kolvo"));
    total(pf, QStringLiteral("summa"), {166, 0, 24, kRow}, sumExpr("summa"), QStringLiteral("#0.00"));
    l.groups = {product};

    l.detail = Band(QStringLiteral("detail"), kRow).withFont(9);
    l.detail.add(field(QStringLiteral("marka"), {1, 0, 42, kRow}, QStringLiteral("marka")).wrap(kNameLines));
    l.detail.add(field(QStringLiteral("vid"), {44, 0, 29, kRow}, QStringLiteral("vid")).wrap(kNameLines));
    l.detail.add(field(QStringLiteral("color"), {73, 0, 9, kRow}, QStringLiteral("color")).number().center());
    l.detail.add(expr(QStringLiteral("kind"), {82, 0, 31, kRow}, kindText));
    l.detail.add(field(QStringLiteral("brk"), {113, 0, 13, kRow}, QStringLiteral("brk")).number().center());
    l.detail.add(field(QStringLiteral("mass"), {126, 0, 20, kRow}, QStringLiteral("mass")).number().center());
    l.detail.add(field(QStringLiteral("kolvo"), {146, 0, 20, kRow}, QStringLiteral("kolvo")).number().center());
    // Detail amounts show three decimals, while both footers show their totals with two.
    l.detail.add(field(QStringLiteral("summa"), {166, 0, 24, kRow}, QStringLiteral("summa"))
                     .withMask(QStringLiteral("#0.000"))
                     .center());

    l.reportFooter = reportFooterBox(kBigRow + 2, 11);
    Band& rf = l.reportFooter;
    for (const char* f : {"brk", "mass", "kolvo", "summa"})
        rf.sumOf(QString::fromLatin1(f));
    rf.add(label(QStringLiteral("totalCaption"), {70, 1, 40, kBigRow}, QStringLiteral("Итого:")));
    rf.add(value(QStringLiteral("brk"), {113, 1, 13, kBigRow}, sumExpr("brk")));
    rf.add(value(QStringLiteral("mass"), {126, 1, 20, kBigRow}, sumExpr("mass")));
    rf.add(value(QStringLiteral("kolvo"), {146, 1, 20, kBigRow}, sumExpr("kolvo")));
    rf.add(value(QStringLiteral("summa"), {166, 1, 24, kBigRow}, sumExpr("summa"), QStringLiteral("#0.00")));
    return l;
}

// ---- the layouts with their datasets -----------------------------------------------------------

namespace {
// Each kind's fixed parts: the dataset's name, its statement, the title text before the dates, and
// the layout builder.
struct KindInfo {
    const char* datasetName;
    const char* sql;
    const char* titlePrefix;
    Layout (*build)(const QString&);
};

// The two summary kinds share the dataset name t_Report but each has its own statement and
// builder.
KindInfo info(ReportKind kind) {
    switch (kind) {
    case ReportKind::WorkerSummary:
        return {"t_Report", kWorkerSummarySql, "   Отчет по рабочим за период с ", workerSummaryLayout};
    case ReportKind::ProductSummary:
        return {"t_Report", kProductSummarySql, "   Отчет по продукции за период с ", productSummaryLayout};
    case ReportKind::WorkerDetail:
        return {"w_Report", kWorkerDetailSql, "   Детальный отчет по рабочим за период с ", workerDetailLayout};
    case ReportKind::ProductDetail:
        return {"i_Report", kProductDetailSql, "   Детальный отчет по продукции за период с ", productDetailLayout};
    }
    return {};
}
} // namespace

// The dataset is created once with the kind's statement and owned here. Only its parameters,
// filter and open state change between runs.
ReportLayout::ReportLayout(Connection& connection, ReportKind kind)
    : kind_(kind), dataset_(std::make_unique<Dataset>(connection, QString::fromLatin1(info(kind).datasetName),
                                                      QString::fromUtf8(info(kind).sql))) {}

// Builds a new layout on each call, so a title set in QRLabel1 after construction reaches both the
// header and documentTitle.
Layout ReportLayout::layout() const {
    Layout l = info(kind_).build(QRLabel1);
    l.documentTitle = QRLabel1;
    return l;
}

// Reads the dataset as it stands, so its parameters must be bound and it must be open first.
// previewPeriod does both before the preview calls this.
PageModel ReportLayout::prepare(const TextMeasurer& measurer, const QLocale& locale) const {
    const DatasetRows rows(*dataset_);
    return report::run(layout(), rows, measurer, locale);
}

namespace {
// The statement's rows in order, fetched one at a time as the run reaches them; only the row the
// run stands on and the next are kept.
class StatementRows : public RowSource {
public:
    // Runs the dataset's statement on its connection with the dataset's parameters, outside the
    // dataset itself, so the rows are never all held at once. A closed connection or a failed
    // prepare throws DbError before any row is read.
    StatementRows(Dataset& dataset, int kindIndex) : query_(dataset.connection().db()) {
        Connection& connection = dataset.connection();
        if (!connection.isOpen())
            throw DbError(QStringLiteral("Нет подключения к базе данных"));
        connection.ensureReady();
        query_.setForwardOnly(true);
        // HighPrecision keeps numeric columns as text, which n() and keeps() read back as numbers.
        query_.setNumericalPrecisionPolicy(QSql::HighPrecision);
        if (!query_.prepare(dataset.sql()))
            throw DbError(queryErrorText(query_));
        execPrepared(query_, sqlParameterNames(dataset.sql()), dataset.params());
        const QSqlRecord rec = query_.record();
        for (int c = rec.count() - 1; c >= 0; --c)
            columns_.insert(rec.fieldName(c).toLower(), c); // the first of equal names wins
        // Choice 1 keeps naimen 0 and choice 2 keeps naimen 1. Any other choice leaves wanted_ at
        // -1 and keeps every row, as applyProductKindFilter does by clearing the filter.
        if (kindIndex == 1 || kindIndex == 2) {
            naimen_ = columns_.value(QStringLiteral("naimen"), -1);
            wanted_ = kindIndex == 1 ? 0 : 1;
        }
    }

    // Counts the rows kept so far: the dropped ones before first_ plus the window. It grows as
    // reach fetches and is final only once reach has met the end.
    int rowCount() const override { return first_ + static_cast<int>(window_.size()); }
    int columnOf(const QString& field) const override { return columns_.value(field.toLower(), -1); }
    QVariant value(int row, int column) const override {
        // row must be one of the two rows in the window. An earlier row is gone, and at() then
        // throws std::out_of_range.
        return window_.at(static_cast<size_t>(row - first_)).value(column);
    }

    // Fetches until row is in the window or the statement ends; rows the filter skips don't count.
    // For example, at first_ 5 with rows 5 and 6 held, reach(7) fetches until one row is kept,
    // drops row 5 and leaves first_ at 6. An error seen at the end throws DbError instead of
    // ending quietly.
    bool reach(int row) const override {
        while (!done_ && row >= rowCount()) {
            if (!query_.next()) {
                done_ = true;
                if (query_.lastError().isValid())
                    throw DbError(queryErrorText(query_));
                break;
            }
            QVariantList cells;
            const int count = query_.record().count();
            cells.reserve(count);
            for (int c = 0; c < count; ++c)
                cells.push_back(query_.value(c));
            if (!keeps(cells))
                continue;
            window_.push_back(std::move(cells));
            while (window_.size() > 2) {
                window_.pop_front();
                ++first_;
            }
        }
        return row < rowCount();
    }

private:
    // As the dataset's fieldEquals filter: NULL counts as 0.
    bool keeps(const QVariantList& cells) const {
        if (wanted_ < 0)
            return true;
        // Without a naimen column every value is NULL, so choice 1 keeps all rows and choice 2
        // none. Text such as " 1 " is trimmed and read as 1, and text that isn't a number is
        // dropped.
        const QVariant v = naimen_ < 0 ? QVariant() : cells.value(naimen_);
        if (v.isNull())
            return wanted_ == 0;
        bool ok = false;
        const double number = v.toString().trimmed().toDouble(&ok);
        return ok && number == wanted_;
    }

    // These members are mutable because the RowSource reads are const, yet fetching advances the
    // query and moves the window.
    mutable QSqlQuery query_;
    QHash<QString, int> columns_;
    int naimen_ = -1;
    int wanted_ = -1;
    mutable std::deque<QVariantList> window_;
    mutable int first_ = 0;
    mutable bool done_ = false;
};
} // namespace

// Doesn't open the dataset; it takes the statement, parameters and product-kind choice directly.
// setPeriodParams must therefore come first, and the dataset's own row filter plays no part.
// records is the count of rows the run kept.
ReportLayout::Streamed ReportLayout::stream(const TextMeasurer& measurer, const report::PageSink& sink, int kindIndex,
                                            const QLocale& locale) {
    const StatementRows rows(*dataset_, kindIndex);
    Streamed s;
    s.pages = report::run(layout(), rows, measurer, locale, sink);
    s.records = rows.rowCount();
    return s;
}

// Binds by parameter number: odd names such as data1 get from, and even ones such as data2 get to.
// Names that are not data followed by digits are left alone.
void setPeriodParams(Dataset& dataset, const QDate& from, const QDate& to) {
    static const QRegularExpression numbered(QStringLiteral("^data(\\d+)$"));
    for (const QString& name : sqlParameterNames(dataset.sql())) {
        const QRegularExpressionMatch m = numbered.match(name);
        if (!m.hasMatch())
            continue;
        const bool odd = m.captured(1).toInt() % 2 == 1;
        // Calendar dates: a date-time would reach the server as an instant and be cut back to a
        // date in the server's zone, a day early on a desk east of it.
        dataset.setParam(name, odd ? from : to);
    }
}

// Any choice other than 1 or 2 clears the filter, so an earlier narrower choice doesn't stay on
// the reused dataset.
void applyProductKindFilter(Dataset& dataset, int kindIndex) {
    if (kindIndex == 1 || kindIndex == 2) {
        dataset.setRowFilter(fieldEquals(QStringLiteral("naimen"), kindIndex == 1 ? 0 : 1));
    } else {
        dataset.clearRowFilter();
    }
}

// Both dates print exactly as passed, in the locale's short date form, after the kind's prefix.
QString reportTitle(ReportKind kind, const QDate& from, const QDate& to, const QLocale& locale) {
    return QString::fromUtf8(info(kind).titlePrefix) + locale.toString(from, QLocale::ShortFormat) +
           QStringLiteral(" по ") + locale.toString(to, QLocale::ShortFormat);
}

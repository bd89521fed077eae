// The four report layouts over a small plant whose totals are worked out by hand.
#include "data/connection.h"
#include "reports/report_layouts.h"
#include "tests/reports/report_fixture.h"
#include "timesheets/shift_sheet.h"

#include <QDir>
#include <QFile>
#include <QLocale>
#include <gtest/gtest.h>

using report::FixedTextMeasurer;
using report::PageItem;
using report::PageModel;

namespace {

class ReportLayoutsTest : public ::testing::Test {
protected:
    void SetUp() override {
        // A database set up like a plant's: dates month first unless the client says otherwise.
        db.exec(QStringLiteral("alter database %1 set DateStyle = 'ISO, MDY'").arg(db.name()));
        plant.fill();
        conn = connectToCluster(db.name());
    }

    // Opens the layout's dataset for the fixture's March with the product-kind choice and lays it out.
    PageModel run(ReportKind kind, int kindIndex = 0) {
        layout = std::make_unique<ReportLayout>(*conn, kind);
        setPeriodParams(layout->dataset(), ReportPlant::from(), ReportPlant::to());
        applyProductKindFilter(layout->dataset(), kindIndex);
        layout->dataset().open();
        layout->QRLabel1 = reportTitle(kind, ReportPlant::from(), ReportPlant::to(), QLocale(QLocale::Russian));
        return layout->prepare(FixedTextMeasurer(), QLocale::c());
    }

    TestDb db;
    ReportPlant plant{db};
    std::unique_ptr<Connection> conn;
    std::unique_ptr<ReportLayout> layout;
};

QStringList texts(const PageModel& m, const char* band, const char* item) {
    return m.texts(QString::fromLatin1(band), QString::fromLatin1(item));
}

TEST_F(ReportLayoutsTest, WorkerSummaryTotals) {
    const PageModel m = run(ReportKind::WorkerSummary);
    EXPECT_EQ(texts(m, "workerHeader", "fio"), QStringList({"Иванов И.И.", "Петров П.П.", "Сидоров С.С."}));
    EXPECT_EQ(texts(m, "productHeader", "nom"), QStringList({"Кронштейны", "Полки", "Кронштейны", "Полки"}));
    // Иванов/Кронштейны: 22.50 + 25.00 with household 300 on the group; Полки: 15.50 with average
    // piecework 180; Петров 27.00; Сидоров 4.50.
    EXPECT_EQ(texts(m, "productFooter", "kolvo"), QStringList({"29", "5", "9", "6"}));
    EXPECT_EQ(texts(m, "productFooter", "summa"), QStringList({"47.500", "15.500", "27.000", "4.500"}));
    EXPECT_EQ(texts(m, "productFooter", "summaNet"), QStringList({"39.583", "12.917", "22.500", "3.750"}));
    EXPECT_EQ(texts(m, "productFooter", "f_sum7"), QStringList({"300", "0", "0", "0"}));
    EXPECT_EQ(texts(m, "productFooter", "f_sum8"), QStringList({"0", "180", "0", "0"}));
    EXPECT_EQ(texts(m, "productFooter", "total"), QStringList({"347.500", "195.500", "27.000", "4.500"}));
    EXPECT_EQ(texts(m, "productFooter", "totalNet"), QStringList({"289.583", "162.917", "22.500", "3.750"}));
    EXPECT_EQ(texts(m, "workerFooter", "summa"), QStringList({"63.00", "27.00", "4.50"}));
    EXPECT_EQ(texts(m, "workerFooter", "summaNet"), QStringList({"52.50", "22.50", "3.75"}));
    // with all of the worker's household and average piecework: 63 + 300 + 180
    EXPECT_EQ(texts(m, "workerFooter", "withFatigue"), QStringList({"543.000", "27.000", "4.500"}));
    EXPECT_EQ(texts(m, "workerFooter", "withFatigueNet"), QStringList({"452.500", "22.500", "3.750"}));
    EXPECT_EQ(texts(m, "reportFooter", "summa"), QStringList({"94.50"}));
    EXPECT_EQ(texts(m, "reportFooter", "summaNet"), QStringList({"78.75"}));
    EXPECT_EQ(texts(m, "reportFooter", "household"), QStringList({"600.00"}));
    EXPECT_EQ(texts(m, "reportFooter", "householdNet"), QStringList({"500.00"}));
    EXPECT_EQ(texts(m, "reportFooter", "average"), QStringList({"180.00"}));
    EXPECT_EQ(texts(m, "reportFooter", "averageNet"), QStringList({"150.00"}));
    EXPECT_EQ(texts(m, "reportFooter", "total"), QStringList({"874.50"}));
    EXPECT_EQ(texts(m, "reportFooter", "totalNet"), QStringList({"728.75"}));
    // colour 0 prints a single space, 1 primer, others their RAL number
    QStringList colours = texts(m, "detail", "colour");
    colours.sort();
    EXPECT_EQ(colours, QStringList({" ", " ", " (RAL: 9010)", " (RAL: 9010)", " (грунт)"}));
    EXPECT_EQ(texts(m, "reportHeader", "QRLabel1"),
              QStringList({"   Отчет по рабочим за период с 01.03.2024 по 01.04.2024"}));
}

TEST_F(ReportLayoutsTest, ProductKindFilterLeavesTheAllWorkerTotals) {
    const PageModel m = run(ReportKind::WorkerSummary, 2); // blanks only
    EXPECT_EQ(texts(m, "workerHeader", "fio"), QStringList({"Иванов И.И.", "Сидоров С.С."}));
    EXPECT_EQ(texts(m, "detail", "kind"), QStringList({"Заготовки", "Заготовки"}));
    EXPECT_EQ(texts(m, "workerFooter", "summa"), QStringList({"15.50", "4.50"}));
    EXPECT_EQ(texts(m, "workerFooter", "withFatigue"), QStringList({"495.500", "4.500"})); // 480 of fatigue stays
    EXPECT_EQ(texts(m, "reportFooter", "summa"), QStringList({"20.00"}));
    EXPECT_EQ(texts(m, "reportFooter", "household"), QStringList({"600.00"}));
    EXPECT_EQ(texts(m, "reportFooter", "average"), QStringList({"180.00"}));
    EXPECT_EQ(texts(m, "reportFooter", "total"), QStringList({"800.00"}));

    const PageModel detail = run(ReportKind::WorkerDetail, 1); // finished products only
    EXPECT_EQ(texts(detail, "workerHeader", "fio"), QStringList({"Иванов И.И.", "Петров П.П."}));
    EXPECT_EQ(texts(detail, "workerFooter", "householdNet"), QStringList({"250", "0"}));
    EXPECT_EQ(texts(detail, "reportFooter", "total"), QStringList({"854.50"})); // 47.50 + 27 + 600 + 180
}

TEST_F(ReportLayoutsTest, WorkerDetailFooterLines) {
    const PageModel m = run(ReportKind::WorkerDetail);
    EXPECT_EQ(texts(m, "workerHeader", "fio"), QStringList({"Иванов И.И.", "Петров П.П.", "Сидоров С.С."}));
    EXPECT_EQ(texts(m, "detail", "marka"), QStringList({"КР-1", "КР-1", "ПЛ-1", "КР-2", "ПЛ-1"}));
    EXPECT_EQ(texts(m, "detail", "color"), QStringList({"1", "0", "9010", "0", "9010"}));
    EXPECT_EQ(texts(m, "detail", "summa"), QStringList({"25.00", "22.50", "15.50", "27.00", "4.50"}));
    // line 1
    EXPECT_EQ(texts(m, "workerFooter", "brk"), QStringList({"1", "1", "0"}));
    EXPECT_EQ(texts(m, "workerFooter", "kolvo"), QStringList({"35", "10", "6"}));
    EXPECT_EQ(texts(m, "workerFooter", "summa"), QStringList({"63.00", "27.00", "4.50"}));
    // lines 3 to 6, unmasked: hours, amount, amount without the coefficient
    EXPECT_EQ(texts(m, "workerFooter", "householdHours"), QStringList({"2", "0", "0"}));
    EXPECT_EQ(texts(m, "workerFooter", "household"), QStringList({"300", "0", "0"}));
    EXPECT_EQ(texts(m, "workerFooter", "householdNet"), QStringList({"250", "0", "0"}));
    EXPECT_EQ(texts(m, "workerFooter", "householdNight"), QStringList({"0", "0", "0"}));
    EXPECT_EQ(texts(m, "workerFooter", "average"), QStringList({"0", "0", "0"}));
    EXPECT_EQ(texts(m, "workerFooter", "averageNightHours"), QStringList({"1", "0", "0"}));
    EXPECT_EQ(texts(m, "workerFooter", "averageNight"), QStringList({"180", "0", "0"}));
    EXPECT_EQ(texts(m, "workerFooter", "averageNightNet"), QStringList({"150", "0", "0"}));
    // line 7: piece work
    EXPECT_EQ(texts(m, "workerFooter", "pieceworkHours"), QStringList({"9.00", "8.00", "0.00"}));
    EXPECT_EQ(texts(m, "workerFooter", "piecework"), QStringList({"63.00", "27.00", "4.50"}));
    EXPECT_EQ(texts(m, "workerFooter", "pieceworkNet"), QStringList({"52.50", "22.50", "3.75"}));
    // line 8: 9 + 2 + 1 hours; 63 + 300 + 180
    EXPECT_EQ(texts(m, "workerFooter", "totalHours"), QStringList({"12.00", "8.00", "0.00"}));
    EXPECT_EQ(texts(m, "workerFooter", "total"), QStringList({"543.00", "27.00", "4.50"}));
    EXPECT_EQ(texts(m, "workerFooter", "totalNet"), QStringList({"452.50", "22.50", "3.75"}));
    // line 9: 63 / 9 = 7; 27 / 8 = 3.375 -> 3.38, /1.2 = 2.8125 -> 2.81; no hours -> 0
    EXPECT_EQ(texts(m, "workerFooter", "perHour"), QStringList({"7.00", "3.38", "0.00"}));
    EXPECT_EQ(texts(m, "workerFooter", "perHourNet"), QStringList({"5.83", "2.81", "0.00"}));
    EXPECT_EQ(texts(m, "reportFooter", "kolvo"), QStringList({"51"}));
    EXPECT_EQ(texts(m, "reportFooter", "summa"), QStringList({"94.50"}));
    EXPECT_EQ(texts(m, "reportFooter", "total"), QStringList({"874.50"}));
    EXPECT_EQ(texts(m, "reportFooter", "totalNet"), QStringList({"728.75"}));
}

// A household record without a night flag (older clients leave it empty) is day work.
TEST_F(ReportLayoutsTest, AnEmptyNightFlagCountsAsDayWork) {
    db.exec("update accounts_dep.fatigue set i_night=null where id_o=7777 and d_date='2024-03-10'");
    const PageModel m = run(ReportKind::WorkerDetail);
    EXPECT_EQ(texts(m, "workerFooter", "householdHours"), QStringList({"2", "0", "0"}));
    EXPECT_EQ(texts(m, "workerFooter", "household"), QStringList({"300", "0", "0"}));
    EXPECT_EQ(texts(m, "workerFooter", "householdNet"), QStringList({"250", "0", "0"}));
    EXPECT_EQ(texts(m, "workerFooter", "householdNight"), QStringList({"0", "0", "0"}));
    EXPECT_EQ(texts(m, "workerFooter", "total"), QStringList({"543.00", "27.00", "4.50"}));
}

TEST_F(ReportLayoutsTest, ProductSummaryAndDetail) {
    // The product reports are not joined to the workers: the record of the unknown worker code
    // (КР-1 welding, 100 pieces at 2.50) counts here.
    const PageModel s = run(ReportKind::ProductSummary);
    EXPECT_EQ(texts(s, "productHeader", "nom"), QStringList({"Кронштейны", "Полки"}));
    // Кронштейны: КР-1 welding 9 + 100 (54.50 boxes), primer 20 (10.00), КР-2 welding 9 (2.25)
    EXPECT_EQ(texts(s, "productFooter", "mass"), QStringList({"66.75", "22"}));
    EXPECT_EQ(texts(s, "productFooter", "kolvo"), QStringList({"138", "11"}));
    EXPECT_EQ(texts(s, "reportFooter", "mass"), QStringList({"89"})); // 88.75 in whole boxes
    EXPECT_EQ(texts(s, "reportFooter", "kolvo"), QStringList({"149"}));

    const PageModel d = run(ReportKind::ProductDetail);
    // two products of one name under one header, each mark listed
    EXPECT_EQ(texts(d, "productHeader", "nom"), QStringList({"Кронштейны", "Полки"}));
    EXPECT_EQ(texts(d, "detail", "marka"), QStringList({"КР-1", "КР-1", "КР-2", "ПЛ-1", "ПЛ-1"}));
    EXPECT_EQ(texts(d, "detail", "summa"), QStringList({"25.000", "272.500", "27.000", "4.500", "15.500"}));
    EXPECT_EQ(texts(d, "detail", "mass"), QStringList({"10", "55", "2.5", "12", "10"})); // of all pieces made
    EXPECT_EQ(texts(d, "productFooter", "brk"), QStringList({"2", "0"}));
    EXPECT_EQ(texts(d, "productFooter", "mass"), QStringList({"67.50", "22.00"}));
    EXPECT_EQ(texts(d, "productFooter", "kolvo"), QStringList({"140", "11"}));
    EXPECT_EQ(texts(d, "productFooter", "summa"), QStringList({"324.50", "20.00"}));
    EXPECT_EQ(texts(d, "reportFooter", "mass"), QStringList({"89.5"}));
    EXPECT_EQ(texts(d, "reportFooter", "kolvo"), QStringList({"151"}));
    EXPECT_EQ(texts(d, "reportFooter", "summa"), QStringList({"344.50"}));
}

TEST_F(ReportLayoutsTest, AnEmptyPeriodStillGivesItsPage) {
    for (ReportKind kind :
         {ReportKind::WorkerSummary, ReportKind::ProductSummary, ReportKind::WorkerDetail, ReportKind::ProductDetail}) {
        layout = std::make_unique<ReportLayout>(*conn, kind);
        setPeriodParams(layout->dataset(), ReportPlant::to(), ReportPlant::to());
        layout->dataset().open();
        const PageModel m = layout->prepare(FixedTextMeasurer(), QLocale::c());
        ASSERT_EQ(m.pages.size(), 1u);
        EXPECT_EQ(m.find(QStringLiteral("detail")).size(), 0u);
        EXPECT_EQ(m.texts(QStringLiteral("pageFooter"), QStringLiteral("pageNumber")), QStringList({"1"}));
        EXPECT_FALSE(m.find(QStringLiteral("reportFooter")).empty());
    }
}

TEST_F(ReportLayoutsTest, AFooterShowsTheLastRecordOfAGroupWithSameNamedProducts) {
    // A second nomenclature group also called "Полки" with average piecework of its own: one product
    // group of the worker summary holds records whose f_sum8 differ.
    const int otherShelves = plant.group(QStringLiteral("Полки"));
    const int pl2 = plant.product(QStringLiteral("ПЛ-2"), QStringLiteral("1"), otherShelves);
    const int pl2Weld = plant.operation(plant.welding, 1, pl2);
    plant.shift({2024, 3, 7}, plant.ivanov, pl2, pl2Weld, 4, 2, 1.0, 0, 1);
    plant.fatigue({2024, 3, 7}, plant.ivanov, 7778, otherShelves, 1, QStringLiteral("55"), 0);
    const PageModel m = run(ReportKind::WorkerSummary);
    // the rows of Иванов's "Полки" group, in the dataset's order
    Dataset& ds = layout->dataset();
    QString lastF8;
    for (int row = 0; row < ds.recordCount(); ++row)
        if (ds.valueAt(row, QStringLiteral("fio")).toString() == u"Иванов И.И." &&
            ds.valueAt(row, QStringLiteral("nom")).toString() == u"Полки")
            lastF8 = ds.valueAt(row, QStringLiteral("f_sum8")).toString();
    ASSERT_TRUE(lastF8 == u"180.00" || lastF8 == u"55.00") << lastF8.toStdString();
    EXPECT_EQ(texts(m, "productFooter", "f_sum8")[1],
              lastF8 == u"180.00" ? QStringLiteral("180") : QStringLiteral("55"));
    EXPECT_EQ(texts(m, "productFooter", "summa")[1], QStringLiteral("17.500")); // 15.50 + 2.00, both records
}

// The grand totals of the detailed report by worker stand each under a caption of their own, in
// the columns the report uses for them: the pieces and the money of the detail lines, the "с р/к" and
// "без р/к" amounts of the worker footers.
TEST_F(ReportLayoutsTest, WorkerDetailGrandTotalsStandUnderTheirCaptions) {
    const PageModel m = run(ReportKind::WorkerDetail);
    auto one = [&](const char* band, const char* name) {
        const auto found = m.find(QString::fromLatin1(band), QString::fromLatin1(name));
        EXPECT_EQ(found.size(), 1u) << band << "." << name;
        return found.empty() ? PageItem() : *found.front();
    };
    const struct {
        const char* caption;
        const char* text;
        std::vector<const char*> values;
    } columns[] = {{"quantityCaption", "Количество", {"kolvo"}},
                   {"amountCaption", "Сумма", {"summa"}},
                   {"withCaption", "Сумма с р/к (р.)", {"household", "average", "total"}},
                   {"withoutCaption", "Сумма без р/к (р.)", {"householdNet", "averageNet", "totalNet"}}};
    for (const auto& col : columns) {
        const PageItem caption = one("reportFooter", col.caption);
        EXPECT_EQ(caption.text, QString::fromUtf8(col.text));
        for (const char* v : col.values) {
            const PageItem value = one("reportFooter", v);
            EXPECT_DOUBLE_EQ(value.rect.left(), caption.rect.left()) << v;
            EXPECT_DOUBLE_EQ(value.rect.right(), caption.rect.right()) << v;
            EXPECT_GE(value.rect.top(), caption.rect.bottom() - 1e-9) << v;
        }
    }
    // the same columns as the detail lines and the worker footer above the box
    EXPECT_DOUBLE_EQ(one("reportFooter", "kolvo").rect.left(), m.find("detail", "kolvo")[0]->rect.left());
    EXPECT_DOUBLE_EQ(one("reportFooter", "summa").rect.left(), m.find("detail", "summa")[0]->rect.left());
    EXPECT_DOUBLE_EQ(one("reportFooter", "household").rect.left(), m.find("workerFooter", "household")[0]->rect.left());
    EXPECT_DOUBLE_EQ(one("reportFooter", "householdNet").rect.left(),
                     m.find("workerFooter", "householdNet")[0]->rect.left());
    // the pieces' caption does not stand over the amounts of the lines below, nor the money's
    // caption over the other amount column
    EXPECT_GE(one("reportFooter", "quantityCaption").rect.left(), one("reportFooter", "withCaption").rect.left());
}

// Every layout over rows with the longest values the columns hold: each text keeps to its box (its
// measured width within the box, its lines within the box's height) and no two boxes of text overlap.
class LongValuesTest : public ::testing::Test {
protected:
    void SetUp() override {
        rows.fill();
        conn = connectToCluster(db.name());
    }

    PageModel run(ReportKind kind) {
        ReportLayout layout(*conn, kind);
        setPeriodParams(layout.dataset(), ReportPlant::from(), ReportPlant::to());
        layout.dataset().open();
        layout.QRLabel1 = reportTitle(kind, ReportPlant::from(), ReportPlant::to(), QLocale(QLocale::Russian));
        return layout.prepare(FixedTextMeasurer(), QLocale(QLocale::Russian));
    }

    PageModel runShiftSheet() {
        Dataset totals(*conn, QStringLiteral("H_Tabel"), monthTotalsSql());
        setMonthTotalsParams(totals, 3, 2024);
        totals.open();
        const report::DatasetRows source(totals);
        return report::run(shiftSheetLayout(shiftSheetPeriodTitle(9, QStringLiteral("2024"))), source,
                           FixedTextMeasurer(), QLocale(QLocale::Russian));
    }

    TestDb db;
    LongestRows rows{db};
    std::unique_ptr<Connection> conn;
};

void expectEveryTextInItsBox(const PageModel& m, const char* what) {
    constexpr double eps = 1e-6;
    const FixedTextMeasurer measurer;
    for (const report::Page& page : m.pages) {
        std::vector<const PageItem*> texts;
        for (const PageItem& i : page.items)
            if (i.kind == PageItem::Kind::Text)
                texts.push_back(&i);
        for (size_t a = 0; a < texts.size(); ++a) {
            const PageItem& t = *texts[a];
            const std::string where = std::string(what) + " " + t.band.toStdString() + "." + t.name.toStdString();
            ASSERT_FALSE(t.lines.empty()) << where;
            for (const report::TextLine& line : t.lines) {
                EXPECT_DOUBLE_EQ(line.width, measurer.width(line.text, t.font)) << where;
                EXPECT_GE(line.left, t.rect.left() - eps) << where << " \"" << line.text.toStdString() << "\"";
                EXPECT_LE(line.left + line.width, t.rect.right() + eps)
                    << where << " \"" << line.text.toStdString() << "\"";
                EXPECT_LE(line.top + measurer.lineHeight(t.font), t.rect.height() + eps) << where;
            }
            for (size_t b = a + 1; b < texts.size(); ++b) {
                const PageItem& u = *texts[b];
                EXPECT_FALSE(t.rect.adjusted(eps, eps, -eps, -eps).intersects(u.rect.adjusted(eps, eps, -eps, -eps)))
                    << where << " overlaps " << u.band.toStdString() << "." << u.name.toStdString();
            }
        }
    }
}

TEST_F(LongValuesTest, EveryTextKeepsToItsBox) {
    const struct {
        ReportKind kind;
        const char* name;
    } reports[] = {{ReportKind::WorkerSummary, "worker summary"},
                   {ReportKind::WorkerDetail, "worker detail"},
                   {ReportKind::ProductSummary, "product summary"},
                   {ReportKind::ProductDetail, "product detail"}};
    for (const auto& r : reports) {
        const PageModel m = run(r.kind);
        expectEveryTextInItsBox(m, r.name);
        // the rows were there, and long: a name cut short
        const QString header = r.kind == ReportKind::WorkerSummary || r.kind == ReportKind::WorkerDetail
                                   ? QStringLiteral("workerHeader")
                                   : QStringLiteral("productHeader");
        const QStringList names = m.texts(
            header, r.kind == ReportKind::WorkerSummary || r.kind == ReportKind::WorkerDetail ? QStringLiteral("fio")
                                                                                              : QStringLiteral("nom"));
        ASSERT_FALSE(names.isEmpty()) << r.name;
        EXPECT_TRUE(names[0].endsWith(u'\u2026')) << r.name << ": " << names[0].toStdString();
    }
    expectEveryTextInItsBox(runShiftSheet(), "shift sheet");
}

TEST_F(LongValuesTest, LongMarksAndOperationsWrapInTheDetailedReports) {
    for (ReportKind kind : {ReportKind::ProductDetail, ReportKind::WorkerDetail}) {
        const PageModel m = run(kind);
        const auto marks = m.find(QStringLiteral("detail"), QStringLiteral("marka"));
        const auto kinds = m.find(QStringLiteral("detail"), QStringLiteral("vid"));
        ASSERT_EQ(marks.size(), kinds.size());
        bool sheetSeen = false;
        for (size_t i = 0; i < marks.size(); ++i) {
            // the mark that ran into its operation now shows whole, on two lines, beside it
            if (marks[i]->text.startsWith(u"Лист")) {
                sheetSeen = true;
                EXPECT_EQ(marks[i]->text, QStringLiteral("Лист перфорированный\nЛП-1"));
                EXPECT_EQ(kinds[i]->text, LongestRows::shortKind());
                EXPECT_LT(marks[i]->textLeft + marks[i]->lines[0].width, kinds[i]->textLeft);
            } else {
                // the longest: three lines, the last cut short, and the line grown to hold them
                EXPECT_EQ(marks[i]->lines.size(), 3u);
                EXPECT_TRUE(marks[i]->text.endsWith(u'\u2026'));
                EXPECT_EQ(kinds[i]->lines.size(), 3u);
                EXPECT_GT(marks[i]->rect.height(), 8.0);
            }
        }
        EXPECT_TRUE(sheetSeen);
    }
}

// Whole reports against reviewed references of their page models (fixed text widths, C locale).
// A candidate for a missing or changed reference is written beside the build for review; the
// reference itself is only ever copied by hand.
TEST_F(ReportLayoutsTest, WholeReportsMatchTheirReviewedReferences) {
    const struct {
        ReportKind kind;
        const char* file;
    } reports[] = {{ReportKind::WorkerSummary, "worker_summary.txt"},
                   {ReportKind::WorkerDetail, "worker_detail.txt"},
                   {ReportKind::ProductSummary, "product_summary.txt"},
                   {ReportKind::ProductDetail, "product_detail.txt"}};
    for (const auto& r : reports) {
        const QString dump = run(r.kind).dump();
        const QString path =
            QStringLiteral(TABEL_SOURCE_DIR "/tests/reports/references/") + QString::fromLatin1(r.file);
        QFile f(path);
        QString expected;
        if (f.open(QIODevice::ReadOnly))
            expected = QString::fromUtf8(f.readAll());
        if (expected != dump) {
            QDir().mkpath(QStringLiteral("report-candidates"));
            QFile out(QStringLiteral("report-candidates/") + QString::fromLatin1(r.file));
            if (out.open(QIODevice::WriteOnly))
                out.write(dump.toUtf8());
        }
        EXPECT_FALSE(expected.isEmpty()) << "missing reference " << path.toStdString();
        EXPECT_EQ(dump.toStdString(), expected.toStdString()) << r.file;

        // The pages the headless command draws one at a time, over rows read as it goes, are the same.
        PageModel streamed;
        const ReportLayout::Streamed s = layout->stream(
            FixedTextMeasurer(), [&](const report::PageModel&, const report::Page& p) { streamed.pages.push_back(p); },
            0, QLocale::c());
        EXPECT_EQ(streamed.dump().toStdString(), expected.toStdString()) << r.file;
        EXPECT_EQ(s.records, layout->dataset().recordCount()) << r.file;
        EXPECT_EQ(s.pages, static_cast<int>(streamed.pages.size())) << r.file;
    }
}

} // namespace

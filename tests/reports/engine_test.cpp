// The report engine on a fixed text measurer: page breaks, groups, sums, page footers, masks.
#include "reports/engine/engine.h"
#include "reports/engine/grouping.h"
#include "reports/engine/painter.h"
#include "tests/support/processes.h"

#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QLocale>
#include <QPainter>
#include <QPdfWriter>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>
#include <stdexcept>
#include <string>

using namespace report;

namespace {

// A small page: 100 x 100 mm with 10 mm margins leaves an 80 mm body; the 5 mm page footer leaves
// 75 mm for the bands. Every band holds one text named after it.
Layout smallLayout() {
    // Heights in millimetres: rh 10, gh 5, d 5, gf 5, rf 5, pf 5. These are the numbers the
    // page-break cases below add up.
    Layout l;
    l.name = QStringLiteral("small");
    l.paper = QSizeF(100, 100);
    l.reportHeader = Band("rh", 10);
    l.reportHeader.add(label("t", {0, 0, 80, 5}, QStringLiteral("title")));
    Group g;
    g.name = QStringLiteral("g");
    // The group key is column k, so a new group opens at each row where k differs from the row
    // before.
    g.key = [](const Context& c) { return c.text("k"); };
    // Linked: as the "moves along" case shows, a header whose footer would not fit on the page
    // moves to the next page with its group.
    g.linkToFooter = true;
    g.header = Band("gh", 5);
    g.header.add(field("k", {0, 0, 40, 5}, QStringLiteral("k")));
    g.footer = Band("gf", 5);
    // Registers v for a running sum. The footer's expression reads that sum, which restarts with
    // every group.
    g.footer.sumOf(QStringLiteral("v"));
    g.footer.add(expr("s", {40, 0, 40, 5}, [](const Context& c) { return c.sum(QStringLiteral("v")); }));
    l.groups.push_back(g);
    l.detail = Band("d", 5);
    l.detail.add(field("v", {40, 0, 40, 5}, QStringLiteral("v")).number());
    l.reportFooter = Band("rf", 5);
    // The report footer's own sum of v runs over the whole report, e.g. 21 for rows 1 to 6.
    l.reportFooter.sumOf(QStringLiteral("v"));
    l.reportFooter.add(expr("s", {40, 0, 40, 5}, [](const Context& c) { return c.sum(QStringLiteral("v")); }));
    l.pageFooter = Band("pf", 5);
    // The page number, right-aligned across the full 80 mm width.
    l.pageFooter.add(expr("n", {0, 0, 80, 5}, [](const Context& c) { return Value(c.page()); }).right());
    return l;
}

// Rows of the given group sizes: group "A" has sizes[0] rows, "B" sizes[1], ...; values 1, 2, 3...
TableRows groupsOf(std::initializer_list<int> sizes) {
    // For {2, 3}: (A,1) (A,2) (B,3) (B,4) (B,5).
    TableRows rows({QStringLiteral("k"), QStringLiteral("v")});
    int value = 1;
    char key = 'A';
    for (int size : sizes) {
        for (int i = 0; i < size; ++i)
            rows.add({QString(QChar(key)), value++});
        ++key;
    }
    return rows;
}

// "rh gh d d gf pf | gh d gf rf pf": the bands of every page in order, pages apart.
QString bandsByPage(const PageModel& m) {
    // Only text items are listed. Since every band holds one text, each band appears once per
    // printing.
    QStringList pages;
    for (const Page& p : m.pages) {
        QStringList bands;
        for (const PageItem& i : p.items)
            if (i.kind == PageItem::Kind::Text)
                bands << i.band;
        pages << bands.join(u' ');
    }
    return pages.join(QStringLiteral(" | "));
}

// repeat("d", 3) gives "d d d".
QString repeat(const QString& band, int times) {
    QStringList l;
    for (int i = 0; i < times; ++i)
        l << band;
    return l.join(u' ');
}

// Rows as a source reading as it goes gives them: each row only once reached, and gone once the
// run has reached two rows further.
class ForgetfulRows : public RowSource {
public:
    explicit ForgetfulRows(const TableRows& rows) : rows_(rows) {}
    // Reports only one row past the highest reached, so the engine cannot learn the total in
    // advance. It is 0 before any reach.
    int rowCount() const override { return reached_ + 1; }
    // Past the end, the row is clamped to the last real row, so reached_ never exceeds rowCount()
    // - 1. On an empty table it stays -1 and reach returns false.
    bool reach(int row) const override {
        EXPECT_LE(row, reached_ + 1) << "rows are reached in order";
        reached_ = std::max(reached_, std::min(row, rows_.rowCount() - 1));
        return row < rows_.rowCount();
    }
    int columnOf(const QString& field) const override { return rows_.columnOf(field); }
    // Only the reached row and the one before it can be read. After reach(5), rows 4 and 5 are
    // readable and row 3 throws.
    QVariant value(int row, int column) const override {
        if (row > reached_ || row < reached_ - 1)
            throw std::out_of_range("row " + std::to_string(row) + " read at " + std::to_string(reached_));
        return rows_.value(row, column);
    }

private:
    const TableRows& rows_;
    // Mutable because reach and value are const in RowSource.
    mutable int reached_ = -1;
};

struct LayoutCase {
    const char* what;
    std::vector<int> groups;
    QString expected;
};

// Lets gtest print a case by its description instead of its bytes.
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.what; }

class EngineLayoutCases : public ::testing::TestWithParam<LayoutCase> {};

// Builds the same rows as groupsOf and checks the page sequence. The page footer sits at 75 mm
// (the 80 mm body less its own 5). Each page number is right-aligned, and there are as many detail
// prints as rows.
TEST_P(EngineLayoutCases, PagesHoldTheBandsInOrder) {
    const LayoutCase& c = GetParam();
    TableRows rows({QStringLiteral("k"), QStringLiteral("v")});
    int value = 1;
    char key = 'A';
    for (int size : c.groups) {
        for (int i = 0; i < size; ++i)
            rows.add({QString(QChar(key)), value++});
        ++key;
    }
    const PageModel m = run(smallLayout(), rows, FixedTextMeasurer(), QLocale::c());
    EXPECT_EQ(bandsByPage(m).toStdString(), c.expected.toStdString()) << c.what;

    // Every page ends with its number at the bottom, and no band reaches into the page footer.
    for (const Page& p : m.pages) {
        const auto numbers = p.find(QStringLiteral("pf"));
        ASSERT_EQ(numbers.size(), 1u) << c.what;
        EXPECT_EQ(numbers[0]->text, QString::number(p.number)) << c.what;
        EXPECT_DOUBLE_EQ(numbers[0]->rect.top(), 75.0) << c.what;
        // A one- or two-digit number right-aligned in 80 mm starts beyond 70 mm.
        EXPECT_GT(numbers[0]->textLeft, 70.0) << c.what; // at the right
        for (const PageItem& i : p.items) {
            if (i.band != QStringLiteral("pf")) {
                EXPECT_LE(i.rect.bottom(), 75.0 + 1e-9) << c.what << " " << i.band.toStdString();
            }
        }
    }
    // Every record is printed once.
    EXPECT_EQ(m.find(QStringLiteral("d")).size(), static_cast<size_t>(value - 1)) << c.what;

    // Handed over one at a time over rows read as it goes, they are the same pages, and none is kept
    // once handed over.
    PageModel streamed;
    const ForgetfulRows forgetful(rows);
    // In streaming mode the callback gets the geometry with no pages kept, and each page once. The
    // run returns the page count, and the collected pages must dump the same as the whole model.
    const int count =
        run(smallLayout(), forgetful, FixedTextMeasurer(), QLocale::c(), [&](const PageModel& geometry, const Page& p) {
            EXPECT_TRUE(geometry.pages.empty()) << c.what;
            EXPECT_DOUBLE_EQ(geometry.body.height(), 80.0) << c.what;
            streamed.pages.push_back(p);
        });
    EXPECT_EQ(count, static_cast<int>(m.pages.size())) << c.what;
    EXPECT_EQ(streamed.dump().toStdString(), m.dump().toStdString()) << c.what;
}

// The worked heights for the cases: {2} is 10+5+10+5+5 = 35. For {4,4,4,4} each group takes 5+20+5
// = 30 mm, so 10+30+30 = 70 leaves no room for a third group; the second page holds 30+30+5 = 65.
INSTANTIATE_TEST_SUITE_P(
    Cases, EngineLayoutCases,
    ::testing::Values(
        LayoutCase{"one page", {2}, "rh gh d d gf rf pf"},
        LayoutCase{"an empty dataset still gives its page", {}, "rh rf pf"},
        // 10 + 5 + 11 x 5 + 5 = 75: the group ends exactly on the page's last millimetre.
        LayoutCase{"a group ending exactly at the page bottom", {11}, "rh gh " + repeat("d", 11) + " gf pf | rf pf"},
        // After 10 + 60 the next header would fit in the 5 mm left, its first record would not.
        LayoutCase{"a header that fits while its first record does not",
                   {10, 1},
                   "rh gh " + repeat("d", 10) + " gf pf | gh d gf rf pf"},
        // After 10 + 55 a header and its record fit, its footer does not: the linked header moves.
        LayoutCase{"a header whose footer would not fit moves along",
                   {9, 1},
                   "rh gh " + repeat("d", 9) + " gf pf | gh d gf rf pf"},
        LayoutCase{"a group longer than a page splits",
                   {30},
                   "rh gh " + repeat("d", 12) + " pf | " + repeat("d", 15) + " pf | " + repeat("d", 3) + " gf rf pf"},
        LayoutCase{"groups on several pages",
                   {4, 4, 4, 4},
                   "rh gh d d d d gf gh d d d d gf pf | gh d d d d gf gh d d d d gf rf pf"}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return "case" + std::to_string(info.index); });

// The group sums come from the running sum that restarts per group; the report footer keeps the
// sum across all groups.
TEST(Engine, GroupSumsRestartWhileReportTotalsContinue) {
    const PageModel m = run(smallLayout(), groupsOf({2, 3, 1}), FixedTextMeasurer(), QLocale::c());
    // 1+2, 3+4+5, 6 per group; 21 for the report.
    EXPECT_EQ(m.texts(QStringLiteral("gf"), QStringLiteral("s")), QStringList({"3", "12", "6"}));
    EXPECT_EQ(m.texts(QStringLiteral("rf"), QStringLiteral("s")), QStringList({"21"}));
    EXPECT_EQ(m.texts(QStringLiteral("gh"), QStringLiteral("k")), QStringList({"A", "B", "C"}));
}

// 1 + ... + 30 = 465, summed across three pages. An empty run still prints one page, with 0 as its
// report total.
TEST(Engine, SumsOverAPageBreakAndAnEmptyReportShowZero) {
    const PageModel split = run(smallLayout(), groupsOf({30}), FixedTextMeasurer(), QLocale::c());
    EXPECT_EQ(split.texts(QStringLiteral("gf"), QStringLiteral("s")), QStringList({"465"}));
    const PageModel empty = run(smallLayout(), groupsOf({}), FixedTextMeasurer(), QLocale::c());
    EXPECT_EQ(empty.texts(QStringLiteral("rf"), QStringLiteral("s")), QStringList({"0"}));
    EXPECT_EQ(empty.pages.size(), 1u);
}

// The added field takes v from each group's last record: 2 for A, 5 for B.
TEST(Engine, AFooterShowsFieldsOfItsGroupsLastRecord) {
    Layout l = smallLayout();
    l.groups[0].footer.add(field("last", {0, 0, 40, 5}, QStringLiteral("v")));
    const PageModel m = run(l, groupsOf({2, 3}), FixedTextMeasurer(), QLocale::c());
    EXPECT_EQ(m.texts(QStringLiteral("gf"), QStringLiteral("last")), QStringList({"2", "5"}));
}

// At 10 pt the fixed measurer gives 2 mm per character, 2.2 mm in bold. Centred, the text starts
// at 10 + (20 - 8) / 2 = 16; right-aligned, at 30 - 8.8 = 21.2.
TEST(Engine, TextsAreAlignedOnTheMeasuredWidths) {
    Layout l = smallLayout();
    l.detail.items.clear();
    l.detail.add(label("left", {10, 0, 20, 5}, QStringLiteral("abcd")).size(10));
    l.detail.add(label("center", {10, 0, 20, 5}, QStringLiteral("abcd")).size(10).center());
    l.detail.add(label("right", {10, 0, 20, 5}, QStringLiteral("abcd")).size(10).bold().right());
    const PageModel m = run(l, groupsOf({1}), FixedTextMeasurer(), QLocale::c());
    // 4 characters of 10 pt: 8 mm, 8.8 mm in bold.
    EXPECT_DOUBLE_EQ(m.find("d", "left")[0]->textLeft, 10.0);
    EXPECT_DOUBLE_EQ(m.find("d", "center")[0]->textLeft, 16.0);
    EXPECT_DOUBLE_EQ(m.find("d", "right")[0]->textLeft, 30.0 - 8.8);
}

// A text wider than its item never runs into its neighbour: 20 mm hold 10 characters of 10 pt, and a
// text cut to fit keeps 0.6 mm from the next item (9 characters).
TEST(Engine, TextsKeepToTheirItems) {
    // The item runs from 10 to 30 mm and its neighbour starts at 30. At 10 pt a line takes 4 mm,
    // so a three-line wrap grows the item to 12 mm and puts gf at 10 + 5 + 12 = 27.
    struct Case {
        const char* what = nullptr;
        Value value;
        Fit fit = Fit::Auto;
        int maxLines = 1;
        QStringList lines;
        double pt = 0;
    } cases[] = {
        {"a text that fits", Value("abcdefghij"), Fit::Auto, 1, {"abcdefghij"}, 10},
        {"a text is cut short", Value("abcdefghijkl"), Fit::Auto, 1, {"abcdefgh\u2026"}, 10},
        {"no blank before the ellipsis", Value("abcdefg hijk"), Fit::Auto, 1, {"abcdefg\u2026"}, 10},
        {"a number shrinks, whole", Value(123456789012LL), Fit::Auto, 1, {"123456789012"}, 8},
        {"a number too wide even at half the size",
         Value(*Decimal::parse(u"12345678901234567890123")),
         Fit::Auto,
         1,
         {"#########"},
         10},
        {"a text asked to shrink", Value("abcdefghijkl"), Fit::Shrink, 1, {"abcdefghijkl"}, 8},
        {"lines broken at blanks, the last cut short",
         Value("ab cdefgh ijklmnop qrst"),
         Fit::Wrap,
         2,
         {"ab cdefgh", "ijklmnop\u2026"},
         10},
        {"a word wider than the item",
         Value("abcdefghijklmnopqrstuvw"),
         Fit::Wrap,
         3,
         {"abcdefghi", "jklmnopqr", "stuvw"},
         10},
        {"a wrapped text that fits stays one line", Value("ab cd"), Fit::Wrap, 3, {"ab cd"}, 10},
    };
    for (const Case& c : cases) {
        Layout l = smallLayout();
        l.detail.items.clear();
        // The value is captured by copy, so each case's expression returns its own value.
        Item i = expr("x", {10, 0, 20, 5}, [v = c.value](const Context&) { return v; }).size(10);
        i.fit = c.fit;
        i.maxLines = c.maxLines;
        l.detail.add(i);
        l.detail.add(label("after", {30, 0, 20, 5}, QStringLiteral("next")));
        const PageModel m = run(l, groupsOf({1}), FixedTextMeasurer(), QLocale::c());
        // at(0) throws if the item is missing, instead of reading past an empty result.
        const PageItem& x = *m.find("d", "x").at(0);
        QStringList shown;
        for (const TextLine& line : x.lines) {
            shown << line.text;
            EXPECT_LE(line.left + line.width, 30.0 + 1e-9) << c.what;
        }
        EXPECT_EQ(shown, c.lines) << c.what;
        EXPECT_EQ(x.text, c.lines.join(u'\n')) << c.what;
        EXPECT_DOUBLE_EQ(x.font.pt, c.pt) << c.what;
        // a wrapped text grows its item and its band by the extra lines (4 mm each at 10 pt)
        const double height = std::max(5.0, 4.0 * static_cast<double>(c.lines.size()));
        EXPECT_DOUBLE_EQ(x.rect.height(), height) << c.what;
        EXPECT_DOUBLE_EQ(m.find("gf", "s").at(0)->rect.top(), 10 + 5 + height) << c.what;
    }
}

// Three lines of 4 mm make 12 mm records. After 15 mm of headers, 60 mm hold exactly five. Records
// follow each other without gaps, and none reaches past 75 mm.
TEST(Engine, GrownBandsBreakPagesOnTheirGrownHeight) {
    Layout l = smallLayout();
    l.detail.add(field("t", {0, 0, 20, 5}, QStringLiteral("t")).size(10).wrap(3));
    TableRows rows({QStringLiteral("k"), QStringLiteral("v"), QStringLiteral("t")});
    for (int i = 0; i < 12; ++i) // three lines each: 12 mm records
        rows.add({QStringLiteral("A"), i, QStringLiteral("abcdefghij klmnopqrst uvw")});
    const PageModel m = run(l, rows, FixedTextMeasurer(), QLocale::c());
    EXPECT_EQ(m.find("d", "t").size(), 12u);
    for (const Page& p : m.pages) {
        double previousBottom = -1;
        for (const PageItem* d : p.find("d", "t")) {
            EXPECT_DOUBLE_EQ(d->rect.height(), 12.0);
            if (previousBottom >= 0) {
                EXPECT_DOUBLE_EQ(d->rect.top(), previousBottom);
            }
            previousBottom = d->rect.bottom();
        }
        for (const PageItem& i : p.items) {
            if (i.band != QStringLiteral("pf")) {
                EXPECT_LE(i.rect.bottom(), 75.0 + 1e-9) << i.band.toStdString();
            }
        }
    }
    // 10 + 5 of headers, then five records of 12 mm on the first page
    EXPECT_EQ(m.pages[0].find("d", "t").size(), 5u);
}

TEST(Engine, ABandTallerThanAPageIsRefused) {
    Layout l = smallLayout();
    // One millimetre more than the 75 mm left between the margins and the page footer.
    l.detail.height = 76;
    EXPECT_THROW(run(l, groupsOf({1}), FixedTextMeasurer(), QLocale::c()), std::invalid_argument);
}

// The masks round in decimal, halves away from zero. 2.675 gives 2.68, which a binary double would
// round down, and -0.004 shows as "0.00" without a sign. An empty mask drops trailing zeros, and
// the last case expects 15 significant digits. The Russian locale writes a comma.
TEST(Engine, MasksRoundHalvesAwayFromZeroInDecimal) {
    struct Case {
        const char* value;
        const char* mask;
        const char* shown;
    } cases[] = {
        {"2.675", "#0.00", "2.68"},
        {"1.005", "#0.00", "1.01"},
        {"0.125", "#0.00", "0.13"},
        {"-0.125", "#0.00", "-0.13"},
        {"-0.004", "#0.00", "0.00"},
        {"0.0005", "#0.000", "0.001"},
        {"7", "#0.000", "7.000"},
        {"0.5", "#0", "1"},
        {"1234.5", "#0", "1235"},
        {"10.000000", "", "10"},
        {"0.333333333333", "", "0.333333333333"},
        {"2.50", "", "2.5"},
        {"12345678901234.56", "", "12345678901234.6"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(formatNumber(*Decimal::parse(QString::fromLatin1(c.value)), QString::fromLatin1(c.mask), QLocale::c())
                      .toStdString(),
                  c.shown)
            << c.value << " " << c.mask;
    const QLocale ru(QLocale::Russian, QLocale::Russia);
    EXPECT_EQ(formatNumber(*Decimal::parse(u"1234.5"), QStringLiteral("#0.00"), ru), QStringLiteral("1234,50"));
    EXPECT_EQ(formatNumber(*Decimal::parse(u"1234.5"), QString(), ru), QStringLiteral("1234,5"));
}

// 100.01 / 1.2 = 83.341666..., rounded to 83.342 only by the mask.
TEST(Engine, ExpressionValues) {
    // The division by 1.2 of the reports, kept exact until the mask rounds it.
    EXPECT_EQ(formatNumber((Value(Decimal::parse(u"100.01").value()) / Value(1.2)).number(), "#0.000", QLocale::c()),
              QStringLiteral("83.342"));
    EXPECT_EQ((Value("a") + Value("b")).text(), QStringLiteral("ab"));
    EXPECT_EQ(STR(Value(9010)), QStringLiteral("9010"));
    // divOrZero gives zero for a zero divisor; plain division throws domain_error.
    EXPECT_TRUE(divOrZero(Value(5), Value(0)).number().isZero());
    EXPECT_THROW(Value(5) / Value(0), std::domain_error);
}

// Thirty rows make three pages. pdfText separates pages with form feeds, so there are three of
// them. The title and the 465 total must be in the text, and the page-by-page streamed file must
// read the same.
TEST(Engine, APdfHoldsEveryPageWithItsTexts) {
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("small.pdf"));
    const Layout l = smallLayout();
    const TableRows rows = groupsOf({30});
    const PageModel m = writePdf(path, l, [&](const TextMeasurer& measurer) { return run(l, rows, measurer); });
    ASSERT_EQ(m.pages.size(), 3u);
    const QString text = pdfText(path);
    ASSERT_FALSE(text.isEmpty());
    EXPECT_EQ(text.count(u'\f'), 3) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("title"))) << text.toStdString();
    EXPECT_TRUE(text.contains(QStringLiteral("465"))) << text.toStdString();

    // Drawn page by page as the run produces them: the same file.
    const QString streamed = dir.filePath(QStringLiteral("streamed.pdf"));
    const int pages = streamPdf(streamed, l, [&](const TextMeasurer& measurer, const PageSink& sink) {
        return run(l, rows, measurer, QLocale(), sink);
    });
    EXPECT_EQ(pages, 3);
    EXPECT_EQ(pdfText(streamed).toStdString(), text.toStdString());
}

// The drawing instructions of a PDF's pages, unpacked: every compressed stream that sets a font.
std::vector<QByteArray> textStreams(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        return {};
    const QByteArray pdf = f.readAll();
    std::vector<QByteArray> found;
    for (qsizetype at = 0;;) {
        const qsizetype begin = pdf.indexOf("/Filter /FlateDecode\n>>\nstream\n", at);
        if (begin < 0)
            break;
        const qsizetype from = begin + 31;
        const qsizetype end = pdf.indexOf("endstream", from);
        if (end < 0)
            break;
        // qUncompress wants the zlib data after a big-endian length; a guess it grows from will do.
        QByteArray packed("\x00\x01\x00\x00", 4);
        packed += pdf.mid(from, end - from);
        const QByteArray plain = qUncompress(packed);
        if (plain.contains(" Tf "))
            found.push_back(plain);
        // Searching resumes after this stream's end, so each stream is looked at once.
        at = end;
    }
    return found;
}

// Pages of many texts: names and numbers repeating in several fonts, more distinct texts than a
// font keeps between pages, odd positions, and a sign the report font lacks (drawn from another).
PageModel manyTexts(const TextMeasurer& measurer) {
    // Four pages of 500 items each, 6 per row and 31.1 mm apart. Every fifth item is a name; the
    // rest are numbers such as (1 x 37 % 1400) x 1.25 = 46.25. Fonts rotate with (i + page) % 4.
    // The last row, 83, starts at 274.73 mm, inside the 277 mm body.
    PageModel m;
    m.fontFamily = QStringLiteral("Arial");
    m.paper = QSizeF(210, 297);
    m.body = QSizeF(190, 277);
    const Font fonts[] = {{8, false}, {9, true}, {12, false}, {9, false}};
    const QString names[] = {QStringLiteral("Иванов"), QStringLiteral("Пётр Сидоров"), QStringLiteral("Итого:"),
                             QStringLiteral("12\u2713 шт"), QStringLiteral("Заготовки \u2026")};
    for (int page = 0; page < 4; ++page) {
        Page p;
        p.number = page + 1;
        for (int i = 0; i < 500; ++i) {
            PageItem item;
            item.font = fonts[(i + page) % 4];
            item.text = i % 5 == 0 ? names[(i / 5) % 5] : QString::number((i * 37 + page * 211) % 1400 * 1.25, 'f', 2);
            // The tiny offsets per page shift every position slightly, so no page repeats
            // another's coordinates.
            const double left = 3.337 + (i % 6) * 31.1 + page * 0.013;
            const int row = i / 6;
            const double top = row * 3.31 + 0.0071 * page;
            item.rect = QRectF(left, top, 30, 3);
            TextLine line;
            line.text = item.text;
            line.left = left;
            line.width = measurer.width(item.text, item.font);
            item.lines.push_back(line);
            p.items.push_back(item);
        }
        m.pages.push_back(std::move(p));
    }
    return m;
}

// The reference file draws the same items with QPainter directly, at each line's left and the
// item's top plus the font ascent, converted from millimetres. Each page's font-setting stream
// must match byte for byte, and the extracted text must match too.
TEST(Painter, DrawsEveryTextAsDrawingItPlainlyDoes) {
    QTemporaryDir dir;
    Layout l;
    l.name = QStringLiteral("texts");
    const QString drawn = dir.filePath(QStringLiteral("drawn.pdf"));
    PageModel model;
    writePdf(drawn, l, [&](const TextMeasurer& measurer) { return model = manyTexts(measurer); });

    // The same pages with every text handed to the painter as it is.
    const QString plain = dir.filePath(QStringLiteral("plain.pdf"));
    {
        QPdfWriter writer(plain);
        writer.setPageLayout(pageLayoutOf(l));
        writer.setCreator(QStringLiteral("Tabel"));
        writer.setTitle(l.name);
        QPainter painter(&writer);
        // Device units per millimetre: logical dpi over 25.4 mm per inch.
        const double sx = writer.logicalDpiX() / 25.4, sy = writer.logicalDpiY() / 25.4;
        for (size_t i = 0; i < model.pages.size(); ++i) {
            if (i > 0)
                writer.newPage();
            for (const PageItem& item : model.pages[i].items) {
                QFont font(model.fontFamily);
                font.setPointSizeF(item.font.pt);
                font.setBold(item.font.bold);
                font.setStyleHint(QFont::SansSerif);
                painter.setFont(font);
                const double ascent = QFontMetricsF(font, &writer).ascent();
                for (const TextLine& line : item.lines)
                    painter.drawText(QPointF(line.left * sx, (item.rect.top() + line.top) * sy + ascent), line.text);
            }
        }
    }
    const std::vector<QByteArray> expected = textStreams(plain);
    const std::vector<QByteArray> got = textStreams(drawn);
    ASSERT_EQ(expected.size(), 4u);
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_TRUE(got[i] == expected[i]) << "page " << i + 1 << " drawn differently";
    EXPECT_EQ(pdfText(drawn).toStdString(), pdfText(plain).toStdString());
}

// Measuring with one measurer, in every order and twice, must give the same widths as a fresh
// measurer per call. A width for one font must never come from another font.
TEST(Painter, AMeasurerGivesEachFontItsOwnWidths) {
    QTemporaryDir dir;
    QPdfWriter writer(dir.filePath(QStringLiteral("m.pdf")));
    const QString family = QStringLiteral("Arial");
    const DeviceTextMeasurer measurer(writer, family);
    const QString texts[] = {QStringLiteral("Иванов"), QStringLiteral("1593.36")};
    const Font fonts[] = {{9, false}, {9, true}, {12, false}};
    // Measured in turn, and again: each as a measurer that never measured anything else finds it.
    for (int round = 0; round < 2; ++round)
        for (const QString& text : texts)
            for (const Font& font : fonts)
                EXPECT_DOUBLE_EQ(measurer.width(text, font), DeviceTextMeasurer(writer, family).width(text, font))
                    << text.toStdString() << " " << font.pt << (font.bold ? " bold" : "");
}

// Each row's opens and closes give the outermost level that opens before it or closes after it,
// with 2 (the level count) meaning none. Row 3 opens at 0 although its inner key y repeats. The
// seven spans are A, A/x, A/y, B, B/y, C and C/y.
TEST(Grouping, AnOuterChangeEndsTheInnerGroupEvenWhenItsKeyRepeats) {
    // (worker, product): A/x A/x A/y B/y B/y C/y
    const char* keys[][2] = {{"A", "x"}, {"A", "x"}, {"A", "y"}, {"B", "y"}, {"B", "y"}, {"C", "y"}};
    const auto breaks = grouping::groupBreaks(6, 2, [&](int row, int level) { return QString(keys[row][level]); });
    const int opens[] = {0, 2, 1, 0, 2, 0};
    const int closes[] = {2, 1, 0, 2, 0, 0};
    for (int r = 0; r < 6; ++r) {
        EXPECT_EQ(breaks[r].opens, opens[r]) << r;
        EXPECT_EQ(breaks[r].closes, closes[r]) << r;
    }
    const auto spans = grouping::groupSpans(breaks, 2);
    ASSERT_EQ(spans.size(), 7u);
    EXPECT_EQ(spans[0].level, 0);
    EXPECT_EQ(spans[0].last, 2);
    EXPECT_EQ(spans[2].first, 2); // A/y
    EXPECT_EQ(spans[4].first, 3); // B/y is a new inner group after A/y
    EXPECT_EQ(spans[4].last, 4);
    // No rows give no breaks.
    EXPECT_TRUE(grouping::groupBreaks(0, 2, [](int, int) { return QString(); }).empty());
}

// Two levels of one column. add adds to every level, and reset(1) clears only level 1: it ends at
// 1, while level 0 keeps 0.1 + 0.2 + 1 = 1.3. The exact 0.3 shows the sums are decimal.
TEST(Grouping, RunningSumsRestartPerLevel) {
    grouping::RunningSums sums(2, 1);
    sums.add(0, *Decimal::parse(u"0.1"));
    sums.add(0, *Decimal::parse(u"0.2"));
    EXPECT_EQ(sums.value(1, 0).toString(), QStringLiteral("0.3"));
    sums.reset(1);
    sums.add(0, *Decimal::parse(u"1"));
    EXPECT_EQ(sums.value(1, 0).toString(), QStringLiteral("1"));
    EXPECT_EQ(sums.value(0, 0).toString(), QStringLiteral("1.3"));
}

} // namespace

// The operation price list's spreadsheet export, checked against the database.
#include "app/data_module.h"
#include "reports/excel_export.h"
#include "reports/price_list_export.h"
#include "tests/support/test_support.h"
#include "tests/support/xlsx_reader.h"

#include <QDate>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLocale>
#include <QSqlQuery>
#include <algorithm>
#include <gtest/gtest.h>

namespace {

// Each test gets a fresh harness; the helpers insert rows straight into the test database and
// return the id the insert hands back, so later rows can refer to earlier ones.
class PriceListExportTest : public ::testing::Test {
protected:
    AppHarness h;
    // The export reads through this data module, so rows the helpers insert are what it lists.
    TDataModule6& dm() { return *h.forms->DataModule6; }

    int product(const QString& mark) {
        return h.db.scalar("insert into cmn_gds_and_srv.gds_and_srv(s_caption) values (:m) returning id", {{"m", mark}})
            .toInt();
    }
    int kind(const QString& name) {
        return h.db.scalar("insert into accounts_dep.vid_oper(vid) values (:v) returning id", {{"v", name}}).toInt();
    }
    // The price is a QVariant so a test can pass an empty one, as the operation without norms
    // does.
    int operation(int kindId, int naimen, int productId, const QVariant& cenaNew) {
        return h.db
            .scalar("insert into accounts_dep.oper(vid, naimen, i_id, cena_new) values (:k, :n, :p, :c) returning id",
                    {{"k", kindId}, {"n", naimen}, {"p", productId}, {"c", cenaNew}})
            .toInt();
    }
};

// Every cell of a written workbook, one line each: "A1|s|text" for a string, "C2|n|12.5" for a number,
// with "|bold", "|@" (text format) or the number format ("|0.00#") where set.
QString cellDump(const XlsxFile& x) {
    QStringList lines;
    // Each entry pairs a sort key of (row number, column letters) with its dump line, so rows sort
    // numerically: "B10" gives key (10, "B") and comes after "C2" with (2, "C").
    std::vector<std::pair<std::pair<int, QString>, QString>> ordered;
    for (auto it = x.cells().cbegin(); it != x.cells().cend(); ++it) {
        const QString& ref = it.key();
        // Counts the leading non-digit characters, the column letters, so that ref.left(digits) is
        // the column and ref.mid(digits) the row.
        qsizetype digits = 0;
        while (digits < ref.size() && !ref.at(digits).isDigit())
            ++digits;
        QString line = ref + (it->isNumber ? "|n|" : "|s|") + it->value;
        if (it->bold)
            line += "|bold";
        // The text format wins; a number format is written only when the cell has neither text
        // format nor "General".
        if (it->textFormat)
            line += "|@";
        else if (it->numberFormat != u"General")
            line += "|" + it->numberFormat;
        ordered.push_back({{ref.mid(digits).toInt(), ref.left(digits)}, line});
    }
    std::sort(ordered.begin(), ordered.end());
    for (const auto& o : ordered)
        lines << o.second;
    // The trailing newline lets the dump equal a reference file that ends in one.
    return lines.join('\n') + '\n';
}

// A reviewed reference kept with the tests; a missing one fails, it is never written from the output.
QString reference(const char* name) {
    // The reference is read from the source tree, not the build folder.
    QFile f(QStringLiteral(TABEL_SOURCE_DIR "/tests/reports/reference/") + QString::fromLatin1(name));
    if (!f.open(QIODevice::ReadOnly)) {
        // A non-fatal failure; the empty string still goes to the comparison, which then fails as
        // well.
        ADD_FAILURE() << "missing reference " << f.fileName().toStdString();
        return {};
    }
    return QString::fromUtf8(f.readAll());
}

TEST_F(PriceListExportTest, ExportsEveryOperationPriceWithThePriceOfTheList) {
    ASSERT_TRUE(h.connected);
    const int painting = kind("Покраска");
    const int cutting = kind("Резка");
    const int body = product("Корпус \"Б\" 1'2");
    const int lid = product("Крышка");
    operation(painting, 0, body, "12.5000");
    operation(painting, 1, body, "3.2500");
    operation(cutting, 0, lid, "100.0000");
    const int withoutNorms = operation(cutting, 1, lid, QVariant());
    // Gets two norms below, 8.50 (7.00 + 1.5) and 0.125, so the list must show 0.125.
    const int cheapNorm = operation(painting, 0, lid, "7.0000");
    // marks that read as numbers stay as typed
    for (const char* mark : {"0012", "1E5", "12.10"})
        operation(cutting, 0, product(QString::fromLatin1(mark)), "0");
    // The list's price is the lowest norm price: norms of this test's own making only.
    h.db.exec("delete from accounts_dep.norm where o_id <> all (array[7777, 7778])");
    // One norm per operation priced cena_new + 1.5, an empty price counting as 0: 12.5000 gives
    // 14.00 and each "0" mark gives 1.50.
    h.db.exec("insert into accounts_dep.norm (o_id, norma, prize, price) select id, 1, 0, coalesce(cena_new, 0) + 1.5 "
              "from accounts_dep.oper where id not in (7777, 7778, :none)",
              {{"none", withoutNorms}});
    h.db.exec("insert into accounts_dep.norm (o_id, norma, prize, price) values (:o, 2, 0, 0.125)", {{"o", cheapNorm}});

    PlainExcel excel(h.messenger, &h.spreadsheet, h.forms->excelHandles());
    ASSERT_EQ(exportPriceList(dm(), excel), 1);
    EXPECT_TRUE(h.messenger.messages.empty()) << h.messenger.texts().join('\n').toStdString();
    // The fake spreadsheet records each path it is asked to open; exactly one workbook is
    // expected.
    ASSERT_EQ(h.spreadsheet.opened.size(), 1);
    XlsxFile x(h.spreadsheet.opened[0]);
    ASSERT_TRUE(x.error().isEmpty()) << x.error().toStdString();
    EXPECT_EQ(cellDump(x), reference("price_list.txt"));
    // Named for what and when; the titles and the marks stay in view and on each printed page.
    EXPECT_EQ(QFileInfo(h.spreadsheet.opened[0]).fileName(),
              "Цены операций — " + QDate::currentDate().toString("dd.MM.yyyy") + ".xlsx");
    EXPECT_EQ(x.setup().frozenRows, 1);
    EXPECT_EQ(x.setup().frozenColumns, 1);
    EXPECT_TRUE(x.setup().landscape);
    EXPECT_EQ(x.setup().fitToWidth, 1);
    // Row 1 of sheet Лист1 repeats at the top of each printed page.
    EXPECT_EQ(x.setup().printTitles, "'Лист1'!$1:$1");
}

TEST_F(PriceListExportTest, WithoutTheApplicationTheWorkbookIsKeptAndItsPlaceShown) {
    ASSERT_TRUE(h.connected);
    operation(kind("Покраска"), 0, product("Корпус"), "1.0000");
    // Acts as if no spreadsheet application is present, so opening the written workbook fails.
    h.spreadsheet.installed = false;
    PlainExcel excel(h.messenger, &h.spreadsheet, h.forms->excelHandles());
    EXPECT_EQ(exportPriceList(dm(), excel), 1);
    EXPECT_TRUE(h.spreadsheet.opened.isEmpty());
    // The workbook stays in the spreadsheet folder; it must be the only file there.
    const QStringList files = QDir(h.spreadsheet.folder.path()).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1);
    const QString path = QDir(h.spreadsheet.folder.path()).filePath(files[0]);
    ASSERT_EQ(h.messenger.messages.size(), 2u);
    EXPECT_EQ(h.messenger.messages[0].text, "Невозможно открыть Microsoft Excel.");
    EXPECT_EQ(h.messenger.messages[1].kind, Message::Information);
    // The information message must carry the full path of the kept workbook.
    EXPECT_TRUE(h.messenger.messages[1].text.contains(path)) << h.messenger.messages[1].text.toStdString();
    // A2 is the first row under the titles, holding the one product's mark.
    EXPECT_EQ(XlsxFile(path).cell("A2")->value, "Корпус");
}

} // namespace

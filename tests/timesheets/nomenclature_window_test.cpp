// The sheet by nomenclature group through its window: opening from the main menu, the grouped
// lines with their footers, the day columns' colours, reloading, and the workbook it exports —
// from the window and from the headless command — against a reviewed reference.
#include "app/main_window.h"
#include "tests/support/xlsx_reader.h"
#include "tests/timesheets/frozen_sides.h"
#include "tests/timesheets/household_fixture.h"
#include "timesheets/grouped_grid.h"
#include "timesheets/nomenclature_command.h"
#include "timesheets/nomenclature_sheet_window.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QFont>
#include <QHeaderView>
#include <QLocale>
#include <QPushButton>
#include <QTableView>
#include <QTextStream>
#include <gtest/gtest.h>

namespace {
// The colours day titles and cells are checked against: red for weekend days, silver for day
// titles past the month's end.
const QColor kRed(255, 0, 0);
const QColor kSilver(192, 192, 192);

// Every written cell of the sheet, row by row: reference|value|format.
QString dump(const XlsxFile& book) {
    // Only columns 1 to 40 are scanned; a cell lists "text" or "bold" as they apply and its number
    // format only when it is not text and not General.
    QStringList lines;
    for (int r = 1; r <= book.lastRow(); ++r)
        for (int c = 1; c <= 40; ++c) {
            const auto cell = book.cell(XlsxFile::ref(c, r));
            if (!cell)
                continue;
            QStringList format;
            if (cell->textFormat)
                format << "text";
            if (cell->bold)
                format << "bold";
            if (!cell->textFormat && cell->numberFormat != u"General")
                format << cell->numberFormat;
            lines << XlsxFile::ref(c, r) + "|" + cell->value + "|" + format.join(u' ');
        }
    // The trailing newline lets the dump match the reference file character for character.
    return lines.join(u'\n') + "\n";
}

QString reference(const char* name) {
    // The path is fixed at build time from TABEL_SOURCE_DIR; an unreadable file yields a message
    // naming it, so the comparison fails and shows that name.
    QFile f(QStringLiteral(TABEL_SOURCE_DIR "/tests/timesheets/reference/") + QString::fromLatin1(name));
    if (!f.open(QIODevice::ReadOnly))
        return QStringLiteral("missing reference %1").arg(f.fileName());
    return QString::fromUtf8(f.readAll());
}
} // namespace

class NomenclatureWindowTest : public ::testing::Test {
protected:
    AppHarness h;
    HouseholdPlant plant{h.db};
    // The grid texts expected below write decimals with a comma, e.g. 570,00, while the workbook
    // holds plain numbers such as 300.
    RussianLocale russian;

    void SetUp() override {
        fillAveragePieceworkMarch(h.db, plant);
        // The year list comes from the time sheet's rows.
        h.db.exec("insert into accounts_dep.h_tabel (w_id, month, year, i_type) values (12, 3, 2023, 7778), "
                  "(12, 3, 2024, 7778)");
    }

    TForm31& sheet() { return *h.forms->Form31; }
    // The grid is found by object name inside the form, so renaming it breaks every check that
    // reads lines.
    GroupedGrid& grid() { return *named<GroupedGrid>(&sheet(), "DBGridEh1"); }
    // The grid's lines, one a line: name|night|days|money|hours|per hour.
    std::string lines() {
        QStringList out;
        GroupedGrid& g = grid();
        for (int r = 0; r < g.model()->rowCount(); ++r) {
            QStringList cells;
            for (const char* f : {"fio", "s_night"})
                cells << g.cellText(r, QString::fromLatin1(f));
            QStringList days;
            for (int d = 1; d <= 31; ++d)
                if (!g.cellText(r, QStringLiteral("d%1").arg(d)).isEmpty())
                    days << QStringLiteral("%1:%2").arg(d).arg(g.cellText(r, QStringLiteral("d%1").arg(d)));
            cells << days.join(u' ');
            for (const char* f : {"f_price", "i_time", "average_price"})
                cells << g.cellText(r, QString::fromLatin1(f));
            out << cells.join(u'|');
        }
        return out.join(u'\n').toStdString();
    }
    int lineCount() { return grid().model()->rowCount(); }
    static std::string joined(const QStringList& l) { return l.join(u'\n').toStdString(); }
    QVariant title(int column, int role) { return grid().model()->headerData(column, Qt::Horizontal, role); }
    // Column of day d in the grid.
    static int dayColumn(int d) { return d + 2; }
    // Items are found by their data, the year number, not by text; activated is emitted by hand
    // because setCurrentIndex does not emit it. The year goes first because the month's activation
    // reloads the grid with the year already set.
    void choose(int month, int year) {
        auto* years = named<QComboBox>(&sheet(), "cb_year");
        const int y = years->findData(year);
        ASSERT_GE(y, 0) << year;
        years->setCurrentIndex(y);
        emit years->activated(y);
        auto* months = named<QComboBox>(&sheet(), "ComboBox1");
        months->setCurrentIndex(month - 1);
        emit months->activated(month - 1);
    }
};

TEST_F(NomenclatureWindowTest, TheGroupNameAndTotalsStayBesideTheDays) {
    h.modal.actions.push_back([&](QDialog& w) {
        // made narrower than the days need
        w.resize(700, 520);
        // Lets the new size take effect before positions are measured.
        QApplication::processEvents();
        // a worker's line of the second group
        expectSidesBesideTheLastDay(grid(), grid().model()->index(5, dayColumn(31)), {"Фамилия И.О.", "!"},
                                    {"Итого (р.)", "Итого (ч.)", "Час (р.)"});
        auto* left = named<QTableView>(&grid(), QStringLiteral("DBGridEh1FrozenLeft"));
        // the group's heading reads across the frozen side as in the grid
        EXPECT_EQ(left->indexAt(QPoint(5, left->rowViewportPosition(4) + 3)).data().toString(), "Каркасы");
        return 0;
    });
    h.forms->Form1->N19->trigger();
    // An empty queue shows the menu action opened the dialog and ran the queued action against it.
    EXPECT_TRUE(h.modal.actions.empty());
}

TEST_F(NomenclatureWindowTest, OpensOnTodaysMonthWithAGroupLineWorkersAndAFooterPerGroup) {
    h.modal.actions.push_back([&](QDialog& w) {
        EXPECT_EQ(w.windowTitle(), "Табель по номенклатурным группам (31)");
        EXPECT_EQ(named<QComboBox>(&w, "ComboBox1")->currentText(), "Март");
        EXPECT_EQ(named<QComboBox>(&w, "cb_year")->currentText(), "2024");
        // Footers sum their group's money: 570,00 + 432,00 = 1002,00 and 1300,00 + 1204,40 =
        // 2504,40; hours and average stay empty on footers.
        EXPECT_EQ(lines(),
                  joined({"Баки|||||", "Иванов И.И.|дн.|5:3|570,00|3|190,00", "Иванов И.И.|ноч.|7:2|432,00|2|216,00",
                          "ИТОГО:|||1002,00||", "Каркасы|||||", "Иванов И.И.|дн.|5:4 6:2 31:1|1300,00|7|185,71",
                          "Петров П.П.|дн.|5:8|1204,40|8|150,55", "ИТОГО:|||2504,40||"}));
        auto* model = grid().model();
        for (int line : {0, 3, 4, 7})
            EXPECT_TRUE(model->index(line, 1).data(Qt::FontRole).value<QFont>().bold()) << line;
        EXPECT_FALSE(model->index(1, 1).data(Qt::FontRole).value<QFont>().bold());
        // Columns: the hidden group column, widths, titles bold and centred.
        EXPECT_TRUE(grid().isColumnHidden(0));
        EXPECT_EQ(title(0, Qt::DisplayRole).toString(), "Номенкл. гр.");
        EXPECT_EQ(grid().columnWidth(1), 200);
        EXPECT_EQ(grid().columnWidth(2), 50);
        EXPECT_EQ(title(2, Qt::DisplayRole).toString(), "!");
        EXPECT_EQ(grid().columnWidth(dayColumn(17)), 20);
        EXPECT_EQ(grid().columnWidth(36), 66);
        QStringList titles;
        for (int c = 34; c <= 36; ++c)
            titles << title(c, Qt::DisplayRole).toString();
        EXPECT_EQ(titles.join(u','), "Итого (р.),Итого (ч.),Час (р.)");
        EXPECT_TRUE(title(5, Qt::FontRole).value<QFont>().bold());
        EXPECT_EQ(title(5, Qt::TextAlignmentRole).value<Qt::Alignment>(), Qt::AlignCenter);
        // March 2024: the 2nd and 3rd are a weekend, the 31st a Sunday inside the month.
        EXPECT_FALSE(title(dayColumn(1), Qt::ForegroundRole).isValid());
        EXPECT_EQ(title(dayColumn(2), Qt::ForegroundRole).value<QColor>(), kRed);
        EXPECT_EQ(title(dayColumn(31), Qt::ForegroundRole).value<QColor>(), kRed);
        // The weekend colour reaches the cells too: a worker's 31st is red, while the 5th, a
        // Tuesday, has no colour of its own.
        EXPECT_EQ(model->index(5, dayColumn(31)).data(Qt::ForegroundRole).value<QColor>(), kRed);
        EXPECT_FALSE(model->index(5, dayColumn(5)).data(Qt::ForegroundRole).isValid());
        return w.result();
    });
    h.forms->Form1->N19->trigger();
    EXPECT_EQ(h.modal.shown, QStringList{"TForm31"});
    EXPECT_EQ(h.messenger.texts(), QStringList{});
    EXPECT_FALSE(grid().sheetModel().dataset()->isOpen()) << "the sheet is closed";
}

TEST_F(NomenclatureWindowTest, DaysAfterTheMonthsEndHaveSilverTitlesAndBlankCells) {
    h.modal.actions.push_back([&](QDialog& w) {
        struct Case {
            int month{}, year{};
            QList<int> silver;
        } cases[] = {{2, 2024, {30, 31}}, {2, 2023, {29, 30, 31}}, {4, 2024, {31}}, {3, 2024, {}}};
        for (const Case& c : cases) {
            choose(c.month, c.year);
            for (int d = 28; d <= 31; ++d) {
                const bool silver = c.silver.contains(d);
                EXPECT_EQ(title(dayColumn(d), Qt::ForegroundRole).value<QColor>() == kSilver, silver)
                    << c.month << "." << c.year << " day " << d;
                // Days past the end are greyed rather than hidden, so the day columns keep their
                // positions in every month.
                EXPECT_FALSE(grid().isColumnHidden(dayColumn(d))) << "the columns stay in place";
            }
        }
        choose(2, 2024);
        // The one February line has 6 hours on the 29th: 1080,00 / 6 = 180,00 an hour.
        EXPECT_EQ(lines(), joined({"Баки|||||", "Иванов И.И.|дн.|29:6|1080,00|6|180,00", "ИТОГО:|||1080,00||"}));
        // A cell past the month's end takes the window's background colour, so it reads as blank.
        EXPECT_EQ(grid().model()->index(1, dayColumn(30)).data(Qt::BackgroundRole).value<QColor>(),
                  w.palette().color(QPalette::Window));
        choose(5, 2024);
        EXPECT_EQ(lines(), "");
        return w.result();
    });
    h.forms->Form1->N19->trigger();
}

TEST_F(NomenclatureWindowTest, RefreshReloadsTheGridWithTheYearChosen) {
    h.modal.actions.push_back([&](QDialog& w) {
        EXPECT_EQ(lineCount(), 8);
        // A worker with no other March records gets one hour in the tanks group, so a refresh adds
        // exactly one line, 8 to 9.
        HouseholdPlant::record(h.db, HouseholdPlant::kIdleWorker, kAveragePiecework, plant.tanks, QDate(2024, 3, 11), 1,
                               "100");
        named<QPushButton>(&w, "Button5")->click();
        EXPECT_EQ(lineCount(), 9);
        // A year chosen alone takes effect with the next refresh.
        auto* years = named<QComboBox>(&w, "cb_year");
        years->setCurrentIndex(years->findData(2023));
        // Activating a year alone leaves the grid as it was; only the refresh that follows reads
        // March 2023, which has no records.
        emit years->activated(years->currentIndex());
        EXPECT_EQ(lineCount(), 9);
        named<QPushButton>(&w, "Button5")->click();
        EXPECT_EQ(lines(), "");
        return w.result();
    });
    h.forms->Form1->N19->trigger();
}

TEST_F(NomenclatureWindowTest, ExcelWritesTheGroupedSheetLikeTheMonthlySheets) {
    h.modal.actions.push_back([&](QDialog& w) {
        named<QPushButton>(&w, "Button2")->click();
        // While the window is still open the button keeps the finished export's progress text;
        // after the window closes it reads Excel again.
        EXPECT_EQ(named<QPushButton>(&w, "Button2")->text(), "Excel (4 из 4)");
        return w.result();
    });
    h.forms->Form1->N19->trigger();
    EXPECT_EQ(h.messenger.texts(), QStringList{});
    EXPECT_EQ(named<QPushButton>(&sheet(), "Button2")->text(), "Excel");
    // Exactly one workbook is handed over to be opened, and its dump must equal the stored
    // reference cell for cell.
    ASSERT_EQ(h.spreadsheet.opened.size(), 1);
    const XlsxFile book(h.spreadsheet.opened.front());
    ASSERT_EQ(book.error(), "");
    EXPECT_EQ(dump(book).toStdString(), reference("nomenclature_march_2024.txt").toStdString());
}

TEST_F(NomenclatureWindowTest, RecordsWithoutAGroupComeLastUnderAHeadingThatSaysSo) {
    using P = HouseholdPlant;
    // One record names no group, another a group no longer in the catalogue.
    const int none = P::record(h.db, P::kOtherWorker, kAveragePiecework, plant.frames, QDate(2024, 3, 12), 2, "100");
    h.db.exec("update accounts_dep.fatigue set id_nom=null where id=:id", {{"id", none}});
    const int gone = P::record(h.db, P::kOtherWorker, kAveragePiecework, plant.frames, QDate(2024, 3, 13), 1, "100");
    h.db.exec("update accounts_dep.fatigue set id_nom=999999 where id=:id", {{"id", gone}});
    h.modal.actions.push_back([&](QDialog& w) {
        // The two records merge into one line: 2 + 1 = 3 hours, 300,00 at 100,00 an hour.
        EXPECT_EQ(lines(),
                  joined({"Баки|||||", "Иванов И.И.|дн.|5:3|570,00|3|190,00", "Иванов И.И.|ноч.|7:2|432,00|2|216,00",
                          "ИТОГО:|||1002,00||", "Каркасы|||||", "Иванов И.И.|дн.|5:4 6:2 31:1|1300,00|7|185,71",
                          "Петров П.П.|дн.|5:8|1204,40|8|150,55", "ИТОГО:|||2504,40||", "Без группы|||||",
                          "Петров П.П.|дн.|12:2 13:1|300,00|3|100,00", "ИТОГО:|||300,00||"}));
        EXPECT_TRUE(grid().model()->index(8, 1).data(Qt::FontRole).value<QFont>().bold());
        named<QPushButton>(&w, "Button2")->click();
        return w.result();
    });
    h.forms->Form1->N19->trigger();
    EXPECT_EQ(h.messenger.texts(), QStringList{});
    ASSERT_EQ(h.spreadsheet.opened.size(), 1);
    const XlsxFile book(h.spreadsheet.opened.front());
    ASSERT_EQ(book.error(), "");
    QStringList tail;
    // Row 11 is where the no-group heading lands; column A holds names and day d sits at column d
    // + 2, so day 12 is N and day 13 is O.
    for (int r = 11; r <= book.lastRow(); ++r)
        for (const char* column : {"A", "N", "O", "AH", "AI"}) {
            const auto cell = book.cell(QString::fromLatin1(column) + QString::number(r));
            if (cell)
                tail << QString::fromLatin1(column) + QString::number(r) + "=" + cell->value + (cell->bold ? "!" : "");
        }
    // "!" marks bold cells: the heading and the footer's money are bold, the worker line is not.
    EXPECT_EQ(tail.join(u' ').toStdString(),
              "A11=Без группы! A12=Петров П.П. N12=2 O12=1 AH12=3 AI12=300 A13=ИТОГО:! AI13=300!");
}

TEST_F(NomenclatureWindowTest, HeadlessCommandWritesTheSameWorkbook) {
    QTemporaryDir dir;
    const QString out = dir.filePath("sheet.xlsx");
    QString messages;
    QTextStream err(&messages);
    // Options come first, then the database name and host as positional arguments.
    const QStringList args{"--month", "3", "--year", "2024", "--out", out, h.db.name(), "127.0.0.1"};
    ASSERT_EQ(runSubcommand(nomenclatureSheetSubcommand(), args, err), 0) << messages.toStdString();
    const XlsxFile book(out);
    ASSERT_EQ(book.error(), "");
    // The same reference as the window's export, so both paths must write identical cells.
    EXPECT_EQ(dump(book).toStdString(), reference("nomenclature_march_2024.txt").toStdString());

    struct Case {
        QStringList args;
        int code{};
    } cases[] = {
        {{"--month", "13", "--year", "2024", "--out", out}, 2},
        {{"--month", "3", "--year", "2024"}, 2},
        {{"--month", "x", "--year", "2024", "--out", out}, 2},
        {{"--month", "3", "--year", "2024", "--out", out, "--colour"}, 2},
        {{"--month", "3", "--year", "2024", "--out", out, "no_such_database", "127.0.0.1"}, 1},
        {{"--month", "3", "--year", "2024", "--out", dir.filePath("missing/folder.xlsx"), h.db.name(), "127.0.0.1"}, 1},
    };
    for (const Case& c : cases) {
        // The stream writes into messages, so clearing it keeps one case's text from satisfying
        // the next case's check.
        messages.clear();
        EXPECT_EQ(runSubcommand(nomenclatureSheetSubcommand(), c.args, err), c.code) << c.args.join(u' ').toStdString();
        EXPECT_FALSE(messages.isEmpty());
    }
}

TEST_F(NomenclatureWindowTest, TodaysYearIsOfferedBeforeTheTimeSheetHasRowsForIt) {
    // January 2025 has no time sheet rows, yet its year is offered after 2023 and 2024 and chosen
    // together with January.
    h.clock.date = QDate(2025, 1, 10);
    h.modal.actions.push_back([&](QDialog& w) {
        auto* years = named<QComboBox>(&w, "cb_year");
        QStringList offered;
        for (int i = 0; i < years->count(); ++i)
            offered << years->itemText(i);
        EXPECT_EQ(offered.join(u','), "2023,2024,2025");
        EXPECT_EQ(years->currentText(), "2025");
        EXPECT_EQ(named<QComboBox>(&w, "ComboBox1")->currentText(), "Январь");
        EXPECT_EQ(lines(), "");
        choose(3, 2024);
        // Going back to March 2024 brings its eight lines back.
        EXPECT_EQ(lineCount(), 8);
        return w.result();
    });
    h.forms->Form1->N19->trigger();
}

/*
 * Shows one month of the time sheet in one of four modes, each with its own dataset built once in
 * the constructor, plus four footer datasets that are read only when the sheet has no rows.
 * openInMode picks the mode's dataset as CurTabel, fills the month and year boxes and opens the
 * sheet, then blocks in the modal loop. When the loop returns, it restores the closed-window
 * column layout and closes the sheet. Every handler works through CurTabel, and the fields
 * modeNameWidth_, hiddenDays_, nightShown_ and hourPriceShown_ feed layoutColumns. A month or year
 * change, a refresh, a rebuild or a committed change from another window reopens the sheet, and
 * the export detaches the grid while it walks the rows.
 */
#include "timesheets/monthly_sheet_window.h"

#include "app/busy_work.h"
#include "app/data_module.h"
#include "app/forms.h"
#include "app/gui_services.h"
#include "app/named_control.h"
#include "closing/closed_month_line.h"
#include "data/dataset.h"
#include "data/number_text.h"
#include "reports/excel_export.h"
#include "timesheets/day_cells.h"
#include "timesheets/day_sheet_grid.h"
#include "timesheets/timesheet_rebuild.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHideEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {
// Grid column positions: fio is 0, s_night is 1, days 1..31 are 2..32, then f_price 33, i_time 34
// and average_price 35. They must follow the column order built in the constructor.
constexpr int kNameColumn = 0;
constexpr int kNightColumn = 1;
constexpr int kHourPriceColumn = 35;
constexpr int kMoneyTotalColumn = 33; // "Итого (р.)", then "Итого (ч.)" and "Час (р.)"
// Name column width used outside any mode, which openInMode restores after the dialog closes.
constexpr int kClosedNameWidth = 208;

// Adapter that lets the money columns render through moneyText.
QString moneyCell(const QVariant& v) { return moneyText(v); }
} // namespace

// All four sheet statements and four footer statements are fixed here. Switching modes only
// changes which dataset CurTabel points at.
TForm27::TForm27(Forms& forms) : QDialog(nullptr), forms_(forms) {
    setObjectName(QStringLiteral("TForm27"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    Connection& c = forms.DataModule6->ADO_DB;
    auto make = [&](const char* name, const QString& sql) {
        return std::make_unique<Dataset>(c, QString::fromLatin1(name), sql);
    };
    H_Tabel0 = make("H_Tabel0", monthlySheetSql(SheetMode::Piecework));
    H_Tabel7777 = make("H_Tabel7777", monthlySheetSql(SheetMode::Household));
    H_Tabel7778 = make("H_Tabel7778", monthlySheetSql(SheetMode::AveragePiecework));
    H_Tabel_all = make("H_Tabel_all", monthlySheetSql(SheetMode::General));
    price = make("price", footerPieceworkSql());
    price7 = make("price7", footerKindSql(7777));
    price8 = make("price8", footerKindSql(7778));
    all_price = make("all_price", footerTotalSql());
    // Non-owning pointer into one of the four sheet datasets; the window starts on the piece-work
    // sheet until openInMode picks one.
    CurTabel = H_Tabel0.get();

    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->addItems(monthNames());
    cb_year = new QComboBox(this);
    cb_year->setObjectName(QStringLiteral("cb_year"));

    DBGrid = new DaySheetGrid(QStringLiteral("DBGrid"), this);
    std::vector<GridColumn> cols;
    const auto centre = Qt::AlignCenter;
    cols.emplace_back(QStringLiteral("fio"), QStringLiteral("Фамилия И. О."), kClosedNameWidth);
    cols.emplace_back(QStringLiteral("s_night"), QStringLiteral(" "), 40);
    for (int d = 1; d <= 31; ++d)
        cols.emplace_back(QStringLiteral("d%1").arg(d), QString::number(d), 20, centre);
    // The money and hours totals come after the 31 day columns, so f_price lands at
    // kMoneyTotalColumn (33) and average_price at kHourPriceColumn (35).
    cols.emplace_back(QStringLiteral("f_price"), QStringLiteral("Итого (р.)"), 80, Qt::AlignRight | Qt::AlignVCenter,
                      true, moneyCell);
    cols.emplace_back(QStringLiteral("i_time"), QStringLiteral("Итого (ч.)"), 70, centre);
    cols.emplace_back(QStringLiteral("average_price"), QStringLiteral("Час (р.)"), 70, centre, true, moneyCell);
    DBGrid->setColumns(std::move(cols));
    QFont bold = DBGrid->horizontalHeader()->font();
    bold.setBold(true);
    CellStyle boldTitle;
    boldTitle.font = bold;
    CellStyle totals;
    totals.font = bold;
    totals.background = kPaleBlue;
    DBGrid->setColumnLook(QStringLiteral("fio"), boldTitle, {});
    for (const char* f : {"f_price", "i_time", "average_price"})
        DBGrid->setColumnLook(QString::fromLatin1(f), boldTitle, totals);
    DBGrid->setMinimumSize(1100, 420);
    // The name and the totals stay beside the days as they scroll.
    DBGrid->freezeColumns({kNameColumn, kNightColumn}, {kMoneyTotalColumn, kMoneyTotalColumn + 1, kHourPriceColumn});

    PB = new QProgressBar(this);
    PB->setObjectName(QStringLiteral("PB"));
    PB->setVisible(false);

    Button5 = makeNamedButton(this, QStringLiteral("Button5"), QStringLiteral("Обновить"));
    Button2 = makeNamedButton(this, QStringLiteral("Button2"), QStringLiteral("Excel"));
    Button3 = makeNamedButton(this, QStringLiteral("Button3"), QStringLiteral("Перестроить"));
    Button1 = makeNamedButton(this, QStringLiteral("Button1"), QStringLiteral("Выход"));

    auto footerField = [this](const char* name) {
        auto* l = new QLabel(this);
        l->setObjectName(QString::fromLatin1(name));
        QFont f = l->font();
        f.setBold(true);
        l->setFont(f);
        l->setMinimumWidth(90);
        return l;
    };
    DBText1 = footerField("DBText1");
    DBText2 = footerField("DBText2");
    DBText3 = footerField("DBText3");
    DBText4 = footerField("DBText4");
    DoneLine = new QLabel(this);
    DoneLine->setObjectName(QStringLiteral("DoneLine"));

    auto* top = new QHBoxLayout;
    top->addWidget(ComboBox1);
    top->addWidget(cb_year);
    top->addWidget(Button5);
    top->addWidget(Button3);
    top->addStretch();
    top->addWidget(Button2);
    top->addWidget(Button1);
    auto* footer = new QHBoxLayout;
    // Captions in display order; readFooter fills DBText1 with the average-piecework part and
    // DBText3 with the piece-work part, not in kFooterFields order.
    const std::pair<const char*, QLabel*> parts[] = {
        {"Ср. сдел.:", DBText1}, {"Хоз. работы:", DBText2}, {"Сделка:", DBText3}, {"Итого:", DBText4}};
    for (const auto& [caption, field] : parts) {
        footer->addWidget(new QLabel(QString::fromUtf8(caption), this));
        footer->addWidget(field);
    }
    footer->addStretch();
    footer->addWidget(DoneLine);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(DBGrid);
    layout->addWidget(PB);
    layout->addLayout(footer);

    Messenger& m = forms.services.messenger;
    // activated is emitted only for a user's choice, so openInMode's own setCurrentIndex does not
    // trigger a reload and it calls ComboBox1Change itself.
    connectGuarded(m, ComboBox1, &QComboBox::activated, this, [this] { ComboBox1Change(); });
    connectGuarded(m, cb_year, &QComboBox::activated, this, [this] { ComboBox1Change(); });
    connectGuarded(m, Button5, &QPushButton::clicked, this, [this] { Button5Click(); });
    connectGuarded(m, Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    connectGuarded(m, Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
    connect(Button1, &QPushButton::clicked, this, &QDialog::reject);
    // What another window wrote into the shown month shows here as soon as it is committed.
    connect(&c.notices(), &Notices::changed, this, [this](const Change& change) { reReadFor(change); });
}

TForm27::~TForm27() = default;

void TForm27::reReadFor(const Change& change) {
    // Closed, or walked by an export that has let go of the grid: read again when it is shown.
    if (!CurTabel->isOpen() || DBGrid->dataset() != CurTabel)
        return;
    // Changes to any other month are ignored, so notices from other months cost no re-read.
    const int month = selectedMonth();
    const int year = selectedYear();
    if (!change.inMonth(month, year))
        return;
    // The current row is kept across the reopen; recNo 0 or less means there was no row to return
    // to.
    const int row = CurTabel->recNo();
    CurTabel->reopen();
    if (row > 0)
        CurTabel->setRecNo(row);
    // The footer comes from the sheet's rows, so it is read again after they change.
    readFooter();
}

Dataset* TForm27::modeDataset(SheetMode mode) const {
    switch (mode) {
    case SheetMode::Piecework: return H_Tabel0.get();
    case SheetMode::Household: return H_Tabel7777.get();
    case SheetMode::AveragePiecework: return H_Tabel7778.get();
    case SheetMode::General: return H_Tabel_all.get();
    }
    // Fallback for a value outside the enum, matching sheetModeInfo's fallback to its first entry.
    return H_Tabel0.get();
}

int TForm27::selectedMonth() const { return ComboBox1->currentIndex() + 1; }

// An empty or non-numeric year box gives 0, which ComboBox1Change treats as no month to open.
int TForm27::selectedYear() const { return cb_year->currentText().toInt(); }

void TForm27::fillYears() {
    const QDate today = forms_.services.clock.today();
    const QList<int> years = sheetYears(forms_.DataModule6->ADO_DB, today);
    cb_year->clear();
    for (int y : years)
        cb_year->addItem(QString::number(y));
    // sheetYears always includes today's year, so the index found here is never -1.
    cb_year->setCurrentIndex(static_cast<int>(years.indexOf(today.year())));
}

// Blocks in showModal until the dialog closes; the column layout and the open sheet are reset only
// after that.
void TForm27::openInMode(SheetMode mode) {
    const SheetModeInfo& info = sheetModeInfo(mode);
    mode_ = mode;
    modeNameWidth_ = info.nameWidth;
    nightShown_ = info.nightColumn;
    hourPriceShown_ = info.hourPriceColumn;
    Tag = static_cast<int>(mode);
    setWindowTitle(QString::fromUtf8(info.caption));
    CurTabel = modeDataset(mode);
    layoutColumns();
    ComboBox1->setCurrentIndex(forms_.services.clock.today().month() - 1);
    fillYears();
    ComboBox1Change();
    forms_.services.modal.showModal(*this);
    modeNameWidth_ = kClosedNameWidth;
    nightShown_ = true;
    hourPriceShown_ = true;
    hiddenDays_ = 0;
    layoutColumns();
    CurTabel->close();
}

// Day columns are 20 wide. For example, the piece-work mode in a 28-day February has 3 hidden
// days, so the name column is 238 + 60 = 298.
void TForm27::layoutColumns() {
    // Each hidden day gives its width to the name column; the width is computed from the mode's,
    // so changing months back and forth never widens it further.
    DBGrid->setColumnWidth(kNameColumn, modeNameWidth_ + 20 * hiddenDays_);
    DBGrid->setColumnHidden(kNightColumn, !nightShown_);
    DBGrid->setColumnHidden(kHourPriceColumn, !hourPriceShown_);
}

// Runs only when the grid is on another dataset or on none. It then re-applies the grid's current
// month and the mode's column layout to the newly attached dataset.
void TForm27::attachGrid() {
    if (DBGrid->dataset() != CurTabel) {
        DBGrid->setDataset(CurTabel);
        DBGrid->setMonth(DBGrid->month(), DBGrid->year());
        layoutColumns();
    }
}

// Reads the footer from the current row of the open sheet. The four footer statements run only
// when the sheet is closed or empty.
void TForm27::readFooter() {
    const int month = selectedMonth();
    const int year = selectedYear();
    // The sheet's rows carry the totals; only a month without rows asks the footer statements.
    const bool fromSheet = CurTabel->isOpen() && !CurTabel->isEmpty();
    Dataset* const footers[] = {price.get(), price7.get(), price8.get(), all_price.get()};
    if (!fromSheet) {
        for (Dataset* f : footers) {
            // footerTotalSql uses d_date1..d_date4, two month ranges, so it needs 2 pairs. The
            // single-kind statements need only d_date1 and d_date2.
            setFooterParams(*f, month, year, f == all_price.get() ? 2 : 1);
            f->open();
            f->first();
        }
    }
    auto text = [&](int part) {
        if (fromSheet) {
            const QString field = QString::fromLatin1(kFooterFields[part]);
            return CurTabel->isNull(field) ? QString() : CurTabel->asDecimal(field);
        }
        Dataset& d = *footers[part];
        return d.isEmpty() || d.isNull(QStringLiteral("price")) ? QString() : d.asDecimal(QStringLiteral("price"));
    };
    // The month's totals have the room to set their thousands apart.
    auto shown = [](const QString& decimal) {
        return decimal.isEmpty() ? QString() : moneyText(Decimal::parseOrZero(decimal), Thousands::Grouped);
    };
    // Index 2 is foot_price8 (kind 7778), 1 is foot_price7 (kind 7777), 0 is piece work and 3 is
    // the total.
    DBText1->setText(shown(text(2)));
    DBText2->setText(shown(text(1)));
    DBText3->setText(shown(text(0)));
    const QString total = text(3);
    DBText4->setText(shown(total));
}

// Closes first so that a year of 0 leaves the sheet closed instead of showing stale rows.
void TForm27::ComboBox1Change() {
    CurTabel->close();
    const int month = selectedMonth();
    const int year = selectedYear();
    if (year <= 0)
        return;
    // The parameters must be set before open, and readFooter must run after open so that it can
    // take the totals from the rows.
    setSheetParams(*CurTabel, mode_, month, year);
    CurTabel->open();
    attachGrid();
    readFooter();
    DBGrid->setMonth(month, year);
    // For example, April has 30 days, so 1 day is hidden and its 20 pixels go to the name column.
    hiddenDays_ = 31 - QDate(year, month, 1).daysInMonth();
    layoutColumns();
}

// Reopens with the parameters the last month change set; the footer labels are left as they were.
void TForm27::Button5Click() {
    CurTabel->close();
    CurTabel->open();
}

// The export yields to the event loop on every row. The grid and the controls that could reopen or
// rebuild the sheet are therefore let go only once the first progress call shows the workbook is
// open.
void TForm27::Button2Click() {
    ExcelExport excel(ExcelExport::Variant::Formatted, forms_.services.messenger, forms_.services.spreadsheet);
    ExcelApp handle;
    const QString title = ComboBox1->currentText() + QStringLiteral(" ") + cb_year->currentText();
    // The grid lets go of the dataset while the export walks it, and the buttons that would
    // reopen or rebuild it under the export wait until it has finished.
    const int row = CurTabel->recNo();
    bool detached = false;
    const QList<QWidget*> blocked{Button5, Button3, Button2, ComboBox1, cb_year};
    auto restore = [&] {
        for (QWidget* w : blocked)
            w->setEnabled(true);
        if (detached) {
            attachGrid();
            CurTabel->setRecNo(row);
        }
    };
    try {
        // If no workbook can be opened, no progress call happens, so nothing is detached or
        // disabled and restore only re-enables the controls.
        exportMonthlySheet(*CurTabel, mode_, title, monthlySheetBookTitle(mode_, selectedMonth(), selectedYear()),
                           excel, handle, [&](int k, int n) {
                               if (!detached) {
                                   detached = true;
                                   for (QWidget* w : blocked)
                                       w->setEnabled(false);
                                   DBGrid->setDataset(nullptr);
                               }
                               Button2->setText(QStringLiteral("Excel (%1 из %2)").arg(k).arg(n));
                               // Keeps the window painting during the export. reReadFor skips
                               // re-reads while the grid is detached.
                               QCoreApplication::processEvents();
                           });
    } catch (...) {
        // Controls and the grid are restored even when the export throws, and the exception still
        // propagates.
        restore();
        throw;
    }
    restore();
}

void TForm27::Button3Click() {
    const int month = selectedMonth();
    const int year = selectedYear();
    // A closed month is refused before anything is closed or rebuilt.
    if (refuseInClosedMonth(forms_.DataModule6->ADO_DB, year, month, forms_.services.messenger))
        return;
    const BusyCursor busy;
    CurTabel->close();
    // When the year box gives no year, a fixed year is used so the date is valid and the bar still
    // gets a day count.
    PB->setMaximum(QDate(year > 0 ? year : 2000, month, 1).daysInMonth());
    PB->setValue(1);
    PB->setVisible(true);
    // The destructor hides the bar on every exit from this method, including an exception from the
    // rebuild.
    struct Hide {
        QProgressBar* pb;
        ~Hide() { pb->setVisible(false); }
    } hide{PB};
    // Progress arrives per day of the month, and the bar is repainted directly while the rebuild
    // runs.
    const int rows = rebuildHouseholdRows(forms_.DataModule6->ADO_DB, month, year, [this](int day, int) {
        PB->setValue(day);
        PB->repaint();
    });
    DoneLine->setText(
        doneLine(QStringLiteral("Перестроено"),
                 countText(rows, QStringLiteral("строка"), QStringLiteral("строки"), QStringLiteral("строк")),
                 forms_.services.clock.now()));
    setSheetParams(*CurTabel, mode_, month, year);
    CurTabel->open();
    attachGrid();
}

void TForm27::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Reattaches the grid when the window is shown, in case an export had detached it.
    attachGrid();
}

void TForm27::hideEvent(QHideEvent* e) {
    // Resets the Excel button caption, which may still show an export's row count.
    FormClose();
    QDialog::hideEvent(e);
}

void TForm27::FormClose() { Button2->setText(QStringLiteral("Excel")); }

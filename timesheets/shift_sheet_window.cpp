/*
 * Shows the piece-work rows of a chosen month on three shift tabs and lets the user refresh,
 * rebuild, print and export them. The month and year boxes set the parameters of one combined
 * dataset, H_Tabel_Shifts, which readSheets opens, hands out to the three per-shift datasets and
 * closes again; each tab's grid shows one of those. Commit notices for the shown month re-read
 * only the tabs already open. Print and export both go through the month totals dataset held by
 * Form15, opened for each action and closed at its end.
 */
#include "timesheets/shift_sheet_window.h"

#include "app/busy_work.h"
#include "app/data_module.h"
#include "app/forms.h"
#include "app/gui_services.h"
#include "app/named_control.h"
#include "app/year_range.h"
#include "closing/closed_month_line.h"
#include "data/dataset.h"
#include "reports/excel_export.h"
#include "timesheets/day_cells.h"
#include "timesheets/day_sheet_grid.h"
#include "timesheets/monthly_sheet.h"
#include "timesheets/shift_sheet.h"
#include "timesheets/shift_sheet_report.h"
#include "timesheets/timesheet_rebuild.h"

#include <QComboBox>
#include <QCoreApplication>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScopeGuard>
#include <QShowEvent>
#include <QTabWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {
// The day cell of a shift sheet as its drawing rule says, in the grid's own colours.
CellStyle shiftDayCell(const DaySheetGrid& grid, std::optional<int> value, bool weekend, bool inside) {
    // The rule decides text colour, weight and background; Hidden paints the text in the grid's
    // base colour, so the value is present but cannot be seen.
    const DayCellLook look = shiftSheetDayCell(value, weekend, inside);
    CellStyle st;
    switch (look.text) {
    case DayCellLook::Text::Normal: break;
    case DayCellLook::Text::Red: st.foreground = kWeekendRed; break;
    case DayCellLook::Text::Silver: st.foreground = kSilver; break;
    case DayCellLook::Text::Hidden: st.foreground = grid.palette().color(QPalette::Base); break;
    }
    if (look.bold) {
        // The bold font is derived from the grid's own font, so only the weight changes.
        QFont f = grid.font();
        f.setBold(true);
        st.font = f;
    }
    if (look.lightGreen)
        st.background = kLightGreen;
    return st;
}
} // namespace

TForm19::TForm19(Forms& forms) : QDialog(nullptr), forms_(forms) {
    setObjectName(QStringLiteral("TForm19"));
    setWindowTitle(QStringLiteral("Табель по времени"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    TDataModule6& dm = *forms.DataModule6;

    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->addItems(monthNames());
    ComboBox2 = new QComboBox(this);
    ComboBox2->setObjectName(QStringLiteral("ComboBox2"));
    // The year box lists the years yearBoxYears gives for today's date.
    for (int y : yearBoxYears(forms.services.clock.today()))
        ComboBox2->addItem(QString::number(y));

    PageControl1 = new QTabWidget(this);
    PageControl1->setObjectName(QStringLiteral("PageControl1"));
    // Index s − 1 pairs shift s with its dataset and with its grid in both arrays.
    Dataset* sheets[] = {&dm.H_Tabel_1, &dm.H_Tabel_2, &dm.H_Tabel_3};
    DaySheetGrid** grids[] = {&DBGrid1, &DBGrid2, &DBGrid3};
    QWidget* firstTab = nullptr;
    // One statement serves all three tabs; the per-shift datasets are filled from it in
    // readSheets.
    dm.H_Tabel_Shifts.setSql(shiftSheetsSql());
    for (int s = 1; s <= 3; ++s) {
        auto* tab = new QWidget(PageControl1);
        tab->setObjectName(QStringLiteral("TabSheet%1").arg(s));
        auto* g = new DaySheetGrid(QStringLiteral("DBGrid%1").arg(s), tab);
        *grids[s - 1] = g;
        std::vector<GridColumn> cols;
        cols.emplace_back(QStringLiteral("fio"), QStringLiteral("Фамилия И. О."), 208);
        for (int d = 1; d <= 31; ++d)
            cols.emplace_back(QStringLiteral("d%1").arg(d), QString::number(d), 20, Qt::AlignCenter);
        cols.emplace_back(QStringLiteral("summ"), QStringLiteral("Итого"), 50, Qt::AlignCenter);
        g->setColumns(std::move(cols));
        g->setOutsideDays(DaySheetGrid::OutsideDays::Grey);
        // The rule holds a pointer to its own grid, so a hidden value takes that grid's base
        // colour.
        g->setDayCellRule(
            [g](std::optional<int> v, int, bool weekend, bool inside) { return shiftDayCell(*g, v, weekend, inside); });
        CellStyle blue;
        blue.background = kPaleBlue;
        g->setColumnLook(QStringLiteral("summ"), {}, blue);
        g->setMinimumSize(1000, 400);
        // The name and the month's hours stay beside the days as they scroll.
        g->freezeColumns({0}, {32});
        g->setDataset(sheets[s - 1]);
        auto* v = new QVBoxLayout(tab);
        v->addWidget(g);
        if (s == 1)
            firstTab = tab;
        PageControl1->addTab(tab, QStringLiteral("Смена №%1").arg(s));
    }
    // The rebuild and export controls sit only on the first tab, in a row appended to the
    // QVBoxLayout made for that tab in the loop; the cast relies on that layout type.
    Button1 = makeNamedButton(firstTab, QStringLiteral("Button1"), QStringLiteral("Перестроить"));
    PB = new QProgressBar(firstTab);
    PB->setObjectName(QStringLiteral("PB"));
    PB->setVisible(false);
    Button2 = makeNamedButton(firstTab, QStringLiteral("Button2"), QStringLiteral("Excel"));
    DoneLine = new QLabel(firstTab);
    DoneLine->setObjectName(QStringLiteral("DoneLine"));
    auto* tabRow = new QHBoxLayout;
    tabRow->addWidget(Button1);
    tabRow->addWidget(PB, 1);
    tabRow->addWidget(DoneLine, 1);
    tabRow->addWidget(Button2);
    static_cast<QVBoxLayout*>(firstTab->layout())->addLayout(tabRow);

    Button5 = makeNamedButton(this, QStringLiteral("Button5"), QStringLiteral("Обновить"));
    Button6 = makeNamedButton(this, QStringLiteral("Button6"), QStringLiteral("Печать"));
    Button4 = makeNamedButton(this, QStringLiteral("Button4"), QStringLiteral("Выход"));
    auto* top = new QHBoxLayout;
    top->addWidget(ComboBox1);
    top->addWidget(ComboBox2);
    top->addWidget(Button5);
    top->addStretch();
    top->addWidget(Button6);
    top->addWidget(Button4);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(PageControl1);

    Messenger& m = forms.services.messenger;
    // Both boxes lead to the same reload, so changing either the month or the year re-reads all
    // three tabs for the new period.
    connectGuarded(m, ComboBox1, &QComboBox::activated, this, [this] { ComboBox1Change(); });
    connectGuarded(m, ComboBox2, &QComboBox::activated, this, [this] { ComboBox1Change(); });
    connectGuarded(m, Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connectGuarded(m, Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    connectGuarded(m, Button5, &QPushButton::clicked, this, [this] { Button5Click(); });
    connectGuarded(m, Button6, &QPushButton::clicked, this, [this] { Button6Click(); });
    // Exit closes the dialog directly; the other handlers run through connectGuarded with the
    // messenger.
    connect(Button4, &QPushButton::clicked, this, &QDialog::reject);
    // Records another window saved, changed or deleted in the shown month show here once committed.
    connect(&dm.ADO_DB.notices(), &Notices::changed, this, [this](const Change& change) { reReadFor(change); });
}

void TForm19::reReadFor(const Change& change) {
    // Changes outside the selected month and year are ignored.
    if (!change.inMonth(selectedMonth(), selectedYear()))
        return;
    // A sheet the window has not opened (or has closed for a rebuild) is read when it opens.
    readSheets(true);
}

// Reopening the combined statement reads all three shifts in one query; the scope guard closes it
// again even when a sheet fails to open, so only the per-shift datasets stay open.
void TForm19::readSheets(bool onlyOpen) {
    TDataModule6& dm = *forms_.DataModule6;
    Dataset* sheets[] = {&dm.H_Tabel_1, &dm.H_Tabel_2, &dm.H_Tabel_3};
    if (onlyOpen && std::none_of(std::begin(sheets), std::end(sheets), [](Dataset* d) { return d->isOpen(); }))
        return;
    Dataset& all = dm.H_Tabel_Shifts;
    all.reopen();
    const auto closeAfter = qScopeGuard([&all] { all.close(); });
    for (int s = 1; s <= 3; ++s) {
        Dataset& d = *sheets[s - 1];
        if (onlyOpen && !d.isOpen())
            continue;
        // The position is saved before the reopen and set back only when it is positive, so a tab
        // stays on the same row number after a refresh.
        const int row = d.recNo();
        openShiftSheet(d, all, s);
        if (row > 0)
            d.setRecNo(row);
    }
}

// Any shift other than 2 or 3 falls back to the first grid.
DaySheetGrid* TForm19::grid(int shift) const { return shift == 2 ? DBGrid2 : shift == 3 ? DBGrid3 : DBGrid1; }

int TForm19::selectedMonth() const { return ComboBox1->currentIndex() + 1; }

// The year is read from the box's text; a text that is not a number gives 0.
int TForm19::selectedYear() const { return ComboBox2->currentText().toInt(); }

// The period is set and the sheets are read before the modal loop starts, so the dialog opens with
// data; once it is closed, the three shift datasets are closed.
void TForm19::openForDate(const QDate& date) {
    ComboBox1->setCurrentIndex(date.month() - 1);
    // A year the box does not list leaves it on the nearest end of the list.
    QList<int> years;
    for (int i = 0; i < ComboBox2->count(); ++i)
        years << ComboBox2->itemText(i).toInt();
    ComboBox2->setCurrentIndex(yearBoxIndex(years, date.year()));
    ComboBox1Change();
    forms_.services.modal.showModal(*this);
    TDataModule6& dm = *forms_.DataModule6;
    dm.H_Tabel_1.close();
    dm.H_Tabel_2.close();
    dm.H_Tabel_3.close();
}

// Order matters: the parameters are set on the combined dataset first, then the shift datasets are
// closed so that readSheets(false) reads every one of them, and only then are the grids given the
// month and year.
void TForm19::openSheets() {
    TDataModule6& dm = *forms_.DataModule6;
    setShiftSheetParams(dm.H_Tabel_Shifts, selectedMonth(), selectedYear());
    for (Dataset* d : {&dm.H_Tabel_1, &dm.H_Tabel_2, &dm.H_Tabel_3})
        d->close();
    readSheets(false);
    for (int s = 1; s <= 3; ++s)
        grid(s)->setMonth(selectedMonth(), selectedYear());
}

void TForm19::ComboBox1Change() { openSheets(); }

// Re-reads with the parameters already set; unlike openSheets, it neither sets new parameters nor
// gives the grids the month again.
void TForm19::Button5Click() {
    TDataModule6& dm = *forms_.DataModule6;
    for (Dataset* d : {&dm.H_Tabel_1, &dm.H_Tabel_2, &dm.H_Tabel_3})
        d->close();
    readSheets(false);
}

// A closed month is refused before anything is changed. The tabs stay closed during the rebuild
// and are reopened by openSheets at the end; the progress bar counts days, e.g. 29 steps for
// February 2024.
void TForm19::Button1Click() {
    const int month = selectedMonth();
    const int year = selectedYear();
    if (refuseInClosedMonth(forms_.DataModule6->ADO_DB, year, month, forms_.services.messenger))
        return;
    TDataModule6& dm = *forms_.DataModule6;
    const BusyCursor busy;
    for (Dataset* d : {&dm.H_Tabel_1, &dm.H_Tabel_2, &dm.H_Tabel_3})
        d->close();
    PB->setMaximum(QDate(year, month, 1).daysInMonth());
    PB->setValue(1);
    PB->setVisible(true);
    // The local guard hides the bar when the function leaves, including when the rebuild throws.
    struct Hide {
        QProgressBar* pb;
        ~Hide() { pb->setVisible(false); }
    } hide{PB};
    // No event loop runs during the rebuild, so repaint draws each day's progress at once.
    const int rows = rebuildPieceworkRows(dm.ADO_DB, month, year, [this](int day, int) {
        PB->setValue(day);
        PB->repaint();
    });
    // countText picks one of the three word forms for the row count; the line also carries the
    // clock's current time.
    DoneLine->setText(
        doneLine(QStringLiteral("Перестроено"),
                 countText(rows, QStringLiteral("строка"), QStringLiteral("строки"), QStringLiteral("строк")),
                 forms_.services.clock.now()));
    openSheets();
}

// The month's totals by worker, which both the export and the print go through.
Dataset& TForm19::openMonthTotals() {
    // The dataset belongs to Form15 and is left open; each caller closes it when its action ends.
    Dataset& totals = *forms_.Form15->H_Tabel;
    setMonthTotalsParams(totals, selectedMonth(), selectedYear());
    totals.open();
    return totals;
}

void TForm19::Button2Click() {
    // The export lets the window process events after each row; a print or a refresh pressed
    // meanwhile would close or reopen the totals under it, and a second export would start inside
    // the first. Those controls wait until it has finished.
    const QList<QWidget*> blocked{Button6, Button2, Button5, ComboBox1, ComboBox2};
    for (QWidget* w : blocked)
        w->setEnabled(false);
    const auto enableAfter = qScopeGuard([&blocked] {
        for (QWidget* w : blocked)
            w->setEnabled(true);
    });
    Dataset& totals = openMonthTotals();
    // Declared after enableAfter, this guard runs first, so the totals are closed before the
    // controls are enabled again.
    const auto closeAfter = qScopeGuard([&totals] { totals.close(); });
    FormattedExcel excel(forms_.services.messenger, forms_.services.spreadsheet, forms_.excelHandles());
    // The workbook title is the month name and the year as shown in the boxes.
    const QString title = ComboBox1->currentText() + QStringLiteral(" ") + ComboBox2->currentText();
    // The return value is not used; a workbook that cannot be made reports through its own
    // messages. The button caption shows the progress and keeps the last count until FormActivate
    // resets it on the next show.
    exportMonthTotals(totals, title, shiftSheetBookTitle(selectedMonth(), selectedYear()), excel, [this](int k, int n) {
        Button2->setText(QStringLiteral("Excel (%1 из %2)").arg(k).arg(n));
        QCoreApplication::processEvents();
    });
}

void TForm19::Button6Click() {
    TForm15& report = *forms_.Form15;
    Dataset& totals = openMonthTotals();
    const auto closeAfter = qScopeGuard([&totals] { totals.close(); });
    // The period title is set before Preview because the layout is built from it there.
    report.QRLabel33 = shiftSheetPeriodTitle(selectedMonth(), ComboBox2->currentText());
    report.Preview();
}

void TForm19::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Each time the dialog is shown, the export button's caption is reset, clearing any count left
    // by an earlier export.
    FormActivate();
}

void TForm19::FormActivate() { Button2->setText(QStringLiteral("Excel")); }

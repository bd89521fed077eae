/*
 * Shows the average-piecework sheet by nomenclature group of a chosen month in a grouped grid, and
 * exports it to a workbook. The constructor builds the month and year boxes, the grid's columns
 * and group lines, and stylers that colour day titles and cells by month_ and year_; it also
 * subscribes to committed changes. openForMonthOf sets the boxes, loads through ComboBox1Change
 * and shows the window modally. ComboBox1Change is the one place that sets month_ and year_ and
 * reopens H_Tabel. exporting_ keeps reReadFor from reopening the dataset while Button2Click walks
 * it.
 */
#include "timesheets/nomenclature_sheet_window.h"

#include "app/data_module.h"
#include "app/forms.h"
#include "app/gui_services.h"
#include "app/named_control.h"
#include "data/decimal.h"
#include "data/number_text.h"
#include "reports/excel_export.h"
#include "timesheets/day_cells.h"
#include "timesheets/grouped_grid.h"
#include "timesheets/monthly_sheet.h"
#include "timesheets/nomenclature_sheet.h"

#include <QApplication>
#include <QComboBox>
#include <QDate>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QHideEvent>
#include <QLabel>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {
// Day number of a field d1..d31, 0 for any other field.
int dayOf(const QString& field) {
    // d7 gives 7, while d32, dx and fio all give 0, so the stylers leave those fields unstyled.
    if (!field.startsWith(u'd'))
        return 0;
    bool ok = false;
    const int d = field.mid(1).toInt(&ok);
    return ok && d >= 1 && d <= 31 ? d : 0;
}

QString money(const QVariant& v) { return moneyText(v); }
} // namespace

TForm31::TForm31(Forms& forms)
    : forms_(forms), connection_(forms.DataModule6->ADO_DB),
      H_Tabel(connection_, QStringLiteral("H_Tabel"), nomenclatureSheetSql()) {
    setObjectName(QStringLiteral("TForm31"));
    setWindowTitle(QStringLiteral("Табель по номенклатурным группам (31)"));
    setWindowIcon(QApplication::windowIcon());
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    ComboBox1 = new QComboBox(this);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->addItems(monthNames());
    cb_year = new QComboBox(this);
    cb_year->setObjectName(QStringLiteral("cb_year"));

    DBGridEh1 = new GroupedGrid(QStringLiteral("DBGridEh1"), this);
    GroupedSheetModel& model = DBGridEh1->sheetModel();
    model.setObjectName(QStringLiteral("H_Tabel_Eh"));
    std::vector<GridColumn> cols;
    const auto centre = Qt::AlignCenter;
    const auto right = Qt::AlignRight | Qt::AlignVCenter;
    cols.emplace_back(QStringLiteral("s_nom"), QStringLiteral("Номенкл. гр."), -1, Qt::AlignLeft | Qt::AlignVCenter,
                      false);
    cols.emplace_back(QStringLiteral("fio"), QStringLiteral("Фамилия И.О."), 200);
    cols.emplace_back(QStringLiteral("s_night"), QStringLiteral("!"), 50);
    for (int d = 1; d <= 31; ++d)
        cols.emplace_back(QStringLiteral("d%1").arg(d), QString::number(d), 20, centre);
    cols.emplace_back(QStringLiteral("f_price"), QStringLiteral("Итого (р.)"), 80, right, true, money);
    cols.emplace_back(QStringLiteral("i_time"), QStringLiteral("Итого (ч.)"), 70, centre);
    cols.emplace_back(QStringLiteral("average_price"), QStringLiteral("Час (р.)"), 66, right, true, money);
    // Column indices follow the order built here: 0 group, 1 name, 2 night mark, 3 to 33 days 1 to
    // 31, 34 money, 35 hours, 36 money per hour. The frozen columns and the width set on column 2
    // when the window opens rely on this order.
    model.setColumns(std::move(cols));
    model.setGroupLines(QStringLiteral("fio"), QStringLiteral("ИТОГО:"), QStringLiteral("f_price"),
                        [](const Decimal& sum) { return moneyText(sum); });
    model.setGrouping([](const Dataset& ds) { return groupNomenclatureSheet(ds); });
    // Both stylers read month_ and year_ each time they are called. This is why ComboBox1Change
    // asks for a restyle and a header repaint after changing them.
    model.setHeaderStyler([this](int column) {
        CellStyle st;
        const auto& cs = DBGridEh1->sheetModel().columns();
        // The column index is checked before the lookup, so a column outside the list is styled
        // like a non-day column.
        const int d =
            column >= 0 && column < static_cast<int>(cs.size()) ? dayOf(cs[static_cast<size_t>(column)].field) : 0;
        if (d == 0)
            return st;
        switch (dayTitle(isWeekendDay(d, month_, year_), isInsideMonth(d, month_, year_))) {
        case DayTitle::Red: st.foreground = kWeekendRed; break;
        case DayTitle::Silver: st.foreground = kSilver; break;
        case DayTitle::Normal: break;
        }
        return st;
    });
    model.setCellStyler([this](const Dataset&, int, const QString& field) {
        CellStyle st;
        const int d = dayOf(field);
        if (d == 0)
            return st;
        // The days the month lacks stay in place, drawn in the window's background.
        if (!isInsideMonth(d, month_, year_))
            st.background = palette().color(QPalette::Window);
        else if (isWeekendDay(d, month_, year_))
            st.foreground = kWeekendRed;
        return st;
    });
    model.setDataset(&H_Tabel);
    DBGridEh1->applyColumns();
    DBGridEh1->setMinimumSize(1180, 420);
    // The group, the name and the night mark, and the totals, stay beside the days as they scroll.
    DBGridEh1->freezeColumns({0, 1, 2}, {34, 35, 36});

    Button5 = makeNamedButton(this, QStringLiteral("Button5"), QStringLiteral("Обновить"));
    Button2 = makeNamedButton(this, QStringLiteral("Button2"), QStringLiteral("Excel"));
    Button1 = makeNamedButton(this, QStringLiteral("Button1"), QStringLiteral("Выход"));

    auto* top = new QHBoxLayout;
    top->addWidget(ComboBox1);
    top->addWidget(cb_year);
    top->addStretch();
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(Button5);
    bottom->addWidget(Button2);
    bottom->addStretch();
    bottom->addWidget(Button1);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(DBGridEh1);
    layout->addLayout(bottom);
    // With SetFixedSize the dialog cannot be resized and takes its size from the layout.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    Messenger& m = forms_.services.messenger;
    connectGuarded(m, ComboBox1, &QComboBox::activated, this, [this] { ComboBox1Change(); });
    // The year box has no event of its own: a year chosen there takes effect with the next
    // change of the month (or "Обновить").
    connect(cb_year, &QComboBox::activated, this, [this](int index) { yearKey_ = cb_year->itemData(index).toInt(); });
    connectGuarded(m, Button5, &QPushButton::clicked, this, [this] { Button5Click(); });
    connectGuarded(m, Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    connect(Button1, &QPushButton::clicked, this, &QDialog::reject);
    if (const QScreen* screen = QApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    // What another window wrote into the shown month shows here as soon as it is committed.
    connect(&connection_.notices(), &Notices::changed, this, [this](const Change& change) { reReadFor(change); });
}

void TForm31::reReadFor(const Change& change) {
    // Closed, or walked by an export: read again when it is shown.
    if (!H_Tabel.isOpen() || exporting_)
        return;
    if (!change.inMonth(month_, year_))
        return;
    // The current record is kept across the reopen; a recNo of 0 or less means there was no
    // current record, and none is restored.
    const int row = H_Tabel.recNo();
    H_Tabel.reopen();
    if (row > 0)
        H_Tabel.setRecNo(row);
}

void TForm31::fillYears() {
    // The same years as the monthly sheets offer: the time sheet's, and today's even before it
    // has rows.
    cb_year->clear();
    for (int y : sheetYears(connection_, forms_.services.clock.today()))
        cb_year->addItem(QString::number(y), y);
    // findData gives -1 when yearKey_ is not among the years, which leaves the box with no
    // selection. ComboBox1Change still uses yearKey_ itself.
    cb_year->setCurrentIndex(cb_year->findData(yearKey_));
}

void TForm31::openForMonthOf(const QDate& day) {
    // The month index and yearKey_ must be set, and the years filled, before ComboBox1Change reads
    // them. H_Tabel is closed once the modal call returns.
    ComboBox1->setCurrentIndex(day.month() - 1);
    yearKey_ = day.year();
    fillYears();
    ComboBox1Change();
    // Column 2, the night mark, is set back to 50 each time the window opens.
    DBGridEh1->setColumnWidth(2, 50);
    forms_.services.modal.showModal(*this);
    H_Tabel.close();
}

void TForm31::ComboBox1Change() {
    H_Tabel.close();
    month_ = ComboBox1->currentIndex() + 1;
    // A yearKey_ of 0, meaning no year chosen yet, falls back to the current year of the services'
    // clock.
    year_ = yearKey_ > 0 ? yearKey_ : forms_.services.clock.today().year();
    setNomenclatureSheetMonth(H_Tabel, month_, year_);
    H_Tabel.open();
    DBGridEh1->sheetModel().restyle();
    DBGridEh1->horizontalHeader()->viewport()->update();
}

void TForm31::Button5Click() {
    // Reloads the grid as well, for the month and year the boxes show now.
    ComboBox1Change();
}

void TForm31::Button2Click() {
    if (!H_Tabel.isOpen())
        return;
    // The current record is remembered here and set back after the export when the sheet still has
    // rows.
    const int recNo = H_Tabel.recNo();
    ExcelApp excelApp;
    ExcelExport excel(ExcelExport::Variant::Formatted, forms_.services.messenger, forms_.services.spreadsheet);
    if (excel.ExcelOpen(QString(), excelApp, nomenclatureSheetBookTitle(month_, year_)) == -1)
        return;
    DBGridEh1->setUpdatesEnabled(false);
    exporting_ = true;
    // Reattach's destructor turns grid updates back on and clears exporting_ on every way out of
    // the method from this point, including after a failed write.
    struct Reattach {
        TForm31* form;
        ~Reattach() {
            form->DBGridEh1->setUpdatesEnabled(true);
            form->exporting_ = false;
        }
    } reattach{this};
    // The book stays hidden while it is filled, and is shown only when every write succeeded.
    excel.ExcelVisible(false, excelApp);
    const int total = H_Tabel.recordCount();
    Button2->setText(QStringLiteral("Excel (0 из %1)").arg(total));
    // processEvents lets the button repaint its count during the long write.
    const bool written = writeNomenclatureSheet(excel, excelApp, H_Tabel, month_, year_, [this](int done, int all) {
        Button2->setText(QStringLiteral("Excel (%1 из %2)").arg(done).arg(all));
        QCoreApplication::processEvents();
    });
    if (written)
        excel.ExcelVisible(true, excelApp);
    if (recNo > 0 && !H_Tabel.isEmpty())
        H_Tabel.setRecNo(recNo);
}

void TForm31::hideEvent(QHideEvent* e) {
    // The count of the last export stays on the button until the window closes.
    Button2->setText(QStringLiteral("Excel"));
    QDialog::hideEvent(e);
}

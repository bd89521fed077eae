/*
 * A modal dialog that runs every month check on the application's database connection for the
 * month and year picked. It lists the findings in a grid, exports them to a workbook and, on a
 * double click, opens the record behind a finding. findings_, month_ and year_ hold the last run.
 * showFindings redraws the grid, the label and the Excel button from them: it runs after each
 * check and once in the constructor, while month_ is still 0.
 */
#include "checks/check_window.h"

#include "app/data_module.h"
#include "app/forms.h"
#include "app/gui_services.h"
#include "app/list_grid.h"
#include "app/main_window.h"
#include "app/named_control.h"
#include "checks/findings_book.h"
#include "reports/excel_export.h"
#include "shift/shift_record.h"
#include "timesheets/household_register.h"
#include "timesheets/nomenclature_sheet.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QVBoxLayout>

TForm34::TForm34(Forms& forms) : forms_(forms) {
    setObjectName(QStringLiteral("TForm34"));
    setWindowTitle(QStringLiteral("Проверка месяца (34)"));
    setWindowIcon(QApplication::windowIcon());
    setSizeGripEnabled(true);

    ComboBox1 = makeNamed<QComboBox>(this, QStringLiteral("ComboBox1"));
    ComboBox1->addItems(monthNames());
    SpinEdit1 = makeNamed<QSpinBox>(this, QStringLiteral("SpinEdit1"));
    // These are the same year bounds the command line's --year accepts.
    SpinEdit1->setRange(1900, 9999);
    Button1 = makeNamedButton(this, QStringLiteral("Button1"), QStringLiteral("Проверить"));
    Button1->setDefault(true);
    Label1 = makeNamed<QLabel>(this, QStringLiteral("Label1"));

    // The grid takes its titles from findingColumns, the same titles the command's table and the
    // workbook use.
    StringGrid1 = makeListGrid(this, QStringLiteral("StringGrid1"), findingColumns(), {1000, 420});
    StringGrid1->setToolTip(QStringLiteral("Двойной щелчок — показать запись"));

    Button2 = makeNamedButton(this, QStringLiteral("Button2"), QStringLiteral("Excel"));
    Button3 = makeNamedButton(this, QStringLiteral("Button3"), QStringLiteral("Выход"));

    auto* top = new QHBoxLayout;
    top->addWidget(new QLabel(QStringLiteral("Месяц"), this));
    top->addWidget(ComboBox1);
    top->addWidget(new QLabel(QStringLiteral("Год"), this));
    top->addWidget(SpinEdit1);
    top->addWidget(Button1);
    top->addSpacing(12);
    top->addWidget(Label1, 1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(Button2);
    bottom->addStretch();
    bottom->addWidget(Button3);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(StringGrid1, 1);
    layout->addLayout(bottom);

    Messenger& m = forms_.services.messenger;
    connectGuarded(m, Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connectGuarded(m, Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    // The double-clicked cell also becomes the current one, so StringGrid1DblClick can go by
    // currentRow instead of the signal's arguments.
    connectGuarded(m, StringGrid1, &QTableWidget::cellDoubleClicked, this, [this] { StringGrid1DblClick(); });
    connect(Button3, &QPushButton::clicked, this, &QDialog::reject);
    showFindings();
}

void TForm34::openChecks() {
    // Only the first opening picks the month. Later openings keep whatever month, year and
    // findings were last shown.
    if (!offered_) {
        // The month about to be paid: the one before today's.
        const QDate previous = forms_.services.clock.today().addMonths(-1);
        // addMonths crosses the year, so in January this selects December (index 11) of the year
        // before.
        ComboBox1->setCurrentIndex(previous.month() - 1);
        SpinEdit1->setValue(previous.year());
        offered_ = true;
    }
    forms_.services.modal.showModal(*this);
}

void TForm34::Button1Click() {
    // Index 0 is January, so month is 1 to 12.
    const int month = ComboBox1->currentIndex() + 1;
    const int year = SpinEdit1->value();
    QApplication::setOverrideCursor(Qt::WaitCursor);
    // The destructor restores the cursor on every way out of this method, including an exception
    // from checkMonth.
    struct Restore {
        ~Restore() { QApplication::restoreOverrideCursor(); }
    } restore;
    findings_ = checkMonth(forms_.DataModule6->ADO_DB, year, month);
    // month_ and year_ change only after checkMonth returns, so a check that throws leaves the
    // previous findings and label as they were.
    month_ = month;
    year_ = year;
    showFindings();
}

void TForm34::showFindings() {
    // Dropping to zero rows first deletes every old item before the new row count is set.
    StringGrid1->setRowCount(0);
    StringGrid1->setRowCount(static_cast<int>(findings_.size()));
    int row = 0;
    for (const Finding& f : findings_) {
        const QStringList cells = findingCells(f);
        for (int c = 0; c < cells.size(); ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            // Columns 2 and 4 hold the worker's number and the shift, so they are right-aligned
            // like numbers.
            if (c == 2 || c == 4)
                item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            StringGrid1->setItem(row, c, item);
        }
        ++row;
    }
    StringGrid1->resizeColumnsToContents();
    // month_ is 0 only before the first check.
    if (month_ == 0)
        Label1->setText(QStringLiteral("Выберите месяц и нажмите «Проверить»"));
    else if (findings_.empty())
        Label1->setText(QStringLiteral("За %1 замечаний нет").arg(workbookMonth(month_, year_)));
    else
        Label1->setText(QStringLiteral("За %1 замечаний: %2").arg(workbookMonth(month_, year_)).arg(findings_.size()));
    // Export is offered only when there is something to write; Button2Click also checks this
    // itself.
    Button2->setEnabled(!findings_.empty());
    if (!findings_.empty())
        StringGrid1->selectRow(0);
}

void TForm34::StringGrid1DblClick() {
    // currentRow is -1 with no current cell. The bound also guards against a grid that has more
    // rows than findings_.
    const int row = StringGrid1->currentRow();
    if (row < 0 || row >= static_cast<int>(findings_.size()))
        return;
    const Finding& f = findings_[static_cast<size_t>(row)];
    // A household finding opens Form25 on the finding's day, without picking any record.
    if (f.household) {
        forms_.Form25->openForDay(f.date);
        return;
    }
    // The first record id is the one shown. A finding with no ids, such as a time-sheet day over
    // 24 hours, passes 0.
    const int record = f.records.empty() ? 0 : f.records.front();
    int shift = f.shift;
    if (shift == 0 && record != 0) {
        // A finding about the whole day: the log opens on its first record's shift.
        if (const auto stored = readShiftRecord(forms_.DataModule6->ADO_DB, record))
            shift = stored->record.shift;
    }
    // The log is the main window behind: this window makes way for it and keeps its findings.
    accept();
    forms_.Form1->showRecord(f.date, shift, record);
}

void TForm34::Button2Click() {
    if (findings_.empty())
        return;
    ExcelApp book;
    ExcelExport excel(ExcelExport::Variant::Formatted, forms_.services.messenger, forms_.services.spreadsheet);
    // ExcelOpen returns -1 on failure, and then nothing is written.
    if (excel.ExcelOpen(QString(), book, checksBookTitle(month_, year_)) == -1)
        return;
    if (!writeFindingsBook(excel, book, findings_, month_, year_))
        return;
    // The book is shown only after every finding is written; a failed write returns before this
    // point.
    excel.ExcelVisible(true, book);
}

/*
 * A dialog showing the change history either of a period, narrowed by worker, table and desk, or
 * of one record, and exporting what it shows to a workbook. Both openers first check that the
 * database keeps the history, then refresh the filters, fill the grid and show the dialog modally.
 * The grid is filled only by `showEntries`, which keeps the lines in `lines_` for the Excel
 * button, while `bookWhat_` names the workbook. `offerRecordHistory` gives any other grid a
 * context-menu action, also on Ctrl+H, that opens this dialog for its current record.
 */
#include "history/history_window.h"

#include "app/data_module.h"
#include "app/forms.h"
#include "app/gui_services.h"
#include "app/list_grid.h"
#include "app/named_control.h"
#include "app/services.h"
#include "closing/month_close.h"
#include "reports/excel_export.h"

#include <QAction>
#include <QApplication>
#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeySequence>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QTableWidget>
#include <QVBoxLayout>
#include <algorithm>

namespace {
const QString kTitle = QStringLiteral("История изменений");
// The window reads at most this many writes of a period, the newest; the headless command has
// no such bound.
constexpr int kMostEntries = 5000;

QDateEdit* dateBox(QWidget* parent, const QString& name) {
    auto* box = makeNamed<QDateEdit>(parent, name);
    box->setCalendarPopup(true);
    box->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    return box;
}
} // namespace

TForm33::TForm33(Forms& forms) : forms_(forms) {
    setObjectName(QStringLiteral("TForm33"));
    setWindowTitle(kTitle);
    setWindowIcon(QApplication::windowIcon());
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint);

    DateFrom = dateBox(this, QStringLiteral("DateFrom"));
    DateTo = dateBox(this, QStringLiteral("DateTo"));
    WorkerBox = makeNamed<QComboBox>(this, QStringLiteral("WorkerBox"));
    WorkerBox->setMinimumWidth(220);
    WorkerBox->setMaxVisibleItems(25);
    TableBox = makeNamed<QComboBox>(this, QStringLiteral("TableBox"));
    // An empty string as data means every table, which is what an empty `HistoryFilter::table`
    // takes.
    TableBox->addItem(QStringLiteral("Все таблицы"), QString());
    for (const HistoryTableName& t : historyTables())
        TableBox->addItem(t.caption, t.table);
    DeskEdit = makeNamed<QLineEdit>(this, QStringLiteral("DeskEdit"));
    DeskEdit->setPlaceholderText(QStringLiteral("все"));
    DeskEdit->setMaximumWidth(140);
    ShowButton = makeNamedButton(this, QStringLiteral("ShowButton"), QStringLiteral("Показать"));
    RecordLabel = makeNamed<QLabel>(this, QStringLiteral("RecordLabel"));
    RecordLabel->setVisible(false);
    QFont bold = RecordLabel->font();
    bold.setBold(true);
    RecordLabel->setFont(bold);

    HistoryGrid = makeListGrid(this, QStringLiteral("HistoryGrid"), historyColumnTitles(), {1290, 460});
    HistoryGrid->setAlternatingRowColors(true);
    HistoryGrid->setWordWrap(false);
    HistoryGrid->verticalHeader()->setDefaultSectionSize(HistoryGrid->fontMetrics().height() + 6);
    HistoryGrid->horizontalHeader()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    // One width per column title; the loop indexes this array by column, so the grid must have no
    // more than nine columns.
    const int widths[] = {150, 110, 140, 90, 250, 110, 120, 140, 140};
    for (int c = 0; c < HistoryGrid->columnCount(); ++c)
        HistoryGrid->setColumnWidth(c, widths[c]);

    StateLabel = makeNamed<QLabel>(this, QStringLiteral("StateLabel"));
    ExcelButton = makeNamedButton(this, QStringLiteral("ExcelButton"), QStringLiteral("Excel"));
    ExitButton = makeNamedButton(this, QStringLiteral("ExitButton"), QStringLiteral("Выход"));

    auto* filters = new QHBoxLayout;
    auto label = [this](const QString& text, QWidget* buddy) {
        auto* l = new QLabel(text, this);
        // The buddy lets the label pass focus to its box.
        l->setBuddy(buddy);
        return l;
    };
    filters->addWidget(label(QStringLiteral("Период с"), DateFrom));
    filters->addWidget(DateFrom);
    filters->addWidget(label(QStringLiteral("по"), DateTo));
    filters->addWidget(DateTo);
    filters->addSpacing(12);
    filters->addWidget(label(QStringLiteral("Работник"), WorkerBox));
    filters->addWidget(WorkerBox);
    filters->addSpacing(12);
    filters->addWidget(label(QStringLiteral("Таблица"), TableBox));
    filters->addWidget(TableBox);
    filters->addSpacing(12);
    filters->addWidget(label(QStringLiteral("Рабочее место"), DeskEdit));
    filters->addWidget(DeskEdit);
    filters->addStretch();
    filters->addWidget(ShowButton);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(StateLabel);
    bottom->addStretch();
    bottom->addWidget(ExcelButton);
    bottom->addWidget(ExitButton);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(filters);
    layout->addWidget(RecordLabel);
    layout->addWidget(HistoryGrid);
    layout->addLayout(bottom);

    Messenger& m = forms_.services.messenger;
    connectGuarded(m, ShowButton, &QPushButton::clicked, this, [this] { ShowButtonClick(); });
    connectGuarded(m, ExcelButton, &QPushButton::clicked, this, [this] { ExcelButtonClick(); });
    connect(ExitButton, &QPushButton::clicked, this, &QDialog::reject);
    // Enter in a filter shows the period as "Показать" does.
    ShowButton->setDefault(true);
}

// Otherwise the user is told why and the caller opens nothing.
bool TForm33::available() {
    if (historyAvailable(forms_.DataModule6->ADO_DB))
        return true;
    forms_.services.messenger.error(monthCloseMissingText(), kTitle);
    return false;
}

void TForm33::fillFilters() {
    // The workers are read once per opening: a worker added meanwhile is there the next time.
    const qint64 chosen = WorkerBox->currentData().toLongLong();
    WorkerBox->clear();
    WorkerBox->addItem(QStringLiteral("Все работники"), qint64(0));
    for (const HistoryWorker& w : historyWorkers(forms_.DataModule6->ADO_DB))
        WorkerBox->addItem(w.name.isEmpty() ? QString::number(w.id) : w.name, w.id);
    WorkerBox->setCurrentIndex(std::max(0, WorkerBox->findData(chosen)));
    // The dates are set only on the first opening, so later openings keep the user's last period.
    // On 17.03.2024 the default is 01.03.2024–17.03.2024.
    if (!filled_) {
        const QDate today = forms_.services.clock.today();
        DateFrom->setDate(QDate(today.year(), today.month(), 1));
        DateTo->setDate(today);
        filled_ = true;
    }
}

void TForm33::openForPeriod() {
    if (!available())
        return;
    fillFilters();
    // Also hides the record label left by an earlier `openForRecord`.
    ShowButtonClick();
    forms_.services.modal.showModal(*this);
}

void TForm33::openForRecord(const QString& table, qint64 row) {
    if (!available())
        return;
    fillFilters();
    // For example "Смены № 42".
    const QString what = QStringLiteral("%1 № %2").arg(historyTableCaption(table)).arg(row);
    RecordLabel->setText(QStringLiteral("История записи: ") + what);
    RecordLabel->setVisible(true);
    bookWhat_ = what;
    // A record's history is not bounded, so it is never reported as cut.
    showEntries(recordHistory(forms_.DataModule6->ADO_DB, table, row), false);
    forms_.services.modal.showModal(*this);
}

void TForm33::ShowButtonClick() {
    if (DateTo->date() < DateFrom->date()) {
        forms_.services.messenger.error(QStringLiteral("Конец периода раньше его начала."), kTitle);
        return;
    }
    HistoryFilter filter;
    filter.from = DateFrom->date();
    filter.to = DateTo->date();
    filter.worker = WorkerBox->currentData().toLongLong();
    filter.table = TableBox->currentData().toString();
    filter.desk = DeskEdit->text();
    // One more than the bound is asked for. Since entries come newest first, a 5001st entry proves
    // older ones exist; it is dropped and the state line says the list was cut.
    filter.limit = kMostEntries + 1;
    std::vector<HistoryEntry> entries = periodHistory(forms_.DataModule6->ADO_DB, filter);
    const bool cut = entries.size() > static_cast<size_t>(kMostEntries);
    if (cut)
        entries.resize(kMostEntries);
    RecordLabel->setVisible(false);
    bookWhat_ = workbookPeriod(filter.from, filter.to.addDays(1));
    showEntries(entries, cut);
}

void TForm33::showEntries(const std::vector<HistoryEntry>& entries, bool cut) {
    lines_ = historyLines(entries);
    // The lines of one write after its first say only their field: the rest is greyed.
    std::vector<bool> first;
    first.reserve(lines_.size());
    for (const HistoryEntry& e : entries)
        for (size_t i = 0; i < std::max<size_t>(1, e.fields.size()); ++i)
            first.push_back(i == 0);
    const QColor grey = palette().color(QPalette::Disabled, QPalette::Text);
    // Repainting is held off while thousands of items are set.
    HistoryGrid->setUpdatesEnabled(false);
    HistoryGrid->clearContents();
    HistoryGrid->setRowCount(static_cast<int>(lines_.size()));
    for (int r = 0; r < static_cast<int>(lines_.size()); ++r) {
        const HistoryLine& l = lines_[static_cast<size_t>(r)];
        const QString cells[] = {l.when, l.who, l.desk, l.table, l.record, l.action, l.field, l.was, l.became};
        for (int c = 0; c < 9; ++c) {
            auto* item = new QTableWidgetItem(cells[c]);
            // Old and new values get a tooltip because word wrap is off and long values are cut at
            // the column's width.
            if (c >= 7 && !cells[c].isEmpty())
                item->setToolTip(cells[c]);
            // Continuation lines grey only when, who, desk, table, record and action; field, was
            // and became stay plain.
            if (c < 6 && !first[static_cast<size_t>(r)])
                item->setForeground(grey);
            HistoryGrid->setItem(r, c, item);
        }
    }
    HistoryGrid->setUpdatesEnabled(true);
    if (!lines_.empty())
        HistoryGrid->selectRow(0);
    QString state = entries.empty() ? QStringLiteral("Изменений нет")
                                    : QStringLiteral("Изменений: %1, строк: %2").arg(entries.size()).arg(lines_.size());
    if (cut)
        state = QStringLiteral("Показаны последние %1 изменений: сузьте период или выберите работника, таблицу")
                    .arg(kMostEntries);
    StateLabel->setText(state);
    // `ExcelButtonClick` repeats this emptiness check.
    ExcelButton->setEnabled(!lines_.empty());
}

void TForm33::ExcelButtonClick() {
    if (lines_.empty())
        return;
    ExcelApp book;
    ExcelExport excel(ExcelExport::Variant::Formatted, forms_.services.messenger, forms_.services.spreadsheet);
    if (excel.ExcelOpen(QString(), book, workbookTitle(kTitle, bookWhat_)) == -1)
        return;
    // The book stays hidden while it is written and is shown only when every write succeeded.
    excel.ExcelVisible(false, book);
    if (writeHistoryWorkbook(excel, book, lines_))
        excel.ExcelVisible(true, book);
}

void offerRecordHistory(QAbstractItemView* grid, Forms& forms, const QString& table,
                        const std::function<qint64()>& record) {
    // `Qt::WidgetShortcut` makes Ctrl+H work only while this grid has focus. `ActionsContextMenu`
    // replaces the grid's right-click menu with its actions, this one among them.
    auto* item = new QAction(kTitle, grid);
    item->setObjectName(QStringLiteral("HistoryAction"));
    item->setShortcut(QKeySequence(QStringLiteral("Ctrl+H")));
    item->setShortcutContext(Qt::WidgetShortcut);
    item->setShortcutVisibleInContextMenu(true);
    grid->addAction(item);
    grid->setContextMenuPolicy(Qt::ActionsContextMenu);
    Forms* f = &forms;
    // `record` is called only when the action fires, so it reads the grid's current record at that
    // moment. An id of 0 opens nothing, and neither does a missing `Form33`.
    QObject::connect(item, &QAction::triggered, grid, [f, table, record] {
        guarded(f->services.messenger, [&] {
            if (const qint64 id = record(); id != 0 && f->Form33)
                f->Form33->openForRecord(table, id);
        });
    });
}

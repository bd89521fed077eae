/*
 * The crew dialog's behaviour. The constructor builds the operation, workers and crew panes and
 * wires buttons and keys. openFor resets all state for a shift log context, fills the workers list
 * from the database and shows the dialog modally. Picking an operation sets the price, the norms
 * and whether the colour column shows. Adding, removing, splitting and the hours button edit grid
 * rows and then call showSums, which rewrites each Sum cell and the totals. Saving gathers the
 * rows into a Crew for saveCrew, and the dialog closes only on Saved.
 */
#include "crew/crew_window.h"

#include "app/data_module.h"
#include "app/field_guard.h"
#include "app/forms.h"
#include "app/gui_services.h"
#include "app/keys.h"
#include "app/named_control.h"
#include "crew/crew_steps.h"
#include "data/connection.h"
#include "data/number_text.h"
#include "refbooks/operation_prices_list.h"

#include <QEvent>
#include <QFont>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QStyledItemDelegate>
#include <QTableWidget>
#include <QVBoxLayout>
#include <set>

namespace {
const QString kTitle = QStringLiteral("Бригада");
const QString kErrorTitle = QStringLiteral("Ошибка");

// The digits a crew cell takes: as many as every value of that many fits its column.
int cellDigits(int column) { return column == TForm35::Quantity || column == TForm35::Colour ? 9 : 4; }

// The crew's number cells take digits only, no more than their column holds.
class DigitsDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    // Only a line editor gets the validator, which is parented to the editor and goes with it. The
    // pattern allows zero digits, so a cell may be emptied; for a Quantity cell it reads
    // "[0-9]{0,9}".
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        QWidget* editor = QStyledItemDelegate::createEditor(parent, option, index);
        if (auto* line = qobject_cast<QLineEdit*>(editor)) {
            line->setValidator(new QRegularExpressionValidator(
                QRegularExpression(QStringLiteral("[0-9]{0,%1}").arg(cellDigits(index.column()))), line));
        }
        return editor;
    }
};

// Rounded to four decimal places before the locale formats it.
QString shown(const Decimal& value) { return localeGeneral(value.rounded(4)); }

// An empty text for a cell that has no item, the trimmed text otherwise.
QString cellText(const QTableWidget* grid, int row, int column) {
    const QTableWidgetItem* item = grid->item(row, column);
    return item ? item->text().trimmed() : QString();
}

// Shift 4 gets a caption of its own; any other shift is shown by its number.
QString shiftCaption(int shift) {
    return shift == 4 ? QStringLiteral("переработка") : QStringLiteral("смена №%1").arg(shift);
}
} // namespace

TForm35::TForm35(Forms& forms) : forms_(forms) {
    setObjectName(QStringLiteral("TForm35"));
    setWindowTitle(kTitle);
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint | Qt::WindowMaximizeButtonHint);
    Messenger& m = forms_.services.messenger;

    LabelDay = makeNamed<QLabel>(this, QStringLiteral("LabelDay"));
    QFont bold = LabelDay->font();
    bold.setBold(true);
    LabelDay->setFont(bold);
    auto* operBox = makeNamed<QGroupBox>(this, QStringLiteral("GroupOper"), QStringLiteral("Операция"));
    EditOper = makeNamed<QLineEdit>(operBox, QStringLiteral("EditOper"));
    EditOper->setReadOnly(true);
    EditOper->setMinimumWidth(360);
    // Lets eventFilter see mouse presses on the read-only operation box, so a click opens the
    // picker.
    EditOper->installEventFilter(this);
    ButtonOper = makeNamedButton(operBox, QStringLiteral("ButtonOper"), QStringLiteral("..."));
    EditPrice = makeNamed<QLineEdit>(operBox, QStringLiteral("EditPrice"));
    EditPrice->setReadOnly(true);
    EditPrice->setMaximumWidth(120);
    PriceWhy = makeNamed<QLabel>(operBox, QStringLiteral("PriceWhy"));
    PriceWhy->setWordWrap(true);
    PriceWhy->setTextInteractionFlags(Qt::TextSelectableByMouse);
    auto* operRow = new QHBoxLayout;
    operRow->addWidget(EditOper, 1);
    operRow->addWidget(ButtonOper);
    auto* priceRow = new QHBoxLayout;
    priceRow->addWidget(new QLabel(QStringLiteral("Цена итог"), operBox));
    priceRow->addWidget(EditPrice);
    priceRow->addStretch();
    auto* operLayout = new QVBoxLayout(operBox);
    operLayout->addLayout(operRow);
    operLayout->addLayout(priceRow);
    operLayout->addWidget(PriceWhy);

    auto* workersBox = makeNamed<QGroupBox>(this, QStringLiteral("GroupWorkers"), QStringLiteral("Рабочие"));
    EditSearch = makeNamed<QLineEdit>(workersBox, QStringLiteral("EditSearch"));
    EditSearch->setPlaceholderText(QStringLiteral("Поиск по фамилии"));
    EditSearch->setClearButtonEnabled(true);
    ListWorkers = makeNamed<QListWidget>(workersBox, QStringLiteral("ListWorkers"));
    ListWorkers->setSelectionMode(QAbstractItemView::ExtendedSelection);
    ListWorkers->setMinimumWidth(240);
    ButtonAdd = makeNamedButton(workersBox, QStringLiteral("ButtonAdd"), QStringLiteral("В бригаду"));
    auto* workersLayout = new QVBoxLayout(workersBox);
    workersLayout->addWidget(EditSearch);
    workersLayout->addWidget(ListWorkers);
    workersLayout->addWidget(ButtonAdd);

    auto* crewBox = makeNamed<QGroupBox>(this, QStringLiteral("GroupCrew"), kTitle);
    GridCrew = makeNamed<QTableWidget>(crewBox, QStringLiteral("GridCrew"));
    GridCrew->setColumnCount(ColumnCount);
    GridCrew->setHorizontalHeaderLabels({QStringLiteral("Фамилия И.О."), QStringLiteral("Кол-во"),
                                         QStringLiteral("Брак"), QStringLiteral("Цвет"), QStringLiteral("Часы"),
                                         QStringLiteral("Сумма")});
    // Set for every column, but Fio and Sum cells are made non-editable, so in practice only the
    // number cells get an editor.
    GridCrew->setItemDelegate(new DigitsDelegate(GridCrew));
    GridCrew->setSelectionBehavior(QAbstractItemView::SelectRows);
    GridCrew->horizontalHeader()->setSectionResizeMode(Fio, QHeaderView::Stretch);
    GridCrew->verticalHeader()->setVisible(false);
    GridCrew->setMinimumSize(560, 300);
    ButtonRemove = makeNamedButton(crewBox, QStringLiteral("ButtonRemove"), QStringLiteral("Убрать"));
    EditTotal = makeNamed<QLineEdit>(crewBox, QStringLiteral("EditTotal"));
    // The total is at most 9 digits, so ButtonSplitClick can read it with toLongLong without
    // overflow.
    guardField(*EditTotal, m, QStringLiteral("Всего"), 9, FieldText::Digits);
    EditTotal->setMaximumWidth(100);
    ButtonSplit = makeNamedButton(crewBox, QStringLiteral("ButtonSplit"), QStringLiteral("Разделить поровну"));
    EditHours = makeNamed<QLineEdit>(crewBox, QStringLiteral("EditHours"));
    guardField(*EditHours, m, QStringLiteral("Часы"), 4, FieldText::Digits);
    EditHours->setMaximumWidth(60);
    ButtonHours = makeNamedButton(crewBox, QStringLiteral("ButtonHours"), QStringLiteral("Часы всем"));
    LabelSum = makeNamed<QLabel>(crewBox, QStringLiteral("LabelSum"));
    auto* split = new QHBoxLayout;
    split->addWidget(new QLabel(QStringLiteral("Всего шт."), crewBox));
    split->addWidget(EditTotal);
    split->addWidget(ButtonSplit);
    split->addSpacing(16);
    split->addWidget(new QLabel(QStringLiteral("Часы"), crewBox));
    split->addWidget(EditHours);
    split->addWidget(ButtonHours);
    split->addStretch();
    split->addWidget(ButtonRemove);
    auto* crewLayout = new QVBoxLayout(crewBox);
    crewLayout->addWidget(GridCrew);
    crewLayout->addLayout(split);
    crewLayout->addWidget(LabelSum);

    ButtonSave = makeNamedButton(this, QStringLiteral("ButtonSave"), QStringLiteral("Записать"));
    ButtonCancel = makeNamedButton(this, QStringLiteral("ButtonCancel"), QStringLiteral("Отмена"));
    auto* middle = new QHBoxLayout;
    middle->addWidget(workersBox, 1);
    middle->addWidget(crewBox, 3);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ButtonSave);
    buttons->addWidget(ButtonCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(LabelDay);
    layout->addWidget(operBox);
    layout->addLayout(middle, 1);
    layout->addLayout(buttons);

    connect(EditSearch, &QLineEdit::textChanged, this, [this] { filterWorkers(); });
    // showSums writes the Sum cells itself and sets writingSums_ while it does; without this check
    // each of those writes would call showSums again.
    connect(GridCrew, &QTableWidget::itemChanged, this, [this] {
        if (!writingSums_)
            showSums();
    });
    connectGuarded(m, ButtonOper, &QPushButton::clicked, this, [this] { ButtonOperClick(); });
    connectGuarded(m, ButtonAdd, &QPushButton::clicked, this, [this] { ButtonAddClick(); });
    connectGuarded(m, ListWorkers, &QListWidget::itemActivated, this, [this] { ButtonAddClick(); });
    connectGuarded(m, ButtonRemove, &QPushButton::clicked, this, [this] { ButtonRemoveClick(); });
    connectGuarded(m, ButtonSplit, &QPushButton::clicked, this, [this] { ButtonSplitClick(); });
    connectGuarded(m, ButtonHours, &QPushButton::clicked, this, [this] { ButtonHoursClick(); });
    connectGuarded(m, ButtonSave, &QPushButton::clicked, this, [this] { ButtonSaveClick(); });
    // Cancel rejects with no checks; nothing has been written before Save, so nothing needs
    // undoing.
    connect(ButtonCancel, &QPushButton::clicked, this, &QDialog::reject);

    const auto key = [](const char* text) { return QKeySequence(QString::fromUtf8(text)); };
    pressOnKeys(ButtonOper, {key("F4")});
    pressOnKeys(ButtonAdd, {key("Alt+Б")});
    // Enter in the search box adds the selected or current worker, so a worker can be found and
    // added without the mouse.
    pressOnKeys(ButtonAdd, {key("Enter"), key("Return")}, EditSearch);
    // Del removes rows only while the grid has focus.
    pressOnKeys(ButtonRemove, {key("Del")}, GridCrew);
    pressOnKeys(ButtonSplit, {key("Alt+Р")});
    pressOnKeys(ButtonHours, {key("Alt+Ч")});
    pressOnKeys(ButtonSave, {key("Ctrl+Return"), key("Alt+З")});
    tabLeavesGrid(GridCrew);
}

TForm35::~TForm35() = default;

// Every field is reset, so a dialog opened again starts with an empty crew and no operation; the
// colour column stays hidden until a painting operation is picked.
void TForm35::openFor(const ShiftLogContext& context) {
    context_ = context;
    operId_ = 0;
    productId_ = 0;
    price_ = Decimal();
    colourNeeded_ = false;
    norms_.reset();
    for (QLineEdit* e : {EditOper, EditPrice, EditSearch, EditTotal})
        e->clear();
    EditHours->setText(QStringLiteral("0"));
    PriceWhy->clear();
    GridCrew->setRowCount(0);
    GridCrew->setColumnHidden(Colour, true);
    LabelDay->setText(QStringLiteral("%1, %2%3")
                          .arg(context.date.toString(QStringLiteral("dd.MM.yyyy")), shiftCaption(context.shift),
                               context.dayOff ? QStringLiteral(", выходной") : QString()));
    ListWorkers->clear();
    // The list is read from the database each time the dialog opens; each item's UserRole holds
    // the worker id, which ButtonAddClick and members read back.
    for (const CrewCandidate& w : crewCandidates(forms_.DataModule6->ADO_DB)) {
        auto* item = new QListWidgetItem(w.fio, ListWorkers);
        item->setData(Qt::UserRole, w.id);
    }
    showSums();
    ButtonOper->setFocus();
    forms_.services.modal.showModal(*this);
}

bool TForm35::eventFilter(QObject* watched, QEvent* e) {
    // A click into the operation's box picks, as in the shift record dialog.
    if (watched == EditOper && e->type() == QEvent::MouseButtonPress)
        guarded(forms_.services.messenger, [this] { ButtonOperClick(); });
    // The event is always passed on, so the press still reaches the line edit.
    return QDialog::eventFilter(watched, e);
}

// After pickOperation returns, the colour column, the price text and the sums follow operId_ and
// colourNeeded_ as they now stand.
void TForm35::ButtonOperClick() {
    forms_.Form4->pickOperation(operId_, [this](const PickedOperation& oper) {
        operId_ = oper.id;
        productId_ = oper.productId;
        // Priced as the shift record dialog prices one record for the same day and shift.
        price_ = shiftRecordPrice(oper.price, context_.dayOff, context_.shift);
        norms_ = readPriceNorms(forms_.DataModule6->ADO_DB, oper.id);
        EditOper->setText(oper.description);
        colourNeeded_ = paintingOperation(oper.description);
    });
    GridCrew->setColumnHidden(Colour, !colourNeeded_);
    // The price box stays blank while no operation is picked.
    EditPrice->setText(operId_ != 0 ? shown(price_) : QString());
    showSums();
}

// An empty search shows everyone. Otherwise the match is a case-insensitive part of the name, and
// hidden items are deselected, so a selection never adds a worker the user cannot see.
void TForm35::filterWorkers() {
    const QString part = EditSearch->text().trimmed();
    for (int i = 0; i < ListWorkers->count(); ++i) {
        QListWidgetItem* item = ListWorkers->item(i);
        const bool match = part.isEmpty() || item->text().contains(part, Qt::CaseInsensitive);
        item->setHidden(!match);
        if (!match)
            item->setSelected(false);
    }
}

// Workers already in the grid are collected first, so a worker can join the crew only once.
void TForm35::ButtonAddClick() {
    std::set<int> inCrew;
    for (int row = 0; row < GridCrew->rowCount(); ++row)
        inCrew.insert(GridCrew->item(row, Fio)->data(Qt::UserRole).toInt());
    QList<QListWidgetItem*> chosen = ListWorkers->selectedItems();
    // With nothing selected, the current item is used if it is visible, as when Enter is pressed
    // in the search box.
    if (chosen.isEmpty() && ListWorkers->currentItem() && !ListWorkers->currentItem()->isHidden())
        chosen << ListWorkers->currentItem();
    // In the list's order, whatever order they were clicked in.
    std::sort(chosen.begin(), chosen.end(),
              [this](QListWidgetItem* a, QListWidgetItem* b) { return ListWorkers->row(a) < ListWorkers->row(b); });
    // Held for the whole loop, so no itemChanged raised while a row is half built reaches
    // showSums, which needs every row's Sum cell.
    writingSums_ = true;
    for (QListWidgetItem* worker : chosen) {
        const int id = worker->data(Qt::UserRole).toInt();
        // insert(id).second is false for a worker already in the crew, so that worker is skipped.
        if (worker->isHidden() || !inCrew.insert(id).second)
            continue;
        const int row = GridCrew->rowCount();
        GridCrew->insertRow(row);
        auto* fio = new QTableWidgetItem(worker->text());
        fio->setData(Qt::UserRole, id);
        fio->setFlags(fio->flags() & ~Qt::ItemIsEditable);
        GridCrew->setItem(row, Fio, fio);
        // Indexed by column in the Column order: Rejects starts at "0", Hours takes the hours
        // typed for everyone, and Quantity and Colour start empty.
        const QString typed[] = {{}, {}, QStringLiteral("0"), {}, EditHours->text().trimmed(), {}};
        for (int column = Quantity; column < ColumnCount; ++column) {
            auto* cell = new QTableWidgetItem(typed[column]);
            cell->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            // Sum is computed by showSums and never typed.
            if (column == Sum)
                cell->setFlags(cell->flags() & ~Qt::ItemIsEditable);
            GridCrew->setItem(row, column, cell);
        }
    }
    writingSums_ = false;
    ListWorkers->clearSelection();
    showSums();
}

void TForm35::ButtonRemoveClick() {
    // selectedIndexes gives one index per selected cell; the set keeps each row once and in
    // descending order, so removing a row never shifts the rows still to be removed.
    std::set<int, std::greater<>> rows;
    for (const QModelIndex& index : GridCrew->selectionModel()->selectedIndexes())
        rows.insert(index.row());
    if (rows.empty() && GridCrew->currentRow() >= 0)
        rows.insert(GridCrew->currentRow());
    for (int row : rows)
        GridCrew->removeRow(row);
    showSums();
}

// Nothing happens with an empty total or an empty crew. A total of 10 over 3 rows gives 4, 3, 3,
// the extra pieces going to the first rows.
void TForm35::ButtonSplitClick() {
    const QString total = EditTotal->text().trimmed();
    if (total.isEmpty() || GridCrew->rowCount() == 0)
        return;
    const QList<long long> shares = splitEvenly(total.toLongLong(), GridCrew->rowCount());
    writingSums_ = true;
    for (int row = 0; row < GridCrew->rowCount(); ++row)
        GridCrew->item(row, Quantity)->setText(QString::number(shares[row]));
    writingSums_ = false;
    showSums();
}

// The typed hours go to every row, even when the field is empty, which clears each Hours cell.
void TForm35::ButtonHoursClick() {
    const QString hours = EditHours->text().trimmed();
    writingSums_ = true;
    for (int row = 0; row < GridCrew->rowCount(); ++row)
        GridCrew->item(row, Hours)->setText(hours);
    writingSums_ = false;
    showSums();
}

// An empty or unreadable cell counts as zero. Each row's sum is (quantity − rejects) × price, so
// quantity 10 and rejects 2 at a price of 1.5 gives 12; the label shows the same sum for the whole
// crew.
void TForm35::showSums() {
    writingSums_ = true;
    Decimal pieces;
    Decimal rejects;
    for (int row = 0; row < GridCrew->rowCount(); ++row) {
        const Decimal q = Decimal::parseOrZero(cellText(GridCrew, row, Quantity));
        const Decimal r = Decimal::parseOrZero(cellText(GridCrew, row, Rejects));
        pieces = pieces + q;
        rejects = rejects + r;
        GridCrew->item(row, Sum)->setText(moneyText((q - r) * price_));
    }
    writingSums_ = false;
    LabelSum->setText(QStringLiteral("Рабочих: %1; кол-во: %2; брак: %3; сумма: %4")
                          .arg(GridCrew->rowCount())
                          .arg(localeGeneral(pieces), localeGeneral(rejects), moneyText((pieces - rejects) * price_)));
    // The price explanation is shown only once the norms of a picked operation have been read.
    PriceWhy->setText(
        norms_ ? shiftRecordPriceWhy(*norms_, context_.dayOff, context_.shift, pieces.toString(), rejects.toString())
               : QString());
}

// Cells go into each member as typed and trimmed; their check waits for saveCrew.
QList<CrewMember> TForm35::members() const {
    QList<CrewMember> out;
    for (int row = 0; row < GridCrew->rowCount(); ++row) {
        CrewMember m;
        m.workerId = GridCrew->item(row, Fio)->data(Qt::UserRole).toInt();
        m.fio = cellText(GridCrew, row, Fio);
        m.quantity = cellText(GridCrew, row, Quantity);
        m.rejects = cellText(GridCrew, row, Rejects);
        m.hours = cellText(GridCrew, row, Hours);
        // An empty colour cell gives 0, which saveCrew treats as a missing colour on a painting
        // operation.
        m.colour = cellText(GridCrew, row, Colour).toInt();
        out << m;
    }
    return out;
}

// No operation and no workers are refused here, before anything reaches the database.
void TForm35::ButtonSaveClick() {
    Messenger& messenger = forms_.services.messenger;
    if (operId_ == 0) {
        messenger.error(QStringLiteral("Выберите операцию."), kErrorTitle);
        return;
    }
    if (GridCrew->rowCount() == 0) {
        messenger.error(QStringLiteral("Добавьте в бригаду рабочих."), kErrorTitle);
        return;
    }
    Crew crew;
    crew.operId = operId_;
    crew.productId = productId_;
    crew.price = price_;
    crew.colourNeeded = colourNeeded_;
    crew.shift = context_.shift;
    crew.date = context_.date;
    // The entry day comes from the services clock, not from the shift log's date.
    crew.entered = forms_.services.clock.today();
    crew.members = members();
    // The shift log and the time sheets re-read on the notice of the commit.
    const Outcome outcome = saveCrew(forms_.DataModule6->ADO_DB, crew);
    // On any other outcome nothing was written; the message names each refused worker, and the
    // dialog stays open so the rows can be corrected.
    if (outcome != Outcome::Saved) {
        messenger.error(outcome.message, kErrorTitle);
        return;
    }
    accept();
}

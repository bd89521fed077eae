/*
 * Dialog that adds, changes or copies one production record of the shift log. openFor sets Tag (1
 * add, 2 change, 3 copy), fills the boxes from readShiftRecord through prepareChange for a change
 * or copy, and shows the dialog modally. The worker and operation pickers, opened by Button3 and
 * Button4 or by a click on Edit1 and Edit2, set WorkerId, ProductId, OperId, Price, basePrice_ and
 * norms_, and showSum keeps the amount and the price derivation current. Button1Click checks the
 * boxes, builds a ShiftRecord and passes it to saveShiftRecord. It then shows any refusal, or
 * closes the dialog.
 */
#include "shift/shift_record_dialog.h"

#include "app/data_module.h"
#include "app/field_guard.h"
#include "app/forms.h"
#include "app/gui_services.h"
#include "app/named_control.h"
#include "data/connection.h"
#include "data/decimal.h"
#include "refbooks/operation_prices_list.h"
#include "refbooks/operation_prices_steps.h"
#include "refbooks/workers_list.h"
#include "shift/shift_record.h"

#include <QCheckBox>
#include <QDateEdit>
#include <QEvent>
#include <QFocusEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>
#include <stdexcept>

namespace {
// Shown when any required box is empty; the focus-out filter takes care not to refill an emptied
// box after this message.
const QString kFillAll = QStringLiteral("Все поля должны быть заполнены!");
const QString kErrorTitle = QStringLiteral("Ошибка");
// Told for the NotFound outcome; ChangedElsewhere brings its own message instead.
const QString kGone = QStringLiteral("Позиция не найдена: её удалил другой пользователь. Изменение не записано.");

// Rounded to the same 4 decimals as the stored price, then written by localeGeneral.
QString shown(const Decimal& value) { return localeGeneral(value.rounded(4)); }
} // namespace

// Edit8, Edit7 and Edit9 are read-only displays of the base price, the final price and the amount;
// the other boxes are typed or picked.
TForm11::TForm11(Forms& forms) : forms_(forms) {
    setObjectName(QStringLiteral("TForm11"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    GroupBox1 = new QGroupBox(QStringLiteral("Закрыто мастером"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));

    Edit1 = makeNamed<QLineEdit>(GroupBox1, QStringLiteral("Edit1"));
    Edit1->setReadOnly(true);
    Edit1->setMinimumWidth(320);
    Button3 = makeNamedButton(GroupBox1, QStringLiteral("Button3"), QStringLiteral("..."));
    Edit2 = makeNamed<QLineEdit>(GroupBox1, QStringLiteral("Edit2"));
    Edit2->setReadOnly(true);
    Edit2->setMinimumWidth(320);
    Button4 = makeNamedButton(GroupBox1, QStringLiteral("Button4"), QStringLiteral("..."));
    Edit3 = makeNamed<QLineEdit>(GroupBox1, QStringLiteral("Edit3"));
    Edit6 = makeNamed<QLineEdit>(GroupBox1, QStringLiteral("Edit6"));
    // Hours (Edit6) and rejects (Edit4) start at "0", so a record without either still passes the
    // empty-box check.
    Edit6->setText(QStringLiteral("0"));
    Edit5 = makeNamed<QLineEdit>(GroupBox1, QStringLiteral("Edit5"));
    DTimeP = new QDateEdit(GroupBox1);
    DTimeP->setObjectName(QStringLiteral("DTimeP"));
    DTimeP->setCalendarPopup(true);
    DTimeP->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    Edit4 = makeNamed<QLineEdit>(GroupBox1, QStringLiteral("Edit4"));
    Edit4->setText(QStringLiteral("0"));
    Edit8 = makeNamed<QLineEdit>(GroupBox1, QStringLiteral("Edit8"));
    Edit7 = makeNamed<QLineEdit>(GroupBox1, QStringLiteral("Edit7"));
    Edit9 = makeNamed<QLineEdit>(GroupBox1, QStringLiteral("Edit9"));
    for (QLineEdit* e : {Edit8, Edit7, Edit9})
        e->setReadOnly(true);
    // Quantity, colour, rejects and hours take digits only, as many as every value of that many
    // fits its column: quantity and colour are integers, rejects a smallint, and hours go into the
    // time sheet's smallint day.
    Messenger& messenger = forms_.services.messenger;
    // Worked limits: 9 digits reach at most 999999999, under the integer maximum 2147483647; 4
    // digits reach at most 9999, under the smallint maximum 32767.
    guardField(*Edit3, messenger, QStringLiteral("Кол-во"), 9, FieldText::Digits);
    guardField(*Edit5, messenger, QStringLiteral("Цвет"), 9, FieldText::Digits);
    guardField(*Edit4, messenger, QStringLiteral("Брак"), 4, FieldText::Digits);
    guardField(*Edit6, messenger, QStringLiteral("Время"), 4, FieldText::Digits);

    Label6 = makeNamed<QLabel>(GroupBox1, QStringLiteral("Label6"), QStringLiteral("Цвет"));
    auto* grid = new QGridLayout(GroupBox1);
    int row = 0;
    grid->addWidget(makeNamed<QLabel>(GroupBox1, QStringLiteral("Label1"), QStringLiteral("ФИО")), row, 0);
    grid->addWidget(Edit1, row, 1, 1, 3);
    grid->addWidget(Button3, row++, 4);
    grid->addWidget(makeNamed<QLabel>(GroupBox1, QStringLiteral("Label2"), QStringLiteral("Операция")), row, 0);
    grid->addWidget(Edit2, row, 1, 1, 3);
    grid->addWidget(Button4, row++, 4);
    grid->addWidget(makeNamed<QLabel>(GroupBox1, QStringLiteral("Label3"), QStringLiteral("Кол-во")), row, 0);
    grid->addWidget(Edit3, row, 1);
    grid->addWidget(makeNamed<QLabel>(GroupBox1, QStringLiteral("Label5"), QStringLiteral("Время")), row, 2);
    grid->addWidget(Edit6, row++, 3);
    grid->addWidget(Label6, row, 0);
    grid->addWidget(Edit5, row, 1);
    grid->addWidget(makeNamed<QLabel>(GroupBox1, QStringLiteral("Label4"), QStringLiteral("Дата")), row, 2);
    grid->addWidget(DTimeP, row++, 3);
    grid->addWidget(makeNamed<QLabel>(GroupBox1, QStringLiteral("Label7"), QStringLiteral("Брак")), row, 0);
    grid->addWidget(Edit4, row++, 1);
    grid->addWidget(makeNamed<QLabel>(GroupBox1, QStringLiteral("Label9"), QStringLiteral("Цена база")), row, 0);
    grid->addWidget(Edit8, row, 1);
    grid->addWidget(makeNamed<QLabel>(GroupBox1, QStringLiteral("Label8"), QStringLiteral("Цена итог")), row, 2);
    grid->addWidget(Edit7, row++, 3);
    grid->addWidget(makeNamed<QLabel>(GroupBox1, QStringLiteral("Label10"), QStringLiteral("Сумма")), row, 2);
    grid->addWidget(Edit9, row++, 3);
    // Wrapped under the prices, so a long derivation grows the dialog down, not across.
    PriceWhy = makeNamed<QLabel>(GroupBox1, QStringLiteral("PriceWhy"));
    PriceWhy->setWordWrap(true);
    PriceWhy->setTextInteractionFlags(Qt::TextSelectableByMouse);
    grid->addWidget(PriceWhy, row++, 0, 1, 5);

    Button1 = makeNamedButton(this, QStringLiteral("Button1"), QStringLiteral("Запись"));
    Button2 = makeNamedButton(this, QStringLiteral("Button2"), QStringLiteral("Отмена"));
    Button1->setDefault(true);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(GroupBox1);
    layout->addLayout(buttons);
    // A fixed-size constraint makes the dialog follow its contents, so it grows and shrinks with
    // the wrapped PriceWhy text.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // The filter opens the pickers on a click in Edit1 or Edit2 and runs Edit6Exit when focus
    // leaves quantity or hours.
    for (QLineEdit* e : {Edit1, Edit2, Edit3, Edit6})
        e->installEventFilter(this);

    Messenger& m = forms_.services.messenger;
    // The sum follows the pieces and the rejects as they are typed.
    for (QLineEdit* e : {Edit3, Edit4})
        connect(e, &QLineEdit::textChanged, this, [this] { showSum(); });
    connectGuarded(m, Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    connectGuarded(m, Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
    connectGuarded(m, Button4, &QPushButton::clicked, this, [this] { Button4Click(); });
}

TForm11::~TForm11() = default;

void TForm11::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Only a show the application asks for moves the focus to the worker button; a show by the
    // window system leaves the focus where it was.
    if (!e->spontaneous())
        guarded(forms_.services.messenger, [this] { FormActivate(); });
}

bool TForm11::eventFilter(QObject* watched, QEvent* e) {
    if (e->type() == QEvent::MouseButtonPress) {
        if (watched == Edit1)
            guarded(forms_.services.messenger, [this] { Button3Click(); });
        else if (watched == Edit2)
            guarded(forms_.services.messenger, [this] { Button4Click(); });
    } else if (e->type() == QEvent::FocusOut && (watched == Edit3 || watched == Edit6)) {
        // A message box or a popup taking the focus is not the user leaving the field: an emptied
        // box must stay empty after "Все поля должны быть заполнены!", not turn into a savable "0".
        const Qt::FocusReason reason = static_cast<QFocusEvent*>(e)->reason();
        if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason)
            guarded(forms_.services.messenger, [this] { Edit6Exit(); });
    }
    return QDialog::eventFilter(watched, e);
}

void TForm11::FormActivate() { Button3->setFocus(); }

// An empty colour box saves as colour 0, so clearing it for a non-painting operation keeps a
// colour from an earlier operation out of the record.
void TForm11::enableColour(bool painting) {
    // The save asks for a colour by the same rule that enabled the box, so a change whose product
    // mark names paint (but not its operation) saves without picking the operation again.
    colourNeeded_ = painting;
    if (!painting)
        Edit5->clear();
    Edit5->setEnabled(painting);
    Label6->setEnabled(painting);
}

void TForm11::openFor(const ShiftLogContext& context) {
    if (context.mode == ShiftLogContext::Mode::Add) {
        context_ = context;
        DTimeP->setDate(context.date);
        for (QLineEdit* e : {Edit1, Edit2, Edit3, Edit5})
            e->clear();
        // The dialog object is reused, so an add resets the state of the previous record; with
        // norms_ empty PriceWhy stays blank until an operation is picked.
        colourNeeded_ = false;
        basePrice_.reset();
        norms_.reset();
        storedPrice_.reset();
        Edit8->clear();
        PriceWhy->clear();
        Edit4->setText(QStringLiteral("0"));
        Edit6->setText(QStringLiteral("0"));
        setWindowTitle(QStringLiteral("Заведение новой позиции (11)"));
        Tag = 1;
        forms_.services.modal.showModal(*this);
        return;
    }
    const std::optional<ShiftRecordView> view = readShiftRecord(forms_.DataModule6->ADO_DB, context.recordId);
    // A record deleted since the list was read opens nothing.
    if (!view)
        return;
    context_ = context;
    Tag = context.mode == ShiftLogContext::Mode::Copy ? 3 : 2;
    // Kept for Button1Click, which sends it only with a change so saveShiftRecord can refuse a
    // record another desk changed meanwhile.
    asRead_ = view->record.asRead;
    prepareChange(*view);
    forms_.services.modal.showModal(*this);
    // Tag is 3 only while the copy is open; after the modal call returns it is 0.
    if (Tag == 3)
        Tag = 0;
}

void TForm11::prepareChange(const ShiftRecordView& view) {
    const ShiftRecord& r = view.record;
    setWindowTitle(QStringLiteral("Изменение данных о позиции (11)"));
    Price = r.price;
    Edit7->setText(shown(Price));
    DTimeP->setDate(r.date);
    Edit1->setText(view.fio);
    Edit2->setText(operationText(view.mark, view.kind, view.naimen));
    Edit3->setText(r.quantity);
    Edit4->setText(r.rejects);
    WorkerId = r.workerId;
    ProductId = r.productId;
    OperId = r.operId;
    // The norms are read anew, so Edit8 shows today's lowest norm price while Price and
    // storedPrice_ keep the stored price; shiftRecordPriceWhy then shows both when they differ.
    norms_ = readPriceNorms(forms_.DataModule6->ADO_DB, OperId);
    basePrice_ = norms_->lowest;
    storedPrice_ = r.price;
    Edit8->setText(shown(*basePrice_));
    showSum();
    Edit6->setText(r.hours);
    // The change looks at the operation kind alone, not at the whole description.
    const bool painting = paintingOperation(view.kind);
    enableColour(painting);
    if (painting)
        Edit5->setText(view.colourText);
}

void TForm11::Button3Click() {
    forms_.Form5->pickWorker(1, [this](const PickedWorker& worker) {
        Edit1->setText(worker.fio);
        WorkerId = worker.id;
    });
}

// Picks an operation for the record and then refreshes the colour box and the price boxes.
void TForm11::Button4Click() {
    // Adding starts on the list's first row, a change or copy on the record's operation price.
    int standOn = 0;
    // The stand-on operation is read from the stored record, so it is the saved operation even
    // after earlier picks in this dialog changed OperId.
    if (Tag != 1 && context_.recordId != 0) {
        if (const std::optional<ShiftRecordView> view = readShiftRecord(forms_.DataModule6->ADO_DB, context_.recordId))
            standOn = view->record.operId;
    }
    forms_.Form4->pickOperation(standOn, [this](const PickedOperation& oper) {
        ProductId = oper.productId;
        OperId = oper.id;
        // Price comes from the picked operation's price, the log's day-off flag and shift: a price
        // of 10 on a day off in shift 3 gives 24. storedPrice_ is dropped because the price now
        // comes from the norms.
        Price = shiftRecordPrice(oper.price, context_.dayOff, context_.shift);
        basePrice_ = oper.price;
        norms_ = readPriceNorms(forms_.DataModule6->ADO_DB, oper.id);
        storedPrice_.reset();
        Edit2->setText(oper.description);
    });
    // Uses Edit2's text as it stands when pickOperation returns, the whole description, unlike
    // prepareChange, which looks at the kind alone.
    enableColour(paintingOperation(Edit2->text()));
    Edit6Exit();
}

// Empty hours and quantity become "0" but empty rejects stay empty, so Button1Click still refuses
// them; then the prices and the amount are redrawn.
void TForm11::Edit6Exit() {
    if (Edit6->text().isEmpty())
        Edit6->setText(QStringLiteral("0"));
    if (Edit3->text().isEmpty())
        Edit3->setText(QStringLiteral("0"));
    Edit7->setText(shown(Price));
    // The base price of the operation chosen, not of whatever row the price list was left on.
    Edit8->setText(basePrice_ ? shown(*basePrice_) : QString());
    showSum();
}

void TForm11::showSum() {
    // Amount = (quantity − rejects) × Price, with an empty box read as 0: 5 pieces, 1 reject at 24
    // gives (5 − 1) × 24 = 96.
    Edit9->setText(shown((Decimal::parseOrZero(Edit3->text()) - Decimal::parseOrZero(Edit4->text())) * Price));
    // With no norms known (an add before an operation is picked) the derivation stays blank.
    PriceWhy->setText(norms_ ? shiftRecordPriceWhy(*norms_, context_.dayOff, context_.shift, Edit3->text(),
                                                   Edit4->text(), storedPrice_)
                             : QString());
}

void TForm11::Button1Click() {
    Messenger& messenger = forms_.services.messenger;
    // The same rule that enabled the colour box decides whether a colour is required.
    const bool painting = colourNeeded_;
    if (Edit1->text().trimmed().isEmpty() || Edit2->text().trimmed().isEmpty() || Edit3->text().trimmed().isEmpty() ||
        Edit4->text().trimmed().isEmpty() || (painting && Edit5->text().trimmed().isEmpty()) ||
        Edit6->text().trimmed().isEmpty()) {
        messenger.error(kFillAll, kErrorTitle);
        return;
    }
    int colour = 0;
    const QString colourText = Edit5->text().trimmed();
    // An empty colour stores 0; a number too big for toInt throws out of the click, which runs
    // under connectGuarded.
    if (!colourText.isEmpty()) {
        bool ok = false;
        colour = colourText.toInt(&ok);
        if (!ok)
            throw std::invalid_argument(
                QStringLiteral("«%1» — слишком большое число для цвета").arg(colourText).toStdString());
    }
    const QString quantity = Edit3->text().trimmed();
    const QString rejects = Edit4->text().trimmed();
    const QString hours = Edit6->text().trimmed();
    ShiftRecord record;
    record.workerId = WorkerId;
    record.productId = ProductId;
    record.operId = OperId;
    record.price = Price;
    record.quantity = quantity;
    record.rejects = rejects;
    record.hours = hours;
    record.colour = colour;
    // The shift comes from the log the dialog was opened from, not from the box contents.
    record.shift = context_.shift;
    record.date = DTimeP->date();
    // The entry day is today's date from the clock service, for a change as well as a new record.
    record.entered = forms_.services.clock.today();
    // Only Tag 2 (or 0) saves as a change of context_.recordId; an add and a copy both save a new
    // record with id 0.
    const bool change = Tag != 1 && Tag != 3;
    record.id = change ? context_.recordId : 0;
    if (change && record.id == 0)
        throw std::runtime_error(QStringLiteral("Нет записи для изменения").toStdString());
    if (change)
        record.asRead = asRead_;

    // The shift log and the time sheets re-read on the notice of the save.
    const Outcome outcome = saveShiftRecord(forms_.DataModule6->ADO_DB, record);
    // Refused before anything was written (more rejects than pieces, too many hours) or under the
    // locks (a duplicate, the worker's day over).
    if (const QString refusal = shiftRecordRefusalText(outcome, record); !refusal.isEmpty()) {
        messenger.error(refusal, kErrorTitle);
        return;
    }
    // For a record gone or changed elsewhere, the log's records for its date and shift are
    // announced so the list re-reads, and the dialog closes without saving.
    if (outcome == Outcome::NotFound || outcome == Outcome::ChangedElsewhere) {
        messenger.error(outcome == Outcome::ChangedElsewhere ? outcome.message : kGone, kErrorTitle);
        forms_.DataModule6->ADO_DB.announce(Change::records(context_.date, context_.shift));
        reject();
        return;
    }
    // The record as saved replaces the record as read, as the baseline for this desk's next save.
    asRead_ = outcome.asSaved;
    for (QLineEdit* e : {Edit1, Edit2, Edit3, Edit4, Edit5, Edit6, Edit7, Edit8, Edit9})
        e->clear();
    accept();
}

/*
 * Lets the user enter or change one household work record for a worker on a day. The worker and
 * the group are picked through other forms, the work kind comes from a combo box over the
 * type_work query, and the hours are typed. openFor fills the fields from a HouseholdEntry,
 * reopens the kinds query, shows the dialog modally and closes the query once showModal returns.
 * Any change of kind, hours or night flag recomputes the price, the sum and the explanation in
 * Edit6Change. Button1Click validates the input, builds a HouseholdRecord, saves it and maps the
 * outcome to a message or to accept.
 */
#include "timesheets/household_entry_dialog.h"

#include "app/data_module.h"
#include "app/db_grid.h"
#include "app/field_guard.h"
#include "app/forms.h"
#include "app/gui_services.h"
#include "app/named_control.h"
#include "data/connection.h"
#include "data/db_error.h"
#include "data/decimal.h"
#include "refbooks/nomenclature_groups_list.h"
#include "refbooks/workers_list.h"
#include "timesheets/household_steps.h"
#include "timesheets/worker_day.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

namespace {
const QString kErrorTitle = QStringLiteral("Ошибка");
} // namespace

TForm24::TForm24(Forms& forms)
    : type_work(forms.DataModule6->ADO_DB, QStringLiteral("type_work"), QString::fromUtf8(kWorkKindsSql)),
      forms_(forms) {
    setObjectName(QStringLiteral("TForm24"));
    setWindowTitle(QStringLiteral("Хоз. работы/среднесдельная (24)"));
    setWindowIcon(QApplication::windowIcon());
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    // The parameter is set before the query is first opened in openWorkKinds.
    type_work.setParam(QStringLiteral("cnt"), 0);

    GroupBox1 = new QGroupBox(QStringLiteral("Закрыто мастером"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));

    Edit1 = makeNamed<QLineEdit>(GroupBox1, QStringLiteral("Edit1"));
    Edit2 = makeNamed<QLineEdit>(GroupBox1, QStringLiteral("Edit2"));
    for (QLineEdit* e : {Edit1, Edit2}) {
        // Read-only: only the pick buttons beside them fill these boxes.
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::ClickFocus); // skipped by Tab
        e->setMinimumWidth(300);
    }
    Button3 = makeNamedButton(GroupBox1, QStringLiteral("Button3"), QStringLiteral("..."));
    Button4 = makeNamedButton(GroupBox1, QStringLiteral("Button4"), QStringLiteral("..."));
    cb_type_work = new QComboBox(GroupBox1);
    cb_type_work->setObjectName(QStringLiteral("cb_type_work"));
    // The box lists the kinds; the first row of a kind stands for it.
    cb_type_work->setModel(new LookupModel(type_work, QStringLiteral("id"), QStringLiteral("vid"), cb_type_work));
    Edit6 = makeNamed<QLineEdit>(GroupBox1, QStringLiteral("Edit6"));
    Edit6->setText(QStringLiteral("0"));
    // The hours go into the time sheet's smallint day.
    guardField(*Edit6, forms_.services.messenger, QStringLiteral("Часы"), 4, FieldText::Digits);
    DBEdit1 = makeNamed<QLineEdit>(GroupBox1, QStringLiteral("DBEdit1"));
    DBEdit2 = makeNamed<QLineEdit>(GroupBox1, QStringLiteral("DBEdit2"));
    // Disabled: price and sum are computed in Edit6Change, never typed.
    DBEdit1->setEnabled(false);
    DBEdit2->setEnabled(false);
    CBox1 = new QCheckBox(QStringLiteral("Ночные"), GroupBox1);
    CBox1->setObjectName(QStringLiteral("CBox1"));

    auto* grid = new QGridLayout(GroupBox1);
    grid->addWidget(makeNamed<QLabel>(GroupBox1, QStringLiteral("Label1"), QStringLiteral("ФИО")), 0, 0);
    grid->addWidget(Edit1, 0, 1, 1, 5);
    grid->addWidget(Button3, 0, 6);
    grid->addWidget(makeNamed<QLabel>(GroupBox1, QStringLiteral("Label2"), QStringLiteral("Номенклатура")), 1, 0);
    grid->addWidget(Edit2, 1, 1, 1, 5);
    grid->addWidget(Button4, 1, 6);
    grid->addWidget(cb_type_work, 2, 0, 1, 2);
    grid->addWidget(Edit6, 2, 2);
    grid->addWidget(makeNamed<QLabel>(GroupBox1, QStringLiteral("Label3"), QStringLiteral("ч.    Цена")), 2, 3);
    grid->addWidget(DBEdit1, 2, 4);
    grid->addWidget(makeNamed<QLabel>(GroupBox1, QStringLiteral("Label4"), QStringLiteral("р.    Сумма")), 2, 5);
    grid->addWidget(DBEdit2, 2, 6);
    grid->addWidget(CBox1, 3, 0, 1, 2);
    // How the price and the sum come about, wrapped so that it grows the dialog down, not across.
    PriceWhy = makeNamed<QLabel>(GroupBox1, QStringLiteral("PriceWhy"));
    PriceWhy->setWordWrap(true);
    PriceWhy->setTextInteractionFlags(Qt::TextSelectableByMouse);
    grid->addWidget(PriceWhy, 4, 0, 1, 7);

    Button1 = makeNamedButton(this, QStringLiteral("Button1"), QStringLiteral("Записать"));
    Button1->setDefault(true);
    Button6 = makeNamedButton(this, QStringLiteral("Button6"), QStringLiteral("Выход"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button6);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(GroupBox1);
    layout->addLayout(buttons);
    // With a fixed-size constraint the dialog follows its contents, so a longer PriceWhy text
    // makes it taller.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    Messenger& m = forms_.services.messenger;
    connectGuarded(m, Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    // Exit is linked directly to reject; the other handlers go through connectGuarded.
    connect(Button6, &QPushButton::clicked, this, &QDialog::reject);
    connectGuarded(m, Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
    connectGuarded(m, Button4, &QPushButton::clicked, this, [this] { Button4Click(); });
    connectGuarded(m, cb_type_work, &QComboBox::currentIndexChanged, this, [this] { cb_type_workChange(); });
    connectGuarded(m, Edit6, &QLineEdit::textChanged, this, [this] { Edit6Change(); });
    // The night flag changes the price, so it reruns the same computation as a change of hours.
    connectGuarded(m, CBox1, &QCheckBox::toggled, this, [this] { Edit6Change(); });
    // Centres on the primary screen, using the size the dialog has at construction.
    if (const QScreen* screen = QApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TForm24::openFor(const HouseholdEntry& entry) {
    entry_ = entry;
    // recordId 0 means a new record. Tag mirrors this and later decides whether the record id,
    // asRead and the stored price are used.
    const bool change = entry.recordId != 0;
    Tag = change ? 1 : 0;
    // The kinds are reopened before setWorkKind, so findData searches the current rows.
    openWorkKinds();
    Edit1->setText(change ? entry.fio : QString());
    Edit2->setText(change ? entry.caption : QString());
    Edit6->setText(QString::number(change ? entry.hours : 0));
    NomId = change ? entry.nomId : 0;
    WorkerId = change ? entry.workerId : 0;
    setWorkKind(change ? entry.kind : kHouseholdWork);
    CBox1->setChecked(change && entry.night);
    // The night flag of a record cannot be changed.
    CBox1->setEnabled(!change);
    forms_.services.modal.showModal(*this);
    closeWorkKinds();
}

void TForm24::openWorkKinds() {
    // Without the blocker, the reopen and the index reset would run cb_type_workChange while the
    // fields still hold the previous entry.
    const QSignalBlocker block(cb_type_work);
    type_work.reopen();
    cb_type_work->setCurrentIndex(-1);
}

void TForm24::closeWorkKinds() {
    const QSignalBlocker block(cb_type_work);
    type_work.close();
}

// No selection gives kind 0, which kindNorm treats as no kind.
int TForm24::workKind() const { return cb_type_work->currentIndex() < 0 ? 0 : cb_type_work->currentData().toInt(); }

void TForm24::setWorkKind(int kind) {
    // A kind missing from the list gives index -1, which means no selection. The handler is called
    // directly because setCurrentIndex emits nothing when the index is unchanged, yet the boxes
    // must reflect the new entry.
    cb_type_work->setCurrentIndex(cb_type_work->findData(kind));
    cb_type_workChange();
}

std::optional<Decimal> TForm24::kindNorm() const {
    if (workKind() == 0 || !type_work.isOpen() || type_work.isEmpty())
        return std::nullopt;
    // Reads the price of type_work's current row, which cb_type_workChange has moved to the
    // selected kind.
    return Decimal::parseOrZero(type_work.asDecimal(QStringLiteral("price")));
}

void TForm24::cb_type_workChange() {
    const int kind = workKind();
    // locate moves the query's current row, and that row is what kindNorm reads.
    if (kind != 0 && type_work.isOpen())
        type_work.locate(QStringLiteral("id"), kind);
    Edit6Change();
}

void TForm24::Edit6Change() {
    // The boxes show what a save writes: the norm with the day's factors, and the hours at it.
    const std::optional<Decimal> norm = kindNorm();
    if (!norm) {
        DBEdit1->clear();
        DBEdit2->clear();
        PriceWhy->clear();
        return;
    }
    const Decimal price = householdSavedPrice(*norm, entry_.dayOff, CBox1->isChecked());
    DBEdit1->setText(localeGeneral(price));
    // Unparsable hours count as zero here, so the sum shows 0 instead of failing.
    DBEdit2->setText(localeGeneral(price * Decimal::parseOrZero(Edit6->text())));
    PriceWhy->setText(householdPriceWhy(*norm, entry_.dayOff, CBox1->isChecked(), Edit6->text(),
                                        Tag != 0 ? entry_.storedPrice : std::nullopt));
}

void TForm24::Button3Click() {
    // The callback sets both the shown name and the id the save uses.
    forms_.Form5->pickWorker(24, [this](const PickedWorker& w) {
        Edit1->setText(w.fio);
        WorkerId = w.id;
    });
}

void TForm24::Button4Click() {
    forms_.Form26->pickGroup([this](const PickedGroup& g) {
        Edit2->setText(g.caption);
        NomId = g.id;
    });
}

void TForm24::Button1Click() {
    Messenger& messenger = forms_.services.messenger;
    // Both ids stay 0 until picked, and openFor resets them for a new entry.
    if (NomId == 0 || WorkerId == 0) {
        messenger.error(QStringLiteral("Все поля должны быть заполнены!"), kErrorTitle);
        return;
    }
    bool converted = false;
    // Empty or non-integer text fails conversion; that case throws instead of showing a message.
    const int hours = Edit6->text().toInt(&converted);
    if (!converted)
        throw DbError(QStringLiteral("«%1» — не целое число").arg(Edit6->text()));
    if (hours < 1) {
        messenger.error(QStringLiteral("Нужно завести количество!"), kErrorTitle);
        return;
    }
    // The save runs the same over-day check and reports it as RecordOverDay.
    if (hours > kMaxDayHours) {
        messenger.error(recordOverDayMessage(hours), kErrorTitle);
        return;
    }
    const int kind = workKind();
    const std::optional<Decimal> norm = kindNorm();
    // No kind selected, or a closed or empty kinds query, ends here.
    if (!norm)
        throw DbError(QStringLiteral("Не выбран вид работы"));
    HouseholdRecord r;
    r.id = Tag != 0 ? entry_.recordId : 0;
    r.workerId = WorkerId;
    r.kind = kind;
    r.nomId = NomId;
    r.hours = hours;
    r.dayOff = entry_.dayOff;
    r.night = CBox1->isChecked();
    // The price is taken from the norm together with the record's day-off and night flags.
    r.price = householdHourPrice(*norm, r.dayOff, r.night);
    // The date and the shift come from the entry, not from the dialog.
    r.date = entry_.day;
    r.shift = entry_.shift;
    // asRead is sent only for a change.
    if (Tag != 0)
        r.asRead = entry_.asRead;
    if (Tag != 0 && r.id == 0)
        throw DbError(QStringLiteral("Нет записи для изменения"));
    // The register and the time sheets re-read on the notice of the save.
    const Outcome outcome = saveHouseholdRecord(forms_.DataModule6->ADO_DB, r);
    if (outcome == Outcome::RecordOverDay) {
        messenger.error(recordOverDayMessage(hours), kErrorTitle);
        return;
    }
    if (outcome == Outcome::DayOverfull) {
        // A change keeps its record's own day, the one the register shows.
        messenger.error(dayOverfullMessage(entry_.day, outcome.otherDayHours, hours), kErrorTitle);
        return;
    }
    // Other views are told to re-read the day before the message is shown, and the dialog still
    // closes below.
    if (outcome == Outcome::NotFound || outcome == Outcome::ChangedElsewhere) {
        forms_.DataModule6->ADO_DB.announce(Change::household(entry_.day));
        messenger.error(outcome == Outcome::ChangedElsewhere
                            ? outcome.message
                            : QStringLiteral("Позиция уже удалена другим пользователем"),
                        kErrorTitle);
    } else {
        // A successful save stores the values as saved in entry_.
        entry_.asRead = outcome.asSaved;
    }
    // Reached on success and after NotFound or ChangedElsewhere; the two error returns above keep
    // the dialog open for correction.
    accept();
}

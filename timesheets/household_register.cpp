/*
 * Lists one day's household and average-piecework records in the fatigue dataset and lets the user
 * add, change, delete and recompute them. The list is read again when the window is shown, when
 * the date changes, and when a committed-change notice names the day the list was opened for. Add
 * and change only fill a HouseholdEntry and pass it to Form24, which does the writing. Delete and
 * the month's recomputation call the household_steps functions directly. Each write path first
 * checks the closed month, and AverageWhy follows the current record.
 */
#include "timesheets/household_register.h"

#include "app/busy_work.h"
#include "app/data_module.h"
#include "app/db_grid.h"
#include "app/forms.h"
#include "app/gui_services.h"
#include "app/keys.h"
#include "app/named_control.h"
#include "closing/closed_month_line.h"
#include "data/connection.h"
#include "data/decimal.h"
#include "history/history_window.h"
#include "timesheets/household_entry_dialog.h"
#include "timesheets/household_steps.h"

#include <QApplication>
#include <QCheckBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QShowEvent>
#include <QVBoxLayout>

namespace {
const QColor kRed(255, 0, 0);

// Numbers the user reads: the locale's decimal separator, only the needed decimals.
QString shownNumber(const QVariant& v) {
    if (v.isNull())
        return {};
    const auto d = Decimal::parse(v.toString());
    return d ? localeGeneral(*d) : v.toString();
}
} // namespace

// The dataset is only bound to DataModule6's connection and the list statement here. It stays
// closed until FormActivate sets d_date and opens it on the first show.
TForm25::TForm25(Forms& forms)
    : fatigue(forms.DataModule6->ADO_DB, QStringLiteral("fatigue"), QString::fromUtf8(kHouseholdListSql)),
      forms_(forms) {
    setObjectName(QStringLiteral("TForm25"));
    setWindowTitle(QStringLiteral("Хоз. работы (25)"));
    setWindowIcon(QApplication::windowIcon());
    // Together with SetFixedSize on the layout below, the window takes the size of its contents
    // and cannot be resized by the user.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    DTPcker1 = new QDateEdit(this);
    DTPcker1->setObjectName(QStringLiteral("DTPcker1"));
    DTPcker1->setCalendarPopup(true);
    DTPcker1->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    CBox1 = new QCheckBox(QStringLiteral("Выходной"), this);
    CBox1->setObjectName(QStringLiteral("CBox1"));

    DBGrid1 = new DBGrid(QStringLiteral("DBGrid1"), this);
    DBGrid1->setMinimumSize(760, 360);
    DBGrid1->setDataset(&fatigue);
    const auto centred = Qt::AlignCenter;
    const auto right = Qt::AlignRight | Qt::AlignVCenter;
    // summ comes from the list statement as cnt*price. Only price and summ pass through
    // shownNumber; the other columns show the dataset text as it is.
    DBGrid1->setColumns({
        {QStringLiteral("fio"), QStringLiteral("ФИО"), 200},
        {QStringLiteral("s_caption"), QStringLiteral("Номенклатура"), 160},
        {QStringLiteral("vid"), QStringLiteral("Работа"), 100},
        {QStringLiteral("price"), QStringLiteral("Цена"), 70, right, true, shownNumber},
        {QStringLiteral("cnt"), QStringLiteral("Кол-во"), 55, right},
        {QStringLiteral("summ"), QStringLiteral("Итого"), 80, right, true, shownNumber},
        {QStringLiteral("s_holiday"), QStringLiteral("Вых."), 40, centred},
        {QStringLiteral("s_night"), QStringLiteral("Ноч."), 40, centred},
    });

    Button5 = makeNamedButton(this, QStringLiteral("Button5"), QStringLiteral("Добавить"));
    Button6 = makeNamedButton(this, QStringLiteral("Button6"), QStringLiteral("Изменить"));
    Button7 = makeNamedButton(this, QStringLiteral("Button7"), QStringLiteral("Удалить"));
    Button1 = makeNamedButton(this, QStringLiteral("Button1"), QStringLiteral("Расчитать ср.сд."));
    Button8 = makeNamedButton(this, QStringLiteral("Button8"), QStringLiteral("Выход"));
    DoneLine = new QLabel(this);
    DoneLine->setObjectName(QStringLiteral("DoneLine"));
    AverageWhy = makeNamed<QLabel>(this, QStringLiteral("AverageWhy"));
    AverageWhy->setWordWrap(true);
    AverageWhy->setTextInteractionFlags(Qt::TextSelectableByMouse);

    auto* top = new QHBoxLayout;
    top->addWidget(DTPcker1);
    top->addWidget(CBox1);
    top->addStretch();
    top->addWidget(DoneLine);
    top->addWidget(Button1);
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(Button5);
    bottom->addWidget(Button6);
    bottom->addWidget(Button7);
    bottom->addStretch();
    bottom->addWidget(Button8);
    LabelMonthClosed = new ClosedMonthLine(forms_.DataModule6->ADO_DB, this);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(LabelMonthClosed);
    layout->addWidget(DBGrid1);
    layout->addWidget(AverageWhy);
    layout->addLayout(bottom);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    Messenger& m = forms_.services.messenger;
    connectGuarded(m, DTPcker1, &QDateEdit::dateChanged, this, [this] { DTPcker1Change(); });
    connectGuarded(m, CBox1, &QCheckBox::toggled, this, [this] { CBox1Click(); });
    connectGuarded(m, Button5, &QPushButton::clicked, this, [this] { Button5Click(); });
    connectGuarded(m, Button6, &QPushButton::clicked, this, [this] { Button6Click(); });
    // A double-click on a row does the same as "Изменить", including its empty-list and
    // closed-month checks.
    connectGuarded(m, DBGrid1, &QAbstractItemView::doubleClicked, this, [this] { Button6Click(); });
    connectGuarded(m, Button7, &QPushButton::clicked, this, [this] { Button7Click(); });
    connectGuarded(m, Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    // Esc closes the dialog as "Выход" does.
    connect(Button8, &QPushButton::clicked, this, &QDialog::reject);

    // The keyboard, as in the shift log: Insert adds, Enter in the list changes, Delete deletes;
    // Tab goes on from the list to the buttons.
    const auto key = [](const char* text) { return QKeySequence(QString::fromUtf8(text)); };
    tabLeavesGrid(DBGrid1);
    pressOnKeys(Button5, {key("Ins"), key("Alt+Д")});
    pressOnKeys(Button6, {key("Alt+И")});
    pressOnKeys(Button6, {key("Enter"), key("Return")}, DBGrid1);
    pressOnKeys(Button7, {key("Del"), key("Alt+У")});
    // The history is asked for the current record's id. It is 0 while the list is closed or empty.
    offerRecordHistory(DBGrid1, forms_, QString::fromLatin1(HistoryTable::kHousehold), [this]() -> qint64 {
        return fatigue.isOpen() && !fatigue.isEmpty() ? fatigue.asInt(QStringLiteral("id")) : 0;
    });
    // Applies the unchecked look before the first show, so the box starts with the application's
    // default palette.
    CBox1Click();
    // Each move of the current row rewrites the average-piecework explanation. When the list
    // reopens, the explanation follows the row it lands on.
    connect(&fatigue, &Dataset::currentChanged, this,
            [this] { guarded(forms_.services.messenger, [this] { explainAverage(); }); });
    connect(&forms_.DataModule6->ADO_DB.notices(), &Notices::changed, this,
            [this](const Change& change) { guarded(forms_.services.messenger, [&] { changed(change); }); });
    // Centres the window on the primary screen's free area. It is left where it is when no screen
    // is reported.
    if (const QScreen* screen = QApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

// Spontaneous shows from the window system (such as restoring a minimised window) are skipped. The
// list is re-read and the shift reset only when the program itself shows the dialog.
void TForm25::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    if (!e->spontaneous())
        guarded(forms_.services.messenger, [this] { FormActivate(); });
}

// Setting a different date fires dateChanged, which sets the day-off box and opens the list. The
// modal show then opens it again through FormActivate. When the date is unchanged, no signal fires
// and the day-off box keeps whatever state it last had.
void TForm25::openForDay(const QDate& day) {
    DTPcker1->setDate(day);
    forms_.services.modal.showModal(*this);
}

// Uses the picker's current date. The day-off box is left as it stands.
void TForm25::FormActivate() {
    fatigue.close();
    fatigue.setParam(QStringLiteral("d_date"), DTPcker1->date());
    fatigue.open();
    NewSmena = 1;
    LabelMonthClosed->follow(DTPcker1->date());
}

// Qt numbers Saturday 6 and Sunday 7, so weekends start checked. The user may still toggle the box
// afterwards. The blocker keeps toggled from calling CBox1Click a second time, because it is
// called once explicitly below.
void TForm25::DTPcker1Change() {
    {
        const QSignalBlocker block(CBox1);
        CBox1->setChecked(DTPcker1->date().dayOfWeek() >= 6);
    }
    CBox1Click();
    fatigue.close();
    fatigue.setParam(QStringLiteral("d_date"), DTPcker1->date());
    fatigue.open();
    LabelMonthClosed->follow(DTPcker1->date());
}

// Only the box's look changes here. Its checked state is read when an entry is prepared.
void TForm25::CBox1Click() {
    const bool checked = CBox1->isChecked();
    QFont f = CBox1->font();
    f.setBold(checked);
    CBox1->setFont(f);
    CBox1->setAutoFillBackground(checked);
    // The palette starts from the application default on every call, so unchecking brings the
    // normal colours back.
    QPalette p = QApplication::palette(CBox1);
    if (checked) {
        p.setColor(QPalette::Window, kRed);
        p.setColor(QPalette::Button, kRed);
    }
    CBox1->setPalette(p);
}

// The position is a row number, not a record id. If the list stood on row 3 and a row above it was
// removed elsewhere, the list returns to row 3, which now holds the next record.
void TForm25::reopenAt(int recNo) {
    fatigue.reopen();
    if (!fatigue.isEmpty() && recNo > 0)
        fatigue.setRecNo(recNo);
}

// The check uses the picker's date, not the date of the record a change or delete would touch.
bool TForm25::refusedInClosedMonth() { return LabelMonthClosed->refuses(DTPcker1->date(), forms_.services.messenger); }

void TForm25::changed(const Change& change) {
    const QDate day = DTPcker1->date();
    // A month-close notice refreshes the line only while the window is visible.
    if (change.kind == Change::MonthClose && change.inMonth(day.month(), day.year()) && isVisible())
        LabelMonthClosed->follow(day);
    // Compares against the date the list was opened with, which is the same as the picker's date
    // after DTPcker1Change. A closed list is not opened by a notice.
    if (change.kind == Change::HouseholdRecords && change.day == fatigue.param(QStringLiteral("d_date")).toDate() &&
        fatigue.isOpen())
        reopenAt(fatigue.recNo());
}

void TForm25::explainAverage() {
    // Rows of any other work kind, and an empty or closed list, clear the text.
    if (!fatigue.isOpen() || fatigue.isEmpty() || fatigue.asInt(QStringLiteral("id_o")) != kAveragePiecework) {
        AverageWhy->clear();
        return;
    }
    const QDate day = fatigue.asDate(QStringLiteral("d_date"));
    // The month and worker come from the record itself, so the figures match the month whose
    // prices the recomputation would set.
    const PieceworkMonth piecework =
        readPieceworkMonth(forms_.DataModule6->ADO_DB, fatigue.asInt(QStringLiteral("id_p")), day.month(), day.year());
    AverageWhy->setText(averagePieceworkWhy(piecework, day.month(), day.year(),
                                            fatigue.asInt(QStringLiteral("i_holiday")) != 0,
                                            fatigue.asInt(QStringLiteral("i_night")) != 0,
                                            Decimal::parseOrZero(fatigue.asDecimal(QStringLiteral("price")))));
}

// recordId stays 0, which marks a new record for the dialog.
void TForm25::Button5Click() {
    if (refusedInClosedMonth())
        return;
    HouseholdEntry entry;
    entry.day = DTPcker1->date();
    entry.dayOff = CBox1->isChecked();
    entry.shift = NewSmena;
    forms_.Form24->openFor(entry);
}

// The date and fields come from the current row. The day-off flag is taken from the box, not from
// the row's i_holiday, so the entry opens with whatever the box shows.
void TForm25::Button6Click() {
    // On an empty list there is no record to change.
    if (!fatigue.isOpen() || fatigue.isEmpty() || refusedInClosedMonth())
        return;
    HouseholdEntry entry;
    entry.day = fatigue.asDate(QStringLiteral("d_date"));
    entry.dayOff = CBox1->isChecked();
    entry.shift = NewSmena;
    entry.recordId = fatigue.asInt(QStringLiteral("id"));
    entry.fio = fatigue.asString(QStringLiteral("fio")).trimmed();
    entry.caption = fatigue.asString(QStringLiteral("s_caption"));
    entry.hours = fatigue.asInt(QStringLiteral("cnt"));
    entry.nomId = fatigue.asInt(QStringLiteral("id_nom"));
    entry.workerId = fatigue.asInt(QStringLiteral("id_p"));
    entry.kind = fatigue.asInt(QStringLiteral("id_o"));
    entry.night = fatigue.asInt(QStringLiteral("i_night")) != 0;
    // A null stored price becomes 0, and the dialog compares that 0 with the current price.
    entry.storedPrice = Decimal::parseOrZero(fatigue.asDecimal(QStringLiteral("price")));
    // A snapshot of the shown fields. The save uses it to refuse overwriting a record that another
    // desk changed after the list was read.
    entry.asRead = householdRecordAsListed(entry.recordId, [this](const QString& c) { return fatigue.asString(c); });
    forms_.Form24->openFor(entry);
}

void TForm25::Button7Click() {
    if (!fatigue.isOpen() || fatigue.isEmpty() || refusedInClosedMonth())
        return;
    if (!forms_.services.messenger.question(QStringLiteral("Удалить позицию из списка?"), QStringLiteral("Удаление")))
        return;
    // These are read before the delete. The steps use them only to find the time-sheet day when
    // the record is already gone.
    const int kind = fatigue.asInt(QStringLiteral("id_o"));
    const int worker = fatigue.asInt(QStringLiteral("id_p"));
    const bool night = fatigue.asInt(QStringLiteral("i_night")) != 0;
    const int id = fatigue.asInt(QStringLiteral("id"));
    // The list re-reads on the notice of the delete; a record another desk changed since the list was
    // read stays, and the list is read again to show it.
    const Outcome outcome =
        deleteHouseholdRecord(forms_.DataModule6->ADO_DB, id, worker, kind, night, DTPcker1->date(),
                              householdRecordAsListed(id, [this](const QString& c) { return fatigue.asString(c); }));
    // Deleted and NotFound show nothing here. Any re-read then comes only from the change notice.
    if (outcome == Outcome::ChangedElsewhere) {
        forms_.services.messenger.error(outcome.message, QStringLiteral("Удаление"));
        reopenAt(fatigue.recNo());
    }
}

void TForm25::Button1Click() {
    const QDate day = DTPcker1->date();
    // The check is by the picked day's month and year, since the recomputation covers the whole
    // month and not a single record.
    if (refuseInClosedMonth(forms_.DataModule6->ADO_DB, day.year(), day.month(), forms_.services.messenger))
        return;
    const BusyCursor busy;
    // priced is the number of records the recomputation updated. countText picks one of the three
    // word forms for it.
    const int priced = recomputeAveragePiecework(forms_.DataModule6->ADO_DB, day.month(), day.year());
    DoneLine->setText(
        doneLine(QStringLiteral("Рассчитано"),
                 countText(priced, QStringLiteral("запись"), QStringLiteral("записи"), QStringLiteral("записей")),
                 forms_.services.clock.now()));
    // Re-reads the list so the new prices show, staying on the same row number.
    reopenAt(fatigue.recNo());
}

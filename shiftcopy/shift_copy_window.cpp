/*
 * A modal dialog that gathers which records of a shift log to copy, and where, then runs the copy.
 * openFor loads a ShiftCopyFrom into from_, offers the next day and the same shift, shows the
 * window modally and returns copiedTo_. Only Button1Click sets copiedTo_, and only after a save
 * that produced copies. Changes to the date, shift or day-off box redraw the price text through
 * showPriceRule, and a date change first sets the day-off box from the weekday. Button1Click
 * builds a ShiftCopy from from_ and the controls, refuses to copy a shift onto itself, runs
 * copyShift and reports the outcome.
 */
#include "shiftcopy/shift_copy_window.h"

#include "app/busy_work.h"
#include "app/data_module.h"
#include "app/forms.h"
#include "app/gui_services.h"
#include "app/named_control.h"
#include "data/decimal.h"
#include "shift/shift_record.h"
#include "shiftcopy/shift_copy.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>
#include <algorithm>

namespace {
// Title shared by the window and by every message box it raises.
const QString kTitle = QStringLiteral("Копирование смены");
}

TForm36::TForm36(Forms& forms) : forms_(forms) {
    setObjectName(QStringLiteral("TForm36"));
    setWindowTitle(kTitle);
    setWindowIcon(QApplication::windowIcon());
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    LabelFrom = makeNamed<QLabel>(this, QStringLiteral("LabelFrom"));
    auto* which = makeNamed<QGroupBox>(this, QStringLiteral("GroupBox1"), QStringLiteral("Какие записи"));
    RadioAll = makeNamed<QRadioButton>(which, QStringLiteral("RadioAll"));
    RadioSelected = makeNamed<QRadioButton>(which, QStringLiteral("RadioSelected"));
    auto* whichBox = new QVBoxLayout(which);
    whichBox->addWidget(RadioAll);
    whichBox->addWidget(RadioSelected);

    auto* where = makeNamed<QGroupBox>(this, QStringLiteral("GroupBox2"), QStringLiteral("Куда"));
    DTimeP = makeNamed<QDateEdit>(where, QStringLiteral("DTimeP"));
    DTimeP->setCalendarPopup(true);
    DTimeP->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    DTimeP->calendarWidget()->setObjectName(QStringLiteral("DTimePCalendar"));
    ComboShift = makeNamed<QComboBox>(where, QStringLiteral("ComboShift"));
    // The item order is the shift number minus one: index 0 is shift 1 and index 3, the overtime
    // entry, is shift 4. openFor and targetShift both rely on this order.
    ComboShift->addItems({QStringLiteral("Смена №1"), QStringLiteral("Смена №2"), QStringLiteral("Смена №3"),
                          QStringLiteral("Переработка")});
    CBoxDayOff = makeNamed<QCheckBox>(where, QStringLiteral("CBoxDayOff"), QStringLiteral("Выходной"));
    auto* whereBox = new QFormLayout(where);
    whereBox->addRow(QStringLiteral("Дата"), DTimeP);
    whereBox->addRow(QStringLiteral("Смена"), ComboShift);
    whereBox->addRow(QString(), CBoxDayOff);

    CBoxQuantities =
        makeNamed<QCheckBox>(this, QStringLiteral("CBoxQuantities"), QStringLiteral("Переносить количество и брак"));
    CBoxHours = makeNamed<QCheckBox>(this, QStringLiteral("CBoxHours"), QStringLiteral("Переносить часы"));
    LabelPrice = makeNamed<QLabel>(this, QStringLiteral("LabelPrice"));
    LabelPrice->setWordWrap(true);

    Button1 = makeNamedButton(this, QStringLiteral("Button1"), QStringLiteral("Копировать"));
    Button2 = makeNamedButton(this, QStringLiteral("Button2"), QStringLiteral("Отмена"));
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(LabelFrom);
    auto* groups = new QHBoxLayout;
    groups->addWidget(which);
    groups->addWidget(where);
    layout->addLayout(groups);
    layout->addWidget(CBoxQuantities);
    layout->addWidget(CBoxHours);
    layout->addWidget(LabelPrice);
    layout->addLayout(buttons);
    setMinimumWidth(560);

    Messenger& m = forms_.services.messenger;
    connectGuarded(m, Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    // Cancel closes the dialog with reject and leaves copiedTo_ as openFor reset it.
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    // A date change sets the day-off box from the weekday and then redraws the price text, while a
    // shift or box change only redraws the text.
    connectGuarded(m, DTimeP, &QDateEdit::dateChanged, this, [this] { targetDateChanged(); });
    connectGuarded(m, ComboShift, &QComboBox::currentIndexChanged, this, [this] { showPriceRule(); });
    connectGuarded(m, CBoxDayOff, &QCheckBox::toggled, this, [this] { showPriceRule(); });
}

std::optional<ShiftPlace> TForm36::openFor(const ShiftCopyFrom& from) {
    from_ = from;
    // Reset on every opening so that a cancelled run does not return the target of an earlier
    // copy.
    copiedTo_.reset();
    LabelFrom->setText(QStringLiteral("Откуда: %1").arg(shiftLabel(from.date, from.shift)));
    RadioAll->setText(QStringLiteral("Все записи смены (%1)").arg(from.shown));
    RadioSelected->setText(QStringLiteral("Выделенные в списке (%1)").arg(from.selected.size()));
    // With no selected ids the "selected" choice cannot be taken, so the copy covers the whole
    // shift.
    RadioSelected->setEnabled(!from.selected.isEmpty());
    // One record stands selected whenever the log has any: only a choice of several means "these".
    (from.selected.size() > 1 ? RadioSelected : RadioAll)->setChecked(true);
    // Shift numbers outside 1..4 are pulled to the nearest end: shift 0 shows "Смена №1" and shift
    // 7 shows "Переработка".
    ComboShift->setCurrentIndex(std::clamp(from.shift, 1, 4) - 1);
    // The day after, with its day-off box, unless that is the date already shown (then it follows).
    if (DTimeP->date() == from.date.addDays(1))
        targetDateChanged();
    DTimeP->setDate(from.date.addDays(1));
    // The copy options go back to their defaults on every opening: quantities off and hours on.
    CBoxQuantities->setChecked(false);
    CBoxHours->setChecked(true);
    showPriceRule();
    forms_.services.modal.showModal(*this);
    // Runs after showModal returns, so the value is empty unless Button1Click saved copies and
    // accepted.
    return copiedTo_;
}

// Maps combo indexes 0..3 to shift numbers 1..4.
int TForm36::targetShift() const { return ComboShift->currentIndex() + 1; }

void TForm36::targetDateChanged() {
    // Qt numbers Saturday 6 and Sunday 7, so weekends tick the box. The user can still untick it
    // afterwards.
    CBoxDayOff->setChecked(DTimeP->date().dayOfWeek() >= 6);
    showPriceRule();
}

// The factors come from shiftRecordFactors for the day-off flag and the target shift, and each is
// appended as " × factor (reason)". With no factors the text names only the lowest norm.
void TForm36::showPriceRule() {
    QString rule = QStringLiteral("Цены — по прейскуранту на сегодня: наименьшая норма операции");
    for (const PriceFactor& f : shiftRecordFactors(CBoxDayOff->isChecked(), targetShift()))
        rule += QStringLiteral(" × %1 (%2)").arg(localeGeneral(f.factor), f.reason);
    LabelPrice->setText(rule + QStringLiteral(". Копии ставятся с отметкой «no»."));
}

void TForm36::Button1Click() {
    ShiftCopy copy;
    copy.fromDate = from_.date;
    copy.fromShift = from_.shift;
    // The log's ids are passed only when the "selected" choice is ticked. Otherwise recordIds
    // keeps the value ShiftCopy starts with.
    if (RadioSelected->isChecked())
        copy.recordIds = from_.selected;
    copy.toDate = DTimeP->date();
    copy.toShift = targetShift();
    copy.toDayOff = CBoxDayOff->isChecked();
    copy.keepQuantities = CBoxQuantities->isChecked();
    copy.keepHours = CBoxHours->isChecked();
    // The entered date comes from the services clock, not from the target date.
    copy.entered = forms_.services.clock.today();
    Messenger& m = forms_.services.messenger;
    // The same date with the same shift is refused before any database work, and the dialog stays
    // open.
    if (copy.toDate == copy.fromDate && copy.toShift == copy.fromShift) {
        m.error(QStringLiteral("Смена копируется сама в себя: выберите другую дату или смену."), kTitle);
        return;
    }
    ShiftCopyOutcome outcome;
    {
        // The busy cursor lives only for the copy call, so it is gone before any message box
        // appears.
        const BusyCursor busy;
        outcome = copyShift(forms_.DataModule6->ADO_DB, copy);
    }
    const QString report = shiftCopyReport(copy, outcome);
    // A save that produced zero copies is also shown as an error, which keeps the dialog open and
    // copiedTo_ empty.
    if (outcome.outcome != Outcome::Saved || outcome.copies.isEmpty()) {
        m.error(report, kTitle);
        return;
    }
    m.information(report, kTitle);
    // Set before accept so that openFor, returning from showModal, finds it.
    copiedTo_ = ShiftPlace{copy.toDate, copy.toShift};
    accept();
}

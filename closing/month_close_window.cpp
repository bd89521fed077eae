/*
 * Builds and drives the month-close dialog: a grid of every month ever closed or reopened, month
 * and year pickers, and buttons to close, reopen and leave. openForBrowse fills the years, picks
 * the previous month, rereads and shows the dialog modally. reread fills the grid and enables the
 * two action buttons only when the database keeps the month close. Closing asks the beforeClose
 * hook first, reopening asks for a reason in a small dialog; both report refusals through the
 * messenger and reread afterwards. Announced month-close changes, from this desk or another,
 * reread the grid while the dialog is visible.
 */
#include "closing/month_close_window.h"

#include "app/data_module.h"
#include "app/forms.h"
#include "app/gui_services.h"
#include "app/list_grid.h"
#include "app/named_control.h"
#include "app/year_range.h"
#include "closing/month_close.h"
#include "data/connection.h"
#include "data/notices.h"
#include "timesheets/monthly_sheet.h"

#include <QApplication>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
const QString kTitle = QStringLiteral("Закрытие месяца");

// An invalid time, as on a month never changed, shows as an empty cell.
QString whenText(const QDateTime& when) {
    return when.isValid() ? when.toString(QStringLiteral("dd.MM.yyyy hh:mm")) : QString();
}

// The host goes in parentheses after the person when both are known; either alone when the other
// is empty.
QString whoText(const MonthState& s) {
    if (s.host.isEmpty())
        return s.who;
    return s.who.isEmpty() ? s.host : QStringLiteral("%1 (%2)").arg(s.who, s.host);
}
} // namespace

TForm32::TForm32(Forms& forms) : forms_(forms), connection_(forms.DataModule6->ADO_DB) {
    setObjectName(QStringLiteral("TForm32"));
    setWindowTitle(kTitle);
    setWindowIcon(QApplication::windowIcon());
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    Label1 = makeNamed<QLabel>(this, QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    Label1->setVisible(false);
    DBGrid1 = makeListGrid(this, QStringLiteral("DBGrid1"),
                           {QStringLiteral("Месяц"), QStringLiteral("Состояние"), QStringLiteral("Кто"),
                            QStringLiteral("Когда"), QStringLiteral("Причина открытия")},
                           {720, 300});

    ComboBox1 = makeNamed<QComboBox>(this, QStringLiteral("ComboBox1"));
    // The pickers treat index i as month i + 1, both in openForBrowse and in chosenMonth.
    ComboBox1->addItems(monthNames());
    cb_year = makeNamed<QComboBox>(this, QStringLiteral("cb_year"));
    Button1 = makeNamedButton(this, QStringLiteral("Button1"), QStringLiteral("Закрыть"));
    Button2 = makeNamedButton(this, QStringLiteral("Button2"), QStringLiteral("Открыть"));
    Button3 = makeNamedButton(this, QStringLiteral("Button3"), QStringLiteral("Выход"));

    auto* pickers = new QHBoxLayout;
    pickers->addWidget(ComboBox1);
    pickers->addWidget(cb_year);
    pickers->addWidget(Button1);
    pickers->addWidget(Button2);
    pickers->addStretch();
    pickers->addWidget(Button3);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(DBGrid1);
    layout->addLayout(pickers);

    Messenger& m = forms_.services.messenger;
    connectGuarded(m, Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connectGuarded(m, Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    connect(Button3, &QPushButton::clicked, this, &QDialog::reject);
    // Every change announced on this connection arrives here; rereadOn keeps only month-close
    // ones.
    connect(&connection_.notices(), &Notices::changed, this,
            [this](const Change& change) { guarded(forms_.services.messenger, [&] { rereadOn(change); }); });
}

void TForm32::openForBrowse() {
    // The previous month of a January today falls in December of the year before, and the year
    // picker is set to that year.
    const QDate previous = forms_.services.clock.today().addMonths(-1);
    cb_year->clear();
    const QList<int> years = yearBoxYears(forms_.services.clock.today());
    for (int y : years)
        cb_year->addItem(QString::number(y), y);
    cb_year->setCurrentIndex(yearBoxIndex(years, previous.year()));
    ComboBox1->setCurrentIndex(previous.month() - 1);
    reread();
    forms_.services.modal.showModal(*this);
}

int TForm32::chosenYear() const { return cb_year->currentData().toInt(); }
int TForm32::chosenMonth() const { return ComboBox1->currentIndex() + 1; }

void TForm32::reread() {
    // monthStates checks availability again and returns nothing without the table, so the grid
    // empties along with the disabled buttons.
    const bool available = monthCloseAvailable(connection_);
    Label1->setText(available ? QString() : monthCloseMissingText());
    Label1->setVisible(!available);
    Button1->setEnabled(available);
    Button2->setEnabled(available);
    const std::vector<MonthState> states = monthStates(connection_);
    DBGrid1->setRowCount(static_cast<int>(states.size()));
    int row = 0;
    for (const MonthState& s : states) {
        const QString cells[] = {monthLabel(s.year, s.month),
                                 s.closed ? QStringLiteral("закрыт") : QStringLiteral("открыт"), whoText(s),
                                 whenText(s.changed), s.reason};
        // Five cells, matching the five column titles given to the grid.
        for (int col = 0; col < 5; ++col)
            DBGrid1->setItem(row, col, new QTableWidgetItem(cells[col]));
        ++row;
    }
    DBGrid1->resizeColumnsToContents();
}

void TForm32::rereadOn(const Change& change) {
    // A hidden dialog skips the reread; openForBrowse rereads before it shows the dialog.
    if (change.kind == Change::MonthClose && isVisible())
        reread();
}

void TForm32::Button1Click() {
    const int year = chosenYear();
    const int month = chosenMonth();
    // With no hook the month closes at once; a hook returning false leaves it open without any
    // message from here.
    if (beforeClose && !beforeClose(year, month))
        return;
    const Outcome done = closeMonth(connection_, year, month);
    Messenger& m = forms_.services.messenger;
    switch (done.kind) {
    case Outcome::Duplicate: m.error(QStringLiteral("Месяц %1 уже закрыт").arg(monthLabel(year, month)), kTitle); break;
    case Outcome::Unavailable: m.error(monthCloseMissingText(), kTitle); break;
    // Saved needs no message, since the reread below shows the month as closed.
    default: break;
    }
    reread();
}

// Returns false only when cancelled; an accepted empty text comes back as true, and reopenMonth
// then answers Empty.
bool TForm32::askReason(QString& reason) {
    QDialog ask(this);
    ask.setObjectName(QStringLiteral("TForm32Reason"));
    ask.setWindowTitle(QStringLiteral("Открыть месяц %1").arg(monthLabel(chosenYear(), chosenMonth())));
    auto* edit = makeNamed<QLineEdit>(&ask, QStringLiteral("EditReason"));
    edit->setMinimumWidth(360);
    auto* ok = makeNamedButton(&ask, QStringLiteral("ButtonOk"), QStringLiteral("Открыть"));
    auto* cancel = makeNamedButton(&ask, QStringLiteral("ButtonCancel"), QStringLiteral("Отмена"));
    ok->setDefault(true);
    connect(ok, &QPushButton::clicked, &ask, &QDialog::accept);
    connect(cancel, &QPushButton::clicked, &ask, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(ok);
    buttons->addWidget(cancel);
    auto* layout = new QVBoxLayout(&ask);
    layout->addWidget(new QLabel(QStringLiteral("Причина открытия:"), &ask));
    layout->addWidget(edit);
    layout->addLayout(buttons);
    if (forms_.services.modal.showModal(ask) != QDialog::Accepted)
        return false;
    // Untrimmed here; reopenMonth trims it and refuses it when nothing is left.
    reason = edit->text();
    return true;
}

void TForm32::Button2Click() {
    const int year = chosenYear();
    const int month = chosenMonth();
    QString reason;
    if (!askReason(reason))
        return;
    const Outcome done = reopenMonth(connection_, year, month, reason);
    Messenger& m = forms_.services.messenger;
    switch (done.kind) {
    case Outcome::Empty: m.error(QStringLiteral("Укажите причину открытия месяца"), kTitle); break;
    case Outcome::NotFound: m.error(QStringLiteral("Месяц %1 не закрыт").arg(monthLabel(year, month)), kTitle); break;
    case Outcome::Unavailable: m.error(monthCloseMissingText(), kTitle); break;
    default: break;
    }
    // Rereads after every outcome, so a refusal caused by another desk's change also shows the
    // current state.
    reread();
}

/*
 * The login dialog: the typed access code goes to logIn, and on success the role and person go to
 * the enter callback before the program is terminated. The first activation of the window, or its
 * first showing when no activation comes, runs FormActivate once. FormActivate runs the
 * build-stamp check, which CheckVersion also offers to the main window's timer, and then puts the
 * build in the title. Every way out (Отмена, Esc, the close button) ends the program through
 * Button2Click.
 */
#include "app/login_window.h"

#include "app/access.h"
#include "app/build_check.h"
#include "app/data_module.h"
#include "app/forms.h"
#include "app/gui_services.h"
#include "app/services.h"
#include "users/users.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

TForm23::TForm23(Forms& forms, std::function<void(Role, const QString& person)> enter)
    : forms_(forms), enter_(std::move(enter)) {
    setObjectName(QStringLiteral("TForm23"));
    setWindowTitle(QStringLiteral("Авторизация"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setEchoMode(QLineEdit::Password);
    Edit1->setMinimumWidth(220);
    // Focus goes to the code box at once, so typing can start without a click.
    Edit1->setFocus();

    Button1 = new QPushButton(QStringLiteral("Вход"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    // Enter anywhere in the dialog presses "Вход", since this is the dialog's default button.
    Button1->setDefault(true);
    Button1->setAutoDefault(true);
    Button2 = new QPushButton(QStringLiteral("Отмена"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    // Cancel must never become the default when it gets focus, so Enter keeps meaning "Вход".
    Button2->setAutoDefault(false);

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // One shot, five seconds: CheckVersion starts it when the database is newer than the program,
    // and its timeout terminates the program.
    Timer1->setInterval(5000);
    Timer1->setSingleShot(true);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(Button1);
    buttons->addWidget(Button2);
    auto* layout = new QVBoxLayout(this);
    auto* label = new QLabel(QStringLiteral("Код доступа:"), this);
    layout->addWidget(label);
    layout->addWidget(Edit1);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetFixedSize);

    Messenger& m = forms_.services.messenger;
    // Both buttons go through connectGuarded with the messenger, so an exception from a click is
    // handed to it rather than left to the event loop.
    connectGuarded(m, Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connectGuarded(m, Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
}

// Both paths test and set activated_, so FormActivate runs at most once through this handler.
bool TForm23::event(QEvent* e) {
    // The first activation runs the check. Where no window manager activates the window, its
    // first showing stands in for it.
    if (e->type() == QEvent::Show && !activated_)
        QTimer::singleShot(0, this, [this] {
            // Checked again inside the deferred call: a WindowActivate that arrives before it has
            // already run FormActivate, and this call must then do nothing.
            if (!activated_) {
                activated_ = true;
                guarded(forms_.services.messenger, [this] { FormActivate(); });
            }
        });
    if (e->type() == QEvent::WindowActivate && !activated_) {
        activated_ = true;
        guarded(forms_.services.messenger, [this] { FormActivate(); });
    }
    return QDialog::event(e);
}

// Esc and the title bar's close button come here, so they end the program just as "Отмена" does.
void TForm23::reject() { Button2Click(); }

void TForm23::FormActivate() {
    // Set here as well, so a direct call to FormActivate also keeps event() from running it again.
    activated_ = true;
    CheckVersion();
    const BuildStamp b = forms_.services.buildStamp();
    // The title becomes, for example, "Авторизация (build: <date>.<time>)" from the program's own
    // build stamp.
    setWindowTitle(QStringLiteral("Авторизация (build: %1.%2)").arg(b.date).arg(b.time));
}

void TForm23::CheckVersion() {
    const BuildStamp b = forms_.services.buildStamp();
    // Only the DatabaseNewer verdict stops the program; any other verdict lets the login go on.
    if (checkBuildStamp(*forms_.DataModule6, b) == StampVerdict::DatabaseNewer) {
        // Started before the error box, so the five seconds count from the message; Timer1Timer
        // terminates as well.
        Timer1->start();
        forms_.services.messenger.error(
            QStringLiteral("Версия программы не соответсвует БД! Запустите программу через 5 мин."),
            QStringLiteral("Ошибка"));
        forms_.terminate();
    }
}

void TForm23::Timer1Timer() { forms_.terminate(); }

void TForm23::Button1Click() {
    TDataModule6& dm = *forms_.DataModule6;
    // Each of the four shift logs, 1 to 4, gets its "ok" parameter before the code is checked,
    // whatever the outcome of the check.
    for (int s = 1; s <= 4; ++s)
        dm.smena(s).setParam(QStringLiteral("ok"), QStringLiteral("ta"));
    // The current time goes to logIn along with the code; on a refusal the attempt carries the
    // seconds still to wait.
    const LoginAttempt attempt = logIn(dm.ADO_DB, Edit1->text(), forms_.services.clock.now());
    Messenger& m = forms_.services.messenger;
    const QString title = QStringLiteral("Ошибка");
    switch (attempt.kind) {
    // While a wait is in force the attempt is refused without the code being judged, and only the
    // remaining wait is shown.
    case LoginAttempt::Waiting: m.error(loginWaitText(attempt.waitSeconds), title); return;
    case LoginAttempt::Wrong:
        // A wrong code adds the wait text only when logIn imposed a wait, e.g. waitSeconds 0 gives
        // the bare message.
        m.error(attempt.waitSeconds > 0
                    ? QStringLiteral("Введены неверные данные.\n%1").arg(loginWaitText(attempt.waitSeconds))
                    : QStringLiteral("Введены неверные данные."),
                title);
        return;
    case LoginAttempt::Entered: break;
    }
    // The login window is hidden before enter_ runs, so the main window that enter_ shows is not
    // covered by it.
    hide();
    // The role and person go to the callback; the program goes on inside this call, and the lines
    // below run when it returns.
    enter_(attempt.role, attempt.person);
    close();
    // Closing the login window ends the program.
    forms_.terminate();
}

void TForm23::Button2Click() {
    // QDialog's own reject is called, not the override, which would call Button2Click again and
    // recurse.
    QDialog::reject();
    forms_.terminate();
}

/*
 * Shows messages in modal Qt message boxes over the active window, and runs event handlers so that
 * an exception ends in an error box instead of escaping. Each box blocks until it is closed;
 * question returns true only for Yes.
 */
#include "app/gui_services.h"

#include "data/db_error.h"

#include <QAbstractButton>
#include <QApplication>
#include <QMessageBox>

void QtMessenger::error(const QString& text, const QString& title) {
    QMessageBox box(QMessageBox::Critical, title, text, QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}

bool QtMessenger::question(const QString& text, const QString& title) {
    QMessageBox box(QMessageBox::Question, title, text, QMessageBox::Yes | QMessageBox::No,
                    QApplication::activeWindow());
    // Only the captions change; the button roles stay, so exec still returns QMessageBox::Yes for
    // the first button.
    box.button(QMessageBox::Yes)->setText(QStringLiteral("Да"));
    box.button(QMessageBox::No)->setText(QStringLiteral("Нет"));
    return box.exec() == QMessageBox::Yes;
}

void QtMessenger::information(const QString& text, const QString& title) {
    QMessageBox box(QMessageBox::Information, title, text, QMessageBox::Ok, QApplication::activeWindow());
    box.exec();
}

void guarded(Messenger& messenger, const std::function<void()>& handler) {
    try {
        handler();
    } catch (const DbError& e) {
        // Removes one level of a busy cursor the handler may have set before throwing, so the
        // error box is not shown under it.
        if (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
        messenger.error(e.text(), QStringLiteral("Ошибка"));
    } catch (const std::exception& e) {
        if (QApplication::overrideCursor())
            QApplication::restoreOverrideCursor();
        messenger.error(QString::fromUtf8(e.what()), QStringLiteral("Ошибка"));
    }
}

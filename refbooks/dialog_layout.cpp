/*
 * Builds the common layout of the book edit dialogs and turns a save Outcome into the book's error
 * message. reportSave returns true only for Saved, so a dialog can close on true and stay open to
 * be corrected otherwise.
 */
#include "refbooks/dialog_layout.h"

#include "app/outcome.h"
#include "app/services.h"
#include "refbooks/book_steps.h"

#include <QDialog>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

DialogButtons layOutEditDialog(QDialog& dialog, QWidget* frame, const QString& leaveName, const QString& leaveCaption) {
    auto* save = new QPushButton(QStringLiteral("Записать"), &dialog);
    save->setObjectName(QStringLiteral("Button1"));
    save->setDefault(true);
    auto* leave = new QPushButton(leaveCaption, &dialog);
    leave->setObjectName(leaveName);
    // Without auto-default the leaving button does not become the default when it takes focus, so
    // Enter keeps going to the save button.
    leave->setAutoDefault(false);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(save);
    buttons->addWidget(leave);
    auto* layout = new QVBoxLayout(&dialog);
    layout->addWidget(frame);
    layout->addLayout(buttons);
    // SetFixedSize makes the dialog take the layout's size hint and keeps it from being resized.
    layout->setSizeConstraint(QLayout::SetFixedSize);
    return {save, leave};
}

bool reportSave(Messenger& messenger, const Outcome& outcome, const SaveRefusals& refusals) {
    const QString title = QStringLiteral("Ошибка");
    switch (outcome.kind) {
    case Outcome::Saved: return true;
    case Outcome::Empty: messenger.error(QStringLiteral("Все поля должны быть заполнены!"), title); return false;
    case Outcome::Duplicate: messenger.error(refusals.duplicate, title); return false;
    case Outcome::ChangedElsewhere: messenger.error(outcome.message, title); return false;
    // A book that leaves badNumber empty gets its "gone" text for BadNumber as well, through the
    // fallthrough below.
    case Outcome::BadNumber:
        if (!refusals.badNumber.isEmpty()) {
            messenger.error(refusals.badNumber, title);
            return false;
        }
        [[fallthrough]];
    default: messenger.error(refusals.gone, title); return false;
    }
}

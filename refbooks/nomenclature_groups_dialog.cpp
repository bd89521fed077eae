/*
 * Edit dialog for one nomenclature group. The openers load the mode, the id and the row as listed
 * into members and show the dialog modally; the save button hands these to saveNomenclatureGroup
 * and closes the dialog only when the group was saved, showing an error and staying open when it
 * vanished or another desk changed it.
 */
#include "refbooks/nomenclature_groups_dialog.h"

#include "app/data_module.h"
#include "app/field_guard.h"
#include "app/forms.h"
#include "app/gui_services.h"
#include "refbooks/dialog_layout.h"
#include "refbooks/nomenclature_groups_list.h"

#include <QApplication>
#include <QCheckBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

TForm29::TForm29(Forms& forms) : forms_(forms) {
    setObjectName(QStringLiteral("TForm29"));
    setWindowTitle(QStringLiteral("Ведение групп (29)"));
    setWindowIcon(QApplication::windowIcon());
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto* frame = new QGroupBox(QStringLiteral("Номенклатурная группа"), this);
    Edit1 = new QLineEdit(frame);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    guardField(*Edit1, forms_.services.messenger, QStringLiteral("Наименование"), 254);
    Edit1->setMinimumWidth(320);
    Edit1->setFocusPolicy(Qt::ClickFocus); // skipped by Tab
    CheckBox1 = new QCheckBox(QStringLiteral("Не используется"), frame);
    CheckBox1->setObjectName(QStringLiteral("CheckBox1"));
    auto* fields = new QFormLayout(frame);
    fields->addRow(QStringLiteral("Наименование"), Edit1);
    fields->addRow(QString(), CheckBox1);
    const DialogButtons buttons = layOutEditDialog(*this, frame, QStringLiteral("Button6"), QStringLiteral("Выход"));
    Button1 = buttons.save;
    Button6 = buttons.leave;

    connectGuarded(forms_.services.messenger, Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    // Leaving rejects the dialog, so the opener's result tells a save (accepted) from a leave.
    connect(Button6, &QPushButton::clicked, this, &QDialog::reject);
    // Centred on the primary screen once, at construction; with no screen the window keeps its
    // default place.
    if (const QScreen* screen = QApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

TForm29::~TForm29() = default;

int TForm29::openForAdd() {
    // Only the name is cleared: CheckBox1 keeps whatever state the last edit left, so a new group
    // gets that mark.
    Edit1->clear();
    changing_ = false;
    groupId_ = 0;
    // Cleared so no earlier group's listed row travels into this add.
    asRead_ = {};
    return forms_.services.modal.showModal(*this);
}

int TForm29::openForChange(const NomenclatureGroup& group) {
    changing_ = true;
    groupId_ = group.id;
    asRead_ = group.asRead;
    Edit1->setText(group.caption);
    CheckBox1->setChecked(group.excluded);
    return forms_.services.modal.showModal(*this);
}

void TForm29::Button1Click() {
    // Opened for change on an empty list there is no group to change: saving must not add one.
    const bool noGroup = changing_ && groupId_ == 0;
    // Trace: on an empty list editCurrent passes a default group, so groupId_ is 0 and changing_
    // true, noGroup is true and the NotFound message shows without reaching the database; in add
    // mode the same id 0 inserts.
    const Outcome saved = noGroup ? Outcome::NotFound
                                  : saveNomenclatureGroup(forms_.DataModule6->ADO_DB,
                                                          {groupId_, Edit1->text(), CheckBox1->isChecked(), asRead_});
    if (saved == Outcome::ChangedElsewhere) {
        forms_.services.messenger.error(saved.message, QStringLiteral("Ошибка"));
        return;
    }
    if (saved == Outcome::NotFound) {
        forms_.services.messenger.error(
            QStringLiteral("Номенклатурная группа не найдена: её удалили. Ничего не записано."),
            QStringLiteral("Ошибка"));
        return;
    }
    // Reached on Saved; the list reads its rows again through the change notice that the save
    // announced.
    accept();
}

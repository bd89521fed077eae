/*
 * TForm9 edits one operation kind's name. openForAdd and openForChange set the caption, the kind's
 * id and the row as read, then show the dialog modally. Button1Click hands the id, the text and
 * the row as read to saveOperationKind, and closes only when reportSave accepts the outcome.
 * Button2 closes with reject and saves nothing.
 */
#include "refbooks/operation_kinds_dialog.h"

#include "app/data_module.h"
#include "app/field_guard.h"
#include "app/forms.h"
#include "app/gui_services.h"
#include "app/named_control.h"
#include "refbooks/dialog_layout.h"

#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

TForm9::TForm9(Forms& forms) : forms_(forms) {
    setObjectName(QStringLiteral("TForm9"));
    // A fixed-size dialog with only a title and a close button.
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    auto* frame = new QGroupBox(QStringLiteral("Вид операции"), this);
    Edit1 = makeNamed<QLineEdit>(frame, QStringLiteral("Edit1"));
    // The name field is guarded through the messenger, with the caption Операция and a limit of
    // 128.
    guardField(*Edit1, forms_.services.messenger, QStringLiteral("Операция"), 128);
    Edit1->setMinimumWidth(300);
    auto* fields = new QFormLayout(frame);
    fields->addRow(QStringLiteral("Операция"), Edit1);
    const DialogButtons buttons = layOutEditDialog(*this, frame, QStringLiteral("Button2"), QStringLiteral("Отмена"));
    Button1 = buttons.save;
    Button2 = buttons.leave;

    connectGuarded(forms_.services.messenger, Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

int TForm9::openForAdd() {
    Edit1->clear();
    setWindowTitle(QStringLiteral("Заведение нового вида операций"));
    // Id 0 with changing_ false makes the save add a kind and pass an empty RowAsRead, so an older
    // asRead_ is not used.
    kindId_ = 0;
    changing_ = false;
    return forms_.services.modal.showModal(*this);
}

int TForm9::openForChange(const OperationKind& kind) {
    setWindowTitle(QStringLiteral("Изменение данных вида операции"));
    kindId_ = kind.id;
    asRead_ = kind.asRead;
    changing_ = true;
    Edit1->setText(kind.name);
    return forms_.services.modal.showModal(*this);
}

void TForm9::Button1Click() {
    // Opened for change on an empty list there is no kind to rename: saving must not add one.
    const bool noKind = changing_ && kindId_ == 0 && !Edit1->text().trimmed().isEmpty();
    const Outcome saved = noKind ? Outcome::NotFound
                                 : saveOperationKind(forms_.DataModule6->ADO_DB,
                                                     {kindId_, Edit1->text(), changing_ ? asRead_ : RowAsRead{}});
    // The dialog closes only when reportSave returns true; otherwise it stays open with the typed
    // name.
    if (reportSave(forms_.services.messenger, saved,
                   {QStringLiteral("Такая операция уже заведена!"),
                    QStringLiteral("Изменяемый вид операции не найден: список был пуст или вид "
                                   "операции удалён. Ничего не записано.")}))
        accept();
}

void TForm9::FormActivate() { Edit1->setFocus(Qt::ActiveWindowFocusReason); }

void TForm9::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Only shows caused by the program itself, such as showModal, move the focus to the name
    // field.
    if (!e->spontaneous())
        FormActivate();
}

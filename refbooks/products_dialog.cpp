/*
 * Edits one product in a modal dialog: its mark, its number and its nomenclature group, which is
 * picked from a combo box filled from the database. openForAdd and openForChange set the fields
 * and the mode, call openItem to read the group choices, show the dialog and then call closeItem
 * to drop the choices again. The chosen group lives in key_. The combo box writes key_ when the
 * user picks a group, fillLookup writes it back into the box, and filling_ keeps the two from
 * feeding each other. The save button checks and writes the product and closes the dialog only
 * when the outcome is reported as saved.
 */
#include "refbooks/products_dialog.h"

#include "app/data_module.h"
#include "app/db_grid.h"
#include "app/field_guard.h"
#include "app/forms.h"
#include "app/gui_services.h"
#include "app/named_control.h"
#include "data/connection.h"
#include "refbooks/dialog_layout.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

TForm7::TForm7(Forms& forms) : forms_(forms) {
    setObjectName(QStringLiteral("TForm7"));
    setWindowTitle(QStringLiteral("Изделие"));

    auto* frame = new QGroupBox(QStringLiteral("Данные об изделии"), this);
    frame->setObjectName(QStringLiteral("GroupBox1"));
    Edit1 = makeNamed<QLineEdit>(frame, QStringLiteral("Edit1"));
    guardField(*Edit1, forms_.services.messenger, QStringLiteral("Марка"), kProductMarkLength);
    Edit1->setMinimumWidth(320);
    Edit2 = makeNamed<QLineEdit>(frame, QStringLiteral("Edit2"));
    // The filter runs productNumberKey over each printable key typed into the number box.
    Edit2->installEventFilter(this);
    cb_item = makeNamed<QComboBox>(frame, QStringLiteral("cb_item"));
    groupChoices_ = new ChoicesModel(QStringLiteral("id"), QStringLiteral("s_caption"), cb_item);
    cb_item->setModel(groupChoices_);
    auto* form = new QFormLayout(frame);
    form->addRow(QStringLiteral("Марка"), Edit1);
    form->addRow(QStringLiteral("Расценка"), Edit2);
    form->addRow(QString(), cb_item);

    const DialogButtons buttons = layOutEditDialog(*this, frame, QStringLiteral("Button2"), QStringLiteral("Отмена"));
    Button1 = buttons.save;
    Button2 = buttons.leave;

    Messenger& m = forms_.services.messenger;
    connectGuarded(m, Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
    // While fillLookup resets the model and the index, filling_ is set, so those index changes
    // leave key_ as it is; an index of -1 (nothing shown) reads as key 0.
    connect(cb_item, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!filling_)
            key_ = index < 0 ? 0 : cb_item->itemData(index).toInt();
    });
}

TForm7::~TForm7() = default;

void TForm7::openItem() {
    groups_ = productGroupChoices(forms_.DataModule6->ADO_DB);
    fillLookup();
}

void TForm7::closeItem() {
    groups_ = Rows();
    fillLookup();
}

void TForm7::setKeyValue(int key) {
    key_ = key;
    fillLookup();
}

void TForm7::fillLookup() {
    filling_ = true;
    groupChoices_->setChoices(groups_);
    // Key 0 shows no group; a key the choices lack makes findData give -1, so the box shows
    // nothing while key_ keeps that key.
    cb_item->setCurrentIndex(key_ == 0 ? -1 : cb_item->findData(key_));
    filling_ = false;
}

void TForm7::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Only a show the program asked for, not one from the window system, moves the focus to the
    // mark.
    if (!e->spontaneous())
        guarded(forms_.services.messenger, [this] { FormActivate(); });
}

void TForm7::FormActivate() { Edit1->setFocus(); }

bool TForm7::eventFilter(QObject* watched, QEvent* e) {
    if (watched == Edit2 && e->type() == QEvent::KeyPress) {
        auto* key = static_cast<QKeyEvent*>(e);
        const QString typed = key->text();
        // Keys without a printable character (arrows, Delete, Enter, Esc) and Backspace work as
        // usual.
        if (!typed.isEmpty() && typed.at(0).isPrint() && !(key->modifiers() & Qt::ControlModifier)) {
            const QString passed = productNumberKey(typed);
            // A key passed unchanged goes on to the line edit. A changed one, such as a comma that
            // comes back as ".", is inserted here and the original is swallowed. An empty result,
            // as for a letter, swallows the key.
            if (passed != typed) {
                if (!passed.isEmpty())
                    Edit2->insert(passed);
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, e);
}

bool reportProductSave(Messenger& messenger, const Outcome& outcome) {
    return reportSave(messenger, outcome,
                      {QStringLiteral("Такая марка изделия уже заведена!"),
                       QStringLiteral("Изделие не найдено: его удалили. Ничего не записано."),
                       QStringLiteral("Расценка должна быть числом: не больше 22 цифр до запятой.")});
}

int TForm7::openForAdd() {
    Edit1->clear();
    Edit2->clear();
    setWindowTitle(QStringLiteral("Заведение нового изделия (7)"));
    productId_ = 0;
    // An empty asRead_ makes the save skip the comparison with the row as listed.
    asRead_ = {};
    changing_ = false;
    // the group lookup keeps the group it showed last
    openItem();
    const int result = forms_.services.modal.showModal(*this);
    closeItem();
    return result;
}

int TForm7::openForChange(const Product& product) {
    setWindowTitle(QStringLiteral("Изменение данных изделия (7)"));
    productId_ = product.id;
    asRead_ = product.asRead;
    changing_ = true;
    Edit1->setText(product.mark);
    Edit2->setText(product.numberText);
    // openItem refills the box with the old key first; setKeyValue then fills it again, this time
    // showing the product's group.
    openItem();
    setKeyValue(product.groupId);
    const int result = forms_.services.modal.showModal(*this);
    closeItem();
    return result;
}

void TForm7::Button1Click() {
    // Opened for change on an empty list there is no product to change: saving must not add one.
    const Product product{productId_, Edit1->text(), Edit2->text(), key_, asRead_};
    // checkProduct runs first, so Empty and BadNumber are reported even when there is no product
    // to change.
    Outcome saved = checkProduct(product);
    if (saved == Outcome::Saved)
        saved = changing_ && productId_ == 0 ? Outcome::NotFound : saveProduct(forms_.DataModule6->ADO_DB, product);
    if (reportProductSave(forms_.services.messenger, saved))
        accept();
}

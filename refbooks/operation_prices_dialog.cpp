/*
 * Modal dialog that edits one operation price: a product and an operation kind, each chosen from
 * its list through a "..." button, and a product kind chosen in a combo box. The opener sets the
 * mode through changing_, OperId and asRead_. The picks fill ProductId and KindId, while the
 * read-only texts only show the names. Saving builds an OperationPrice from these, hands it to
 * saveOperationPrice and reports the outcome, and only a successful save closes the dialog. After
 * an add, the new price's norms window opens, and the price is withdrawn again if it was left
 * without a norm.
 */
#include "refbooks/operation_prices_dialog.h"

#include "app/data_module.h"
#include "app/forms.h"
#include "app/gui_services.h"
#include "app/named_control.h"
#include "refbooks/dialog_layout.h"
#include "refbooks/norms_window.h"
#include "refbooks/operation_kinds_list.h"
#include "refbooks/operation_prices_steps.h"
#include "refbooks/products_list.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

TForm10::TForm10(Forms& forms) : forms_(forms) {
    setObjectName(QStringLiteral("TForm10"));
    auto* frame = new QGroupBox(QStringLiteral("Цена операции"), this);
    frame->setObjectName(QStringLiteral("GroupBox1"));
    // Name fields can be neither typed into nor focused: their values come only from the picks,
    // which set the matching ids at the same time.
    auto readOnly = [frame](const char* name) {
        auto* e = new QLineEdit(frame);
        e->setObjectName(QString::fromLatin1(name));
        e->setReadOnly(true);
        e->setFocusPolicy(Qt::NoFocus);
        e->setMinimumWidth(300);
        return e;
    };
    auto dots = [frame](const char* name) {
        auto* b = makeNamedButton(frame, QString::fromLatin1(name), QStringLiteral("..."));
        b->setFixedWidth(30);
        return b;
    };
    Edit1 = readOnly("Edit1");
    Button3 = dots("Button3");
    Edit2 = readOnly("Edit2");
    Button4 = dots("Button4");
    ComboBox1 = new QComboBox(frame);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    // The item order is the stored value: index 0 is naimen 0 and index 1 is naimen 1, both when
    // opening for a change and when saving.
    ComboBox1->addItems({QStringLiteral("Готовая продукция"), QStringLiteral("Заготовки")});
    ComboBox1->setCurrentIndex(0);
    auto* grid = new QGridLayout(frame);
    grid->addWidget(new QLabel(QStringLiteral("Марка изделия"), frame), 0, 0);
    grid->addWidget(Edit1, 0, 1);
    grid->addWidget(Button3, 0, 2);
    grid->addWidget(new QLabel(QStringLiteral("Операция"), frame), 1, 0);
    grid->addWidget(Edit2, 1, 1);
    grid->addWidget(Button4, 1, 2);
    grid->addWidget(new QLabel(QStringLiteral("Вид"), frame), 2, 0);
    grid->addWidget(ComboBox1, 2, 1);

    const DialogButtons buttons = layOutEditDialog(*this, frame, QStringLiteral("Button2"), QStringLiteral("Отмена"));
    Button1 = buttons.save;
    Button2 = buttons.leave;

    Messenger& m = forms_.services.messenger;
    connectGuarded(m, Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connectGuarded(m, Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
    connectGuarded(m, Button4, &QPushButton::clicked, this, [this] { Button4Click(); });
    // Cancel closes without saving; after an add, OperId then stays 0 and no norms window opens.
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

void TForm10::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Only shows caused by the program run FormActivate; a spontaneous show sent by the window
    // system, such as a restore, leaves the focus where it was.
    if (!e->spontaneous())
        guarded(forms_.services.messenger, [this] { FormActivate(); });
}

void TForm10::FormActivate() { Button3->setFocus(); }

void TForm10::Button3Click() {
    ReferenceList::PickOptions options;
    // The options take effect after the pick: the products list stops making its choose button the
    // default, hides its search box and closes its dataset.
    options.after.chooseNotDefault = true;
    options.after.hideSearch = true;
    options.after.closeDataset = true;
    forms_.Form3->openForPick(
        1,
        [this](const Dataset& row) {
            Edit1->setText(row.asString(QStringLiteral("marka")).trimmed());
            ProductId = row.asInt(QStringLiteral("id"));
        },
        options);
}

void TForm10::Button4Click() {
    ReferenceList::PickOptions options;
    options.after.chooseNotDefault = true;
    options.after.hideSearch = true;
    options.after.closeDataset = true;
    forms_.Form8->openForPick(
        1,
        [this](const Dataset& row) {
            Edit2->setText(row.asString(QStringLiteral("vid")).trimmed());
            KindId = row.asInt(QStringLiteral("id"));
        },
        options);
}

bool reportOperationPriceSave(Messenger& messenger, const Outcome& outcome) {
    return reportSave(messenger, outcome,
                      {QStringLiteral("Операция с такими параметрами уже заведена!"),
                       QStringLiteral("Цена за операцию не найдена: её удалили. Ничего не записано.")});
}

int TForm10::openForAdd() {
    Edit1->clear();
    Edit2->clear();
    ComboBox1->setCurrentIndex(0);
    setWindowTitle(QStringLiteral("Заведение новой цены за операцию"));
    changing_ = false;
    OperId = 0;
    asRead_ = {};
    const int result = forms_.services.modal.showModal(*this);
    // A save sets the id of the price written; leaving the dialog leaves it 0.
    if (OperId == 0)
        return result;
    forms_.Form22->openFor(OperId);
    // Withdrawn only when the norms window was left with no norm and no shift record refers to the
    // price; the dialog's own result is returned either way.
    if (withdrawPriceWithoutNorms(forms_.DataModule6->ADO_DB, OperId)) {
        OperId = 0;
        forms_.services.messenger.information(QStringLiteral("Цена за операцию не записана: у неё нет ни одной нормы."),
                                              QStringLiteral("Норматив"));
    }
    return result;
}

int TForm10::openForChange(const OperationPrice& price) {
    setWindowTitle(QStringLiteral("Изменение данных о цене за операцию"));
    changing_ = true;
    OperId = price.id;
    asRead_ = price.asRead;
    Edit1->setText(price.mark);
    Edit2->setText(price.kindName);
    // Any naimen other than 0 shows as blanks, the same split productKindText makes.
    ComboBox1->setCurrentIndex(price.naimen == 0 ? 0 : 1);
    ProductId = price.productId;
    KindId = price.kindId;
    return forms_.services.modal.showModal(*this);
}

void TForm10::Button1Click() {
    // The id and asRead_ are used only in change mode, so an add always inserts and compares
    // nothing.
    const OperationPrice price{changing_ ? OperId : 0,           Edit1->text(), Edit2->text(),
                               ComboBox1->currentIndex(),        ProductId,     KindId,
                               changing_ ? asRead_ : RowAsRead{}};
    // Opened for change on an empty list there is no price to change: saving must not add one.
    const bool noPrice =
        changing_ && OperId == 0 && !price.mark.trimmed().isEmpty() && !price.kindName.trimmed().isEmpty();
    // Example: a dialog opened for change on an empty list has OperId 0; once both names are
    // picked, NotFound is reported instead of inserting a row. With a name still empty, the save
    // itself returns Empty.
    const Outcome saved = noPrice ? Outcome::NotFound : saveOperationPrice(forms_.DataModule6->ADO_DB, price);
    if (!reportOperationPriceSave(forms_.services.messenger, saved))
        return;
    // Keeps the written id for openForAdd, which opens that price's norms after the modal show
    // returns.
    OperId = static_cast<int>(saved.id);
    accept();
}

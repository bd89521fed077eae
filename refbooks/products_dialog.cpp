#include "refbooks/products_dialog.h"

#include "refbooks/dialog_layout.h"

#include "app/data_module.h"
#include "app/db_grid.h"
#include "app/field_guard.h"
#include "app/forms.h"
#include "app/gui_services.h"
#include "app/named_control.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

TForm7::TForm7(Forms& forms)
    : item(forms.DataModule6->ADO_DB, QStringLiteral("item"),
           QStringLiteral("select * from cmn_classifier.item order by s_caption")),
      forms_(forms), book_(std::make_unique<ProductsBook>(*forms.DataModule6)) {
    setObjectName(QStringLiteral("TForm7"));
    setWindowTitle(QStringLiteral("Изделие"));
    item.setRowFilter([](const Dataset::Row& row) {
        return row.number(QStringLiteral("id_level")) == 2 && row.number(QStringLiteral("b_excluded")) == 0;
    });

    auto* frame = new QGroupBox(QStringLiteral("Данные об изделии"), this);
    frame->setObjectName(QStringLiteral("GroupBox1"));
    Edit1 = makeNamed<QLineEdit>(frame, QStringLiteral("Edit1"));
    guardField(*Edit1, forms_.services.messenger, QStringLiteral("Марка"), kProductMarkLength);
    Edit1->setMinimumWidth(320);
    Edit2 = new QLineEdit(frame);
    Edit2->setObjectName(QStringLiteral("Edit2"));
    Edit2->installEventFilter(this);
    cb_item = new QComboBox(frame);
    cb_item->setObjectName(QStringLiteral("cb_item"));
    cb_item->setModel(new LookupModel(item, QStringLiteral("id"), QStringLiteral("s_caption"), cb_item));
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
    connect(cb_item, &QComboBox::currentIndexChanged, this, [this](int index) {
        if (!filling_)
            key_ = index < 0 ? 0 : cb_item->itemData(index).toInt();
    });
}

TForm7::~TForm7() = default;

void TForm7::openItem() {
    {
        const QSignalBlocker quiet(cb_item); // the box follows the dataset; the chosen key stays
        item.open();
    }
    fillLookup();
}

void TForm7::closeItem() {
    {
        const QSignalBlocker quiet(cb_item);
        item.close();
    }
    fillLookup();
}

void TForm7::setKeyValue(int key) {
    key_ = key;
    fillLookup();
}

void TForm7::fillLookup() {
    filling_ = true;
    cb_item->setCurrentIndex(cb_item->findData(key_));
    filling_ = false;
}

void TForm7::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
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
            if (passed != typed) {
                if (!passed.isEmpty())
                    Edit2->insert(passed);
                return true;
            }
        }
    }
    return QDialog::eventFilter(watched, e);
}

bool reportProductSave(Messenger& messenger, BookOutcome outcome) {
    return reportSave(messenger, outcome,
                      {QStringLiteral("Такая марка изделия уже заведена!"),
                       QStringLiteral("Изделие не найдено: его удалили. Ничего не записано."),
                       QStringLiteral("Расценка должна быть числом: не больше 22 цифр до запятой.")});
}

int TForm7::openForAdd() {
    Edit1->clear();
    Edit2->clear();
    setWindowTitle(QStringLiteral("Заведение нового изделия (7)"));
    Tag = 1;
    ProductId = 0;
    // the group lookup keeps the group it showed last
    openItem();
    const int result = forms_.services.modal.showModal(*this);
    closeItem();
    return result;
}

int TForm7::openForChange(const Product& product) {
    setWindowTitle(QStringLiteral("Изменение данных изделия (7)"));
    Tag = 2;
    ProductId = product.id;
    Edit1->setText(product.mark);
    Edit2->setText(product.numberText);
    openItem();
    setKeyValue(product.groupId);
    const int result = forms_.services.modal.showModal(*this);
    closeItem();
    return result;
}

void TForm7::Button1Click() {
    if (reportProductSave(forms_.services.messenger,
                          book_->save(Tag, Edit1->text(), Edit2->text(), key_, Tag == 1 ? 0 : ProductId)))
        accept();
}

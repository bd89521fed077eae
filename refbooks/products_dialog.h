#pragma once
#include "data/rows.h"
#include "refbooks/products_steps.h"

#include <QDialog>

class ChoicesModel;
class Forms;
class Messenger;
class QComboBox;
class QLineEdit;
class QPushButton;

// Says what a save of the product dialog came to; true when it was saved.
bool reportProductSave(Messenger& messenger, const Outcome& outcome);

// The product dialog "Изделие": mark, number and nomenclature group of one product.
class TForm7 : public QDialog {
    Q_OBJECT
public:
    explicit TForm7(Forms& forms);
    ~TForm7() override;

    // The openers: set the caption and the fields, read the group lookup's choices, show the
    // dialog modally and drop the choices. Adding keeps the group chosen last.
    int openForAdd();
    int openForChange(const Product& product);

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // Reading and dropping the choices refills the lookup; the chosen key stays across both.
    void openItem();
    void closeItem();
    // Key of the chosen group; 0 when none. Setting a key that the choices lack shows nothing.
    void setKeyValue(int key);
    void fillLookup();
    void FormActivate();
    void Button1Click();

    Forms& forms_;
    qint64 productId_ = 0;  // the product being changed; 0 in add mode
    RowAsRead asRead_;      // the product as the list showed it when opened for a change
    bool changing_ = false; // opened for change (on an empty list: no product to change)
    Rows groups_;           // the lookup's choices: groups in use, by caption
    int key_ = 0;
    bool filling_ = false;

    QLineEdit* Edit1; // "Марка"
    QLineEdit* Edit2; // "Расценка"
    QComboBox* cb_item;
    ChoicesModel* groupChoices_ = nullptr; // nomenclature group (level 2, in use)
    QPushButton* Button1;                  // "Записать"
    QPushButton* Button2;                  // "Отмена"
};

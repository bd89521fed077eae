#pragma once
#include "refbooks/operation_prices_steps.h"

#include <QDialog>

class Forms;
class QComboBox;
class QLineEdit;
class QPushButton;

// The operation price dialog: product, operation kind and product kind of one operation price.
class Messenger;

// Says what a save of the operation price dialog came to; true when it was saved.
bool reportOperationPriceSave(Messenger& messenger, const Outcome& outcome);

class TForm10 : public QDialog {
    Q_OBJECT
public:
    explicit TForm10(Forms& forms);

    // The openers: set the mode, the caption and the fields and show the dialog modally. A new
    // operation price gets its first norm at once: its norms window opens after the save, and a
    // price left without any norm there is withdrawn (it could never be listed or picked).
    int openForAdd();
    int openForChange(const OperationPrice& price);

protected:
    void showEvent(QShowEvent* e) override;

private:
    // The operation price being changed; after an add, the one written (0 when none).
    int OperId = 0;
    // What the picks chose; the statements use these, the texts only show them.
    int ProductId = 0;
    int KindId = 0;

    QLineEdit* Edit1;     // "Марка изделия" (read-only)
    QPushButton* Button3; // "..." products list
    QLineEdit* Edit2;     // "Операция" (read-only)
    QPushButton* Button4; // "..." operation kinds list
    QComboBox* ComboBox1; // "Вид": 0 finished product, 1 blanks
    QPushButton* Button1; // "Записать"
    QPushButton* Button2; // "Отмена"

    void FormActivate();
    void Button1Click();
    void Button3Click();
    void Button4Click();

    Forms& forms_;
    bool changing_ = false; // opened for change (on an empty list: no price to change)
    RowAsRead asRead_;      // the price as the list showed it when opened for a change
};

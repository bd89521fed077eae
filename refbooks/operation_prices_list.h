#pragma once
#include "data/decimal.h"
#include "refbooks/reference_list.h"

#include <functional>

class QCheckBox;
class QPushButton;

// The operation price a pick hands to its caller.
struct PickedOperation {
    int id = 0;
    int productId = 0;
    Decimal price;       // the lowest norm price, exact
    QString description; // "<mark>; <kind>; <product kind>" (operationDescription)
};

// The operation price list "Операции": each operation price with its lowest norm price and
// number of norms.
class TForm4 : public ReferenceList {
    Q_OBJECT
public:
    explicit TForm4(Forms& forms);

    // Opens the list to pick an operation price for the shift record dialog (Tag 1), standing on
    // the operation price standOn (0: the first row). The list stays open afterwards, with its
    // record filter off, the search box hidden and the choose button no longer the default.
    // False when nothing was chosen.
    bool pickOperation(int standOn, const std::function<void(const PickedOperation&)>& onPick);

protected:
    void editCurrent() override;
    // A pick needs a price above 0: the lowest norm price becomes the record's price per piece.
    bool canPick() override;

private:
    QPushButton* Button1; // "Добавить"
    QPushButton* Button2; // "Изменить" / "Выбрать"
    QPushButton* Button3; // "Удалить"
    QPushButton* Button5; // "Excel"
    QCheckBox* CheckBox1; // "Цены": a double-click in browse mode opens the norms
    QPushButton* Button4; // "Выход"

    void Button1Click();
    void Button2Click() { choose(); }
    void Button3Click();
    void Button5Click();
    void DBGrid1DblClick();
};

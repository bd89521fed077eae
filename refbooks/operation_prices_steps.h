#pragma once
#include "data/decimal.h"
#include "refbooks/book_steps.h"

#include <QString>

class TDataModule6;

// One operation price as the list hands it to the dialog.
struct OperationPrice {
    int id = 0;
    QString mark;     // trimmed
    QString kindName; // trimmed
    int naimen = 0;   // 0 finished product, 1 blanks
    int productId = 0;
    int kindId = 0;
};

// What a save of the operation price dialog came to, and the id of the price written.
struct PriceSave {
    BookOutcome outcome = BookOutcome::Empty;
    int id = 0;
};

// "Записать" of the operation price dialog (tag 1 add, otherwise change of currentId): an
// operation price is one operation kind on one product for one product kind (0 finished
// product, 1 blanks). Empty when the product or the kind is not chosen, Duplicate when the same
// three make another operation price, NotFound when the price to change is not there, else Saved
// (Oper reopened). The check and the write form one transaction under the book's lock on the
// three, so two clients cannot both add them. A new price has no norm yet: the caller has its
// first norm entered (see withdrawPriceWithoutNorms).
PriceSave saveOperationPrice(TDataModule6& dm, int tag, const QString& productText, const QString& kindText,
                             int productId, int kindId, int naimen, int currentId);

// A new operation price whose first norm was not entered cannot be listed, picked or reached
// again: removes it when it still has no norm and nothing refers to it. True when removed.
bool withdrawPriceWithoutNorms(TDataModule6& dm, int id);

// Deletes an operation price (its norms stay) and reopens Oper: InUse while shift records refer to
// it (nothing deleted), else Deleted.
BookOutcome deleteOperationPrice(TDataModule6& dm, int id);

// The product kind as the lists show it.
QString productKindText(int naimen);

// The text a shift record shows for an operation price: "<mark>; <kind>; <product kind>", the
// mark and the kind trimmed.
QString operationText(const QString& mark, const QString& kind, int naimen);

// The same for the current row of Oper. The mark is read from the products view by the row's
// product id (empty when the product is gone).
QString operationDescription(TDataModule6& dm);

// The base price of an operation price: the lowest price among its norms, exact (the price list's
// "cena"); 0 when it has no norm with a price.
Decimal operationBasePrice(TDataModule6& dm, int operId);

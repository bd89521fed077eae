#pragma once
#include "data/decimal.h"
#include "refbooks/book_steps.h"

#include <QString>
#include <functional>

class Connection;
class Dataset;

// One operation price: one operation kind on one product for one product kind. id 0 is a price
// not yet written.
struct OperationPrice {
    int id = 0;
    QString mark;     // the product's mark as shown
    QString kindName; // the kind's name as shown
    int naimen = 0;   // 0 finished product, 1 blanks
    int productId = 0;
    int kindId = 0;
    // A change: the price as the list showed it (operationPriceAsListed); refused when another
    // desk changed or deleted it since. Empty: not compared.
    RowAsRead asRead{};
};

// The price as the price list shows it: text gives a column's value of the list's dataset.
RowAsRead operationPriceAsListed(int id, const std::function<QString(const QString&)>& text);

// Adds the price (id 0) or changes it: Empty when the product or the kind is not chosen,
// Duplicate when the same three make another operation price, NotFound when the price to change
// is not there, ChangedElsewhere when another desk changed or deleted it since price.asRead, else Saved with the
// price's id. The check and the write form one transaction under the book's lock on the three, so two desks cannot both
// add them. A new price has no norm yet: the caller has its first norm entered (see withdrawPriceWithoutNorms).
Outcome saveOperationPrice(Connection& connection, const OperationPrice& price);

// A new operation price whose first norm was not entered cannot be listed, picked or reached
// again: removes it when it still has no norm and nothing refers to it. True when removed.
bool withdrawPriceWithoutNorms(Connection& connection, int id);

// Deletes an operation price (its norms stay): InUse while shift records refer to it (nothing
// deleted), ChangedElsewhere when asRead is given and another desk changed or deleted the price
// since, else Deleted.
Outcome deleteOperationPrice(Connection& connection, int id, const RowAsRead& asRead = {});

// The product kind as the lists show it.
QString productKindText(int naimen);

// The text a shift record shows for an operation price: "<mark>; <kind>; <product kind>", the
// mark and the kind trimmed.
QString operationText(const QString& mark, const QString& kind, int naimen);

// The same for the current row of the price list (Oper). The mark is read from the products view
// by the row's product id (empty when the product is gone).
QString operationDescription(Connection& connection, const Dataset& oper);

// The base price of an operation price: the lowest price among its norms, exact (the price list's
// "cena"); 0 when it has no norm with a price.
Decimal operationBasePrice(Connection& connection, int operId);

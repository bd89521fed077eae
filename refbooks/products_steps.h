#pragma once
#include "data/rows.h"
#include "refbooks/book_steps.h"

#include <QDate>
#include <QString>
#include <functional>

class Connection;

// One product: id 0 is a product not yet written.
struct Product {
    qint64 id = 0;
    QString mark;       // stored trimmed
    QString numberText; // as the list shows it or the user typed it
    int groupId = 0;    // the nomenclature group; 0: none chosen
    // A change: the product as the list showed it (productAsListed); refused when another desk
    // changed or deleted it since. Empty: not compared.
    RowAsRead asRead{};
};

// The product as the products list shows it: text gives a column's value of the list's dataset.
RowAsRead productAsListed(qint64 id, const std::function<QString(const QString&)>& text);

// What a product's delete would take along: its operation prices, and its shift records from the
// first day of the previous month of the year 2000 on (January counts as the 13th month), i.e. in
// practice all of them.
struct ProductUse {
    int prices = 0;
    int records = 0;
};
ProductUse productUse(Connection& connection, qint64 id, const QDate& today);

// What the user confirmed to delete.
struct ProductDeletion {
    bool prices = false;
    bool records = false;
    bool product = false;
};
// Runs the confirmed deletes as one transaction, so a refused statement leaves nothing half
// deleted: Deleted when anything was deleted, else NotFound (nothing confirmed); ChangedElsewhere
// (nothing deleted) when asRead is given and another desk changed or deleted the product since.
Outcome deleteProduct(Connection& connection, qint64 id, const ProductDeletion& what, const RowAsRead& asRead = {});

// Adds the product (id 0) or changes it: Empty when a field is empty or no group is chosen,
// BadNumber when the number is none or too long for its column, Duplicate when another product
// has the mark in any letter case, NotFound when the product to change is not there,
// ChangedElsewhere when another desk changed or deleted it since product.asRead, else Saved
// with the product's id. The check and the write form one transaction under the book's lock on
// the mark, so two desks cannot both add it.
Outcome saveProduct(Connection& connection, const Product& product);
// The checks of a save that need no database: Empty, BadNumber, else Saved.
Outcome checkProduct(const Product& product);

// The nomenclature groups a product can be filed under (level 2, in use), by caption: id,
// s_caption.
Rows productGroupChoices(Connection& connection);

// Longest mark the goods table takes.
inline constexpr int kProductMarkLength = 254;

// The product's number as the list shows it and the dialog takes it: no trailing zeros of the
// fraction, the given decimal separator ("12.500000" -> "12,5").
QString productNumberText(const QString& decimalText, QChar separator);

// What the number box lets through for one typed character: digits and Backspace as they are,
// "." and "," as "."; an empty result drops the character.
QString productNumberKey(const QString& typed);

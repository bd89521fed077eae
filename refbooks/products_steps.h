#pragma once
#include "data/dataset.h"
#include "refbooks/book_steps.h"

#include <QDate>
#include <QString>

class TDataModule6;

// One product as the list hands it to the dialog.
struct Product {
    qint64 id = 0;
    QString mark;       // trimmed
    QString numberText; // as the list shows it
    int groupId = 0;    // 0: none
};

// Writes of the products book: the mark, the number and the nomenclature group of a goods item,
// and the delete of a product with its operation prices and shift records.
class ProductsBook {
public:
    explicit ProductsBook(TDataModule6& dm);

    // Number of operation prices of a product (parameter id_ii).
    Dataset ii_oper;
    // Number of shift records of a product from a date on (parameters id_ii, dt).
    Dataset Izdel_Smena;

    // What a product's delete would take along: its operation prices, and its shift records
    // from the first day of the previous month of the year 2000 on (January counts as the 13th
    // month), i.e. in practice all of them.
    struct Use {
        int prices = 0;
        int records = 0;
    };
    Use use(qint64 id, const QDate& today);

    // What the user confirmed to delete.
    struct Deletion {
        bool prices = false;
        bool records = false;
        bool product = false;
    };
    // Runs the confirmed deletes as one transaction, so a refused statement leaves nothing half
    // deleted; reopens Izdel afterwards.
    void deleteProduct(qint64 id, const Deletion& what);

    // "Записать" of the product dialog (tag 1 add, otherwise change of currentId): Empty when a
    // field is empty or no group is chosen, BadNumber when the number is none or too long for its
    // column, Duplicate when another product has the mark in any letter case, NotFound when the
    // product to change is not there, else Saved (and Izdel reopened). The check and the write
    // form one transaction under the book's lock on the mark, so two clients cannot both add it.
    BookOutcome save(int tag, const QString& markText, const QString& numberText, qint64 groupId, qint64 currentId);

private:
    TDataModule6& dm_;
};

// Longest mark the goods table takes.
inline constexpr int kProductMarkLength = 254;

// The product's number as the list shows it and the dialog takes it: no trailing zeros of the
// fraction, the given decimal separator ("12.500000" -> "12,5").
QString productNumberText(const QString& decimalText, QChar separator);

// What the number box lets through for one typed character: digits and Backspace as they are,
// "." and "," as "."; an empty result drops the character.
QString productNumberKey(const QString& typed);

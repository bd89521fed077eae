#pragma once
#include "refbooks/products_steps.h"
#include "refbooks/reference_list.h"

#include <memory>

class Messenger;
class QDate;
class QPushButton;

// The delete of a product from the list: asks about its operation prices, then about the product
// (mentioning its shift records when it has any), and deletes what was confirmed. True when the
// product was deleted.
bool deleteProductAsking(ProductsBook& book, Messenger& messenger, qint64 id, const QDate& today);

// The products list "Изделия (3)".
class TForm3 : public ReferenceList {
    Q_OBJECT
public:
    explicit TForm3(Forms& forms);
    ~TForm3() override;

    QPushButton* Button1; // "Добавить"
    QPushButton* Button2; // "Изменить" / "Выбрать"
    QPushButton* Button3; // "Удалить"
    QPushButton* Button4; // "Выход"

    // The counting queries ii_oper and Izdel_Smena, and the delete.
    ProductsBook& book() { return *book_; }

    void Button1Click();
    void Button2Click() { choose(); }
    void Button3Click();

protected:
    void editCurrent() override;

private:
    std::unique_ptr<ProductsBook> book_;
};

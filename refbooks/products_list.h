#pragma once
#include "refbooks/products_steps.h"
#include "refbooks/reference_list.h"

class Connection;
class Messenger;
class QDate;
class QPushButton;

// The delete of a product from the list: asks about its operation prices, then about the product
// (mentioning its shift records when it has any), and deletes what was confirmed. True when the
// product was deleted.
bool deleteProductAsking(Connection& connection, Messenger& messenger, qint64 id, const QDate& today,
                         const RowAsRead& asRead = {});

// The products list "Изделия (3)".
class TForm3 : public ReferenceList {
    Q_OBJECT
public:
    explicit TForm3(Forms& forms);
    ~TForm3() override;

protected:
    void editCurrent() override;

private:
    void Button1Click();
    void Button3Click();

    QPushButton* Button1; // "Добавить"
    QPushButton* Button2; // "Изменить" / "Выбрать"
    QPushButton* Button3; // "Удалить"
    QPushButton* Button4; // "Выход"
};

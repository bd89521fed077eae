/*
 * Shows the products list and runs its add, change and delete buttons. Adding and changing open
 * the product dialog and afterwards put the cursor back on the row it was on. Changing builds the
 * Product from the current row and includes the row as listed, for the later comparison. Deleting
 * counts what the product takes along, asks about the prices and then about the product, and runs
 * the confirmed deletes through deleteProduct. The list is reread on product and group changes.
 */
#include "refbooks/products_list.h"

#include "app/data_module.h"
#include "app/db_grid.h"
#include "app/forms.h"
#include "app/gui_services.h"
#include "data/connection.h"
#include "refbooks/list_notices.h"
#include "refbooks/products_dialog.h"

#include <QLineEdit>
#include <QLocale>
#include <QPushButton>

namespace {
const QString kDeleteTitle = QStringLiteral("Удаление");
} // namespace

bool deleteProductAsking(Connection& connection, Messenger& messenger, qint64 id, const QDate& today,
                         const RowAsRead& asRead) {
    const ProductUse use = productUse(connection, id, today);
    // Every question is answered before anything is written, so the confirmed deletes run as one
    // unit: prices are never left deleted while the product stays.
    ProductDeletion what;
    // Prices are asked about only when there are any; declining keeps them even when the product
    // itself goes.
    what.prices = use.prices > 0 &&
                  messenger.question(QStringLiteral("По изделию есть расценки они будут удалены!!!"), kDeleteTitle);
    if (use.records > 0) {
        what.product = messenger.question(QStringLiteral("По изделию есть операции в текущем, предыдущем месяцах и "
                                                         "ранее, они будут удалены. Удалить изделие? "),
                                          kDeleteTitle);
        // Shift records go exactly when the product goes; they are never deleted on their own.
        what.records = what.product;
    } else {
        what.product = messenger.question(QStringLiteral("Удалить изделие? "), kDeleteTitle);
    }
    // With nothing confirmed, deleteProduct writes nothing and returns NotFound, so the result is
    // false. Example: with 3 prices, no records and the answers yes then no, the prices are
    // deleted, the product stays and the result is false.
    const Outcome deleted = deleteProduct(connection, id, what, asRead);
    if (deleted == Outcome::ChangedElsewhere) {
        messenger.error(deleted.message, kDeleteTitle);
        return false;
    }
    return what.product;
}

TForm3::TForm3(Forms& forms) : ReferenceList(forms, QStringLiteral("TForm3"), forms.DataModule6->Izdel) {
    setWindowTitle(QStringLiteral("Изделия (3)"));
    createGridAndSearch();
    DBGrid1->setColumns({
        GridColumn(QStringLiteral("marka"), QStringLiteral("Марка изделия"), 300),
        GridColumn(QStringLiteral("nom"), QStringLiteral("Номенклатурная группа"), 250),
        GridColumn(QStringLiteral("massa"), QStringLiteral("Коробки"), 80, Qt::AlignLeft | Qt::AlignVCenter, true,
                   [](const QVariant& v) {
                       // A null number shows empty. Other numbers lose their trailing zeros and
                       // take the current locale's decimal separator; for example "12.500000" in a
                       // comma locale shows "12,5".
                       return v.isNull() ? QString() : productNumberText(v.toString(), QLocale().decimalPoint().at(0));
                   }),
    });
    DBGrid1->setMinimumSize(680, 420);

    Button1 = makeButton(QStringLiteral("Button1"), QStringLiteral("Добавить"));
    Button2 = makeButton(QStringLiteral("Button2"), QStringLiteral("Изменить"));
    Button3 = makeButton(QStringLiteral("Button3"), QStringLiteral("Удалить"));
    Button4 = makeButton(QStringLiteral("Button4"), QStringLiteral("Выход"));
    layOutList({Button1, Button2, Button3}, Button4, true, true);

    ReferenceList::SearchRule rule;
    rule.field = QStringLiteral("marka");
    rule.keys = ReferenceList::SearchRule::Keys::UpDownOnly;
    // Only add and delete are connected below; setupConventions wires the choose and exit buttons
    // and the keys. UpDownOnly lets typed text into the search box, while Up and Down move the
    // row.
    setupConventions({Button1, Button2, Button3, Button4, true}, rule, true);

    Messenger& m = forms_.services.messenger;
    connectGuarded(m, Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connectGuarded(m, Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
    // The list shows each product's group caption.
    rereadOnChange(*this, forms.DataModule6->ADO_DB, {Change::Products, Change::NomenclatureGroups});
}

TForm3::~TForm3() = default;

void TForm3::Button1Click() {
    Dataset& izdel = dataset();
    const int recNo = izdel.recNo();
    forms_.Form7->openForAdd();
    // The row number taken before the dialog opened is put back when the list still has rows.
    if (izdel.isOpen() && !izdel.isEmpty())
        izdel.setRecNo(recNo);
}

void TForm3::editCurrent() {
    Dataset& izdel = dataset();
    const int recNo = izdel.recNo();
    Product product;
    // On an empty list the Product stays default, with id 0. The dialog, opened for change, then
    // reports NotFound instead of saving.
    if (!izdel.isEmpty())
        product = {
            izdel.asInt64(QStringLiteral("id")), izdel.asString(QStringLiteral("marka")).trimmed(),
            productNumberText(izdel.asDecimal(QStringLiteral("massa")), QLocale().decimalPoint().at(0)).trimmed(),
            izdel.asInt(QStringLiteral("id_class_item")),
            productAsListed(izdel.asInt64(QStringLiteral("id")),
                            [&](const QString& column) { return izdel.asString(column); })};
    forms_.Form7->openForChange(product);
    if (izdel.isOpen() && !izdel.isEmpty())
        izdel.setRecNo(recNo);
}

void TForm3::Button3Click() {
    Dataset& izdel = dataset();
    if (izdel.isEmpty())
        return;
    // The row as listed is passed along, so the delete is refused when another desk changed the
    // product since the list read it.
    const qint64 id = izdel.asInt64(QStringLiteral("id"));
    deleteProductAsking(forms_.DataModule6->ADO_DB, forms_.services.messenger, id, forms_.services.clock.today(),
                        productAsListed(id, [&](const QString& column) { return izdel.asString(column); }));
    // Back on the first row whatever was answered, as a fresh read of the list stands.
    if (izdel.isOpen() && !izdel.isEmpty())
        izdel.first();
}

/*
 * Operation price list window: a grid of prices with product mark, kind name, lowest norm price
 * and norm count, plus hidden key columns. Browsing offers add and change through the price dialog
 * (Form10), delete through deleteOperationPrice, and an Excel price list export. With "Цены"
 * checked, a double-click opens the price's norms window (Form22). pickOperation opens the same
 * list for choosing, and canPick turns down rows whose lowest norm price is not above zero. The
 * grid rereads on announced price changes and, keeping the same row, on norm changes.
 */
#include "refbooks/operation_prices_list.h"

#include "app/data_module.h"
#include "app/db_grid.h"
#include "app/forms.h"
#include "app/gui_services.h"
#include "app/named_control.h"
#include "data/connection.h"
#include "data/number_text.h"
#include "refbooks/list_notices.h"
#include "refbooks/norms_window.h"
#include "refbooks/operation_prices_dialog.h"
#include "refbooks/operation_prices_steps.h"
#include "reports/excel_export.h"
#include "reports/price_list_export.h"

#include <QApplication>
#include <QCheckBox>
#include <QLineEdit>
#include <QPushButton>

TForm4::TForm4(Forms& forms) : ReferenceList(forms, QStringLiteral("TForm4"), forms.DataModule6->Oper) {
    setWindowTitle(QStringLiteral("Операции"));
    createGridAndSearch();
    const auto left = Qt::AlignLeft | Qt::AlignVCenter;
    DBGrid1->setColumns({
        GridColumn(QStringLiteral("MARKA"), QStringLiteral("Марка"), 260),
        GridColumn(QStringLiteral("VID"), QStringLiteral("Опреция"), 200),
        GridColumn(QStringLiteral("cena"), QStringLiteral("Цена (min)"), 80, Qt::AlignRight | Qt::AlignVCenter, true,
                   [](const QVariant& v) { return pieceRateText(v); }),
        GridColumn(QStringLiteral("nmn"), QStringLiteral("Вид"), 130),
        GridColumn(QStringLiteral("norma"), QStringLiteral("Нормы (шт.)"), 80, Qt::AlignRight | Qt::AlignVCenter),
        GridColumn(QStringLiteral("id"), QStringLiteral("id"), -1, left, false),
        GridColumn(QStringLiteral("i_id"), QStringLiteral("i_id"), -1, left, false),
        GridColumn(QStringLiteral("oper_vid"), QStringLiteral("oper_vid"), -1, left, false),
    });
    DBGrid1->setMinimumSize(800, 420);

    Button1 = makeButton(QStringLiteral("Button1"), QStringLiteral("Добавить"));
    Button2 = makeButton(QStringLiteral("Button2"), QStringLiteral("Изменить"));
    Button3 = makeButton(QStringLiteral("Button3"), QStringLiteral("Удалить"));
    Button5 = makeButton(QStringLiteral("Button5"), QStringLiteral("Excel"));
    Button5->setAutoDefault(false);
    CheckBox1 = makeNamed<QCheckBox>(this, QStringLiteral("CheckBox1"), QStringLiteral("Цены"));
    Button4 = makeButton(QStringLiteral("Button4"), QStringLiteral("Выход"));
    layOutList({Button1, Button2, Button3, Button5, CheckBox1, Edit1}, Button4, false, true);

    ReferenceList::SearchRule rule;
    rule.field = QStringLiteral("marka");
    // The search matches the mark anywhere in it, not only at its start.
    rule.match = ReferenceList::SearchRule::Match::Contains;
    rule.trimForEmptyTest = true;
    setupConventions({Button1, Button2, Button3, Button4, false}, rule, true);

    Messenger& m = forms_.services.messenger;
    connectGuarded(m, Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connectGuarded(m, Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
    connectGuarded(m, Button5, &QPushButton::clicked, this, [this] { Button5Click(); });
    connectGuarded(m, DBGrid1, &QAbstractItemView::doubleClicked, this, [this] { DBGrid1DblClick(); });
    Connection& connection = forms.DataModule6->ADO_DB;
    rereadOnChange(*this, connection, {Change::OperationPrices});
    // A price's norms give its lowest price: the list stays on the price whose norms were edited.
    rereadOnChange(*this, connection, {Change::Norms}, AfterReread::SameRow);
}

void TForm4::Button1Click() { forms_.Form10->openForAdd(); }

void TForm4::editCurrent() {
    Dataset& oper = dataset();
    // On an empty list the price stays default (id 0); the dialog's save then reports NotFound
    // instead of adding a price once both names are picked.
    OperationPrice price;
    if (!oper.isEmpty())
        price = {oper.asInt(QStringLiteral("id")),
                 oper.asString(QStringLiteral("MARKA")).trimmed(),
                 oper.asString(QStringLiteral("VID")).trimmed(),
                 oper.asInt(QStringLiteral("NAIMEN")),
                 oper.asInt(QStringLiteral("i_id")),
                 oper.asInt(QStringLiteral("oper_vid")),
                 operationPriceAsListed(oper.asInt(QStringLiteral("id")),
                                        [&](const QString& column) { return oper.asString(column); })};
    forms_.Form10->openForChange(price);
}

void TForm4::Button3Click() {
    if (!confirmDelete(QStringLiteral("Удалить операцию?")))
        return;
    Dataset& oper = dataset();
    // Tested after the question: an empty list has no current id. Deleted needs no message or
    // refresh, because the delete announces an OperationPrices change, which the constructor
    // registered for a reread.
    if (oper.isEmpty())
        return;
    const int id = oper.asInt(QStringLiteral("id"));
    const Outcome deleted = deleteOperationPrice(
        forms_.DataModule6->ADO_DB, id, operationPriceAsListed(id, [&](const QString& c) { return oper.asString(c); }));
    if (deleted == Outcome::InUse)
        forms_.services.messenger.error(QStringLiteral("Цена за операцию используется в записях смен и не удаляется."),
                                        QStringLiteral("Удаление"));
    else if (deleted == Outcome::ChangedElsewhere)
        forms_.services.messenger.error(deleted.message, QStringLiteral("Удаление"));
}

bool TForm4::pickOperation(int standOn, const std::function<void(const PickedOperation&)>& onPick) {
    PickOptions options;
    // Runs when the list opens for the pick: standOn 0 makes the first row current, and any other
    // id is located so the price already chosen is current.
    options.position = [standOn](Dataset& oper) {
        if (standOn == 0)
            oper.first();
        else
            oper.locate(QStringLiteral("id"), standOn);
    };
    options.after.chooseNotDefault = true;
    options.after.hideSearch = true;
    options.after.filterOff = true;
    // The 1 is the pick Tag; DBGrid1DblClick checks Tag, so during a pick a double-click chooses
    // the row instead of opening its norms.
    return openForPick(
        1,
        [this, &onPick](const Dataset& row) {
            // The price is parsed from the list's cena text into an exact Decimal, 0 when empty or
            // unreadable. The description rereads the mark from the products table by i_id.
            onPick(PickedOperation{row.asInt(QStringLiteral("id")), row.asInt(QStringLiteral("i_id")),
                                   Decimal::parseOrZero(row.asDecimal(QStringLiteral("cena"))),
                                   operationDescription(forms_.DataModule6->ADO_DB, row)});
        },
        options);
}

bool TForm4::canPick() {
    // The lowest norm price is the price of every piece of the record: an operation whose norms
    // carry no price would be entered at 0.
    Dataset& oper = dataset();
    // Decimal() is zero, so this passes only for a cena above zero. Example: a null cena, where no
    // norm has a price, parses to 0, and the pick is refused with the message below.
    if (Decimal() < Decimal::parseOrZero(oper.asDecimal(QStringLiteral("cena"))))
        return true;
    forms_.services.messenger.error(QStringLiteral("У операции нет цены: задайте цену в её нормах (список «Цены», "
                                                   "отметка «Цены», двойной щелчок по операции)."),
                                    QStringLiteral("Ошибка"));
    return false;
}

void TForm4::DBGrid1DblClick() {
    Dataset& oper = dataset();
    // Tag 0 is browse mode: with "Цены" checked, a double-click opens the row's norms. In a pick,
    // or with the box unchecked, it chooses the row.
    if (CheckBox1->isChecked() && Tag == 0) {
        if (oper.isEmpty())
            return;
        forms_.Form22->openFor(oper.asInt(QStringLiteral("id")));
        return;
    }
    choose();
}

void TForm4::Button5Click() {
    PlainExcel excel(forms_.services.messenger, forms_.services.spreadsheet, forms_.excelHandles());
    // Qt keeps override cursors on a stack and restoreOverrideCursor removes one at a time, so the
    // loop pops them until overrideCursor() is null.
    if (exportPriceList(*forms_.DataModule6, excel) == -1) {
        // the cursor goes back to the default shape
        while (QApplication::overrideCursor() != nullptr)
            QApplication::restoreOverrideCursor();
    }
}

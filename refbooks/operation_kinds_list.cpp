/*
 * Operation kinds list window: a one-column grid of kind names with add, change, delete and exit
 * buttons. Adding and changing go to the kind dialog (Form9). Deleting goes through
 * deleteOperationKind on the shared connection. The grid rereads whenever an OperationKinds change
 * is announced on that connection, so a save or delete from any window shows up here. The search
 * box stays hidden, and the row filter is cleared before each browse opening.
 */
#include "refbooks/operation_kinds_list.h"

#include "app/data_module.h"
#include "app/db_grid.h"
#include "app/forms.h"
#include "app/gui_services.h"
#include "data/connection.h"
#include "refbooks/list_notices.h"
#include "refbooks/operation_kinds_dialog.h"
#include "refbooks/operation_kinds_steps.h"

#include <QLineEdit>
#include <QPushButton>

TForm8::TForm8(Forms& forms) : ReferenceList(forms, QStringLiteral("TForm8"), forms.DataModule6->Vid_oper) {
    setWindowTitle(QStringLiteral("Виды операций (8)"));
    createGridAndSearch();
    DBGrid1->setColumns({GridColumn(QStringLiteral("vid"), QStringLiteral("Операции"), 360)});
    DBGrid1->setMinimumSize(400, 380);

    Button1 = makeButton(QStringLiteral("Button1"), QStringLiteral("Добавить"));
    Button2 = makeButton(QStringLiteral("Button2"), QStringLiteral("Изменить"));
    Button3 = makeButton(QStringLiteral("Button3"), QStringLiteral("Удалить"));
    Button4 = makeButton(QStringLiteral("Button4"), QStringLiteral("Выход"));
    layOutList({Button1, Button2, Button3}, Button4, true, false);

    setupConventions({Button1, Button2, Button3, Button4, true}, {QStringLiteral("vid")}, true);
    Edit1->setVisible(false);

    Messenger& m = forms_.services.messenger;
    connectGuarded(m, Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connectGuarded(m, Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
    rereadOnChange(*this, forms.DataModule6->ADO_DB, {Change::OperationKinds});
}

// Browse mode starts with no row filter, whatever an earlier opening set, so every kind is listed.
void TForm8::beforeBrowseOpen() { dataset().clearRowFilter(); }

void TForm8::Button1Click() { forms_.Form9->openForAdd(); }

void TForm8::editCurrent() {
    Dataset& kinds = dataset();
    // An empty (filtered) list has no kind to change: the dialog then says so when saving.
    OperationKind kind;
    if (!kinds.isEmpty())
        kind = {kinds.asInt(QStringLiteral("id")), kinds.asString(QStringLiteral("vid")).trimmed(),
                operationKindAsListed(kinds.asInt(QStringLiteral("id")),
                                      [&](const QString& column) { return kinds.asString(column); })};
    forms_.Form9->openForChange(kind);
}

void TForm8::Button3Click() {
    Dataset& kinds = dataset();
    Messenger& m = forms_.services.messenger;
    const QString title = QStringLiteral("Удаление");
    // Fixed kinds are refused before the confirmation question, so the user is never asked to
    // confirm a delete that cannot happen; deleteOperationKind refuses them as well.
    if (!kinds.isEmpty() && isReservedKind(kinds.asInt(QStringLiteral("id")))) {
        m.error(QStringLiteral("Вид операции «%1» служебный: на нём держатся хозяйственные работы и средняя "
                               "сдельная. Он не удаляется.")
                    .arg(kinds.asString(QStringLiteral("vid")).trimmed()),
                title);
        return;
    }
    if (!confirmDelete(QStringLiteral("Удалить вид операции?")))
        return;
    // Tested again after the question: an empty list has no current id to read.
    if (kinds.isEmpty())
        return;
    const int id = kinds.asInt(QStringLiteral("id"));
    const Outcome deleted =
        deleteOperationKind(forms_.DataModule6->ADO_DB, id,
                            operationKindAsListed(id, [&](const QString& column) { return kinds.asString(column); }));
    // Deleted needs no refresh here: the delete announces an OperationKinds change, which the
    // constructor registered for a reread. A ChangedElsewhere refusal shows the message the
    // outcome carries, then refreshes so the list shows the kind as it now stands.
    if (deleted == Outcome::InUse)
        m.error(QStringLiteral("Вид операции используется в записях смен и не удаляется."), title);
    else if (deleted == Outcome::NotFound) // gone already: the list shows what is left
        refresh(false);
    else if (deleted == Outcome::ChangedElsewhere) {
        m.error(deleted.message, title);
        refresh(false);
    }
}

/*
 * Lists the data module's Workers dataset in a grid with a name column and a position column. The
 * list follows the reference-list conventions: the search box filters on fio, and choose edits the
 * row in browse mode or hands it over in pick mode. Add and change open the worker dialog, Form2.
 * Delete asks first, then runs deleteWorker and reports its refusals. The dataset is reread on
 * every Workers change notice, so after a write the methods here only reposition it.
 */
#include "refbooks/workers_list.h"

#include "app/data_module.h"
#include "app/db_grid.h"
#include "app/forms.h"
#include "app/gui_services.h"
#include "data/connection.h"
#include "refbooks/list_notices.h"
#include "refbooks/workers_dialog.h"
#include "refbooks/workers_steps.h"

#include <QLineEdit>
#include <QPushButton>

TForm5::TForm5(Forms& forms) : ReferenceList(forms, QStringLiteral("TForm5"), forms.DataModule6->Workers) {
    setWindowTitle(QStringLiteral("Список рабочих"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    createGridAndSearch();
    DBGrid1->setColumns({GridColumn(QStringLiteral("fio"), QStringLiteral("ФИО"), 300),
                         GridColumn(QStringLiteral("s_staffpos_hl"), QStringLiteral("Должность"), 300)});
    DBGrid1->setMinimumSize(640, 420);

    Button1 = makeButton(QStringLiteral("Button1"), QStringLiteral("Добавить"));
    Button2 = makeButton(QStringLiteral("Button2"), QStringLiteral("Изменить"));
    Button3 = makeButton(QStringLiteral("Button3"), QStringLiteral("Удалить"));
    Button4 = makeButton(QStringLiteral("Button4"), QStringLiteral("Выход"));
    layOutList({Button1, Button2, Button3, Edit1}, Button4, false, false);

    // Only the field is given, so the search matches from the beginning and discards non-typing
    // keys after Up/Down. A double-click on the grid chooses, and the search box takes the focus
    // on activation.
    setupConventions({Button1, Button2, Button3, Button4, true}, {QStringLiteral("fio")}, true);

    Messenger& m = forms_.services.messenger;
    connectGuarded(m, Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connectGuarded(m, Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
    // This reread brings added, changed and deleted workers into the grid. The click handlers
    // never reopen the dataset themselves.
    rereadOnChange(*this, forms.DataModule6->ADO_DB, {Change::Workers});
}

void TForm5::Button1Click() {
    forms_.Form2->openForAdd();
    // Back on the first row, as after every add (the rows were read again on the save's notice).
    Dataset& workers = dataset();
    // Checking that the dataset is open and has rows keeps first() off a closed or empty dataset.
    if (workers.isOpen() && !workers.isEmpty())
        workers.first();
}

void TForm5::editCurrent() {
    Dataset& workers = dataset();
    // The record number is taken before the dialog runs, because the save's notice rereads the
    // rows. standAt returns to this number afterwards.
    const int recNo = workers.recNo();
    Worker worker;
    // On an empty list the worker stays default (id 0), which the dialog refuses to save.
    // Otherwise workerAsListed builds the snapshot from the row's shown columns, and saveWorker
    // uses it to detect a change made elsewhere in the meantime.
    if (!workers.isEmpty())
        worker = {workers.asInt(QStringLiteral("id")), workers.asString(QStringLiteral("fio")).trimmed(),
                  workers.asString(QStringLiteral("s_staffpos_hl")),
                  workerAsListed(workers.asInt(QStringLiteral("id")),
                                 [&](const QString& column) { return workers.asString(column); })};
    forms_.Form2->openForChange(worker);
    standAt(recNo);
    // The workers list closes after a change: the user is back where the list was opened from.
    reject();
}

void TForm5::Button3Click() {
    // The question comes first even on an empty list, where a Yes then does nothing.
    if (!confirmDelete(QStringLiteral("Удалить работника?")))
        return;
    Dataset& workers = dataset();
    if (workers.isEmpty())
        return;
    // The record number and id are read before the delete, because the delete's notice rereads the
    // dataset.
    const int recNo = workers.recNo();
    const int id = workers.asInt(QStringLiteral("id"));
    const Outcome deleted = deleteWorker(forms_.DataModule6->ADO_DB, id,
                                         workerAsListed(id, [&](const QString& c) { return workers.asString(c); }));
    // ChangedElsewhere carries its own message, while InUse gets a fixed one. Every other outcome
    // repositions the list.
    if (deleted == Outcome::ChangedElsewhere) {
        forms_.services.messenger.error(deleted.message, QStringLiteral("Удаление"));
        return;
    }
    if (deleted == Outcome::InUse) {
        forms_.services.messenger.error(
            QStringLiteral("У работника есть записи смен или хозяйственных работ: его нельзя удалить."),
            QStringLiteral("Удаление"));
        return;
    }
    standAt(recNo);
}

void TForm5::standAt(int recNo) {
    Dataset& workers = dataset();
    // A record number of 0 or less, or a closed or empty dataset, leaves the dataset where the
    // reread put it.
    if (recNo > 0 && workers.isOpen() && !workers.isEmpty())
        workers.setRecNo(recNo);
}

bool TForm5::pickWorker(int tag, const std::function<void(const PickedWorker&)>& onPick) {
    // Closing Workers is the only after-step requested, so the search box and the filter stay as
    // the opener left them. The handler captures onPick by reference, which holds because
    // openForPick shows the list modally and returns before pickWorker does.
    PickOptions options;
    options.after.closeDataset = true;
    return openForPick(
        tag,
        [&onPick](const Dataset& row) {
            onPick(PickedWorker{row.asInt(QStringLiteral("id")), row.asString(QStringLiteral("fio")).trimmed()});
        },
        options);
}

/*
 * List window of nomenclature groups, used both to browse (add, change, delete) and to pick a
 * group in use. It reads through its own Dataset item on the data module's connection: each opener
 * reopens it before showing and closes it after, and rereadOnChange reads it again after any
 * committed group write, which is why add, change and delete only put the record number back
 * afterwards. Changes and adds go through Form29, deletes through deleteNomenclatureGroup with the
 * row as listed.
 */
#include "refbooks/nomenclature_groups_list.h"

#include "app/data_module.h"
#include "app/db_grid.h"
#include "app/forms.h"
#include "app/gui_services.h"
#include "data/connection.h"
#include "refbooks/list_notices.h"
#include "refbooks/nomenclature_groups_dialog.h"

#include <QApplication>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

namespace {
constexpr int kBrowseWidth = 585;
constexpr int kPickWidth = 460;
} // namespace

TForm26::TForm26(Forms& forms)
    : ReferenceList(forms, QStringLiteral("TForm26"), item),
      item(forms.DataModule6->ADO_DB, QStringLiteral("item"), nomenclatureGroupsSql()) {
    setWindowTitle(QStringLiteral("Номенклатура (26)"));
    setWindowIcon(QApplication::windowIcon());
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    createGridAndSearch();
    DBGrid1->setColumns(
        {GridColumn(QStringLiteral("s_caption"), QStringLiteral("Наименование"), 400),
         GridColumn(QStringLiteral("s_excl"), QStringLiteral("Не используется"), 120, Qt::AlignCenter)});

    Button2 = makeButton(QStringLiteral("Button2"), QStringLiteral("Добавить"));
    Button3 = makeButton(QStringLiteral("Button3"), QStringLiteral("Изменить"));
    Button1 = makeButton(QStringLiteral("Button1"), QStringLiteral("Удалить"));
    Button4 = makeButton(QStringLiteral("Button4"), QStringLiteral("Выход"));
    layOutList({Button2, Button3, Button1, Edit1}, Button4, false, false);
    resize(kBrowseWidth, 480);

    setupConventions({Button2, Button3, Button1, Button4, true}, {QStringLiteral("s_caption")}, false);
    // None of this list's buttons is the default button.
    Button2->setDefault(false);

    Messenger& m = forms_.services.messenger;
    connectGuarded(m, Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    connectGuarded(m, Button1, &QPushButton::clicked, this, [this] { Button1Click(); });

    // Opened only on a live connection; otherwise the list stays closed until an opener reopens
    // it.
    if (forms.DataModule6->ADO_DB.isOpen())
        item.open();
    // With the default AfterReread::FirstRow a reread caused by any desk's write puts the list on
    // its first row.
    rereadOnChange(*this, forms.DataModule6->ADO_DB, {Change::NomenclatureGroups});
    if (const QScreen* screen = QApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
}

void TForm26::openForBrowse() {
    Tag = 0;
    // Re-read: the query may still hold the rows read at start-up.
    item.reopen();
    Button3->setText(QStringLiteral("Изменить"));
    Button1->setVisible(true);
    Button2->setVisible(true);
    forms_.services.modal.showModal(*this);
    // Closed once the modal loop ends, so while hidden the list ignores change notices
    // (rereadOnChange leaves a closed dataset closed).
    item.close();
}

bool TForm26::openForPick(int tag, PickHandler onPick, const PickOptions&) {
    Tag = tag;
    // Picking offers only groups in use: the filter keeps rows whose b_excluded is 0, which makes
    // the s_excl column (column 1) empty on every row, so it is hidden.
    item.setRowFilter(fieldEquals(QStringLiteral("b_excluded"), 0));
    Button3->setText(QStringLiteral("Выбрать"));
    Button1->setVisible(false);
    Button2->setVisible(false);
    DBGrid1->setColumnHidden(1, true);
    resize(kPickWidth, height());
    item.reopen();

    const bool picked = runPick(std::move(onPick));

    // Puts back the browse state the constructor set up (buttons, column, width, filter) so that a
    // later openForBrowse finds it; Button3's caption is set again by each opener.
    Button1->setVisible(true);
    Button2->setVisible(true);
    item.close();
    DBGrid1->setColumnHidden(1, false);
    resize(kBrowseWidth, height());
    item.clearRowFilter();
    return picked;
}

bool TForm26::pickGroup(const std::function<void(const PickedGroup&)>& onPick) {
    // The picked row becomes a PickedGroup of its id and s_caption as stored, untrimmed.
    return openForPick(24, [&onPick](const Dataset& row) {
        onPick(PickedGroup{row.asInt(QStringLiteral("id")), row.asString(QStringLiteral("s_caption"))});
    });
}

void TForm26::choose() {
    // Taken before the base choose: a save made meanwhile rereads the list onto its first row, so
    // the row it stood on is put back; a record number of 0 or an empty list leaves the list as
    // read.
    const int recNo = item.recNo();
    ReferenceList::choose();
    if (recNo > 0 && item.recordCount() > 0)
        item.setRecNo(recNo);
}

TForm26::~TForm26() = default;

void TForm26::editCurrent() {
    NomenclatureGroup group;
    // On an empty list the group stays default with id 0, which Form29 treats as no group to
    // change; the caption shown is trimmed while the row as listed keeps the columns as read.
    if (!item.isEmpty())
        group = {item.asInt(QStringLiteral("id")), item.asString(QStringLiteral("s_caption")).trimmed(),
                 item.asInt(QStringLiteral("b_excluded")) != 0,
                 nomenclatureGroupAsListed(item.asInt(QStringLiteral("id")),
                                           [&](const QString& column) { return item.asString(column); })};
    forms_.Form29->openForChange(group);
}

void TForm26::Button2Click() {
    // Same restore as in choose: the add's notice rereads the list onto its first row, so it
    // returns to the row it stood on rather than seeking the new group.
    const int recNo = item.recNo();
    forms_.Form29->openForAdd();
    if (recNo > 0 && item.recordCount() > 0)
        item.setRecNo(recNo);
}

void TForm26::Button1Click() {
    if (item.isEmpty())
        return;
    Messenger& m = forms_.services.messenger;
    const int recNo = item.recNo();
    const int id = item.asInt(QStringLiteral("id"));
    const Outcome deleted = deleteNomenclatureGroup(
        forms_.DataModule6->ADO_DB, id,
        nomenclatureGroupAsListed(id, [&](const QString& column) { return item.asString(column); }));
    // No question is asked before deleting; the ChangedElsewhere text comes from the collision
    // check and names the other desk's change.
    switch (deleted.kind) {
    case Outcome::ChangedElsewhere: m.error(deleted.message, QStringLiteral("Удаление")); return;
    case Outcome::InUseByProducts:
        m.error(QStringLiteral("В номенклатурной группе есть изделия."), QStringLiteral("Удаление"));
        return;
    case Outcome::InUse:
        m.error(QStringLiteral("В номенклатурной группе есть операции."), QStringLiteral("Удаление"));
        return;
    // Deleted and any other result land here; the row count check keeps setRecNo off an empty
    // list.
    default: // read again on the notice: back on the row it stood on
        if (recNo > 0 && item.recordCount() > 0)
            item.setRecNo(recNo);
        return;
    }
}

/*
 * NormsModel shows NormTable in a QTableView: three editable fields per row, and a blank row when
 * the operation price has no norms. Typing into a cell starts editing, or starts the new row, in
 * the table. NormGrid reports every move of the current cell and turns Down on the last row, and
 * Enter or Esc in an open editor, into signals. TForm22 ties them together: on each cell move
 * DBGrid1ColExit saves a modified row through requery(), and DBGrid1ColEnter puts the new current
 * row into Edit or Insert. placing_ silences cellMoved while the window moves the cursor itself,
 * so a placement does not start another save.
 */
#include "refbooks/norms_window.h"

#include "app/data_module.h"
#include "app/forms.h"
#include "app/gui_services.h"
#include "data/db_error.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QPushButton>
#include <QVBoxLayout>

// ---------------------------------------------------------------------------- model

NormsModel::NormsModel(NormTable& table, Messenger& messenger, QObject* parent)
    : QAbstractTableModel(parent), table_(table), messenger_(messenger) {
    connect(&table_, &NormTable::rowsReset, this, [this] {
        // Any rowsReset from the table becomes a full model reset.
        beginResetModel();
        endResetModel();
    });
    connect(&table_, &NormTable::rowChanged, this, [this](int row) {
        // Row -1 (no current row) repaints nothing.
        if (row >= 0)
            emit dataChanged(index(row, 0), index(row, columnCount() - 1));
    });
}

QString NormsModel::fieldOf(int column) { return NormTable::editableFields().value(column); }

int NormsModel::rowCount(const QModelIndex& parent) const {
    if (parent.isValid() || !table_.dataset().isOpen())
        return 0;
    // At least one row is shown: with no stored norms and no new row there is still a blank row 0,
    // whose cells value() returns as null.
    return std::max(table_.rowCount(), 1);
}

int NormsModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(NormTable::editableFields().size());
}

QVariant NormsModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid())
        return {};
    const QString field = fieldOf(index.column());
    const QVariant v = table_.value(index.row(), field);
    if (role == Qt::DisplayRole)
        return field == u"price" ? QVariant(formatNormPrice(v)) : (v.isNull() ? QVariant(QString()) : v);
    if (role == Qt::EditRole)
        return v.isNull() ? QVariant(QString()) : QVariant(v.toString());
    if (role == Qt::TextAlignmentRole)
        return int(Qt::AlignRight | Qt::AlignVCenter);
    return {};
}

bool NormsModel::setData(const QModelIndex& index, const QVariant& value, int role) {
    if (!index.isValid() || role != Qt::EditRole)
        return false;
    bool ok = false;
    // ok is set only after setValue returns, so a throw makes setData return false.
    guarded(messenger_, [&] {
        // Typing into a row that is not being edited starts editing it (or the new row).
        const int row = index.row();
        // Rows at or past storedCount are the new or blank row.
        if (row >= table_.storedCount()) {
            if (table_.state() != NormTable::State::Insert)
                appendRow();
        } else if (table_.state() != NormTable::State::Edit || table_.currentRow() != row) {
            // Moving to a stored row drops the new row first, so its model row is removed before
            // the edit starts.
            dropNewRow();
            table_.edit(row);
        }
        table_.setValue(fieldOf(index.column()), value);
        ok = true;
    });
    return ok;
}

void NormsModel::appendRow() {
    // With no stored rows the blank row is already there.
    const bool visible = table_.storedCount() > 0;
    if (visible)
        beginInsertRows({}, table_.storedCount(), table_.storedCount());
    // Blocking the table's signals swallows the rowsReset from append(), so the view receives an
    // insert instead of a reset and keeps its current cell.
    const QSignalBlocker block(&table_);
    table_.append();
    if (visible)
        endInsertRows();
}

void NormsModel::dropNewRow() {
    if (table_.state() != NormTable::State::Insert)
        return;
    const bool visible = table_.storedCount() > 0;
    if (visible)
        beginRemoveRows({}, table_.storedCount(), table_.storedCount());
    // Blocking is needed for the same reason: cancel() would emit rowsReset through clearBuffer.
    const QSignalBlocker block(&table_);
    table_.cancel();
    if (visible)
        endRemoveRows();
}

Qt::ItemFlags NormsModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    // Every valid cell is editable, the blank row included.
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsEditable;
}

QVariant NormsModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal) {
        if (role == Qt::DisplayRole) {
            static const QStringList titles{QStringLiteral("Норматив"), QStringLiteral("Цена"),
                                            QStringLiteral("Премия, %")};
            return titles.value(section);
        }
        if (role == Qt::TextAlignmentRole)
            return int(Qt::AlignCenter);
        return {};
    }
    // the row indicator marks the current row; "*" a new row
    if (role == Qt::DisplayRole) {
        if (section == table_.currentRow())
            return table_.state() == NormTable::State::Insert ? QStringLiteral("*") : QStringLiteral("▶");
        return QString();
    }
    return {};
}

// ---------------------------------------------------------------------------- grid

class NormsDelegate : public QStyledItemDelegate {
public:
    explicit NormsDelegate(NormGrid* grid) : QStyledItemDelegate(grid), grid_(grid) {}
    QWidget* createEditor(QWidget* parent, const QStyleOptionViewItem& option,
                          const QModelIndex& index) const override {
        QWidget* w = QStyledItemDelegate::createEditor(parent, option, index);
        // The editor is remembered so commitOpenEditor can commit it; QPointer clears itself when
        // the editor is destroyed.
        grid_->editor_ = w;
        return w;
    }

protected:
    // Enter and Esc in an open cell keep what was typed and press "Сохранить", as they do outside
    // the cell; the plain delegate would throw the typed text away on Esc.
    bool eventFilter(QObject* watched, QEvent* e) override {
        if (e->type() == QEvent::KeyPress) {
            const int key = static_cast<QKeyEvent*>(e)->key();
            if (key == Qt::Key_Escape || key == Qt::Key_Return || key == Qt::Key_Enter) {
                // The text is committed before saveRequested, so Button1Click finds it in the
                // table.
                grid_->commitOpenEditor();
                emit grid_->saveRequested();
                // Returning true keeps the plain delegate from handling the key as well.
                return true;
            }
        }
        return QStyledItemDelegate::eventFilter(watched, e);
    }

private:
    NormGrid* grid_;
};

NormGrid::NormGrid(QWidget* parent) : QTableView(parent) {
    setObjectName(QStringLiteral("DBGrid1"));
    setItemDelegate(new NormsDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectItems);
    // Any key press opens the editor, so typing into a cell goes straight to setData.
    setEditTriggers(QAbstractItemView::AnyKeyPressed | QAbstractItemView::DoubleClicked |
                    QAbstractItemView::EditKeyPressed | QAbstractItemView::SelectedClicked);
    horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    verticalHeader()->setVisible(true);
}

void NormGrid::commitOpenEditor() {
    if (editor_) {
        QWidget* w = editor_;
        // editor_ is cleared before the commit and close, so a nested call finds no editor to
        // commit again.
        editor_ = nullptr;
        commitData(w);
        closeEditor(w, QAbstractItemDelegate::NoHint);
    }
}

void NormGrid::currentChanged(const QModelIndex& current, const QModelIndex& previous) {
    QTableView::currentChanged(current, previous); // hands an open editor's text to the model
    // The signal is emitted after the base call, so the table already holds the old cell's text
    // when the window reacts.
    emit cellMoved(current, previous);
}

void NormGrid::keyPressEvent(QKeyEvent* e) {
    // Only a plain Down on the last model row is taken over. With rows 0 to 2, Down on row 2 asks
    // for a new row instead of doing nothing.
    if (e->key() == Qt::Key_Down && e->modifiers() == Qt::NoModifier && model() &&
        currentIndex().row() == model()->rowCount() - 1) {
        emit appendRequested();
        return;
    }
    QTableView::keyPressEvent(e);
}

// ---------------------------------------------------------------------------- window

TForm22::TForm22(Forms& forms) : norm(forms.DataModule6->ADO_DB), forms_(forms) {
    setObjectName(QStringLiteral("TForm22"));
    setWindowTitle(QStringLiteral("Норматив"));
    DBGrid1 = new NormGrid(this);
    model_ = new NormsModel(norm, forms_.services.messenger, this);
    DBGrid1->setModel(model_);
    DBGrid1->setMinimumSize(360, 220);
    Button1 = new QPushButton(QStringLiteral("Сохранить"), this);
    Button1->setObjectName(QStringLiteral("Button1"));
    // Enter outside a cell presses Сохранить; Удалить never becomes the default button through
    // focus.
    Button1->setDefault(true);
    Button2 = new QPushButton(QStringLiteral("Удалить"), this);
    Button2->setObjectName(QStringLiteral("Button2"));
    Button2->setAutoDefault(false);
    auto* bar = new QHBoxLayout;
    bar->addWidget(Button2);
    bar->addStretch();
    bar->addWidget(Button1);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(DBGrid1);
    layout->addLayout(bar);

    Messenger& m = forms_.services.messenger;
    connectGuarded(m, Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connectGuarded(m, Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    // DbError thrown while handling a cell move goes through guarded, like the button handlers.
    connect(DBGrid1, &NormGrid::cellMoved, this, [this](const QModelIndex& current, const QModelIndex& previous) {
        guarded(forms_.services.messenger, [&] { cellMoved(current, previous); });
    });
    connect(DBGrid1, &NormGrid::appendRequested, this,
            [this] { guarded(forms_.services.messenger, [this] { appendRow(); }); });
    connect(DBGrid1, &NormGrid::saveRequested, this,
            [this] { guarded(forms_.services.messenger, [this] { Button1Click(); }); });
}

TForm22::~TForm22() = default;

void TForm22::openFor(int operId) {
    newRow = false;
    norm.openFor(operId);
    // The cursor goes on the dataset's current row, or on row 0 when the table is empty.
    // placeCursor silences cellMoved, so the table stays in Browse until the user moves or types.
    placeCursor(norm.dataset().isEmpty() ? 0 : norm.dataset().currentRow(), 0);
    forms_.services.modal.showModal(*this);
}

void TForm22::placeCursor(int row, int column) {
    placing_ = true;
    // A row of -1 is raised to 0 so the index stays valid.
    DBGrid1->setCurrentIndex(model_->index(std::max(row, 0), column));
    placing_ = false;
}

void TForm22::cellMoved(const QModelIndex& current, const QModelIndex& previous) {
    if (placing_)
        return;
    // The first placement has no previous cell; it only enters the row.
    if (previous.isValid()) {
        // Where the cursor goes, told by the norm it stands on: a re-read may reorder the rows.
        const int target = current.row();
        const bool sameRow = target == previous.row();
        // The target's id is read before DBGrid1ColExit, whose requery may reorder the rows.
        const qint64 targetId =
            target < norm.storedCount() ? norm.dataset().valueAt(target, QStringLiteral("id")).toLongLong() : 0;
        // This is taken before DBGrid1ColExit, because requery() empties the buffer.
        const bool saving = norm.modified();
        DBGrid1ColExit();
        if (saving) {
            int row = target;
            // After a save, a move within the same row goes to the saved row, which requery
            // located. A move to another stored row finds that norm by id. A move to the new row
            // (id 0) keeps its index.
            if (sameRow || (targetId != 0 && norm.dataset().locate(QStringLiteral("id"), targetId)))
                row = norm.dataset().currentRow();
            // The result is clamped to the last model row and placed without emitting cellMoved
            // again.
            placeCursor(std::min(row, model_->rowCount() - 1), current.column());
        }
    }
    DBGrid1ColEnter();
}

void TForm22::DBGrid1ColEnter() {
    const int row = DBGrid1->currentIndex().row();
    // Any row at or past storedCount, or any row when none are stored, is the new row.
    if (norm.storedCount() == 0 || row < 0 || row >= norm.storedCount()) {
        if (norm.state() != NormTable::State::Insert)
            model_->appendRow();
        newRow = true;
    } else {
        // an untouched new row is dropped when the cursor leaves it
        model_->dropNewRow();
        // A stored row under the cursor is put into Edit so typing updates it.
        norm.edit(row);
        newRow = false;
    }
}

void TForm22::DBGrid1ColExit() {
    if (!norm.modified())
        return;
    // A typed new row is given the opened operation price before it is saved.
    if (newRow && norm.state() == NormTable::State::Insert)
        norm.setValue(QStringLiteral("o_id"), norm.operId());
    norm.requery();
}

void TForm22::appendRow() {
    const int column = std::max(DBGrid1->currentIndex().column(), 0);
    // The open cell is committed and the current row saved first, so text typed in the last row is
    // kept.
    DBGrid1->commitOpenEditor();
    DBGrid1ColExit();
    if (norm.state() != NormTable::State::Insert)
        model_->appendRow();
    newRow = true;
    // The new row's index is storedCount, counted after the requery.
    placeCursor(norm.storedCount(), column);
}

void TForm22::Button1Click() {
    // The open cell is committed first so its text counts toward modified().
    DBGrid1->commitOpenEditor();
    if (norm.modified()) {
        if (newRow && norm.state() == NormTable::State::Insert)
            norm.setValue(QStringLiteral("o_id"), norm.operId());
        norm.post();
    }
    // If post() throws, accept is not reached and the window stays open on the reread rows.
    accept();
}

void TForm22::Button2Click() {
    DBGrid1->commitOpenEditor();
    // In Insert, Удалить only drops the new row.
    if (norm.state() == NormTable::State::Insert)
        model_->dropNewRow();
    else if (norm.storedCount() > 1 && norm.currentRow() >= 0 &&
             forms_.services.messenger.question(QStringLiteral("Удалить норматив?"), QStringLiteral("Удаление")))
        norm.deleteRow(norm.currentRow());
    // The view row is taken before requery changes the rows.
    const int row = std::max(DBGrid1->currentIndex().row(), 0);
    norm.requery();
    newRow = false;
    // The row is clamped to the rows that remain: deleting row 2 of 3 leaves 2 rows and the cursor
    // on row 1.
    placeCursor(std::min(row, model_->rowCount() - 1), std::max(DBGrid1->currentIndex().column(), 0));
}

void TForm22::keyPressEvent(QKeyEvent* e) {
    // Esc presses "Сохранить" like Enter does; the title bar's close button does not.
    if (e->key() == Qt::Key_Escape && e->modifiers() == Qt::NoModifier) {
        guarded(forms_.services.messenger, [this] { Button1Click(); });
        return;
    }
    QDialog::keyPressEvent(e);
}

/*
 * Item models and a table view that show Dataset rows. LookupModel and ChoicesModel turn rows into
 * a list of distinct keys, with the caption as display text and the key under UserRole.
 * DatasetModel presents a dataset through a list of columns, with optional format, tooltip and
 * style callbacks. DBGrid puts a DatasetModel into a read-only view that selects one row at a
 * time. It keeps the view's current row and the dataset's current record in step in both
 * directions, and syncing_ stops the two from bouncing off each other.
 */
#include "app/db_grid.h"

#include "data/dataset.h"

#include <QDate>
#include <QDateTime>
#include <QHeaderView>
#include <QItemSelectionModel>

// Dates and date-times show as dd.MM.yyyy without a time. Doubles keep up to 15 significant
// digits, so 0.1 shows as 0.1. Strings lose trailing spaces, so 'abc   ' shows as 'abc'.
QString defaultCellText(const QVariant& v) {
    if (v.isNull())
        return {};
    switch (v.typeId()) {
    case QMetaType::QDate: return v.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    case QMetaType::QDateTime: return v.toDateTime().date().toString(QStringLiteral("dd.MM.yyyy"));
    case QMetaType::Double: return QString::number(v.toDouble(), 'g', 15);
    case QMetaType::QString: {
        QString s = v.toString();
        while (s.endsWith(u' '))
            s.chop(1);
        return s;
    }
    default: return v.toString();
    }
}

LookupModel::LookupModel(Dataset& ds, QString keyField, QString captionField, QObject* parent)
    : QAbstractListModel(parent), ds_(&ds), key_(std::move(keyField)), caption_(std::move(captionField)) {
    // Rebuilds between the begin and end of a model reset, so attached views drop their old rows
    // at every dataset reset.
    connect(&ds, &Dataset::rowsReset, this, [this] {
        beginResetModel();
        rebuild();
        endResetModel();
    });
    rebuild();
}

void LookupModel::rebuild() {
    rows_.clear();
    if (!ds_ || !ds_->isOpen())
        return;
    // Keeps the first row of each key and skips later duplicates. contains searches linearly, so
    // the cost grows with the square of the row count.
    QVariantList seen; // a lookup lists a few dozen rows
    for (int r = 0; r < ds_->recordCount(); ++r) {
        const QVariant key = ds_->valueAt(r, key_);
        if (seen.contains(key))
            continue;
        seen << key;
        // rows_ holds dataset row numbers, so data reads the caption from the dataset each time it
        // is asked.
        rows_.push_back(r);
    }
}

int LookupModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

QVariant LookupModel::data(const QModelIndex& index, int role) const {
    if (!ds_ || !index.isValid() || index.row() >= rowCount())
        return {};
    const int row = rows_[static_cast<size_t>(index.row())];
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return defaultCellText(ds_->valueAt(row, caption_));
    if (role == Qt::UserRole)
        return ds_->valueAt(row, key_);
    return {};
}

ChoicesModel::ChoicesModel(QString keyField, QString captionField, QObject* parent)
    : QAbstractListModel(parent), key_(std::move(keyField)), caption_(std::move(captionField)) {}

void ChoicesModel::setChoices(const Rows& rows) {
    beginResetModel();
    keys_.clear();
    captions_.clear();
    for (int r = 0; r < rows.size(); ++r) {
        // Unlike LookupModel, keys and captions are copied here, so the list only changes when
        // setChoices is called again.
        const QVariant key = rows[r].value(key_);
        if (keys_.contains(key))
            continue;
        keys_ << key;
        captions_ << defaultCellText(rows[r].value(caption_));
    }
    endResetModel();
}

int ChoicesModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(keys_.size());
}

QVariant ChoicesModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return {};
    if (role == Qt::DisplayRole || role == Qt::EditRole)
        return captions_[index.row()];
    if (role == Qt::UserRole)
        return keys_[index.row()];
    return {};
}

void DatasetModel::setDataset(Dataset* ds) {
    beginResetModel();
    // Cuts every connection from the old dataset to this model, so its resets stop reaching this
    // model.
    if (ds_)
        disconnect(ds_, nullptr, this, nullptr);
    ds_ = ds;
    if (ds_)
        connect(ds_, &Dataset::rowsReset, this, [this] {
            beginResetModel();
            endResetModel();
        });
    endResetModel();
}

void DatasetModel::setColumns(std::vector<GridColumn> columns) {
    beginResetModel();
    columns_ = std::move(columns);
    endResetModel();
}

int DatasetModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() || !ds_ ? 0 : ds_->recordCount();
}

int DatasetModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QVariant DatasetModel::data(const QModelIndex& index, int role) const {
    if (!ds_ || !index.isValid())
        return {};
    const GridColumn& col = columns_[static_cast<size_t>(index.column())];
    switch (role) {
    case Qt::DisplayRole: {
        const QVariant v = ds_->valueAt(index.row(), col.field);
        // A column's format callback replaces the default text entirely. The value is looked up by
        // field name on each request.
        return col.format ? col.format(v) : defaultCellText(v);
    }
    case Qt::TextAlignmentRole: return QVariant::fromValue(col.alignment);
    case Qt::ToolTipRole: {
        if (!tip_)
            return {};
        // An empty tooltip becomes an invalid QVariant, which shows no tooltip.
        const QString tip = tip_(*ds_, index.row(), col.field);
        return tip.isEmpty() ? QVariant() : QVariant(tip);
    }
    case Qt::FontRole:
    case Qt::ForegroundRole:
    case Qt::BackgroundRole: {
        if (!styler_)
            return {};
        // The styler is called once for each of the three roles. A part of CellStyle left unset
        // leaves the view's default.
        const CellStyle st = styler_(*ds_, index.row(), col.field);
        if (role == Qt::FontRole && st.font)
            return *st.font;
        if (role == Qt::ForegroundRole && st.foreground)
            return *st.foreground;
        if (role == Qt::BackgroundRole && st.background)
            return *st.background;
        return {};
    }
    default: return {};
    }
}

QVariant DatasetModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return {};
    if (role == Qt::DisplayRole)
        return columns_[static_cast<size_t>(section)].title;
    // Header styling applies only when a header styler is set; titles come from the columns either
    // way.
    if (headerStyler_ && (role == Qt::FontRole || role == Qt::ForegroundRole || role == Qt::BackgroundRole)) {
        const CellStyle st = headerStyler_(section);
        if (role == Qt::FontRole && st.font)
            return *st.font;
        if (role == Qt::ForegroundRole && st.foreground)
            return *st.foreground;
        if (role == Qt::BackgroundRole && st.background)
            return *st.background;
    }
    return {};
}

void DatasetModel::restyle() {
    if (columnCount() == 0)
        return;
    // Signals that the header and every cell changed after a styling change without resetting the
    // model, so the selection and scroll position stay.
    emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
    if (rowCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1),
                         {Qt::FontRole, Qt::ForegroundRole, Qt::BackgroundRole});
}

void KeepCellColourDelegate::initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const {
    QStyledItemDelegate::initStyleOption(option, index);
    // A cell with a colour of its own (the acceptance mark) keeps it on the selected row: the
    // selected row is the one a user has just double-clicked to change that mark.
    const QVariant own = index.data(Qt::ForegroundRole);
    // Only a cell that returns a foreground brush overrides the highlighted text colour, in both
    // active and inactive palettes; other cells take the usual selection colours.
    if (own.canConvert<QBrush>() && own.isValid()) {
        const QBrush brush = qvariant_cast<QBrush>(own);
        option->palette.setBrush(QPalette::Active, QPalette::HighlightedText, brush);
        option->palette.setBrush(QPalette::Inactive, QPalette::HighlightedText, brush);
    }
}

DBGrid::DBGrid(const QString& name, QWidget* parent) : QTableView(parent) {
    setObjectName(name);
    setModel(&model_);
    setItemDelegate(new KeepCellColourDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setShowGrid(true);
    verticalHeader()->setDefaultSectionSize(20);
    verticalHeader()->setVisible(false);
    QFont hf = horizontalHeader()->font();
    hf.setBold(true);
    horizontalHeader()->setFont(hf);
    horizontalHeader()->setDefaultAlignment(Qt::AlignCenter);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    // A row picked in the view moves the dataset's record. setRecNo takes the row plus one, so
    // view row 0 becomes record 1. syncing_ keeps syncFromDataset from acting while the move comes
    // from here.
    connect(selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex& cur, const QModelIndex&) {
                if (syncing_ || !cur.isValid() || !dataset())
                    return;
                syncing_ = true;
                dataset()->setRecNo(cur.row() + 1);
                syncing_ = false;
            });
}

void DBGrid::setDataset(Dataset* ds) {
    // Connections to the previous dataset are dropped first, so a replaced dataset no longer moves
    // this grid.
    disconnect(resetConn_);
    disconnect(currentConn_);
    model_.setDataset(ds);
    if (ds) {
        resetConn_ = connect(ds, &Dataset::rowsReset, this, [this] { syncFromDataset(dataset()->currentRow()); });
        currentConn_ = connect(ds, &Dataset::currentChanged, this, [this](int row) { syncFromDataset(row); });
        syncFromDataset(ds->currentRow());
    }
    applyColumns();
}

void DBGrid::setColumns(std::vector<GridColumn> columns) {
    model_.setColumns(std::move(columns));
    applyColumns();
}

void DBGrid::applyColumns() {
    const auto& cols = model_.columns();
    for (int i = 0; i < static_cast<int>(cols.size()); ++i) {
        const GridColumn& c = cols[static_cast<size_t>(i)];
        // Every column's visibility is applied each time, but its width only when positive, so a
        // width of 0 keeps the view's current width.
        setColumnHidden(i, !c.visible);
        if (c.width > 0)
            setColumnWidth(i, c.width);
    }
}

void DBGrid::syncFromDataset(int row) {
    if (syncing_)
        return;
    syncing_ = true;
    // A row outside the model, such as -1 for no current record, clears the selection instead. The
    // current column is kept when there is one, and column 0 is used otherwise.
    if (row >= 0 && row < model_.rowCount()) {
        const QModelIndex idx = model_.index(row, std::max(0, currentIndex().column()));
        selectionModel()->setCurrentIndex(idx, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        scrollTo(idx);
    } else {
        selectionModel()->clearSelection();
    }
    syncing_ = false;
}

QString DBGrid::cellText(int row, const QString& field) const {
    const auto& cols = model_.columns();
    // Finds the first column whose field matches, ignoring case, and returns that cell's
    // displayed, formatted text. A field that is not among the columns gives an empty string.
    for (int i = 0; i < static_cast<int>(cols.size()); ++i)
        if (cols[static_cast<size_t>(i)].field.compare(field, Qt::CaseInsensitive) == 0)
            return model_.data(model_.index(row, i), Qt::DisplayRole).toString();
    return {};
}

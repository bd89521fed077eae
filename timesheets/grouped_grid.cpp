/*
 * Shows grouped lines in a read-only table. GroupedSheetModel takes a vector of GroupedLine from a
 * grouping function run over a Dataset. It recomputes the lines when the dataset's rowsReset fires
 * or the grouping changes. It renders heading, footer and row lines cell by cell from columns_,
 * the group-line fields and the optional stylers, which are asked again on every data call.
 * GroupedGrid owns one model. After each reset it re-applies column widths and visibility and the
 * heading spans, and it can hand sideways scrolling to FrozenColumns.
 */
#include "timesheets/grouped_grid.h"

#include "timesheets/frozen_columns.h"

#include <QFont>
#include <QHeaderView>
#include <QScrollBar>

// The old dataset's connections are dropped first, so only the current dataset triggers reloads.
// ds_ is a QPointer, so a destroyed dataset reads as null.
void GroupedSheetModel::setDataset(Dataset* ds) {
    if (ds_)
        disconnect(ds_, nullptr, this, nullptr);
    ds_ = ds;
    if (ds_)
        connect(ds_, &Dataset::rowsReset, this, &GroupedSheetModel::reload);
    reload();
}

void GroupedSheetModel::setGrouping(Grouping g) {
    grouping_ = std::move(g);
    reload();
}

// A full reset, since the new list can differ in size and order.
void GroupedSheetModel::setColumns(std::vector<GridColumn> columns) {
    beginResetModel();
    columns_ = std::move(columns);
    endResetModel();
}

void GroupedSheetModel::setGroupLines(const QString& labelField, const QString& footerLabel, const QString& sumField,
                                      std::function<QString(const Decimal&)> sumText) {
    labelField_ = labelField;
    footerLabel_ = footerLabel;
    sumField_ = sumField;
    sumText_ = std::move(sumText);
    // Labels and sums are built inside data(), so views only need to read again; no reload is
    // needed.
    restyle();
}

void GroupedSheetModel::reload() {
    beginResetModel();
    lines_.clear();
    // With no open dataset or no grouping, the model has zero lines.
    if (ds_ && ds_->isOpen() && grouping_)
        lines_ = grouping_(*ds_);
    endResetModel();
}

void GroupedSheetModel::restyle() {
    // The guards matter because index(-1, …) on an empty model would be invalid.
    if (rowCount() > 0 && columnCount() > 0)
        emit dataChanged(index(0, 0), index(rowCount() - 1, columnCount() - 1));
    if (columnCount() > 0)
        emit headerDataChanged(Qt::Horizontal, 0, columnCount() - 1);
}

// Case-insensitive; the first matching column wins.
int GroupedSheetModel::columnOf(const QString& field) const {
    for (size_t c = 0; c < columns_.size(); ++c)
        if (columns_[c].field.compare(field, Qt::CaseInsensitive) == 0)
            return static_cast<int>(c);
    return -1;
}

int GroupedSheetModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(lines_.size());
}

int GroupedSheetModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(columns_.size());
}

QString GroupedSheetModel::text(const GroupedLine& line, const GridColumn& col) const {
    switch (line.kind) {
    case GroupedLine::Kind::Heading:
        // A heading shows text only in the label column, and the grid spans that cell across the
        // line.
        return col.field.compare(labelField_, Qt::CaseInsensitive) == 0 ? line.group : QString();
    case GroupedLine::Kind::Footer:
        if (col.field.compare(labelField_, Qt::CaseInsensitive) == 0)
            return footerLabel_;
        if (col.field.compare(sumField_, Qt::CaseInsensitive) == 0)
            return sumText_ ? sumText_(line.sum) : line.sum.toString();
        return {};
    case GroupedLine::Kind::Row: {
        if (!ds_)
            return {};
        const QVariant v = ds_->valueAt(line.row, col.field);
        // A column's own format takes precedence over defaultCellText.
        return col.format ? col.format(v) : defaultCellText(v);
    }
    }
    return {};
}

QVariant GroupedSheetModel::data(const QModelIndex& index, int role) const {
    // Out-of-range indexes give an empty QVariant for every role.
    if (!index.isValid() || index.row() >= rowCount() || index.column() >= columnCount())
        return {};
    const GroupedLine& line = lines_[static_cast<size_t>(index.row())];
    const GridColumn& col = columns_[static_cast<size_t>(index.column())];
    CellStyle st;
    if (styler_ && ds_)
        st = styler_(*ds_, line.kind == GroupedLine::Kind::Row ? line.row : -1, col.field);
    switch (role) {
    case Qt::DisplayRole: return text(line, col);
    case Qt::TextAlignmentRole:
        if (line.kind == GroupedLine::Kind::Heading)
            return QVariant::fromValue(Qt::Alignment(Qt::AlignLeft | Qt::AlignVCenter));
        return QVariant::fromValue(col.alignment);
    case Qt::FontRole:
        // Group lines are bold, starting from the styler's font when it gives one.
        if (line.kind != GroupedLine::Kind::Row) {
            QFont f = st.font.value_or(QFont());
            f.setBold(true);
            return f;
        }
        return st.font ? QVariant(*st.font) : QVariant();
    case Qt::ForegroundRole: return st.foreground ? QVariant(*st.foreground) : QVariant();
    case Qt::BackgroundRole: return st.background ? QVariant(*st.background) : QVariant();
    default: return {};
    }
}

QVariant GroupedSheetModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= columnCount())
        return QAbstractTableModel::headerData(section, orientation, role);
    const GridColumn& col = columns_[static_cast<size_t>(section)];
    const CellStyle st = headerStyler_ ? headerStyler_(section) : CellStyle{};
    switch (role) {
    case Qt::DisplayRole: return col.title;
    case Qt::TextAlignmentRole: return QVariant::fromValue(Qt::Alignment(Qt::AlignCenter));
    case Qt::FontRole: {
        QFont f = st.font.value_or(QFont());
        f.setBold(true);
        return f;
    }
    case Qt::ForegroundRole: return st.foreground ? QVariant(*st.foreground) : QVariant();
    case Qt::BackgroundRole: return st.background ? QVariant(*st.background) : QVariant();
    default: return {};
    }
}

// model_ is a member, so the view owns it and it lives exactly as long as the view.
GroupedGrid::GroupedGrid(const QString& name, QWidget* parent) : QTableView(parent) {
    setObjectName(name);
    setModel(&model_);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    verticalHeader()->setVisible(false); // no indicator column
    // Day columns are narrower than a bold two-digit title would ask for.
    horizontalHeader()->setMinimumSectionSize(10);
    verticalHeader()->setDefaultSectionSize(20);
    // A group's name runs across the line, as a grouping grid shows it.
    connect(&model_, &QAbstractItemModel::modelReset, this, [this] {
        // A reset gives the header its default sections back.
        applyColumns();
        clearSpans();
        // Without a label column no heading spans are set.
        const int label = model_.labelColumn();
        if (label < 0)
            return;
        const auto& lines = model_.lines();
        // Example: with 40 columns and the label in column 1, a heading spans columns 1..39. No
        // span is set when the label is the last column. This handler is connected in the
        // constructor, so it runs before a FrozenColumns reset handler, which then copies these
        // spans.
        for (size_t r = 0; r < lines.size(); ++r)
            if (lines[r].kind == GroupedLine::Kind::Heading && model_.columnCount() - label > 1)
                setSpan(static_cast<int>(r), label, 1, model_.columnCount() - label);
    });
}

void GroupedGrid::applyColumns() {
    const auto& cols = model_.columns();
    for (size_t c = 0; c < cols.size(); ++c) {
        const int i = static_cast<int>(c);
        setColumnHidden(i, !cols[c].visible);
        // A negative width keeps the header's current width.
        if (cols[c].width >= 0)
            setColumnWidth(i, cols[c].width);
    }
}

QString GroupedGrid::cellText(int line, const QString& field) const {
    const int col = model_.columnOf(field);
    if (col < 0 || line < 0 || line >= model_.rowCount())
        return {};
    // Goes through DisplayRole, so this is exactly the shown text, footer and heading labels
    // included.
    return model_.data(model_.index(line, col), Qt::DisplayRole).toString();
}

void GroupedGrid::freezeColumns(std::vector<int> left, std::vector<int> right) {
    // Any earlier FrozenColumns is deleted before the new one is made.
    delete frozen_;
    frozen_ = new FrozenColumns(*this, std::move(left), std::move(right));
}

void GroupedGrid::scrollTo(const QModelIndex& index, ScrollHint hint) {
    // The sideways position is taken before the base scroll, as keepInView needs.
    const int before = horizontalScrollBar()->value();
    QTableView::scrollTo(index, hint);
    if (frozen_)
        frozen_->keepInView(index, before);
}

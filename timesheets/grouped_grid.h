#pragma once
// A read-only grid that shows a dataset's rows in groups: a heading line with the group's name,
// the group's rows, and a footer line with a label and the group's sum. The grouping itself is
// computed in the core (GroupedLine); this only shows it.
#include "app/db_grid.h"
#include "timesheets/nomenclature_sheet.h"

#include <QAbstractTableModel>
#include <QPointer>
#include <QTableView>
#include <functional>
#include <vector>

class GroupedSheetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    using Grouping = std::function<std::vector<GroupedLine>(const Dataset&)>;
    using HeaderStyler = std::function<CellStyle(int column)>;

    explicit GroupedSheetModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}
    // The lines are computed again whenever the dataset's rows change.
    void setDataset(Dataset* ds);
    Dataset* dataset() const { return ds_; }
    void setGrouping(Grouping g);
    void setColumns(std::vector<GridColumn> columns);
    const std::vector<GridColumn>& columns() const { return columns_; }
    // Heading and footer: the group's name and the footer's label go into labelField, the sum
    // into sumField; both lines are bold.
    void setGroupLines(const QString& labelField, const QString& footerLabel, const QString& sumField,
                       std::function<QString(const Decimal&)> sumText);
    void setCellStyler(CellStyler s) { styler_ = std::move(s); }
    void setHeaderStyler(HeaderStyler s) { headerStyler_ = std::move(s); }
    // Fonts and colours read again (their inputs changed).
    void restyle();
    // Computes the lines again from the dataset.
    void reload();

    const std::vector<GroupedLine>& lines() const { return lines_; }
    int columnOf(const QString& field) const;
    int labelColumn() const { return columnOf(labelField_); }

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QString text(const GroupedLine& line, const GridColumn& column) const;
    QPointer<Dataset> ds_;
    Grouping grouping_;
    std::vector<GridColumn> columns_;
    std::vector<GroupedLine> lines_;
    QString labelField_, footerLabel_, sumField_;
    std::function<QString(const Decimal&)> sumText_;
    CellStyler styler_;
    HeaderStyler headerStyler_;
};

class FrozenColumns;

class GroupedGrid : public QTableView {
    Q_OBJECT
public:
    explicit GroupedGrid(const QString& name, QWidget* parent = nullptr);
    GroupedSheetModel& sheetModel() { return model_; }
    // Widths and visibility from the columns.
    void applyColumns();
    // Text shown on a line (0-based) in a field's column.
    QString cellText(int line, const QString& field) const;
    // Keeps the columns given in view at the left and the right while the days scroll.
    void freezeColumns(std::vector<int> left, std::vector<int> right);
    const FrozenColumns* frozenColumns() const { return frozen_; }

    void scrollTo(const QModelIndex& index, ScrollHint hint = EnsureVisible) override;

private:
    GroupedSheetModel model_;
    FrozenColumns* frozen_ = nullptr;
};

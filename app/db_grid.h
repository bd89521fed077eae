#pragma once
#include "data/dataset.h"
#include "data/rows.h"

#include <QAbstractListModel>
#include <QAbstractTableModel>
#include <QColor>
#include <QFont>
#include <QPointer>
#include <QStyledItemDelegate>
#include <QTableView>
#include <functional>
#include <optional>
#include <vector>

struct GridColumn {
    GridColumn(QString f, QString t, int w = -1, Qt::Alignment a = Qt::AlignLeft | Qt::AlignVCenter, bool v = true,
               std::function<QString(const QVariant&)> fmt = {})
        : field(std::move(f)), title(std::move(t)), width(w), alignment(a), visible(v), format(std::move(fmt)) {}
    QString field;
    QString title;
    int width = -1; // -1: the grid's default width
    Qt::Alignment alignment = Qt::AlignLeft | Qt::AlignVCenter;
    bool visible = true;
    // How the value is shown; by default dates as DD.MM.YYYY, texts with trailing blanks trimmed.
    std::function<QString(const QVariant&)> format;
};

// Font and colour of one cell, chosen per row.
struct CellStyle {
    std::optional<QFont> font;
    std::optional<QColor> foreground;
    std::optional<QColor> background;
};
using CellStyler = std::function<CellStyle(const Dataset& ds, int row, const QString& field)>;
// The tooltip of one cell, chosen per row; empty for none.
using CellTip = std::function<QString(const Dataset& ds, int row, const QString& field)>;
// Font and colour of a column's title (section = column number).
using HeaderStyler = std::function<CellStyle(int section)>;

QString defaultCellText(const QVariant& v);

// A read-only table model over the visible rows of a dataset.
class DatasetModel : public QAbstractTableModel {
    Q_OBJECT
public:
    explicit DatasetModel(QObject* parent = nullptr) : QAbstractTableModel(parent) {}
    void setDataset(Dataset* ds);
    Dataset* dataset() const { return ds_; }
    void setColumns(std::vector<GridColumn> columns);
    const std::vector<GridColumn>& columns() const { return columns_; }
    void setCellStyler(CellStyler s) { styler_ = std::move(s); }
    void setHeaderStyler(HeaderStyler s) { headerStyler_ = std::move(s); }
    void setCellTip(CellTip t) { tip_ = std::move(t); }
    // Asks the views to fetch fonts and colours again (the stylers' inputs changed).
    void restyle();

    int rowCount(const QModelIndex& parent = {}) const override;
    int columnCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QVariant headerData(int section, Qt::Orientation orientation, int role) const override;

private:
    QPointer<Dataset> ds_;
    std::vector<GridColumn> columns_;
    CellStyler styler_;
    HeaderStyler headerStyler_;
    CellTip tip_;
};

// A dataset's visible rows as the items of a lookup box (QComboBox::setModel): the caption field
// shown as a grid shows it, the key field as the item's data, so currentData() and findData()
// give keys. A key that repeats is listed once, at its first row. The items follow the dataset
// as it opens, closes and filters.
class LookupModel : public QAbstractListModel {
    Q_OBJECT
public:
    LookupModel(Dataset& ds, QString keyField, QString captionField, QObject* parent = nullptr);
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    void rebuild();
    QPointer<Dataset> ds_;
    QString key_, caption_;
    std::vector<int> rows_; // the dataset's visible rows listed
};

// The choices of a lookup box read as values: the caption shown, the key as the item's data
// (Qt::UserRole), a key listed once. Set on the box with QComboBox::setModel; setChoices keeps the
// box's chosen key where the new choices still hold it.
class ChoicesModel : public QAbstractListModel {
    Q_OBJECT
public:
    ChoicesModel(QString keyField, QString captionField, QObject* parent = nullptr);
    void setChoices(const Rows& rows);
    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

private:
    QString key_, caption_;
    QVariantList keys_;
    QStringList captions_;
};

// Paints a cell that has a foreground colour of its own in that colour on a selected row too.
class KeepCellColourDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};

// The data grid: shows a dataset, whole-row selection, no editing; the selected row and the
// dataset's current record follow each other.
class DBGrid : public QTableView {
    Q_OBJECT
public:
    explicit DBGrid(const QString& name, QWidget* parent = nullptr);
    void setDataset(Dataset* ds);
    Dataset* dataset() const { return model_.dataset(); }
    void setColumns(std::vector<GridColumn> columns);
    void setCellStyler(CellStyler s) { model_.setCellStyler(std::move(s)); }
    void setHeaderStyler(HeaderStyler s) { model_.setHeaderStyler(std::move(s)); }
    void setCellTip(CellTip t) { model_.setCellTip(std::move(t)); }
    DatasetModel& gridModel() { return model_; }
    const DatasetModel& gridModel() const { return model_; }
    // Text shown in a cell of the visible row (0-based) for a field.
    QString cellText(int row, const QString& field) const;

private:
    void applyColumns();
    void syncFromDataset(int row);
    DatasetModel model_;
    QMetaObject::Connection resetConn_, currentConn_;
    bool syncing_ = false;
};

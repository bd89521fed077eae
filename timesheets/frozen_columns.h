#pragma once
// Keeps columns of a month's grid in view while the days scroll sideways: the first columns (the
// name) at the left, the last (the totals) at the right, so each total is read beside its worker.
// Each side is a second view over the grid's own model and selection, laid over the grid's edge
// and scrolled up and down with it; the grid itself keeps every column, its name and its model.
#include <QObject>
#include <vector>

class QModelIndex;
class QTableView;
class QWidget;

class FrozenColumns : public QObject {
    Q_OBJECT
public:
    // left and right: the grid's column numbers kept in view at each side (a hidden one stays
    // hidden). The side views are named after the grid: <grid>FrozenLeft, <grid>FrozenRight.
    FrozenColumns(QTableView& grid, std::vector<int> left, std::vector<int> right);

    QTableView* leftView() const { return left_; }
    QTableView* rightView() const { return right_; }
    bool isFrozen(int column) const;

    // To be called after the grid has scrolled to show an index (scrolledFrom: its sideways
    // position before): a frozen column never moves the days, and a day is brought out from
    // under the frozen sides.
    void keepInView(const QModelIndex& index, int scrolledFrom);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTableView* makeSide(const QString& name);
    void syncColumns();
    void copySpans();
    void place();
    int sideWidth(const std::vector<int>& columns) const;
    // Where the right side starts in the grid's viewport.
    int rightStart() const;

    QTableView& grid_;
    QWidget* viewport_ = nullptr; // kept: the filter still sees events while the grid is destroyed
    std::vector<int> leftColumns_, rightColumns_;
    QTableView* left_ = nullptr;
    QTableView* right_ = nullptr;
    bool syncingScroll_ = false;
};

/*
 * Lays two extra table views over a grid's left and right edges so that chosen columns stay
 * visible while the other columns scroll sideways. makeSide builds each side over the grid's own
 * model, selection model and delegate. The constructor hooks model, header, scroll-bar and resize
 * signals to place, which re-runs syncColumns and recomputes both sides' geometry; a model reset
 * also re-copies the left spans. The syncingScroll_ flag keeps vertical scrolling equal across the
 * grid and both sides. The grid's scrollTo calls keepInView after the base scroll, passing the
 * sideways position from before it.
 */
#include "timesheets/frozen_columns.h"

#include <QEvent>
#include <QHeaderView>
#include <QScrollBar>
#include <QTableView>
#include <algorithm>

// Parented to the grid, so this object is destroyed with it.
FrozenColumns::FrozenColumns(QTableView& grid, std::vector<int> left, std::vector<int> right)
    : QObject(&grid), grid_(grid), leftColumns_(std::move(left)), rightColumns_(std::move(right)) {
    // Sideways by pixels, so that at the end of the days the grid's own totals lie exactly under
    // the right side.
    grid_.setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);
    left_ = makeSide(grid_.objectName() + QStringLiteral("FrozenLeft"));
    right_ = makeSide(grid_.objectName() + QStringLiteral("FrozenRight"));

    // The grid needs its model before this object is built: these connections and each side's
    // setModel take the model present now.
    QAbstractItemModel* model = grid_.model();
    // A reset can change the column count and the spans, so everything is redone; for other
    // changes place is enough, since it runs syncColumns itself.
    connect(model, &QAbstractItemModel::modelReset, this, [this] {
        syncColumns();
        copySpans();
        place();
    });
    connect(model, &QAbstractItemModel::layoutChanged, this, [this] { place(); });
    connect(model, &QAbstractItemModel::columnsInserted, this, [this] { place(); });
    connect(model, &QAbstractItemModel::columnsRemoved, this, [this] { place(); });
    // A column resize changes both the widths a side copies and where the right side starts.
    connect(grid_.horizontalHeader(), &QHeaderView::sectionResized, this, [this] { place(); });
    connect(grid_.horizontalHeader(), &QHeaderView::geometriesChanged, this, [this] { place(); });
    // Sideways scrolling moves the grid's own totals columns, and rightStart follows them.
    connect(grid_.horizontalScrollBar(), &QScrollBar::valueChanged, this, [this] { place(); });
    connect(grid_.horizontalScrollBar(), &QScrollBar::rangeChanged, this, [this] { place(); });
    // Resize, Show and LayoutRequest on the grid or its viewport change the rectangle the sides
    // are laid against (see eventFilter).
    grid_.installEventFilter(this);
    viewport_ = grid_.viewport();
    viewport_->installEventFilter(this);
    // An initial pass, so the sides are correct before any signal fires.
    syncColumns();
    copySpans();
    place();
}

// The side is a child of the grid, so its geometry is in grid coordinates, like the viewport
// geometry used in place. Because the selection model is shared, a selected row shows in all three
// views; with no edit triggers and NoFocus, keys and editing stay with the grid.
QTableView* FrozenColumns::makeSide(const QString& name) {
    auto* side = new QTableView(&grid_);
    side->setObjectName(name);
    side->setModel(grid_.model());
    side->setSelectionModel(grid_.selectionModel());
    side->setItemDelegate(grid_.itemDelegate());
    side->setSelectionBehavior(grid_.selectionBehavior());
    side->setSelectionMode(grid_.selectionMode());
    side->setEditTriggers(QAbstractItemView::NoEditTriggers);
    side->setFocusPolicy(Qt::NoFocus);
    side->setShowGrid(grid_.showGrid());
    side->setFrameShape(QFrame::NoFrame);
    side->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    side->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    side->setVerticalScrollMode(grid_.verticalScrollMode());
    side->verticalHeader()->setVisible(false);
    side->verticalHeader()->setDefaultSectionSize(grid_.verticalHeader()->defaultSectionSize());
    QHeaderView* header = side->horizontalHeader();
    header->setFont(grid_.horizontalHeader()->font());
    header->setDefaultAlignment(grid_.horizontalHeader()->defaultAlignment());
    header->setMinimumSectionSize(grid_.horizontalHeader()->minimumSectionSize());
    header->setSectionResizeMode(QHeaderView::Fixed);
    header->setStretchLastSection(false);
    // The side is stacked above the viewport, so it covers the grid's own copies of those columns.
    side->raise(); // above the grid's days

    // Up and down together, whichever of them is scrolled.
    connect(side->verticalScrollBar(), &QScrollBar::valueChanged, this, [this](int v) {
        // The flag breaks the loop. Setting the grid's bar fires the grid handler below, and
        // setting the other side fires this handler again. Example: the wheel moves the left side
        // to 5, so the grid goes to 5 and the right side goes to 5, and each nested call returns
        // at once.
        if (syncingScroll_)
            return;
        syncingScroll_ = true;
        grid_.verticalScrollBar()->setValue(v);
        for (QTableView* s : {left_, right_})
            if (s && s->verticalScrollBar()->value() != v)
                s->verticalScrollBar()->setValue(v);
        syncingScroll_ = false;
    });
    // The side is the context object, so the link ends when the side is destroyed.
    connect(grid_.verticalScrollBar(), &QScrollBar::valueChanged, side, [this, side](int v) {
        if (!syncingScroll_)
            side->verticalScrollBar()->setValue(v);
    });
    // A side never scrolls sideways: its columns are all it shows.
    connect(side->horizontalScrollBar(), &QScrollBar::valueChanged, side, [side](int v) {
        // A wheel or key move inside a side could shift its columns; holding the bar at 0 keeps
        // them where place put them.
        if (v != 0)
            side->horizontalScrollBar()->setValue(0);
    });
    // A click or a double click on a frozen cell is one on the grid.
    connect(side, &QAbstractItemView::clicked, &grid_, &QAbstractItemView::clicked);
    connect(side, &QAbstractItemView::doubleClicked, &grid_, &QAbstractItemView::doubleClicked);
    connect(side, &QAbstractItemView::activated, &grid_, &QAbstractItemView::activated);
    return side;
}

// Linear search over both lists; a column listed on both sides counts once.
bool FrozenColumns::isFrozen(int column) const {
    return std::find(leftColumns_.begin(), leftColumns_.end(), column) != leftColumns_.end() ||
           std::find(rightColumns_.begin(), rightColumns_.end(), column) != rightColumns_.end();
}

// A side shows only its own columns that the grid also shows, each at the grid's width. Every
// other column is hidden. Writes happen only on a difference, so repeated calls from place do
// nothing when nothing changed.
void FrozenColumns::syncColumns() {
    const int count = grid_.model() ? grid_.model()->columnCount() : 0;
    for (auto [side, columns] : {std::pair{left_, &leftColumns_}, std::pair{right_, &rightColumns_}}) {
        for (int c = 0; c < count; ++c) {
            const bool mine = std::find(columns->begin(), columns->end(), c) != columns->end();
            const bool hidden = !mine || grid_.isColumnHidden(c);
            if (side->isColumnHidden(c) != hidden)
                side->setColumnHidden(c, hidden);
            if (!hidden && side->columnWidth(c) != grid_.columnWidth(c))
                side->setColumnWidth(c, grid_.columnWidth(c));
        }
    }
}

void FrozenColumns::copySpans() {
    // The left side shows a group's heading as the grid does; the right side keeps to its totals.
    left_->clearSpans();
    right_->clearSpans();
    const QAbstractItemModel* model = grid_.model();
    if (!model)
        return;
    // Spans are read from the grid, so the grid's own reset handler must have set them already. Qt
    // runs slots in connection order, so a handler connected earlier has done that. Only spans
    // that start in a left column are copied.
    for (int r = 0; r < model->rowCount(); ++r)
        for (const int c : leftColumns_) {
            const int rows = grid_.rowSpan(r, c);
            const int cols = grid_.columnSpan(r, c);
            if (rows > 1 || cols > 1)
                left_->setSpan(r, c, rows, cols);
        }
}

// Hidden columns add nothing. Example: columns 0 and 1 at 120 and 40 px, with 1 hidden, give 120.
int FrozenColumns::sideWidth(const std::vector<int>& columns) const {
    int width = 0;
    for (const int c : columns)
        if (!grid_.isColumnHidden(c))
            width += grid_.columnWidth(c);
    return width;
}

int FrozenColumns::rightStart() const {
    const int width = sideWidth(rightColumns_);
    const int viewportWidth = grid_.viewport()->width();
    int start = viewportWidth - width;
    // When every column fits, the side lies over the grid's own totals rather than at the edge.
    for (const int c : rightColumns_)
        if (!grid_.isColumnHidden(c)) {
            // The first visible right column in list order is taken, so the list should run left
            // to right. Example: viewport 800 and totals 100 wide give 700. If that column sits at
            // 650 because the days fit, the side starts at 650 over the real totals. If it sits at
            // 1500, off screen, 700 stays.
            start = std::min(start, grid_.columnViewportPosition(c));
            break;
        }
    return start;
}

void FrozenColumns::place() {
    syncColumns();
    const QRect viewport = grid_.viewport()->geometry();
    // The sides also cover the header strip, so their own headers stand where the grid's header
    // is.
    const int headerHeight = grid_.horizontalHeader()->isVisible() ? grid_.horizontalHeader()->height() : 0;
    const int top = viewport.top() - headerHeight;
    const int height = viewport.height() + headerHeight;
    // Capped so that on a narrow window a side never reaches past the viewport.
    const int leftWidth = std::min(sideWidth(leftColumns_), viewport.width());
    const int rightWidth = std::min(sideWidth(rightColumns_), viewport.width());
    for (QTableView* side : {left_, right_}) {
        side->horizontalHeader()->setFixedHeight(headerHeight);
        // With no grid header the sides show none either, which keeps their rows level with the
        // grid's.
        side->horizontalHeader()->setVisible(headerHeight > 0);
    }
    left_->setGeometry(viewport.left(), top, leftWidth, height);
    right_->setGeometry(viewport.left() + rightStart(), top, rightWidth, height);
    // A side with no visible columns is hidden instead of being kept at zero width.
    left_->setVisible(leftWidth > 0);
    right_->setVisible(rightWidth > 0);
    // The valueChanged links only act when a bar moves. This brings the sides back to the grid's
    // row after their geometry changes.
    for (QTableView* side : {left_, right_})
        if (side->verticalScrollBar()->value() != grid_.verticalScrollBar()->value())
            side->verticalScrollBar()->setValue(grid_.verticalScrollBar()->value());
}

void FrozenColumns::keepInView(const QModelIndex& index, int scrolledFrom) {
    if (!index.isValid())
        return;
    QScrollBar* bar = grid_.horizontalScrollBar();
    // A frozen cell is always in view, so the sideways position from before the base scroll comes
    // back and the days do not move.
    if (isFrozen(index.column())) {
        bar->setValue(scrolledFrom);
        return;
    }
    // visualRect is in viewport coordinates, like both edges.
    const QRect cell = grid_.visualRect(index);
    const int leftEdge = left_->isVisible() ? left_->width() : 0;
    const int rightEdge = right_->isVisible() ? rightStart() : grid_.viewport()->width();
    // Example: the left side is 160 wide and the cell starts at 100, so the view scrolls back 60.
    // On the right, with the edge at 700 and the cell spanning 680..739, it moves min(40, 520) =
    // 40. The min stops a wide cell from being pushed under the left side.
    if (cell.left() < leftEdge)
        bar->setValue(bar->value() - (leftEdge - cell.left()));
    else if (cell.right() >= rightEdge)
        bar->setValue(bar->value() + std::min(cell.right() - rightEdge + 1, cell.left() - leftEdge));
}

// This filter only watches: every event is still passed on.
bool FrozenColumns::eventFilter(QObject* watched, QEvent* event) {
    if ((watched == &grid_ || watched == viewport_) &&
        (event->type() == QEvent::Resize || event->type() == QEvent::Show || event->type() == QEvent::LayoutRequest))
        place();
    return QObject::eventFilter(watched, event);
}

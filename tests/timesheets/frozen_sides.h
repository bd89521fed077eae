#pragma once
// The frozen sides of a month's grid (<grid>FrozenLeft, <grid>FrozenRight) after the days are
// scrolled to the last day: both at the grid's edges with the day between them, the columns they
// keep, and on every line the grid shows the same line's cells beside it.
#include <QAbstractItemModel>
#include <QApplication>
#include <QScrollBar>
#include <QTableView>
#include <gtest/gtest.h>

inline QStringList shownTitles(const QTableView& side) {
    QStringList titles;
    for (int c = 0; c < side.model()->columnCount(); ++c)
        if (!side.isColumnHidden(c))
            titles << side.model()->headerData(c, Qt::Horizontal).toString();
    return titles;
}

inline void expectSidesBesideTheLastDay(QTableView& grid, const QModelIndex& lastDay, const QStringList& leftTitles,
                                        const QStringList& rightTitles) {
    auto* left = grid.findChild<QTableView*>(grid.objectName() + QStringLiteral("FrozenLeft"));
    auto* right = grid.findChild<QTableView*>(grid.objectName() + QStringLiteral("FrozenRight"));
    ASSERT_NE(left, nullptr);
    ASSERT_NE(right, nullptr);
    EXPECT_EQ(left->model(), grid.model());
    EXPECT_EQ(left->selectionModel(), grid.selectionModel());
    EXPECT_EQ(right->selectionModel(), grid.selectionModel());
    grid.scrollTo(lastDay);
    QApplication::processEvents();
    ASSERT_GT(grid.horizontalScrollBar()->value(), 0) << "the days scrolled";

    const QRect viewport = grid.viewport()->geometry();
    EXPECT_TRUE(left->isVisible());
    EXPECT_TRUE(right->isVisible());
    EXPECT_EQ(left->geometry().left(), viewport.left());
    EXPECT_EQ(right->geometry().right(), viewport.right());
    const QRect day = grid.visualRect(lastDay);
    EXPECT_GE(day.left(), left->width()) << "the last day is not under the names";
    EXPECT_LE(day.right(), right->geometry().left() - viewport.left()) << "nor under the totals";
    // what shows there is the side, above the grid's own cells
    for (QTableView* side : {left, right}) {
        QWidget* shown = grid.childAt(side->geometry().center());
        EXPECT_TRUE(shown && side->isAncestorOf(shown)) << side->objectName().toStdString();
    }
    // each side shows its columns from its own left edge, whole
    for (QTableView* side : {left, right}) {
        int first = -1, last = -1;
        for (int c = 0; c < side->model()->columnCount(); ++c)
            if (!side->isColumnHidden(c)) {
                first = first < 0 ? c : first;
                last = c;
            }
        ASSERT_GE(first, 0);
        EXPECT_EQ(side->columnViewportPosition(first), 0) << side->objectName().toStdString();
        EXPECT_EQ(side->columnViewportPosition(last) + side->columnWidth(last), side->width())
            << side->objectName().toStdString();
    }
    EXPECT_EQ(shownTitles(*left), leftTitles);
    EXPECT_EQ(shownTitles(*right), rightTitles);

    int lines = 0;
    for (int y = 2; y < viewport.height(); y += 7) {
        const int row = grid.rowAt(y);
        for (QTableView* side : {left, right}) {
            ASSERT_EQ(side->rowAt(y), row) << "y " << y;
            if (row < 0)
                continue;
            for (int c = 0; c < grid.model()->columnCount(); ++c) {
                if (side->isColumnHidden(c))
                    continue;
                const QModelIndex shown = side->indexAt(QPoint(side->columnViewportPosition(c) + 3, y));
                EXPECT_EQ(shown.row(), row) << "y " << y << " column " << c;
                if (grid.columnSpan(row, c) == 1) {
                    EXPECT_EQ(shown.column(), c) << "y " << y;
                }
            }
        }
        if (row >= 0)
            ++lines;
    }
    EXPECT_GT(lines, 0);
}

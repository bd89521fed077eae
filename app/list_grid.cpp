/*
 * Builds the read-only, whole-row, single-selection table that list windows use, named through
 * makeNamed and sized from the given captions and minimum.
 */
#include "app/list_grid.h"

#include "app/named_control.h"

#include <QHeaderView>
#include <QTableWidget>

QTableWidget* makeListGrid(QWidget* parent, const QString& name, const QStringList& captions, QSize minimum) {
    auto* grid = makeNamed<QTableWidget>(parent, name);
    // One column per caption; an empty caption list gives a grid with no columns.
    grid->setColumnCount(static_cast<int>(captions.size()));
    grid->setHorizontalHeaderLabels(captions);
    grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid->setSelectionBehavior(QAbstractItemView::SelectRows);
    grid->setSelectionMode(QAbstractItemView::SingleSelection);
    grid->verticalHeader()->setVisible(false);
    grid->horizontalHeader()->setStretchLastSection(true);
    grid->setMinimumSize(minimum);
    return grid;
}

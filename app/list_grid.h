#pragma once
#include <QSize>
#include <QStringList>

class QTableWidget;
class QWidget;

// A read-only list of whole rows under column captions (the month close, the users, the history,
// the month's checks): named as its window specifies, no editing, one row selected at a time, no
// row numbers, the last column taking the rest of the width, and at least the size given.
QTableWidget* makeListGrid(QWidget* parent, const QString& name, const QStringList& captions, QSize minimum);

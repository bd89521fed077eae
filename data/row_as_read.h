#pragma once
#include <QDateTime>
#include <QMap>
#include <QString>

// A row as a desk read it when it opened it for a change or a delete: its key and the text of each
// field another desk's change must not slip past (fieldText of the value, so a list's dataset and
// a fresh read give the same text). A save or delete that carries it is refused when the row no
// longer reads the same (app/collision.h); one that carries none is not checked.
struct RowAsRead {
    qint64 id = 0;
    QMap<QString, QString> fields; // column name in lower case -> value as read
    QDateTime readAt;              // the server's clock at the read; invalid when not known
    bool isEmpty() const { return fields.isEmpty(); }
};

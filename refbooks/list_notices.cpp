/*
 * Hooks a book list to the connection's change notices so that its dataset is read again when a
 * shown book changes.
 */
#include "refbooks/list_notices.h"

#include "data/connection.h"
#include "data/dataset.h"
#include "refbooks/reference_list.h"

#include <QList>

void rereadOnChange(ReferenceList& list, Connection& connection, std::initializer_list<Change::Kind> books,
                    AfterReread after) {
    const QList<Change::Kind> shown(books);
    // With the list as context object the handler is dropped when the list is destroyed; books is
    // copied into shown because the initializer list ends with the call.
    QObject::connect(&connection.notices(), &Notices::changed, &list, [&list, shown, after](const Change& change) {
        Dataset& rows = list.dataset();
        if (!shown.contains(change.kind) || !rows.isOpen())
            return;
        if (after == AfterReread::SameRow)
            list.reopenAt(rows.recNo());
        else
            rows.reopen();
    });
}

#include "refbooks/operation_kinds_steps.h"

#include "data/connection.h"

namespace {
const char* const kKindNamesSql = "select id, vid from accounts_dep.vid_oper";
const char* const kInsertKindSql = "insert into accounts_dep.vid_oper (vid) values (:vid) returning id";
const char* const kRenameKindSql = "update accounts_dep.vid_oper set vid=:vid where id=:id";
// The shift log reaches a record's kind through its operation price: without the kind the
// records would drop out of the log while their hours stay in the time sheet.
const char* const kKindRecordsSql =
    "select count(*) from accounts_dep.smena s, accounts_dep.oper o where s.o_id=o.id and o.vid=:id";
const char* const kDeleteKindSql = "delete from accounts_dep.vid_oper where id=:id";
const RowShape kKindShape{"accounts_dep.vid_oper", "accounts_dep.vid_oper", {{"vid", "Вид операции"}}};

// Whether another kind than `except` has the name, in any letter case. The names are compared
// on the client: the kinds are a short book, and the comparison must not depend on the server's
// collation.
bool nameTaken(Connection& connection, const QString& name, int except) {
    const Rows kinds = connection.rows(QString::fromLatin1(kKindNamesSql));
    for (int row = 0; row < kinds.size(); ++row)
        if (kinds[row].integer(QStringLiteral("id")) != except &&
            sameIgnoringCase(kinds[row].text(QStringLiteral("vid")).trimmed(), name))
            return true;
    return false;
}
} // namespace

RowAsRead operationKindAsListed(int id, const std::function<QString(const QString&)>& text) {
    return rowAsReadFrom(kKindShape, id, text);
}

bool isReservedKind(int id) { return id == 7777 || id == 7778; }

Outcome saveOperationKind(Connection& connection, const OperationKind& kind) {
    const QString name = kind.name.trimmed();
    if (name.isEmpty())
        return Outcome::Empty;

    Transaction tx(connection);
    lockBookKey(connection, BookLock::OperationKinds, name.toUpper());
    if (kind.id != 0)
        if (std::optional<Outcome> elsewhere = bookRowChanged(connection, kKindShape, kind.asRead))
            return *elsewhere;
    if (nameTaken(connection, name, kind.id))
        return Outcome::Duplicate;
    int id = kind.id;
    if (id == 0)
        id = connection.scalar(QString::fromLatin1(kInsertKindSql), {{QStringLiteral("vid"), name}}).toInt();
    else if (connection.exec(QString::fromLatin1(kRenameKindSql),
                             {{QStringLiteral("vid"), name}, {QStringLiteral("id"), id}}) == 0)
        return bookRowGone(connection, kKindShape, kind.asRead);
    connection.announce(Change::book(Change::OperationKinds, id));
    tx.commit();
    return {Outcome::Saved, id};
}

Outcome deleteOperationKind(Connection& connection, int id, const RowAsRead& asRead) {
    if (isReservedKind(id))
        return Outcome::Reserved;
    Transaction tx(connection);
    const QVariantMap key{{QStringLiteral("id"), id}};
    if (std::optional<Outcome> elsewhere = bookRowChanged(connection, kKindShape, asRead))
        return *elsewhere;
    if (connection.scalar(QString::fromLatin1(kKindRecordsSql), key).toInt() > 0)
        return Outcome::InUse;
    if (connection.exec(QString::fromLatin1(kDeleteKindSql), key) == 0)
        return bookRowGone(connection, kKindShape, asRead);
    connection.announce(Change::book(Change::OperationKinds, id));
    tx.commit();
    return Outcome::Deleted;
}

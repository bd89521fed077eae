#include "refbooks/operation_kinds_steps.h"

#include "data/connection.h"
#include "app/data_module.h"

bool isReservedKind(int id) { return id == 7777 || id == 7778; }

namespace {
// Whether another kind than `except` has the name, in any letter case. The names are compared
// on the client: the kinds are a short book, and the comparison must not depend on the server's
// collation.
bool nameTaken(TDataModule6& dm, const QString& name, int except) {
    Dataset& kinds = dm.Control;
    kinds.setSql(QStringLiteral("select id, vid from accounts_dep.vid_oper"));
    kinds.open();
    bool taken = false;
    for (int row = 0; row < kinds.recordCount() && !taken; ++row)
        taken = kinds.valueAt(row, QStringLiteral("id")).toInt() != except &&
                sameIgnoringCase(kinds.valueAt(row, QStringLiteral("vid")).toString().trimmed(), name);
    kinds.close();
    return taken;
}
} // namespace

BookOutcome saveOperationKind(TDataModule6& dm, int tag, const QString& nameText, int currentId) {
    const QString name = nameText.trimmed();
    if (name.isEmpty())
        return BookOutcome::Empty;
    const bool adding = tag == 1;
    if (!adding && currentId == 0)
        return BookOutcome::NotFound;

    Transaction tx(dm.ADO_DB);
    lockBookKey(dm.ADO_DB, BookLock::OperationKinds, name.toUpper());
    if (nameTaken(dm, name, adding ? 0 : currentId))
        return BookOutcome::Duplicate;
    Command& cmd = dm.SQL_exec;
    if (adding) {
        cmd.setSql(QStringLiteral("insert into accounts_dep.vid_oper (vid) values (:vid)"));
    } else {
        cmd.setSql(QStringLiteral("update accounts_dep.vid_oper set vid=:vid where id=:id"));
        cmd.setParam(QStringLiteral("id"), currentId);
    }
    cmd.setParam(QStringLiteral("vid"), name);
    if (cmd.execute() == 0)
        return BookOutcome::NotFound;
    tx.commit();
    return BookOutcome::Saved;
}

BookOutcome deleteOperationKind(TDataModule6& dm, int id) {
    if (isReservedKind(id))
        return BookOutcome::Reserved;
    Transaction tx(dm.ADO_DB);
    const QVariantMap key{{QStringLiteral("id"), id}};
    // The shift log reaches a record's kind through its operation price: without the kind the
    // records would drop out of the log while their hours stay in the time sheet.
    const int records = dm.ADO_DB
                            .scalar(QStringLiteral("select count(*) from accounts_dep.smena s, accounts_dep.oper o "
                                                   "where s.o_id=o.id and o.vid=:id"),
                                    key)
                            .toInt();
    if (records > 0)
        return BookOutcome::InUse;
    Command& cmd = dm.SQL_exec;
    cmd.setSql(QStringLiteral("delete from accounts_dep.vid_oper where id=:id"));
    cmd.setParam(QStringLiteral("id"), id);
    if (cmd.execute() == 0)
        return BookOutcome::NotFound;
    tx.commit();
    return BookOutcome::Deleted;
}

#include "refbooks/workers_steps.h"

#include "data/connection.h"
#include "app/data_module.h"
#include "data/dataset.h"

BookOutcome saveWorker(Command& cmd_person, int tag, const QString& nameText, const QString& staffText, int workerId) {
    const QString name = nameText.trimmed();
    if (name.isEmpty())
        return BookOutcome::Empty;
    // The workers view belongs to the host ERP and may report no row counts of its own (rules,
    // triggers): whether the worker is still there is asked, not read from the update.
    Connection& db = cmd_person.connection();
    Transaction tx(db);
    if (tag != 1 && db.scalar(QStringLiteral("select count(*) from accounts_dep.person where id=:id"),
                              {{QStringLiteral("id"), workerId}})
                            .toInt() == 0)
        return BookOutcome::NotFound;
    if (tag == 1)
        cmd_person.setSql(QStringLiteral("INSERT INTO accounts_dep.person (fio, s_staffpos_hl)VALUES(:fio, :staff)"));
    else
        cmd_person.setSql(QStringLiteral("UPDATE accounts_dep.person SET fio=:fio, s_staffpos_hl=:staff where "
                                         "accounts_dep.person.id=") +
                          QString::number(workerId));
    cmd_person.setParam(QStringLiteral("fio"), name);
    cmd_person.setParam(QStringLiteral("staff"), staffText);
    cmd_person.execute();
    tx.commit();
    return BookOutcome::Saved;
}

BookOutcome deleteWorker(TDataModule6& dm, Command& cmd_person, int id) {
    Transaction tx(dm.ADO_DB);
    // Older shift records hold the person's code instead of its id; the shift log matches
    // either, so both count. The code is compared as text: a plant's codes need not be numbers.
    const int records =
        dm.ADO_DB
            .scalar(QStringLiteral("select (select count(*) from accounts_dep.smena s where s.w_id=:id or "
                                   "s.w_id::text=(select btrim(p.s_code) from cmn_contractor.person p where p.id=:id))"
                                   " + (select count(*) from accounts_dep.fatigue f where f.id_p=:id)"),
                    {{QStringLiteral("id"), id}})
            .toLongLong();
    if (records > 0)
        return BookOutcome::InUse;
    cmd_person.setSql(QStringLiteral("delete from accounts_dep.person where id =") + QString::number(id));
    cmd_person.execute();
    tx.commit();
    return BookOutcome::Deleted;
}

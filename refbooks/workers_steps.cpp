#include "refbooks/workers_steps.h"

#include "data/connection.h"

namespace {
const char* const kWorkerExistsSql = "select count(*) from accounts_dep.person where id=:id";
const char* const kInsertWorkerSql = "INSERT INTO accounts_dep.person (fio, s_staffpos_hl)VALUES(:fio, :staff)";
const char* const kUpdateWorkerSql =
    "UPDATE accounts_dep.person SET fio=:fio, s_staffpos_hl=:staff where accounts_dep.person.id=:id";
// Older shift records hold the person's code instead of its id; the shift log matches either,
// so both count. The code is compared as text: a plant's codes need not be numbers.
const char* const kWorkerRecordsSql =
    "select (select count(*) from accounts_dep.smena s where s.w_id=:id or "
    "s.w_id::text=(select btrim(p.s_code) from cmn_contractor.person p where p.id=:id))"
    " + (select count(*) from accounts_dep.fatigue f where f.id_p=:id)";
const char* const kDeleteWorkerSql = "delete from accounts_dep.person where id=:id";
const char* const kDepartmentsSql = "select * from cmn_department.department";
const char* const kStaffPositionsSql = "select * from hrms_staffpos.staffpos";
const char* const kRolesSql = "select * from adm_role.roles";
const RowShape kWorkerShape{
    "accounts_dep.person", "cmn_contractor.person", {{"fio", "ФИО"}, {"s_staffpos_hl", "Должность"}}};
} // namespace

RowAsRead workerAsListed(int id, const std::function<QString(const QString&)>& text) {
    return rowAsReadFrom(kWorkerShape, id, text);
}

Outcome saveWorker(Connection& connection, const Worker& worker) {
    const QString name = worker.fio.trimmed();
    if (name.isEmpty())
        return Outcome::Empty;
    const QVariantMap id{{QStringLiteral("id"), worker.id}};
    // The workers view belongs to the host ERP and may report no row counts of its own (rules,
    // triggers): whether the worker is still there is asked, not read from the update.
    Transaction tx(connection);
    if (worker.id != 0)
        if (std::optional<Outcome> elsewhere = bookRowChanged(connection, kWorkerShape, worker.asRead))
            return *elsewhere;
    if (worker.id != 0 && connection.scalar(QString::fromLatin1(kWorkerExistsSql), id).toInt() == 0)
        return Outcome::NotFound;
    QVariantMap values{{QStringLiteral("fio"), name}, {QStringLiteral("staff"), worker.staffText}};
    if (worker.id == 0) {
        connection.exec(QString::fromLatin1(kInsertWorkerSql), values);
    } else {
        values.insert(id);
        connection.exec(QString::fromLatin1(kUpdateWorkerSql), values);
    }
    connection.announce(Change::book(Change::Workers, worker.id));
    tx.commit();
    return {Outcome::Saved, worker.id};
}

Outcome deleteWorker(Connection& connection, int id, const RowAsRead& asRead) {
    const QVariantMap key{{QStringLiteral("id"), id}};
    Transaction tx(connection);
    if (std::optional<Outcome> elsewhere = bookRowChanged(connection, kWorkerShape, asRead))
        return *elsewhere;
    if (connection.scalar(QString::fromLatin1(kWorkerRecordsSql), key).toLongLong() > 0)
        return Outcome::InUse;
    connection.exec(QString::fromLatin1(kDeleteWorkerSql), key);
    connection.announce(Change::book(Change::Workers, id));
    tx.commit();
    return Outcome::Deleted;
}

Rows departments(Connection& connection) { return connection.rows(QString::fromLatin1(kDepartmentsSql)); }
Rows staffPositions(Connection& connection) { return connection.rows(QString::fromLatin1(kStaffPositionsSql)); }
Rows roles(Connection& connection) { return connection.rows(QString::fromLatin1(kRolesSql)); }

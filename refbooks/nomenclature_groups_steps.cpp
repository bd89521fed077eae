/*
 * SQL and transactions of the nomenclature group book on cmn_classifier.item. Save and delete each
 * run in one Transaction: a change or delete first compares the row with the one the list showed,
 * then checks or writes, announces a NomenclatureGroups change and commits. Every early return
 * leaves the transaction uncommitted, so a refusal writes nothing and announces nothing.
 */
#include "refbooks/nomenclature_groups_steps.h"

#include "data/connection.h"

namespace {
// b_excluded 1 shows as "V" in the list's s_excl column; any other value, NULL included, shows
// empty.
const char* const kGroupsSql = "select *, case when b_excluded=1  then 'V' else '' end as s_excl from "
                               "cmn_classifier.item where id_level=2 order by s_caption";
// The id is not supplied: the database generates it and returning hands it back for the notice and
// the Saved outcome.
const char* const kInsertGroupSql =
    "INSERT INTO cmn_classifier.item(s_caption, b_excluded) VALUES(:name, :excluded) returning id";
const char* const kUpdateGroupSql = "UPDATE cmn_classifier.item SET s_caption=:name, b_excluded=:excluded where id=:id";
// What still uses a group: products, household records and shift records of its products. Only
// whether any exists matters, so each stops at the first; the product id is brought to the shift
// records' integer, not their product column to the product's numeric, so that an index on it
// serves (ids beyond an integer have no shift records).
const char* const kGroupUseSql =
    "select exists(select 1 from cmn_gds_and_srv.gds_and_srv gds where gds.id_class_item = :id) as in_products, "
    "exists(select 1 from accounts_dep.fatigue f where f.id_nom = :id) as in_household, "
    "exists(select 1 from cmn_gds_and_srv.gds_and_srv gds join accounts_dep.smena s on s.i_id = gds.id::integer "
    "where gds.id_class_item = :id and gds.id between -2147483648 and 2147483647) as in_shifts";
const char* const kDeleteGroupSql = "DELETE FROM cmn_classifier.item WHERE id=:id";
// The table read and written and the two columns compared with the row as listed, each with its
// caption.
const RowShape kGroupShape{
    "cmn_classifier.item", "cmn_classifier.item", {{"s_caption", "Наименование"}, {"b_excluded", "Не используется"}}};

QString sql(const char* text) { return QString::fromLatin1(text); }
} // namespace

QString nomenclatureGroupsSql() { return sql(kGroupsSql); }

RowAsRead nomenclatureGroupAsListed(int id, const std::function<QString(const QString&)>& text) {
    return rowAsReadFrom(kGroupShape, id, text);
}

Outcome saveNomenclatureGroup(Connection& connection, const NomenclatureGroup& group) {
    // Example: a caption "  Tools " is written as "Tools", and excluded true is written as 1.
    QVariantMap values{{QStringLiteral("name"), group.caption.trimmed()},
                       {QStringLiteral("excluded"), group.excluded ? 1 : 0}};
    qint64 id = group.id;
    Transaction tx(connection);
    // id 0 is a new group: there is no listed row to compare, so no collision check runs.
    if (id == 0) {
        id = connection.scalar(sql(kInsertGroupSql), values).toLongLong();
    } else {
        if (std::optional<Outcome> elsewhere = bookRowChanged(connection, kGroupShape, group.asRead))
            return *elsewhere;
        values.insert(QStringLiteral("id"), id);
        // No row updated means the group is gone: bookRowGone reports ChangedElsewhere when asRead
        // was kept, else NotFound.
        if (connection.exec(sql(kUpdateGroupSql), values) == 0)
            return bookRowGone(connection, kGroupShape, group.asRead);
    }
    connection.announce(Change::book(Change::NomenclatureGroups, id));
    tx.commit();
    return {Outcome::Saved, id};
}

Outcome deleteNomenclatureGroup(Connection& connection, int id, const RowAsRead& asRead) {
    const QVariantMap key{{QStringLiteral("id"), id}};
    Transaction tx(connection);
    if (std::optional<Outcome> elsewhere = bookRowChanged(connection, kGroupShape, asRead))
        return *elsewhere;
    const Rows use = connection.rows(sql(kGroupUseSql), key);
    // kGroupUseSql is a select of three exists() values without a from clause, so it always yields
    // exactly one row.
    const Rows::Row found = use.first();
    // Products are checked first: a group used by products and also by household or shift records
    // reports InUseByProducts.
    if (found.value(QStringLiteral("in_products")).toBool())
        return Outcome::InUseByProducts;
    if (found.value(QStringLiteral("in_household")).toBool() || found.value(QStringLiteral("in_shifts")).toBool())
        return Outcome::InUse;
    connection.exec(sql(kDeleteGroupSql), key);
    connection.announce(Change::book(Change::NomenclatureGroups, id));
    tx.commit();
    return Outcome::Deleted;
}

#include "refbooks/nomenclature_groups_steps.h"

#include "data/connection.h"

namespace {
const char* const kGroupsSql = "select *, case when b_excluded=1  then 'V' else '' end as s_excl from "
                               "cmn_classifier.item where id_level=2 order by s_caption";
const char* const kInsertGroupSql =
    "INSERT INTO cmn_classifier.item(s_caption, b_excluded) VALUES(:name, :excluded) returning id";
const char* const kUpdateGroupSql = "UPDATE cmn_classifier.item SET s_caption=:name, b_excluded=:excluded where id=:id";
// What still uses a group: products, household records and shift records of its products.
const char* const kGroupUseSql =
    "select (select count(gds.*) from cmn_gds_and_srv.gds_and_srv gds where gds.id_class_item = :id) as cnt_gds, "
    "(select count(f.*) from accounts_dep.fatigue f where f.id_nom = :id) as cnt_f, "
    "(select count(s.*) from accounts_dep.smena s, cmn_gds_and_srv.gds_and_srv gds "
    "where gds.id = s.i_id and gds.id_class_item = :id) as cnt_s";
const char* const kDeleteGroupSql = "DELETE FROM cmn_classifier.item WHERE id=:id";

QString sql(const char* text) { return QString::fromLatin1(text); }
} // namespace

QString nomenclatureGroupsSql() { return sql(kGroupsSql); }

Outcome saveNomenclatureGroup(Connection& connection, const NomenclatureGroup& group) {
    QVariantMap values{{QStringLiteral("name"), group.caption.trimmed()},
                       {QStringLiteral("excluded"), group.excluded ? 1 : 0}};
    qint64 id = group.id;
    if (id == 0) {
        id = connection.scalar(sql(kInsertGroupSql), values).toLongLong();
    } else {
        values.insert(QStringLiteral("id"), id);
        if (connection.exec(sql(kUpdateGroupSql), values) == 0)
            return Outcome::NotFound;
    }
    connection.announce(Change::book(Change::NomenclatureGroups, id));
    return {Outcome::Saved, id};
}

Outcome deleteNomenclatureGroup(Connection& connection, int id) {
    const QVariantMap key{{QStringLiteral("id"), id}};
    Transaction tx(connection);
    const Rows use = connection.rows(sql(kGroupUseSql), key);
    const Rows::Row counts = use.first();
    if (counts.integer64(QStringLiteral("cnt_gds")) > 0)
        return Outcome::InUseByProducts;
    if (counts.integer64(QStringLiteral("cnt_f")) > 0 || counts.integer64(QStringLiteral("cnt_s")) > 0)
        return Outcome::InUse;
    connection.exec(sql(kDeleteGroupSql), key);
    connection.announce(Change::book(Change::NomenclatureGroups, id));
    tx.commit();
    return Outcome::Deleted;
}

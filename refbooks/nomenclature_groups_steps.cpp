#include "refbooks/nomenclature_groups_steps.h"

#include "data/connection.h"
#include "app/data_module.h"

NomenclatureGroupsBook::NomenclatureGroupsBook(TDataModule6& dm)
    : item_gds(dm.ADO_DB, QStringLiteral("item_gds"),
               QStringLiteral("select (select count(gds.*) cnt_gds from cmn_gds_and_srv.gds_and_srv gds where "
                              "gds.id_class_item = :id_nom3),\n"
                              "(select count(f.*) cnt_f from accounts_dep.fatigue f where f.id_nom = :id_nom1),\n"
                              "(select count(s.*) cnt_s from accounts_dep.smena s,cmn_gds_and_srv.gds_and_srv gds "
                              "where gds.id = s.i_id and gds.id_class_item = :id_nom2)")),
      dm_(dm) {}

BookOutcome NomenclatureGroupsBook::save(int tag, const QString& nameText, bool excluded, int id) {
    Command& cmd = dm_.SQL_exec;
    const QString flag = excluded ? QStringLiteral("1") : QStringLiteral("0");
    if (tag == 1)
        cmd.setSql(QStringLiteral("INSERT INTO cmn_classifier.item(s_caption, b_excluded) VALUES(:name, ") + flag +
                   QStringLiteral(")"));
    else
        cmd.setSql(QStringLiteral("UPDATE cmn_classifier.item SET s_caption=:name, b_excluded=") + flag +
                   QStringLiteral(" where id=") + QString::number(id));
    cmd.setParam(QStringLiteral("name"), nameText.trimmed());
    return cmd.execute() == 0 ? BookOutcome::NotFound : BookOutcome::Saved;
}

BookOutcome NomenclatureGroupsBook::deleteGroup(int id) {
    Transaction tx(dm_.ADO_DB);
    for (const char* p : {"id_nom1", "id_nom2", "id_nom3"})
        item_gds.setParam(QString::fromLatin1(p), id);
    item_gds.reopen();
    const qint64 products = item_gds.asInt64(QStringLiteral("cnt_gds"));
    const qint64 household = item_gds.asInt64(QStringLiteral("cnt_f"));
    const qint64 shifts = item_gds.asInt64(QStringLiteral("cnt_s"));
    item_gds.close();
    if (products > 0)
        return BookOutcome::InUseByProducts;
    if (household > 0 || shifts > 0)
        return BookOutcome::InUse;
    Command& del = dm_.DelSmena;
    del.setSql(QStringLiteral("DELETE FROM cmn_classifier.item WHERE id=") + QString::number(id));
    del.execute();
    tx.commit();
    return BookOutcome::Deleted;
}

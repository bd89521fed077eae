#include "refbooks/operation_prices_steps.h"

#include "app/data_module.h"
#include "data/connection.h"
#include "data/dataset.h"

PriceSave saveOperationPrice(TDataModule6& dm, int tag, const QString& productText, const QString& kindText,
                             int productId, int kindId, int naimen, int currentId) {
    if (productText.trimmed().isEmpty() || kindText.trimmed().isEmpty())
        return {BookOutcome::Empty, 0};
    const bool adding = tag == 1;
    if (!adding && currentId == 0)
        return {BookOutcome::NotFound, 0};
    const QString kind = QString::number(kindId);
    const QString kindOfProduct = QString::number(naimen);
    const QString product = QString::number(productId);

    Transaction tx(dm.ADO_DB);
    lockBookKey(dm.ADO_DB, BookLock::OperationPrices, kind + u'|' + kindOfProduct + u'|' + product);
    int id = currentId;
    if (adding) {
        if (dm.CheckExists(QStringLiteral("select count(ID) as cnt from accounts_dep.OPER where vid=") + kind +
                           QStringLiteral(" and naimen=") + kindOfProduct + QStringLiteral(" and i_id=") + product))
            return {BookOutcome::Duplicate, 0};
        dm.Oper_ins.setSql(QStringLiteral("insert into accounts_dep.oper(vid, naimen, i_id, cena_new)values (") + kind +
                           QStringLiteral(", ") + kindOfProduct + QStringLiteral(", ") + product +
                           QStringLiteral(", 0)"));
        dm.Oper_ins.execute();
        // Under the lock the three name exactly the row just written, whatever fills its key.
        id = dm.ADO_DB
                 .scalar(QStringLiteral("select max(id) from accounts_dep.oper where vid=") + kind +
                         QStringLiteral(" and naimen=") + kindOfProduct + QStringLiteral(" and i_id=") + product)
                 .toInt();
    } else {
        if (dm.CheckExists(QStringLiteral("select count(*) as cnt from accounts_dep.OPER where vid=") + kind +
                           QStringLiteral(" and naimen=") + kindOfProduct + QStringLiteral(" and i_id=") + product +
                           QStringLiteral(" and id<>") + QString::number(currentId)))
            return {BookOutcome::Duplicate, 0};
        dm.Oper_ed.setSql(QStringLiteral("update accounts_dep.oper set vid=") + kind + QStringLiteral(", naimen=") +
                          kindOfProduct + QStringLiteral(",  i_id=") + product + QStringLiteral(" where id=") +
                          QString::number(currentId));
        if (dm.Oper_ed.execute() == 0)
            return {BookOutcome::NotFound, 0};
    }
    tx.commit();
    dm.Oper.close();
    dm.Oper.open();
    return {BookOutcome::Saved, id};
}

bool withdrawPriceWithoutNorms(TDataModule6& dm, int id) {
    Command& cmd = dm.SQL_exec;
    cmd.setSql(QStringLiteral("delete from accounts_dep.oper o where o.id=:id and not exists (select 1 from "
                              "accounts_dep.norm n where n.o_id=o.id) and not exists (select 1 from "
                              "accounts_dep.smena s where s.o_id=o.id)"));
    cmd.setParam(QStringLiteral("id"), id);
    return cmd.execute() > 0;
}

BookOutcome deleteOperationPrice(TDataModule6& dm, int id) {
    Transaction tx(dm.ADO_DB);
    // The shift log reaches a record's product and kind through its operation price: without it
    // the records would drop out of the log while their hours stay in the time sheet.
    if (dm.ADO_DB
            .scalar(QStringLiteral("select count(*) from accounts_dep.smena where o_id=:id"),
                    {{QStringLiteral("id"), id}})
            .toLongLong() > 0)
        return BookOutcome::InUse;
    dm.Oper_del.setParam(QStringLiteral("id"), id);
    dm.Oper_del.execute();
    tx.commit();
    dm.Oper.close();
    dm.Oper.open();
    return BookOutcome::Deleted;
}

QString productKindText(int naimen) {
    return naimen == 0 ? QStringLiteral("Готовая продукция") : QStringLiteral("Заготовки");
}

QString operationText(const QString& mark, const QString& kind, int naimen) {
    return mark.trimmed() + QStringLiteral("; ") + kind.trimmed() + QStringLiteral("; ") + productKindText(naimen);
}

QString operationDescription(TDataModule6& dm) {
    Dataset& control = dm.Control;
    control.setSql(QStringLiteral("select marka from accounts_dep.izdel where id=") +
                   QString::number(dm.Oper.asInt(QStringLiteral("i_id"))));
    control.open();
    const QString mark = control.isEmpty() ? QString() : control.asString(QStringLiteral("marka"));
    control.close();
    return operationText(mark, dm.Oper.asString(QStringLiteral("VID")), dm.Oper.asInt(QStringLiteral("NAIMEN")));
}

Decimal operationBasePrice(TDataModule6& dm, int operId) {
    Dataset& control = dm.Control;
    control.setSql(QStringLiteral("select min(price)::numeric as cena from accounts_dep.norm where o_id=") +
                   QString::number(operId));
    control.open();
    const Decimal price =
        control.isEmpty() ? Decimal() : Decimal::parseOrZero(control.asDecimal(QStringLiteral("cena")));
    control.close();
    return price;
}

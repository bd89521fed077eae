#include "refbooks/products_steps.h"

#include "data/connection.h"
#include "app/data_module.h"
#include "data/dataset.h"
#include "data/decimal.h"

#include <QRegularExpression>
#include <optional>

namespace {
QString deleteProductSql(qint64 id) {
    return QStringLiteral("delete from cmn_gds_and_srv.gds_and_srv  where id=") + QString::number(id);
}

int countOf(Dataset& ds) {
    ds.close();
    ds.open();
    ds.first();
    const int n = ds.asInt(QStringLiteral("cnt"));
    ds.close();
    return n;
}
} // namespace

ProductsBook::ProductsBook(TDataModule6& dm)
    : ii_oper(dm.ADO_DB, QStringLiteral("ii_oper"),
              QStringLiteral("select count(*) as cnt from accounts_dep.oper o where o.i_id =:id_ii")),
      Izdel_Smena(dm.ADO_DB, QStringLiteral("Izdel_Smena"),
                  QStringLiteral("select count(*) as cnt from accounts_dep.smena s where s.i_id =:id_ii and "
                                 "s.\"data\">=:dt")),
      dm_(dm) {}

ProductsBook::Use ProductsBook::use(qint64 id, const QDate& today) {
    const int month = today.month() == 1 ? 13 : today.month();
    Izdel_Smena.setParam(QStringLiteral("id_ii"), id);
    Izdel_Smena.setParam(QStringLiteral("dt"), QDate(2000, month - 1, 1));
    Use use;
    use.records = countOf(Izdel_Smena);
    ii_oper.setParam(QStringLiteral("id_ii"), id);
    use.prices = countOf(ii_oper);
    return use;
}

void ProductsBook::deleteProduct(qint64 id, const Deletion& what) {
    if (what.prices || what.product) {
        Transaction tx(dm_.ADO_DB);
        auto run = [this](const QString& sql) {
            dm_.DelSmena.setSql(sql);
            dm_.DelSmena.execute();
        };
        const QString key = QString::number(id);
        if (what.prices)
            run(QStringLiteral("delete from accounts_dep.oper o where o.i_id =") + key);
        if (what.product && what.records)
            run(QStringLiteral("delete from accounts_dep.smena s where s.i_id =") + key);
        if (what.product)
            run(deleteProductSql(id));
        tx.commit();
    }
    dm_.Izdel.close();
    dm_.Izdel.open();
}

namespace {
// The number as the goods table takes it (numeric(28,6)): digits with at most one point, at most
// 22 digits before it. Empty when it is no such number.
QString massaText(const QString& typed) {
    QString number = typed;
    // The number box lets only digits and "." through; a number loaded from the list carries the
    // display's separator, which is read as the decimal point as well.
    number.replace(u',', u'.');
    static const QRegularExpression decimal(QStringLiteral("^(\\d*)\\.?\\d*$"));
    const QRegularExpressionMatch m = decimal.match(number);
    if (!m.hasMatch() || number == u".")
        return {};
    QString whole = m.captured(1);
    while (whole.startsWith(u'0'))
        whole.remove(0, 1);
    return whole.size() > 22 ? QString() : number;
}

// Whether another product than `except` has the mark, in any letter case. Only marks of the same
// length can match; they are compared on the client, whatever the server's collation.
bool markTaken(TDataModule6& dm, const QString& mark, qint64 except) {
    Dataset& marks = dm.Control;
    marks.setSql(
        QStringLiteral("select id, marka from accounts_dep.izdel where char_length(marka)=char_length(:marka)"));
    marks.setParam(QStringLiteral("marka"), mark);
    marks.open();
    bool taken = false;
    for (int row = 0; row < marks.recordCount() && !taken; ++row)
        taken = marks.valueAt(row, QStringLiteral("id")).toLongLong() != except &&
                sameIgnoringCase(marks.valueAt(row, QStringLiteral("marka")).toString(), mark);
    marks.close();
    return taken;
}
} // namespace

BookOutcome ProductsBook::save(int tag, const QString& markText, const QString& numberText, qint64 groupId,
                               qint64 currentId) {
    const QString mark = markText.trimmed();
    const QString number = numberText.trimmed();
    if (mark.isEmpty() || number.isEmpty() || groupId <= 0)
        return BookOutcome::Empty;
    const QString massa = massaText(number);
    if (massa.isEmpty())
        return BookOutcome::BadNumber;
    const bool adding = tag == 1;
    if (!adding && currentId == 0)
        return BookOutcome::NotFound;

    Transaction tx(dm_.ADO_DB);
    lockBookKey(dm_.ADO_DB, BookLock::Products, mark.toUpper());
    if (markTaken(dm_, mark, adding ? 0 : currentId))
        return BookOutcome::Duplicate;
    Command& cmd = dm_.SQL_exec;
    if (adding)
        cmd.setSql(QStringLiteral("INSERT INTO cmn_gds_and_srv.gds_and_srv(s_caption, s_description, id_msm_bs, "
                                  "massa, id_class_item)VALUES(:mark, '', 6, :massa,") +
                   QString::number(groupId) + QStringLiteral(")"));
    else
        cmd.setSql(QStringLiteral("UPDATE cmn_gds_and_srv.gds_and_srv SET s_caption=:mark, s_description='', "
                                  "id_msm_bs=6, massa=:massa, id_class_item=") +
                   QString::number(groupId) + QStringLiteral(" where id=") + QString::number(currentId));
    cmd.setParam(QStringLiteral("mark"), mark);
    cmd.setParam(QStringLiteral("massa"), massa);
    if (cmd.execute() == 0)
        return BookOutcome::NotFound;
    tx.commit();
    dm_.Izdel.close();
    dm_.Izdel.open();
    return BookOutcome::Saved;
}

QString productNumberText(const QString& decimalText, QChar separator) {
    const std::optional<Decimal> value = Decimal::parse(decimalText);
    return value ? generalText(*value, QStringView(&separator, 1)) : decimalText.trimmed();
}

QString productNumberKey(const QString& typed) {
    if (typed == u"." || typed == u",")
        return QStringLiteral(".");
    if (typed == u"\b")
        return typed;
    if (typed.size() == 1 && typed.at(0).isDigit() && typed.at(0).unicode() < 128)
        return typed;
    return {};
}

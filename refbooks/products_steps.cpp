/*
 * Holds the database steps behind the products list and dialog: checking and saving a product,
 * counting and deleting what a product takes along, and reading the group choices. Products are
 * read through the izdel view but written to the goods table. kProductShape describes that table,
 * both for comparing it with a row as listed and for telling that a row is gone. Saves and deletes
 * each run in one Transaction, announce a Products change on the connection and commit last. The
 * number helpers convert between the column's decimal text, the list's display and the keys the
 * number box accepts.
 */
#include "refbooks/products_steps.h"

#include "data/connection.h"
#include "data/decimal.h"

#include <QRegularExpression>
#include <optional>

namespace {
// The products view is read for its marks; the goods table behind it is written.
const char* const kProductPricesSql = "select count(*) from accounts_dep.oper o where o.i_id =:id_ii";
const char* const kProductRecordsSql =
    "select count(*) from accounts_dep.smena s where s.i_id =:id_ii and s.\"data\">=:dt";
const char* const kDeleteProductPricesSql = "delete from accounts_dep.oper o where o.i_id =:id";
const char* const kDeleteProductRecordsSql = "delete from accounts_dep.smena s where s.i_id =:id";
const char* const kDeleteProductSql = "delete from cmn_gds_and_srv.gds_and_srv  where id=:id";
// Only marks of the same length can match; they are compared on the client, whatever the
// server's collation.
const char* const kSameLengthMarksSql =
    "select id, marka from accounts_dep.izdel where char_length(marka)=char_length(:marka)";
const char* const kInsertProductSql =
    "INSERT INTO cmn_gds_and_srv.gds_and_srv(s_caption, s_description, id_msm_bs, massa, id_class_item)"
    "VALUES(:mark, '', 6, :massa::numeric, :grp) returning id";
const char* const kUpdateProductSql =
    "UPDATE cmn_gds_and_srv.gds_and_srv SET s_caption=:mark, s_description='', id_msm_bs=6, massa=:massa::numeric, "
    "id_class_item=:grp where id=:id";
// The goods table itself is compared and locked: the products view joins the groups outside.
const RowShape kProductShape{
    "cmn_gds_and_srv.gds_and_srv",
    "cmn_gds_and_srv.gds_and_srv",
    {{"s_caption", "Марка изделия"},
     {"massa", "Коробки"},
     {"id_class_item", "Номенклатурная группа", "select s_caption from cmn_classifier.item where id=:id"}}};
const char* const kProductGroupsSql =
    "select id, s_caption from cmn_classifier.item where id_level=2 and b_excluded=0 order by s_caption";

QString sql(const char* text) { return QString::fromLatin1(text); }

// The number as the goods table takes it (numeric(28,6)): digits with at most one point, at most
// 22 digits before it. Empty when it is no such number.
QString massaText(const QString& typed) {
    QString number = typed;
    // The number box lets only digits and "." through; a number loaded from the list carries the
    // display's separator, which is read as the decimal point as well.
    number.replace(u',', u'.');
    // Group 1 is the digits before an optional point. Example: "0012,50" becomes "0012.50"; its
    // group 1, "0012", counts as 2 digits once the leading zeros go, so "0012.50" is returned as
    // it stands. "1.2.3" or "12a" match nothing and give empty.
    static const QRegularExpression decimal(QStringLiteral("^(\\d*)\\.?\\d*$"));
    const QRegularExpressionMatch m = decimal.match(number);
    // A lone point matches the pattern but is no number.
    if (!m.hasMatch() || number == u".")
        return {};
    QString whole = m.captured(1);
    while (whole.startsWith(u'0'))
        whole.remove(0, 1);
    return whole.size() > 22 ? QString() : number;
}

// Whether another product than `except` has the mark, in any letter case.
bool markTaken(Connection& connection, const QString& mark, qint64 except) {
    // The same-length query only narrows the rows; the case-insensitive comparison decides. For a
    // new product except is 0.
    const Rows marks = connection.rows(sql(kSameLengthMarksSql), {{QStringLiteral("marka"), mark}});
    for (int row = 0; row < marks.size(); ++row)
        if (marks[row].integer64(QStringLiteral("id")) != except &&
            sameIgnoringCase(marks[row].text(QStringLiteral("marka")), mark))
            return true;
    return false;
}
} // namespace

RowAsRead productAsListed(qint64 id, const std::function<QString(const QString&)>& text) {
    // The list shows the goods' caption as its mark.
    return rowAsReadFrom(kProductShape, id, [&](const QString& column) {
        // The shape names the table's s_caption column, which the list's dataset calls marka, so
        // that one name is translated.
        return text(column == u"s_caption" ? QStringLiteral("marka") : column);
    });
}

ProductUse productUse(Connection& connection, qint64 id, const QDate& today) {
    // January maps to 13 so that month - 1 is 12 rather than 0, which is no month.
    const int month = today.month() == 1 ? 13 : today.month();
    ProductUse use;
    use.records = connection
                      .scalar(sql(kProductRecordsSql),
                              {{QStringLiteral("id_ii"), id}, {QStringLiteral("dt"), QDate(2000, month - 1, 1)}})
                      .toInt();
    use.prices = connection.scalar(sql(kProductPricesSql), {{QStringLiteral("id_ii"), id}}).toInt();
    return use;
}

Outcome deleteProduct(Connection& connection, qint64 id, const ProductDeletion& what, const RowAsRead& asRead) {
    // With nothing confirmed, no transaction is opened and nothing is written.
    if (!what.prices && !what.product)
        return Outcome::NotFound;
    const QVariantMap key{{QStringLiteral("id"), id}};
    Transaction tx(connection);
    // The comparison runs inside the transaction, before any delete.
    if (std::optional<Outcome> elsewhere = bookRowChanged(connection, kProductShape, asRead))
        return *elsewhere;
    // The deletes run in this order: prices, then shift records, then the product itself.
    if (what.prices) {
        connection.exec(sql(kDeleteProductPricesSql), key);
        connection.announce(Change::book(Change::OperationPrices));
    }
    if (what.product && what.records)
        connection.exec(sql(kDeleteProductRecordsSql), key);
    if (what.product)
        connection.exec(sql(kDeleteProductSql), key);
    // Products is announced, and Deleted returned, even when only the prices were deleted.
    connection.announce(Change::book(Change::Products, id));
    tx.commit();
    return Outcome::Deleted;
}

Outcome checkProduct(const Product& product) {
    if (product.mark.trimmed().isEmpty() || product.numberText.trimmed().isEmpty() || product.groupId <= 0)
        return Outcome::Empty;
    // Example: " 12,5 " is trimmed and passes, while "12,5," becomes "12.5." and fails.
    if (massaText(product.numberText.trimmed()).isEmpty())
        return Outcome::BadNumber;
    return Outcome::Saved;
}

Outcome saveProduct(Connection& connection, const Product& product) {
    if (Outcome checked = checkProduct(product); checked != Outcome::Saved)
        return checked;
    const QString mark = product.mark.trimmed();
    const QString massa = massaText(product.numberText.trimmed());

    Transaction tx(connection);
    // The lock is taken on the upper-cased mark, so desks saving "ab" and "AB" wait for each other
    // before markTaken runs.
    lockBookKey(connection, BookLock::Products, mark.toUpper());
    if (product.id != 0)
        if (std::optional<Outcome> elsewhere = bookRowChanged(connection, kProductShape, product.asRead))
            return *elsewhere;
    // Excluding the product's own id lets a change keep its mark or alter only its letter case.
    if (markTaken(connection, mark, product.id))
        return Outcome::Duplicate;
    QVariantMap values{
        {QStringLiteral("mark"), mark}, {QStringLiteral("massa"), massa}, {QStringLiteral("grp"), product.groupId}};
    qint64 id = product.id;
    if (id == 0) {
        // The insert returns the new id, which both the announcement and the Saved outcome carry.
        id = connection.scalar(sql(kInsertProductSql), values).toLongLong();
    } else {
        values.insert(QStringLiteral("id"), id);
        // No updated row means the product went after the comparison; bookRowGone gives the
        // outcome from asRead.
        if (connection.exec(sql(kUpdateProductSql), values) == 0)
            return bookRowGone(connection, kProductShape, product.asRead);
    }
    connection.announce(Change::book(Change::Products, id));
    tx.commit();
    return {Outcome::Saved, id};
}

Rows productGroupChoices(Connection& connection) { return connection.rows(sql(kProductGroupsSql)); }

QString productNumberText(const QString& decimalText, QChar separator) {
    const std::optional<Decimal> value = Decimal::parse(decimalText);
    // Text that does not parse as a Decimal comes back only trimmed.
    return value ? generalText(*value, QStringView(&separator, 1)) : decimalText.trimmed();
}

QString productNumberKey(const QString& typed) {
    if (typed == u"." || typed == u",")
        return QStringLiteral(".");
    if (typed == u"\b")
        return typed;
    // Only ASCII digits pass; other Unicode digits are dropped like letters.
    if (typed.size() == 1 && typed.at(0).isDigit() && typed.at(0).unicode() < 128)
        return typed;
    return {};
}

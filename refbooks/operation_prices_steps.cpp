/*
 * Database steps for operation prices. Each price ties one operation kind, one product and one
 * product kind (naimen) in accounts_dep.oper, and its norms in accounts_dep.norm give its base
 * price. Save and delete run in a transaction, compare the row with what the list showed through
 * kPriceShape, and announce an OperationPrices change before committing, so listening lists
 * reread. The remaining helpers build the text a shift record shows for a price and read its
 * lowest norm price.
 */
#include "refbooks/operation_prices_steps.h"

#include "data/connection.h"
#include "data/dataset.h"

namespace {
// Excluding :id lets a changed price keep its own three values; on an add :id is 0, so any
// existing row with the three counts.
const char* const kSamePriceSql = "select count(*) from accounts_dep.oper where vid=:vid and naimen=:naimen and "
                                  "i_id=:i_id and id<>:id";
const char* const kInsertPriceSql =
    "insert into accounts_dep.oper(vid, naimen, i_id, cena_new)values (:vid, :naimen, :i_id, 0) returning id";
const char* const kUpdatePriceSql = "update accounts_dep.oper set vid=:vid, naimen=:naimen, i_id=:i_id where id=:id";
// The checks and the delete are one statement, so a norm or shift record added in the meantime
// keeps the row.
const char* const kWithdrawPriceSql =
    "delete from accounts_dep.oper o where o.id=:id and not exists (select 1 from accounts_dep.norm n where "
    "n.o_id=o.id) and not exists (select 1 from accounts_dep.smena s where s.o_id=o.id)";
// The shift log reaches a record's product and kind through its operation price: without it the
// records would drop out of the log while their hours stay in the time sheet.
const char* const kPriceRecordsSql = "select count(*) from accounts_dep.smena where o_id=:id";
const char* const kDeletePriceSql = "delete from accounts_dep.oper where id=:id";
const char* const kProductMarkSql = "select marka from accounts_dep.izdel where id=:id";
// The minimum comes back as text so Decimal parses it exactly; it is null when the price has no
// norm, or none with a price.
const char* const kBasePriceSql = "select min(price)::numeric::text from accounts_dep.norm where o_id=:id";
// Columns compared against the list's row; each carries a statement that turns the stored key into
// the text shown, naimen into the same two names productKindText gives.
const RowShape kPriceShape{
    "accounts_dep.oper",
    "accounts_dep.oper",
    {{"i_id", "Изделие", "select marka from accounts_dep.izdel where id=:id"},
     {"vid", "Вид операции", "select vid from accounts_dep.vid_oper where id=:id"},
     {"naimen", "Вид изделия", "select case when :id=0 then 'Готовая продукция' else 'Заготовки' end"}}};

QString sql(const char* text) { return QString::fromLatin1(text); }
} // namespace

RowAsRead operationPriceAsListed(int id, const std::function<QString(const QString&)>& text) {
    // The list shows the kind's name as "vid" and the price's kind key as "oper_vid".
    return rowAsReadFrom(kPriceShape, id, [&](const QString& column) {
        // Example: the shape asks for "vid", the kind key, but the list's "vid" column holds the
        // kind's name, so the key is read from "oper_vid" instead; i_id and naimen pass through
        // unchanged.
        return text(column == u"vid" ? QStringLiteral("oper_vid") : column);
    });
}

Outcome saveOperationPrice(Connection& connection, const OperationPrice& price) {
    // Only the shown names are tested; the ids come from the picks and are not checked here.
    if (price.mark.trimmed().isEmpty() || price.kindName.trimmed().isEmpty())
        return Outcome::Empty;
    QVariantMap values{{QStringLiteral("vid"), price.kindId},
                       {QStringLiteral("naimen"), price.naimen},
                       {QStringLiteral("i_id"), price.productId},
                       {QStringLiteral("id"), price.id}};

    Transaction tx(connection);
    // Locked before the duplicate check, so two desks adding the same three wait on each other.
    // Example: kind 5, blanks, product 12 lock the key "5|1|12".
    lockBookKey(connection, BookLock::OperationPrices,
                QStringLiteral("%1|%2|%3").arg(price.kindId).arg(price.naimen).arg(price.productId));
    // Compared only on a change: an add has no row that could have changed.
    if (price.id != 0)
        if (std::optional<Outcome> elsewhere = bookRowChanged(connection, kPriceShape, price.asRead))
            return *elsewhere;
    if (connection.scalar(sql(kSamePriceSql), values).toInt() > 0)
        return Outcome::Duplicate;
    int id = price.id;
    if (id == 0)
        id = connection.scalar(sql(kInsertPriceSql), values).toInt();
    else if (connection.exec(sql(kUpdatePriceSql), values) == 0)
        return bookRowGone(connection, kPriceShape, price.asRead);
    connection.announce(Change::book(Change::OperationPrices, id));
    tx.commit();
    return {Outcome::Saved, id};
}

bool withdrawPriceWithoutNorms(Connection& connection, int id) {
    // No transaction or lock: the single statement decides on its own. Zero rows deleted means the
    // price has a norm, is referenced or is gone, and then nothing is announced.
    if (connection.exec(sql(kWithdrawPriceSql), {{QStringLiteral("id"), id}}) == 0)
        return false;
    connection.announce(Change::book(Change::OperationPrices, id));
    return true;
}

Outcome deleteOperationPrice(Connection& connection, int id, const RowAsRead& asRead) {
    const QVariantMap key{{QStringLiteral("id"), id}};
    Transaction tx(connection);
    if (std::optional<Outcome> elsewhere = bookRowChanged(connection, kPriceShape, asRead))
        return *elsewhere;
    if (connection.scalar(sql(kPriceRecordsSql), key).toLongLong() > 0)
        return Outcome::InUse;
    connection.exec(sql(kDeletePriceSql), key);
    connection.announce(Change::book(Change::OperationPrices, id));
    tx.commit();
    return Outcome::Deleted;
}

QString productKindText(int naimen) {
    return naimen == 0 ? QStringLiteral("Готовая продукция") : QStringLiteral("Заготовки");
}

QString operationText(const QString& mark, const QString& kind, int naimen) {
    return mark.trimmed() + QStringLiteral("; ") + kind.trimmed() + QStringLiteral("; ") + productKindText(naimen);
}

QString operationDescription(Connection& connection, const Dataset& oper) {
    const QString mark =
        connection.scalar(sql(kProductMarkSql), {{QStringLiteral("id"), oper.asInt(QStringLiteral("i_id"))}})
            .toString();
    // VID and NAIMEN come from the dataset row as listed; only the mark is read again.
    return operationText(mark, oper.asString(QStringLiteral("VID")), oper.asInt(QStringLiteral("NAIMEN")));
}

Decimal operationBasePrice(Connection& connection, int operId) {
    const QVariant lowest = connection.scalar(sql(kBasePriceSql), {{QStringLiteral("id"), operId}});
    return lowest.isNull() ? Decimal() : Decimal::parseOrZero(lowest.toString());
}

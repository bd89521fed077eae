/*
 * NormTable keeps the norms of one operation price in a Dataset, plus a one-row edit buffer.
 * append() or edit() puts the table into Insert or Edit state, setValue() checks the typed text
 * and collects it in pending_, and post() turns that map into an insert or an update. value() lays
 * pending values over the current row, so the grid shows typed text before it is written. Updates
 * and deletes first compare the row as read with the stored one, inside a transaction; on a
 * difference refuse() rereads the rows and throws DbError. Every write that goes through announces
 * a change of the norms book for the operation price.
 */
#include "refbooks/norms_table.h"

#include "app/collision.h"
#include "data/connection.h"
#include "data/db_error.h"
#include "data/decimal.h"
#include "data/number_text.h"
#include "data/rows.h"

#include <QRegularExpression>
#include <optional>

namespace {
// The whole norms table, filtered per opening to one operation price. The columns a write names
// are the editable fields (checked by setValue) and o_id.
const char* const kNormsSql = "select * from accounts_dep.norm where o_id=:o_id order by norma";
// %1 takes the column list and %2 the matching :name parameters, both built from the pending map
// in post(); "returning id" lets scalar() hand back the new key.
const char* const kInsertNormSql = "insert into accounts_dep.norm (%1) values (%2) returning id";
// %1 is a comma-joined list of col=:col for the pending fields; :norm_id is bound separately from
// those fields.
const char* const kUpdateNormSql = "update accounts_dep.norm set %1 where id=:norm_id";
const char* const kDeleteNormSql = "delete from accounts_dep.norm where id=:id";

// What another desk's change of a norm must not slip past: the whole row the grid shows.
const RowShape kNormShape{"accounts_dep.norm",
                          "accounts_dep.norm",
                          {{"o_id", "Операция"}, {"norma", "Норматив"}, {"price", "Цена"}, {"prize", "Премия, %"}}};

const QString kId = QStringLiteral("id");
const QString kOId = QStringLiteral("o_id");

// The start of a refused text, as a message quotes it: a pasted page would not fit a message box.
QString quoted(const QString& text) {
    // A text of up to 40 UTF-16 units is quoted whole.
    if (text.size() <= 40)
        return text;
    // If unit 39 is a high surrogate, the cut moves one unit earlier so a surrogate pair is not
    // split. For example, 50 units with a pair at 39–40 keep 39 units plus the ellipsis.
    return text.left(text.at(39).isHighSurrogate() ? 39 : 40) + QStringLiteral("…");
}
} // namespace

// This order is the grid's column order: NormsModel::fieldOf maps columns 0, 1 and 2 to these
// names. setValue accepts only these fields and o_id.
const QStringList& NormTable::editableFields() {
    static const QStringList fields{QStringLiteral("norma"), QStringLiteral("price"), QStringLiteral("prize")};
    return fields;
}

NormTable::NormTable(Connection& connection, QObject* parent)
    : QObject(parent), conn_(connection), norm_(connection, QStringLiteral("norm"), QString::fromLatin1(kNormsSql)) {}

void NormTable::openFor(int operId) {
    // The buffer is dropped before the close so a pending row of the previous operation price is
    // not carried over.
    clearBuffer();
    norm_.close();
    operId_ = operId;
    norm_.setParam(QStringLiteral("o_id"), operId);
    norm_.open();
    emit rowsReset();
}

int NormTable::currentRow() const {
    // The new row stands just after the stored ones, so its index equals storedCount: with 3
    // stored rows it is row 3.
    if (state_ == State::Insert)
        return storedCount();
    if (state_ == State::Edit)
        return editRow_;
    return norm_.isEmpty() ? -1 : norm_.currentRow();
}

int NormTable::recNo() const {
    if (state_ == State::Insert || norm_.isEmpty())
        return -1;
    return norm_.recNo();
}

QVariant NormTable::value(int row, const QString& field) const {
    const QString f = field.toLower();
    // The pending overlay applies only to the current row; every other row shows the dataset's
    // values.
    if (row == currentRow() && pending_.contains(f))
        return pending_.value(f);
    // A row past the stored ones (the new row) that has no pending value yields a null QVariant.
    if (row >= 0 && row < storedCount())
        return norm_.valueAt(row, f);
    return {};
}

void NormTable::clearBuffer() {
    // Insert is checked before the state is reset. Dropping the new row changes rowCount, so the
    // view needs rowsReset; dropping an edit does not.
    const bool hadInsert = state_ == State::Insert;
    state_ = State::Browse;
    editRow_ = -1;
    pending_.clear();
    if (hadInsert)
        emit rowsReset();
}

void NormTable::append() {
    // A second append keeps the new row and what was typed into it.
    if (state_ == State::Insert)
        return;
    clearBuffer();
    state_ = State::Insert;
    emit rowsReset();
}

void NormTable::edit(int row) {
    if (row < 0 || row >= storedCount())
        throw DbError(QStringLiteral("Нет текущей записи"));
    // Calling edit again on the same row keeps its pending values.
    if (state_ == State::Edit && editRow_ == row)
        return;
    clearBuffer();
    // Dataset record numbers are 1-based.
    norm_.setRecNo(row + 1);
    state_ = State::Edit;
    editRow_ = row;
}

void NormTable::setValue(const QString& field, const QVariant& value) {
    const QString f = field.toLower();
    if (state_ == State::Browse)
        throw DbError(QStringLiteral("Запись не редактируется"));
    QVariant stored;
    // The text is trimmed. When it is empty, stored stays a null QVariant and the column is
    // written as NULL.
    const QString text = value.toString().trimmed();
    if (f == kOId) {
        // o_id is converted with toInt, so text that is not a number gives 0, which post()
        // replaces with operId_ on insert.
        stored = value.toInt();
    } else if (!editableFields().contains(f)) {
        throw DbError(QStringLiteral("Поле %1 не редактируется").arg(field));
    } else if (!text.isEmpty()) {
        if (f == u"price") {
            QString number = text;
            // A comma becomes a dot, so "12,5" and "12.5" both pass. The price is stored as text,
            // so it reaches the database without binary float rounding.
            number.replace(u',', u'.');
            static const QRegularExpression decimal(QStringLiteral("^[-+]?(\\d+\\.?\\d*|\\.\\d+)$"));
            // The pattern accepts "5", "5.", ".5" and "+1.25". It rejects "1e3" and "1.2.3".
            if (!decimal.match(number).hasMatch())
                throw DbError(QStringLiteral("'%1' не является числом").arg(quoted(text)));
            // A negative price would make every piece of the operation cost the worker money.
            static const QRegularExpression nonZero(QStringLiteral("[1-9]"));
            // A minus sign is refused only together with a nonzero digit: "-0.00" passes as typed,
            // "-0.01" is refused.
            if (number.startsWith(u'-') && nonZero.match(number).hasMatch())
                throw DbError(
                    QStringLiteral("Цена норматива (%1) меньше нуля. Норматив не сохранён.").arg(quoted(text)));
            stored = number;
        } else {
            bool ok = false;
            // norma and prize must parse with QString::toInt, so "12.0" is refused.
            const int n = text.toInt(&ok);
            if (!ok)
                throw DbError(QStringLiteral("'%1' не является целым числом").arg(quoted(text)));
            stored = n;
        }
    }
    // In Edit, a value equal to the stored one is ignored unless the field is already pending.
    // Retyping a cell unchanged leaves modified() false, while reverting a field typed earlier
    // still replaces its pending value.
    if (state_ == State::Edit && stored == norm_.valueAt(editRow_, f) && !pending_.contains(f))
        return;
    pending_.insert(f, stored);
    emit rowChanged(currentRow());
}

void NormTable::cancel() { clearBuffer(); }

qint64 NormTable::post() {
    // When nothing is pending, Edit returns the row's id so requery() can stand on it again;
    // Insert and Browse return 0.
    if (state_ == State::Browse || pending_.isEmpty()) {
        const qint64 id = state_ == State::Edit ? norm_.valueAt(editRow_, kId).toLongLong() : 0;
        clearBuffer();
        return id;
    }
    qint64 id = 0;
    if (state_ == State::Insert) {
        // A new norm always belongs to the operation price the table was opened for.
        QVariantMap values = pending_;
        // A missing or zero o_id is filled with the opened operation price.
        if (!values.contains(kOId) || values.value(kOId).toInt() == 0)
            values.insert(kOId, operId_);
        QStringList cols, params;
        // QVariantMap iterates in key order, so cols and params stay aligned: {norma, o_id, price}
        // gives "norma, o_id, price" and ":norma, :o_id, :price".
        for (auto it = values.cbegin(); it != values.cend(); ++it) {
            cols << it.key();
            params << u':' + it.key();
        }
        id = conn_
                 .scalar(QString::fromLatin1(kInsertNormSql)
                             .arg(cols.join(QStringLiteral(", ")), params.join(QStringLiteral(", "))),
                         values)
                 .toLongLong();
    } else {
        // The id is read before clearBuffer resets editRow_.
        id = norm_.valueAt(editRow_, kId).toLongLong();
        QStringList sets;
        for (auto it = pending_.cbegin(); it != pending_.cend(); ++it)
            sets << it.key() + QStringLiteral("=:") + it.key();
        QVariantMap values = pending_;
        values.insert(QStringLiteral("norm_id"), id);
        std::optional<QString> refused;
        {
            // The check and the update share one transaction. When the row is refused, commit is
            // skipped and the transaction leaves scope uncommitted.
            Transaction tx(conn_);
            refused = changedElsewhereText(editRow_);
            if (!refused) {
                conn_.exec(QString::fromLatin1(kUpdateNormSql).arg(sets.join(u',')), values);
                conn_.announce(Change::book(Change::Norms, operId_));
                tx.commit();
            }
        }
        // refuse runs after the transaction's scope has closed and throws, so the clearBuffer
        // below is reached only when the update went through.
        if (refused)
            refuse(editRow_, *refused);
        clearBuffer();
        return id;
    }
    clearBuffer();
    conn_.announce(Change::book(Change::Norms, operId_));
    return id;
}

RowAsRead NormTable::rowAsRead(int row) const {
    // Field texts come from the dataset, not from pending_, so the comparison is with what this
    // table read.
    return rowAsReadFrom(kNormShape, norm_.valueAt(row, kId).toLongLong(),
                         [&](const QString& column) { return fieldText(norm_.valueAt(row, column)); });
}

std::optional<QString> NormTable::changedElsewhereText(int row) {
    const RowAsRead asRead = rowAsRead(row);
    const std::optional<Outcome> elsewhere = changedElsewhere(conn_, kNormShape, asRead);
    if (!elsewhere)
        return std::nullopt;
    // The message names the norm figure as read, followed by the outcome's own message.
    return QStringLiteral("Норматив «%1»: %2").arg(asRead.fields.value(QStringLiteral("norma")), elsewhere->message);
}

void NormTable::refuse(int row, const QString& text) {
    // What was typed into the row is dropped and the rows are read again, so the grid shows the
    // other desk's values before the user types anything more.
    clearBuffer();
    norm_.close();
    norm_.open();
    // The cursor returns to the same row number if that row still exists.
    if (row < norm_.recordCount())
        norm_.setRecNo(row + 1);
    emit rowsReset();
    // The throw comes after rowsReset, so the view already holds the reread rows.
    throw DbError(text);
}

void NormTable::requery() {
    // The row is taken before post(), because post() clears the buffer and the new row's index
    // goes with it.
    const int row = currentRow();
    qint64 saved = post();
    // When nothing was saved, the id under the dataset cursor is used instead.
    if (saved == 0 && !norm_.isEmpty())
        saved = norm_.asInt64(kId);
    norm_.close();
    norm_.open();
    // The saved row is found by id because the sort by norma may move it. For example, changing
    // norma from 10 to 50 can move the row from 0 to 3, and the cursor follows it. Otherwise the
    // cursor stays on the same row number.
    if (!(saved && norm_.locate(kId, saved)) && row >= 0)
        norm_.setRecNo(row + 1);
    emit rowsReset();
}

void NormTable::deleteRow(int row) {
    // A row out of range is ignored here, while edit() throws for one.
    if (row < 0 || row >= storedCount())
        return;
    const qint64 id = norm_.valueAt(row, kId).toLongLong();
    std::optional<QString> refused;
    {
        Transaction tx(conn_);
        refused = changedElsewhereText(row);
        if (!refused) {
            // The buffer is dropped only when the delete goes ahead.
            clearBuffer();
            conn_.exec(QString::fromLatin1(kDeleteNormSql), {{kId, id}});
            conn_.announce(Change::book(Change::Norms, operId_));
            tx.commit();
        }
    }
    if (refused)
        refuse(row, *refused);
}

QString formatNormPrice(const QVariant& price) { return pieceRateText(price); }

/*
 * Runs one statement on a Connection and keeps every row it returns in memory, so that moving,
 * filtering and reading values never go back to the server. open() either runs statements without
 * parameters directly or prepares parameterized ones once per session. It then indexes the field
 * names in lower case and stores the cells row after row in one flat vector. openFrom() fills the
 * same structures from the visible rows of another open dataset instead. applyFilter() rebuilds
 * visible_, the raw row numbers that pass the row filter, and cur_ is a position in visible_, so
 * every read maps it through rawRow().
 */
#include "data/dataset.h"

#include "data/connection.h"
#include "data/db_error.h"
#include "data/rows.h"
#include "data/sql_params.h"

#include <QSqlError>
#include <QSqlRecord>

Dataset::Dataset(Connection& connection, const QString& name, const QString& sql, QObject* parent)
    : QObject(parent), conn_(connection), name_(name), sql_(sql) {
    setObjectName(name);
}

Dataset::~Dataset() = default;

// The dataset is always closed, but the preparation is dropped only when the text changes, so
// setting the same text again keeps it.
void Dataset::setSql(const QString& sql) {
    close();
    if (sql != sql_) {
        sql_ = sql;
        prepared_.reset();
    }
}

// Names are stored in lower case, so setParam("Id") and param("id") use one key.
void Dataset::setParam(const QString& name, const QVariant& value) { params_.insert(name.toLower(), value); }

QVariant Dataset::param(const QString& name) const { return params_.value(name.toLower()); }

void Dataset::open() {
    if (open_)
        return;
    QSqlQuery* q = nullptr;
    std::unique_ptr<QSqlQuery> plain;
    // isOpen() is also true for a lost connection, which ensureReady() then connects again.
    if (!conn_.isOpen())
        throw DbError(QStringLiteral("Нет подключения к базе данных"));
    conn_.ensureReady();
    const QStringList names = sqlParameterNames(sql_);
    try {
        requireNoNul(sql_);
        if (names.isEmpty()) {
            plain = std::make_unique<QSqlQuery>(conn_.db());
            plain->setForwardOnly(true);
            plain->setNumericalPrecisionPolicy(QSql::HighPrecision);
            if (!plain->exec(sql_))
                throw DbError(queryErrorText(*plain));
            q = plain.get();
        } else {
            // A statement prepared on a session that has since been lost is prepared again.
            if (!prepared_ || preparedSession_ != conn_.session()) {
                auto p = std::make_unique<QSqlQuery>(conn_.db());
                p->setForwardOnly(true);
                p->setNumericalPrecisionPolicy(QSql::HighPrecision);
                if (!p->prepare(sql_))
                    throw DbError(queryErrorText(*p));
                prepared_ = std::move(p);
                preparedNames_ = names;
                preparedSession_ = conn_.session();
            }
            q = prepared_.get();
            execPrepared(*q, preparedNames_, params_);
        }
    } catch (const DbError&) {
        // The native error code is passed as the SQLSTATE, so that a broken link throws
        // ConnectionLost or ServerAway from noticeLoss(); otherwise the statement's own error is
        // rethrown.
        const QSqlQuery* failed = plain ? plain.get() : prepared_.get();
        const QString state = failed ? failed->lastError().nativeErrorCode() : QString();
        prepared_.reset(); // a failed statement may have lost its preparation
        conn_.noticeLoss(state);
        throw;
    }

    const QSqlRecord rec = q->record();
    fields_.clear();
    fieldIndex_.clear();
    for (int c = 0; c < rec.count(); ++c) {
        fields_ << rec.fieldName(c);
        const QString key = rec.fieldName(c).toLower();
        // With duplicate names, such as two "id" columns from a join, the name finds the first
        // column; later ones are reached only by index through valueAt().
        if (!fieldIndex_.contains(key))
            fieldIndex_.insert(key, c);
    }
    cells_.clear();
    const int cols = static_cast<int>(fields_.size());
    // size() is not positive when the driver does not report a count, and then nothing is
    // reserved. The cell of row r and column c is at r * cols + c.
    const int size = q->size();
    if (size > 0)
        cells_.reserve(static_cast<size_t>(size) * cols);
    rawCount_ = 0;
    while (q->next()) {
        for (int c = 0; c < cols; ++c)
            cells_.push_back(q->value(c));
        ++rawCount_;
    }
    q->finish();
    open_ = true;
    // Raw row 0 is passed, so the cursor starts on the first row that passes the filter.
    applyFilter(0);
}

void Dataset::openFrom(const Dataset& source, const RowFilter& keep) {
    if (!source.open_)
        throw DbError(QStringLiteral("%1: набор данных '%2' не открыт").arg(name_, source.name_));
    close();
    fields_ = source.fields_;
    fieldIndex_ = source.fieldIndex_;
    cells_.clear();
    rawCount_ = 0;
    const auto cols = static_cast<std::ptrdiff_t>(fields_.size());
    // Only the source's visible rows are copied, in that order, and numbered from 0. keep selects
    // among them, and this dataset's own filter is then applied by applyFilter().
    for (const int raw : source.visible_) {
        if (keep && !keep(Row(source, raw)))
            continue;
        const auto from = source.cells_.begin() + raw * cols;
        cells_.insert(cells_.end(), from, from + cols);
        ++rawCount_;
    }
    open_ = true;
    applyFilter(0);
}

void Dataset::close() {
    if (!open_)
        return;
    open_ = false;
    cells_.clear();
    cells_.shrink_to_fit();
    rawCount_ = 0;
    visible_.clear();
    cur_ = -1;
    eof_ = bof_ = true;
    emit rowsReset();
}

// The cursor goes to the first visible row whose raw number is at least keepRawRow, or else to the
// first row. For visible raw rows 0, 2 and 5, keepRawRow 3 gives cur_ 2 (raw row 5), and
// keepRawRow 6 gives cur_ 0.
void Dataset::applyFilter(int keepRawRow) {
    visible_.clear();
    visible_.reserve(static_cast<size_t>(rawCount_));
    for (int r = 0; r < rawCount_; ++r)
        if (!rowFilter_ || rowFilter_(Row(*this, r)))
            visible_.push_back(r);
    cur_ = -1;
    for (size_t i = 0; i < visible_.size(); ++i)
        if (visible_[i] >= keepRawRow) {
            cur_ = static_cast<int>(i);
            break;
        }
    if (cur_ < 0 && !visible_.empty())
        cur_ = 0;
    eof_ = bof_ = visible_.empty();
    emit rowsReset();
    emit currentChanged(cur_);
}

void Dataset::moveTo(int row) {
    if (visible_.empty()) {
        cur_ = -1;
        eof_ = bof_ = true;
        return;
    }
    // With 3 rows, moveTo(7) lands on 2. currentChanged is emitted only when the position really
    // changes.
    const int clamped = std::clamp(row, 0, recordCount() - 1);
    const bool moved = clamped != cur_;
    cur_ = clamped;
    eof_ = bof_ = false;
    if (moved)
        emit currentChanged(cur_);
}

void Dataset::setRecNo(int recNo) { moveTo(recNo - 1); }
void Dataset::first() { moveTo(0); }
void Dataset::last() { moveTo(recordCount() - 1); }

void Dataset::next() {
    // On the last row eof_ is set and the cursor stays, so a loop that runs until eof ends after
    // that row.
    if (cur_ + 1 >= recordCount()) {
        eof_ = true;
        return;
    }
    moveTo(cur_ + 1);
}

void Dataset::prior() {
    if (cur_ <= 0) {
        bof_ = true;
        return;
    }
    moveTo(cur_ - 1);
}

bool Dataset::locate(const QString& field, const QVariant& value) {
    const int col = requireField(field);
    for (int i = 0; i < recordCount(); ++i) {
        const QVariant& v = cell(rawRow(i), col);
        // When either side is text, both are compared as text. Otherwise they must be equal or
        // equal as numbers, so int 5 matches double 5.0. Only visible rows are searched.
        const bool equal = (value.typeId() == QMetaType::QString || v.typeId() == QMetaType::QString)
                               ? v.toString() == value.toString()
                               : v == value || (v.canConvert<double>() && value.canConvert<double>() &&
                                                v.toDouble() == value.toDouble());
        if (equal) {
            moveTo(i);
            return true;
        }
    }
    return false;
}

bool Dataset::hasField(const QString& field) const { return fieldIndex_.contains(field.toLower()); }

int Dataset::fieldIndex(const QString& field) const { return fieldIndex_.value(field.toLower(), -1); }

int Dataset::requireField(const QString& field) const {
    const int col = fieldIndex(field);
    if (col < 0)
        throw DbError(QStringLiteral("%1: поле '%2' не найдено").arg(name_, field));
    return col;
}

QVariant Dataset::value(const QString& field) const {
    const int col = requireField(field);
    // The field is checked first, so an unknown name throws even when there is no current row.
    if (cur_ < 0)
        return QVariant();
    return cell(rawRow(cur_), col);
}

bool Dataset::isNull(const QString& field) const { return value(field).isNull(); }

QString Dataset::asString(const QString& field) const { return fieldText(value(field)); }
int Dataset::asInt(const QString& field) const { return fieldInt(value(field)); }
qint64 Dataset::asInt64(const QString& field) const { return fieldInt64(value(field)); }
// The value goes through text, so a value that cannot be read as a number gives 0.
double Dataset::asDouble(const QString& field) const { return value(field).toString().toDouble(); }
QString Dataset::asDecimal(const QString& field) const { return fieldDecimalText(value(field)); }
QDate Dataset::asDate(const QString& field) const { return fieldDate(value(field)); }

QVariant Dataset::valueAt(int row, int column) const {
    // An unknown field name gives column -1, so it yields an invalid value here rather than an
    // exception.
    if (row < 0 || row >= recordCount() || column < 0 || column >= fieldCount())
        return QVariant();
    return cell(rawRow(row), column);
}

QVariant Dataset::valueAt(int row, const QString& field) const { return valueAt(row, fieldIndex(field)); }

void Dataset::setRowFilter(RowFilter keep) {
    rowFilter_ = std::move(keep);
    // The current row stays when it still passes the filter; otherwise the cursor goes to the next
    // raw row that does.
    if (open_)
        applyFilter(cur_ < 0 ? 0 : rawRow(cur_));
}

void Dataset::clearRowFilter() {
    if (!rowFilter_)
        return;
    rowFilter_ = nullptr;
    if (open_)
        applyFilter(cur_ < 0 ? 0 : rawRow(cur_));
}

QVariant Dataset::Row::value(const QString& field) const {
    // An unknown field gives an invalid value here, whereas Dataset::value() throws.
    const int col = ds_.fieldIndex(field);
    return col < 0 ? QVariant() : ds_.cell(raw_, col);
}

double Dataset::Row::number(const QString& field) const {
    const QVariant v = value(field);
    return v.isNull() ? 0.0 : v.toString().trimmed().toDouble();
}

Dataset::RowFilter fieldEquals(const QString& field, double value) {
    return [field, value](const Dataset::Row& row) {
        const QVariant v = row.value(field);
        // NULL matches only 0, and text that is not a number never matches.
        if (v.isNull())
            return value == 0.0;
        bool ok = false;
        const double number = v.toString().trimmed().toDouble(&ok);
        return ok && number == value;
    };
}

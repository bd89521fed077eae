/*
 * Keeps a statement's result as one flat row-major cell vector with a lower-case name index, and
 * reads field values as texts, integers, decimal texts and dates the same way for every reader.
 * The cell of a row and column sits at row times field count plus column.
 */
#include "data/rows.h"

#include "data/db_error.h"

#include <QDateTime>

Rows::Rows(QStringList fields, std::vector<QVariant> cells) : fields_(std::move(fields)), cells_(std::move(cells)) {
    // A name the statement returns twice reads its first column, as the datasets read it.
    for (int c = 0; c < fields_.size(); ++c)
        if (!index_.contains(fields_[c].toLower()))
            index_.insert(fields_[c].toLower(), c);
}

int Rows::column(const QString& field) const {
    const auto it = index_.constFind(field.toLower());
    if (it == index_.constEnd())
        throw DbError(QStringLiteral("Поле %1 не найдено").arg(field));
    return it.value();
}

Rows::Row Rows::first() const {
    if (isEmpty())
        throw DbError(QStringLiteral("Запрос не вернул ни одной строки"));
    return (*this)[0];
}

QString fieldText(const QVariant& v) {
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(QStringLiteral("dd.MM.yyyy"));
    if (v.typeId() == QMetaType::QDateTime) {
        const QDateTime dt = v.toDateTime();
        return dt.time() == QTime(0, 0) ? dt.date().toString(QStringLiteral("dd.MM.yyyy"))
                                        : dt.toString(QStringLiteral("dd.MM.yyyy hh:mm:ss"));
    }
    return v.toString();
}

int fieldInt(const QVariant& v) {
    // A numeric column read as text such as "12.0000" would not convert through toInt, so it goes
    // through double and is truncated toward zero: "7.9" reads 7.
    if (v.typeId() == QMetaType::QString)
        return static_cast<int>(v.toString().trimmed().toDouble());
    return v.toInt();
}

qint64 fieldInt64(const QVariant& v) {
    if (v.typeId() == QMetaType::QString)
        return static_cast<qint64>(v.toString().trimmed().toDouble());
    return v.toLongLong();
}

QString fieldDecimalText(const QVariant& v) {
    if (v.isNull())
        return QStringLiteral("0");
    // Seventeen significant digits are enough to give back the same double when the text is read
    // again.
    if (v.typeId() == QMetaType::Double)
        return QString::number(v.toDouble(), 'g', 17);
    return v.toString().trimmed();
}

QDate fieldDate(const QVariant& v) {
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().date();
    return v.toDate();
}

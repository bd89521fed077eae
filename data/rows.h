#pragma once
#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

// How a field's value reads, the same for the rows and the datasets: dates as DD.MM.YYYY (a
// date-time with its time unless it is midnight); numbers given as text (numeric columns) read
// through their decimal text; NULL as 0, an empty text or an invalid date.
QString fieldText(const QVariant& v);
int fieldInt(const QVariant& v);
qint64 fieldInt64(const QVariant& v);
// numeric columns as the server's exact decimal text ("12.3400"); "0" for NULL.
QString fieldDecimalText(const QVariant& v);
QDate fieldDate(const QVariant& v);

// The rows a statement returned, as plain values: no cursor, nothing to open or close, and they
// stay valid whatever happens to the connection afterwards. Connection::rows() gives them.
// Reading a field the statement did not return throws DbError; NULL reads as 0, an empty text or
// an invalid date.
class Rows {
public:
    class Row {
    public:
        QVariant value(const QString& field) const { return rows_->cell(row_, rows_->column(field)); }
        bool isNull(const QString& field) const { return value(field).isNull(); }
        QString text(const QString& field) const { return fieldText(value(field)); }
        int integer(const QString& field) const { return fieldInt(value(field)); }
        qint64 integer64(const QString& field) const { return fieldInt64(value(field)); }
        QString decimalText(const QString& field) const { return fieldDecimalText(value(field)); }
        QDate date(const QString& field) const { return fieldDate(value(field)); }

    private:
        friend class Rows;
        Row(const Rows* rows, int row) : rows_(rows), row_(row) {}
        const Rows* rows_;
        int row_;
    };

    Rows() = default;
    Rows(QStringList fields, std::vector<QVariant> cells);

    int size() const { return fields_.isEmpty() ? 0 : static_cast<int>(cells_.size() / fields_.size()); }
    bool isEmpty() const { return size() == 0; }
    const QStringList& fields() const { return fields_; }
    bool hasField(const QString& field) const { return index_.contains(field.toLower()); }
    Row operator[](int row) const { return Row(this, row); }
    // The first row; throws DbError when there is none.
    Row first() const;

private:
    int column(const QString& field) const;
    const QVariant& cell(int row, int column) const {
        return cells_[static_cast<size_t>(row) * static_cast<size_t>(fields_.size()) + static_cast<size_t>(column)];
    }

    QStringList fields_;
    QHash<QString, int> index_; // lower-case name -> column
    std::vector<QVariant> cells_;
};

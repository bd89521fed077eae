#pragma once
#include <QDate>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <vector>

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
        QString text(const QString& field) const;
        int integer(const QString& field) const;
        qint64 integer64(const QString& field) const;
        // numeric columns as the server's exact decimal text ("12.3400"); "0" for NULL.
        QString decimalText(const QString& field) const;
        QDate date(const QString& field) const;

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

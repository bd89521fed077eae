#pragma once
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariantMap>

// Names of the ":name" parameters of a statement, in order of first appearance, lower case.
// Quoted texts, quoted identifiers and "::" casts are not parameters.
QStringList sqlParameterNames(const QString& sql);

// Prepares (when the statement has parameters) and executes; throws DbError with the server's
// message when the server refuses. Parameter names are matched without letter case.
void runStatement(QSqlQuery& q, const QString& sql, const QVariantMap& params);

// The value as it is to be bound on the query's driver. The PostgreSQL driver would send a
// date-time as an instant in UTC, which the server turns back into a date or a timestamp in its
// own zone: a desk in another zone than the server would get another day. A date-time goes as the
// desk's wall-clock time without a zone instead, read by the server as it stands.
QVariant bindableValue(const QSqlQuery& q, const QVariant& value);

// Binds the values of a statement already prepared and executes it.
void execPrepared(QSqlQuery& q, const QStringList& names, const QVariantMap& params);

// The server's message of the last error of the query; causes a user can act on (a text longer
// than its column, a number out of its column's range) are said in Russian first.
QString queryErrorText(const QSqlQuery& q);
// The same for a message and SQLSTATE the client library gave directly.
QString serverErrorText(QString message, const QString& sqlState);
// What a write refused for its closed month says; monthLabel names the month as "10.2026".
QString monthClosedMessage(const QString& monthLabel);

// Throws DbError when a text would not reach the server as it stands: a NUL character ends a text
// in the client library, so the rest would be lost without a word.
void requireNoNul(const QString& text);

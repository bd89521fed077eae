/*
 * Runs statements on a Qt SQL query with named parameters. runStatement checks the connection and
 * rejects NUL characters. A small scanner finds the ":name" parameters. The text is then either
 * executed as it stands or prepared, with each name bound from the map without letter case and
 * date-times sent as wall-clock text on PostgreSQL. Every failure throws DbError, and
 * serverErrorText rewrites causes the user can act on as Russian messages.
 */
#include "data/sql_params.h"

#include "data/db_error.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QSqlDriver>
#include <QSqlError>

QStringList sqlParameterNames(const QString& sql) {
    QStringList names;
    const qsizetype n = sql.size();
    QChar quote;
    for (qsizetype i = 0; i < n; ++i) {
        const QChar ch = sql.at(i);
        // Inside quotes everything up to the same quote character is skipped. A doubled quote
        // closes and at once reopens, so 'O''Neil' is still skipped as a whole.
        if (!quote.isNull()) {
            if (ch == quote)
                quote = QChar();
            continue;
        }
        if (ch == u'\'' || ch == u'"') {
            quote = ch;
            continue;
        }
        if (ch != u':')
            continue;
        // A second colon marks a "::" cast. Stepping over it also keeps the type name after it
        // from being read as a parameter.
        if (i + 1 < n && sql.at(i + 1) == u':') {
            ++i; // a cast
            continue;
        }
        qsizetype j = i + 1;
        while (j < n && (sql.at(j).isLetterOrNumber() || sql.at(j) == u'_'))
            ++j;
        if (j > i + 1) {
            const QString name = sql.mid(i + 1, j - i - 1).toLower();
            if (!names.contains(name))
                names << name;
        }
        // Scanning resumes after the name. A lone colon with no name character after it is passed
        // over, and a repeated name is listed once.
        i = j - 1;
    }
    return names;
}

namespace {
// "value too long for type character varying(128)" -> "128"
QString typeLength(const QString& serverText) {
    const QRegularExpressionMatch m = QRegularExpression(QStringLiteral("\\((\\d+)\\)")).match(serverText);
    return m.hasMatch() ? m.captured(1) : QString();
}
} // namespace

QString queryErrorText(const QSqlQuery& q) {
    const QSqlError e = q.lastError();
    QString msg = e.databaseText().trimmed();
    if (msg.isEmpty())
        msg = e.driverText().trimmed();
    return serverErrorText(msg, e.nativeErrorCode());
}

QString serverErrorText(QString msg, const QString& state) {
    msg = msg.trimmed();
    if (msg.isEmpty())
        msg = QStringLiteral("Ошибка выполнения запроса");
    // The limit is the first parenthesised number in the message, so "character varying(128)"
    // gives "(не более 128 символов)". The server's own text follows on a new line.
    if (state == u"22001") {
        const QString limit = typeLength(msg);
        return (limit.isEmpty()
                    ? QStringLiteral("Текст длиннее, чем допускает поле базы данных.")
                    : QStringLiteral("Текст длиннее, чем допускает поле базы данных (не более %1 символов).")
                          .arg(limit)) +
               QStringLiteral(" Сократите его и повторите.\n") + msg;
    }
    // the database's month close refuses every client alike; the desk says it as its own checks do
    if (state == u"TB001") {
        // The desk's month-closed message is used only when the message holds a month written as
        // two digits, a dot and four digits. Otherwise the server's text passes on unchanged.
        const QRegularExpressionMatch month = QRegularExpression(QStringLiteral("\\b\\d{2}\\.\\d{4}\\b")).match(msg);
        if (month.hasMatch())
            return monthClosedMessage(month.captured());
    }
    if (state == u"22003")
        return QStringLiteral("Число слишком велико для поля базы данных. Исправьте его и повторите.\n") + msg;
    return msg;
}

QString monthClosedMessage(const QString& monthLabel) {
    return QStringLiteral("Месяц %1 закрыт: записи этого месяца не меняются. Открыть месяц может администратор "
                          "(\"Табель\" → \"Закрытие месяца\").")
        .arg(monthLabel);
}

void requireNoNul(const QString& text) {
    if (text.contains(QChar(0)))
        throw DbError(QStringLiteral("Текст содержит недопустимый символ (код 0): удалите его и повторите."));
}

static QVariant paramValue(const QVariantMap& params, const QString& name) {
    // This is a linear search without letter case. When keys differ only in case, the first in the
    // map's key order wins. An absent name binds an invalid QVariant.
    for (auto it = params.cbegin(); it != params.cend(); ++it)
        if (it.key().compare(name, Qt::CaseInsensitive) == 0)
            return it.value();
    return QVariant();
}

QVariant bindableValue(const QSqlQuery& q, const QVariant& value) {
    if (value.typeId() != QMetaType::QDateTime || value.isNull() || !q.driver() ||
        q.driver()->dbmsType() != QSqlDriver::PostgreSQL)
        return value;
    const QDateTime t = value.toDateTime();
    // An invalid date-time goes as NULL, as the driver sends it.
    return t.isValid() ? QVariant(t.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")))
                       : QVariant(QMetaType::fromType<QString>());
}

void execPrepared(QSqlQuery& q, const QStringList& names, const QVariantMap& params) {
    for (const QString& name : names) {
        const QVariant value = paramValue(params, name);
        if (value.typeId() == QMetaType::QString)
            requireNoNul(value.toString());
        q.bindValue(u':' + name, bindableValue(q, value));
    }
    if (!q.exec())
        throw DbError(queryErrorText(q));
}

void runStatement(QSqlQuery& q, const QString& sql, const QVariantMap& params) {
    if (!q.driver() || !q.driver()->isOpen())
        throw DbError(QStringLiteral("Нет подключения к базе данных"));
    requireNoNul(sql);
    const QStringList names = sqlParameterNames(sql);
    // A statement without parameters goes straight to exec, without a prepare.
    if (names.isEmpty()) {
        if (!q.exec(sql))
            throw DbError(queryErrorText(q));
        return;
    }
    if (!q.prepare(sql))
        throw DbError(queryErrorText(q));
    execPrepared(q, names, params);
}

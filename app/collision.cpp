/*
 * Finds out whether another desk changed or deleted a row since this desk read it, and builds the
 * message that says how. A read keeps each compared field as trimmed text under its lowercased
 * column name, plus the server clock at read time. changedElsewhere re-reads the row under a row
 * lock inside the caller's transaction and compares the two field maps. On a difference the
 * message lists the differing fields, shows keys of other books by name, and adds who wrote last,
 * taken from the change history where the database has one.
 */
#include "app/collision.h"

#include "data/connection.h"
#include "data/rows.h"

#include <QStringList>

namespace {
const char* const kReadAtColumn = "tabel_read_at";
const char* const kHistoryAvailableSql = "select to_regclass('accounts_dep.tabel_history') is not null";
// The latest entry of the row: who wrote it last, from where and when.
const char* const kLastWriteSql = "select d_when, s_person, s_role, s_db_user, s_host from accounts_dep.tabel_history "
                                  "where s_table=:t and i_row=:id order by id desc limit 1";

QString readSql(const RowShape& shape, bool lock) {
    // clock_timestamp() gives the time the statement actually ran, not the start of the
    // transaction. readAt therefore marks this read itself, and whoAndWhen compares it with the
    // history entry's time.
    QStringList columns{QStringLiteral("clock_timestamp() as %1").arg(QString::fromLatin1(kReadAtColumn))};
    for (const RowField& f : shape.fields)
        columns << QString::fromLatin1(f.column);
    // With lock, "for update" keeps the row locked until the surrounding transaction ends, so no
    // other desk can write it between the comparison and this desk's own write.
    return QStringLiteral("select %1 from %2 where id=:id%3")
        .arg(columns.join(QStringLiteral(", ")), QString::fromLatin1(shape.relation),
             lock ? QStringLiteral(" for update") : QString());
}

RowAsRead readRow(Connection& c, const RowShape& shape, qint64 id, bool lock) {
    const Rows rows = c.rows(readSql(shape, lock), {{QStringLiteral("id"), id}});
    // No row with that id gives a default RowAsRead, which changedElsewhereText reports as
    // deleted.
    if (rows.isEmpty())
        return {};
    const Rows::Row row = rows.first();
    RowAsRead r = rowAsReadFrom(shape, id, [&](const QString& column) { return row.text(column); });
    r.readAt = row.value(QString::fromLatin1(kReadAtColumn)).toDateTime();
    return r;
}

// A field's value as the message shows it: a key of another book by its name.
QString shown(Connection& c, const RowField& field, const QString& value) {
    // A lookup runs only when the field has a naming statement and the value is not empty. A
    // lookup that finds no row, or a blank name, falls back to the raw value.
    if (field.nameSql && !value.isEmpty()) {
        const Rows names = c.rows(QString::fromLatin1(field.nameSql), {{QStringLiteral("id"), value.toLongLong()}});
        if (!names.isEmpty() && !names.first().text(names.fields().first()).trimmed().isEmpty())
            return names.first().text(names.fields().first()).trimmed();
    }
    return value;
}

// Who wrote the row last and when, as far as the database keeps it.
QString whoAndWhen(Connection& c, const RowShape& shape, const RowAsRead& asRead) {
    // to_regclass returns null for a table that does not exist, so a database without the history
    // gets a fixed sentence instead of a failing query.
    if (!c.scalar(QString::fromLatin1(kHistoryAvailableSql)).toBool())
        return QStringLiteral("Кто и когда — неизвестно: в базе данных нет истории изменений.");
    const Rows last =
        c.rows(QString::fromLatin1(kLastWriteSql),
               {{QStringLiteral("t"), QString::fromLatin1(shape.historyTable)}, {QStringLiteral("id"), asRead.id}});
    const QDateTime when = last.isEmpty() ? QDateTime() : last.first().value(QStringLiteral("d_when")).toDateTime();
    // An entry older than this desk's read is not the write that came between (a client that
    // leaves no trace wrote it).
    if (!when.isValid() || (asRead.readAt.isValid() && when < asRead.readAt))
        return QStringLiteral("Кто и когда — в истории изменений не записано.");
    const Rows::Row r = last.first();
    const QString person = r.text(QStringLiteral("s_person")).trimmed();
    const QString role = r.text(QStringLiteral("s_role")).trimmed();
    const QString host = r.text(QStringLiteral("s_host")).trimmed();
    // Prefers the person, then the role, then the database user. A person with a role reads as
    // "Name (Role)", followed by the workplace when a host is recorded.
    QString who = !person.isEmpty() ? person : !role.isEmpty() ? role : r.text(QStringLiteral("s_db_user")).trimmed();
    if (!person.isEmpty() && !role.isEmpty())
        who += QStringLiteral(" (%1)").arg(role);
    if (!host.isEmpty())
        who += QStringLiteral(", рабочее место %1").arg(host);
    return QStringLiteral("Кто и когда: %1, %2.")
        .arg(who, when.toLocalTime().toString(QStringLiteral("dd.MM.yyyy hh:mm:ss")));
}
} // namespace

RowAsRead readRowAsRead(Connection& c, const RowShape& shape, qint64 id) { return readRow(c, shape, id, false); }

RowAsRead rowAsReadFrom(const RowShape& shape, qint64 id, const std::function<QString(const QString&)>& text) {
    RowAsRead r;
    r.id = id;
    for (const RowField& f : shape.fields) {
        const QString column = QString::fromLatin1(f.column).toLower();
        r.fields.insert(column, text(column).trimmed());
    }
    return r;
}

std::optional<Outcome> changedElsewhere(Connection& c, const RowShape& shape, const RowAsRead& asRead) {
    if (asRead.isEmpty())
        return std::nullopt;
    const RowAsRead now = readRow(c, shape, asRead.id, true);
    // Only the field maps are compared, never readAt, which differs on every read. A row that is
    // now missing always counts as changed.
    if (!now.isEmpty() && now.fields == asRead.fields)
        return std::nullopt;
    Outcome o(Outcome::ChangedElsewhere, asRead.id);
    o.message = changedElsewhereText(c, shape, asRead, now);
    return o;
}

QString changedElsewhereText(Connection& c, const RowShape& shape, const RowAsRead& asRead, const RowAsRead& now) {
    QStringList lines;
    if (now.isEmpty()) {
        lines << QStringLiteral("Запись не найдена: её удалил другой пользователь после того, как вы её открыли. "
                                "Ничего не записано.");
    } else {
        lines << QStringLiteral("Запись изменил другой пользователь после того, как вы её открыли. Ничего не "
                                "записано: откройте запись снова.");
        for (const RowField& f : shape.fields) {
            const QString column = QString::fromLatin1(f.column).toLower();
            const QString theirs = now.fields.value(column);
            const QString mine = asRead.fields.value(column);
            // Only differing fields get a line: the other desk's value first, this desk's second,
            // both shown by name where a naming statement exists.
            if (theirs != mine)
                lines << QStringLiteral("%1: теперь «%2», у вас «%3».")
                             .arg(QString::fromUtf8(f.caption), shown(c, f, theirs), shown(c, f, mine));
        }
    }
    lines << whoAndWhen(c, shape, asRead);
    return lines.join(QLatin1Char('\n'));
}

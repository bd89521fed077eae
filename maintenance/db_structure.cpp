/*
 * Finds the optional indexes named in the built-in upgrade script, checks which of them the
 * database lacks, and makes them. The script's text is parsed once into a list, each entry
 * carrying its qualified name and a ready CREATE statement. One catalog query then compares that
 * list with the database. The login notice and the structure command both rest on that comparison:
 * the notice only counts the missing indexes, while the command creates each one and queries again
 * to report what it made.
 */
#include "maintenance/db_structure.h"

#include "data/connection.h"
#include "data/db_error.h"
#include "maintenance/upgrade_sql.h"

#include <QRegularExpression>

namespace {
// An index of a table the database does not have (the change history before upgrade.sql has run)
// is not missing: it comes with its table.
constexpr const char* kMissingSql =
    "select u.name from unnest(string_to_array(:names, ','), string_to_array(:tables, ',')) with ordinality "
    "as u(name, tbl, i) where to_regclass(u.name) is null and to_regclass(u.tbl) is not null order by u.i";

// Comments may hold an example or a retired index; only live text counts.
QString withoutComments(const QString& sql) {
    // Removes everything from "--" to the end of its line; the pattern is static, so it is
    // compiled only once.
    static const QRegularExpression comment(QStringLiteral("--[^\n]*"));
    return QString(sql).remove(comment);
}
} // namespace

QString OptionalIndex::qualifiedName() const {
    // The index goes into its table's schema. For name "ix_a" and table "accounts_dep.smena" this
    // gives "accounts_dep.ix_a"; a table without a dot leaves the bare name.
    const qsizetype dot = table.lastIndexOf(u'.');
    return dot < 0 ? name : table.left(dot + 1) + name;
}

std::vector<OptionalIndex> parseOptionalIndexes(const QString& upgradeSql) {
    const QString text = withoutComments(upgradeSql);
    std::vector<OptionalIndex> found;
    // Matches one row of the index list: a quoted name, a quoted schema.table, and a quoted column
    // part in which a doubled quote stands for one quote.
    static const QRegularExpression listed(QStringLiteral(
        R"(\[\s*'([A-Za-z_][A-Za-z0-9_]*)'\s*,\s*'([A-Za-z_][A-Za-z0-9_.]*)'\s*,\s*'((?:[^']|'')*)'\s*\])"));
    // Only the index list's own block: other arrays of quoted triples (the history's tables and
    // their trigger kinds) are no indexes.
    static const QRegularExpression block(
        QStringLiteral(R"(FOREACH\s+ix\s+SLICE\s+1\s+IN\s+ARRAY\s+ARRAY\s*\[(.*?)\]\s*LOOP)"),
        QRegularExpression::CaseInsensitiveOption | QRegularExpression::DotMatchesEverythingOption);
    // The bodies of all index-list blocks are joined, so the row pattern never sees the other
    // arrays of the file.
    QString lists;
    for (const QRegularExpressionMatch& b : block.globalMatch(text))
        lists += b.captured(1) + u'\n';
    for (const QRegularExpressionMatch& m : listed.globalMatch(lists)) {
        OptionalIndex ix{m.captured(1), m.captured(2), {}};
        // The third element is SQL quoted inside SQL, so '' is turned back into ' first. For
        // example, ['ix_a','s.t','(lower(x))'] gives CREATE INDEX IF NOT EXISTS ix_a ON s.t
        // (lower(x)).
        ix.statement = QStringLiteral("CREATE INDEX IF NOT EXISTS %1 ON %2 %3")
                           .arg(ix.name, ix.table, m.captured(3).replace(QStringLiteral("''"), QStringLiteral("'")));
        found.push_back(ix);
    }
    // Matches statements written out in the file. A match stops before the semicolon, so the whole
    // captured text is itself the statement to run. Unique indexes and ON ONLY are matched too.
    static const QRegularExpression written(
        QStringLiteral(R"(\bcreate\s+(?:unique\s+)?index\s+if\s+not\s+exists\s+([A-Za-z_][A-Za-z0-9_]*)\s+on\s+)"
                       R"((?:only\s+)?([A-Za-z_][A-Za-z0-9_.]*)[^;]*)"),
        QRegularExpression::CaseInsensitiveOption);
    // There is no de-duplication: an index that is both listed and written out appears twice in
    // the result.
    for (const QRegularExpressionMatch& m : written.globalMatch(text))
        found.push_back(OptionalIndex{m.captured(1), m.captured(2), m.captured(0).trimmed()});
    return found;
}

const std::vector<OptionalIndex>& optionalIndexes() {
    // Parsed on the first call and kept for the program's life, so every caller gets the same
    // vector.
    static const std::vector<OptionalIndex> indexes = parseOptionalIndexes(QString::fromUtf8(kUpgradeSql));
    return indexes;
}

QStringList missingOptionalIndexes(Connection& connection) {
    QStringList names;
    QStringList tables;
    // Names and tables hold only letters, digits, underscores and dots, as the parser's patterns
    // allow, so joining them with commas cannot split one. The query unnests the two lists side by
    // side with their position, so the result keeps the file's order.
    for (const OptionalIndex& ix : optionalIndexes()) {
        names << ix.qualifiedName();
        tables << ix.table;
    }
    const Rows rows =
        connection.rows(QString::fromLatin1(kMissingSql),
                        {{QStringLiteral("names"), names.join(u',')}, {QStringLiteral("tables"), tables.join(u',')}});
    QStringList missing;
    // The rows already come in file order, and each one is a missing qualified name.
    for (int i = 0; i < rows.size(); ++i)
        missing << rows[i].text(QStringLiteral("name"));
    return missing;
}

QString optionalIndexNotice(Connection& connection) {
    QStringList missing;
    // Any database error gives an empty notice, the same as when nothing is missing.
    try {
        missing = missingOptionalIndexes(connection);
    } catch (const DbError&) {
        return {};
    }
    if (missing.isEmpty())
        return {};
    // For example, 2 missing out of 7 known indexes gives "(2 из 7)".
    return QStringLiteral("В базе данных не хватает индексов (%1 из %2), работа с ней медленнее. Их создаёт пункт меню "
                          "\"Структура БД\" (программа, запущенная с ключом --maintenance).")
        .arg(missing.size())
        .arg(optionalIndexes().size());
}

QString runDbStructure(Connection& connection) {
    constexpr auto failed = "Структура БД: команда не выполнена: ";
    QStringList before;
    // A failure before anything has been tried is rethrown with the command's prefix.
    try {
        before = missingOptionalIndexes(connection);
    } catch (const DbError& e) {
        throw DbError(QString::fromUtf8(failed) + e.text());
    }
    QStringList refused;
    for (const OptionalIndex& ix : optionalIndexes()) {
        // Only the indexes found missing at the start are tried, in the file's order.
        if (!before.contains(ix.qualifiedName()))
            continue;
        try {
            connection.exec(ix.statement);
        } catch (const DbError& e) {
            // A connection failure stops the whole command and keeps the error's kind. Any other
            // refusal is recorded, and the next index is still tried.
            if (e.connectionTrouble())
                throw DbError(QString::fromUtf8(failed) + e.text(), e.kind());
            refused << ix.qualifiedName() + QStringLiteral(": ") + e.text();
        }
    }
    // Made is what was missing and is there now (another session may have made one meanwhile).
    QStringList created = before;
    // What was made is found by querying again and removing whatever is still missing. If that
    // query fails, nothing is claimed as made.
    try {
        for (const QString& still : missingOptionalIndexes(connection))
            created.removeAll(still);
    } catch (const DbError&) {
        created.clear();
    }
    // The text of what was made is built once, so it can go either into the error or into the
    // success message.
    const QString made = created.isEmpty() ? QStringLiteral("индексы не созданы")
                                           : QStringLiteral("созданы индексы: ") + created.join(QStringLiteral(", "));
    // Refusals take precedence: the list of what was made travels inside the error text, after the
    // reasons for each refusal.
    if (!refused.isEmpty())
        throw DbError(QString::fromUtf8(failed) + refused.join(u'\n') + QStringLiteral("\n(") + made +
                      QStringLiteral(")"));
    // When nothing was missing at the start, created is empty and this message is returned.
    if (created.isEmpty())
        return QStringLiteral("Структура БД: все индексы на месте, ничего не создано.");
    return QStringLiteral("Структура БД: ") + made + u'.';
}

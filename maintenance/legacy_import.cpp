/*
 * Copies the legacy tables into the program's schema, one step per table, each step replacing the
 * target's rows that have a positive id. run first refuses when the shift source is the target
 * table itself. It then checks every step's source and target before any table is cleared, and
 * then runs the steps in order. Each step clears its target and inserts the source in batches
 * inside one transaction. Every batch is one statement of per-field arrays under a savepoint, and
 * a refused batch is replayed row by row to name the bad row. Afterwards the id sequence is moved
 * past the largest key and the step commits.
 */
#include "maintenance/legacy_import.h"

#include "data/connection.h"
#include "data/dataset.h"
#include "data/db_error.h"
#include "data/sql_params.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QRegularExpression>
#include <QSqlQuery>
#include <cmath>
#include <limits>

// Both ODBC sources are opened in the constructor, so a source that cannot be opened fails before
// LegacyImport exists.
ImportDataSources::ImportDataSources() {
    MSA.setConnectionText(QString::fromLatin1(kLegacySourceText));
    MSA.open();
    PGSQL.setConnectionText(QString::fromLatin1(kImportTargetText));
    PGSQL.open();
}

namespace {
// id, w_id, month, year and smena carry the required flag. The day columns d1 to d31 follow as
// integers without it.
std::vector<ImportField> hTabelFields() {
    std::vector<ImportField> f = {{"id", FieldAs::Integer, true},
                                  {"w_id", FieldAs::Integer, true},
                                  {"month", FieldAs::Integer, true},
                                  {"year", FieldAs::Integer, true},
                                  {"smena", FieldAs::Integer, true}};
    // The day names are built once and kept static, so the const char* handed to each field stays
    // valid after this function returns.
    static const std::vector<QByteArray> days = [] {
        std::vector<QByteArray> d;
        for (int i = 1; i <= 31; ++i)
            d.push_back("d" + QByteArray::number(i));
        return d;
    }();
    for (const QByteArray& d : days)
        f.push_back({d.constData(), FieldAs::Integer});
    return f;
}

// A column of the target as the check found it.
struct TargetColumn {
    QString type; // the base type's name: int2, int4, numeric, bpchar, date, …
    bool notNull = false;
};

// What the step writes, described once per step: the target's columns in the order of the
// step's fields, and the problems that forbid writing there.
struct TargetDescription {
    std::vector<TargetColumn> columns;
    QStringList problems;
};

// A value that does not convert; the reason completes "«value» — …".
struct ValueRefused {
    QString reason;
};

// One element of an array literal: quoted, or NULL.
struct Element {
    bool null = false;
    QString text;
};

// Text for messages. Doubles get 17 significant digits, so the refused value is shown exactly.
// Date-times are shown without a time zone.
QString shown(const QVariant& v) {
    if (v.isNull())
        return QStringLiteral("NULL");
    if (v.typeId() == QMetaType::QDateTime)
        return v.toDateTime().toString(QStringLiteral("yyyy-MM-dd HH:mm:ss"));
    if (v.typeId() == QMetaType::QDate)
        return v.toDate().toString(Qt::ISODate);
    if (v.typeId() == QMetaType::Double)
        return QString::number(v.toDouble(), 'g', 17);
    return v.toString();
}

// LongLong is included, but ULongLong is not, because its values can exceed qint64; wholeNumber
// checks it separately.
bool isWholeNumberType(int typeId) {
    switch (typeId) {
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::Short:
    case QMetaType::UShort:
    case QMetaType::Char:
    case QMetaType::SChar:
    case QMetaType::UChar:
    case QMetaType::Bool: return true;
    default: return false;
    }
}

void checkRange(qint64 n, const TargetColumn& col) {
    qint64 low = std::numeric_limits<qint64>::min();
    qint64 high = std::numeric_limits<qint64>::max();
    // The bounds come from the column's base type. Any other type, bigint included, is limited
    // only by qint64. For example, 40000 into an int2 column is refused with the range -32768 to
    // 32767.
    if (col.type == u"int2") {
        low = -32768;
        high = 32767;
    } else if (col.type == u"int4") {
        low = std::numeric_limits<qint32>::min();
        high = std::numeric_limits<qint32>::max();
    }
    if (n < low || n > high)
        throw ValueRefused{QStringLiteral("вне пределов столбца (от %1 до %2)").arg(low).arg(high)};
}

qint64 wholeNumber(const QVariant& v, const TargetColumn& col) {
    qint64 n = 0;
    if (isWholeNumberType(v.typeId())) {
        n = v.toLongLong();
    } else if (v.typeId() == QMetaType::ULongLong) {
        if (v.toULongLong() > quint64(std::numeric_limits<qint64>::max()))
            throw ValueRefused{QStringLiteral("вне пределов столбца")};
        n = qint64(v.toULongLong());
    } else if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) {
        const double d = v.toDouble();
        if (!std::isfinite(d))
            throw ValueRefused{QStringLiteral("не число")};
        // For example, 3.0 passes and 3.5 is refused.
        if (d != std::floor(d))
            throw ValueRefused{QStringLiteral("дробное число, а поле целое")};
        // 9.2e18 stays below the qint64 maximum of about 9.22e18, so the cast that follows cannot
        // overflow.
        if (std::fabs(d) > 9.2e18)
            throw ValueRefused{QStringLiteral("вне пределов столбца")};
        n = qint64(d);
    } else {
        // A text (or an exact decimal read as text): whole digits, or a decimal whose fraction
        // is only zeros.
        static const QRegularExpression number(QStringLiteral("^\\s*([+-]?\\d+)(?:\\.(\\d*))?\\s*$"));
        // For example, " 12 ", "12." and "12.000" all give 12, while "12.50" is refused because
        // its fraction has a nonzero digit.
        const QRegularExpressionMatch m = number.match(v.toString());
        if (!m.hasMatch())
            throw ValueRefused{QStringLiteral("не число")};
        if (m.captured(2).contains(QRegularExpression(QStringLiteral("[1-9]"))))
            throw ValueRefused{QStringLiteral("дробное число, а поле целое")};
        bool ok = false;
        // The pattern has already ensured there are only digits, so toLongLong fails here only on
        // overflow.
        n = m.captured(1).toLongLong(&ok);
        if (!ok)
            throw ValueRefused{QStringLiteral("вне пределов столбца")};
    }
    checkRange(n, col);
    return n;
}

QString floatingNumber(const QVariant& v) {
    // Integers go on as their decimal text.
    if (isWholeNumberType(v.typeId()) || v.typeId() == QMetaType::LongLong || v.typeId() == QMetaType::ULongLong)
        return v.toString();
    if (v.typeId() == QMetaType::Double || v.typeId() == QMetaType::Float) {
        const double d = v.toDouble();
        if (!std::isfinite(d))
            throw ValueRefused{QStringLiteral("не число")};
        return QString::number(d, 'g', 17);
    }
    // Exact decimals arrive as text; they go on as written once they read as a finite number.
    static const QRegularExpression number(
        QStringLiteral("^\\s*[+-]?(?:\\d+(?:\\.\\d*)?|\\.\\d+)(?:[eE][+-]?\\d+)?\\s*$"));
    const QString text = v.toString();
    bool ok = false;
    const double d = text.trimmed().toDouble(&ok);
    if (!number.match(text).hasMatch() || !ok || !std::isfinite(d))
        throw ValueRefused{QStringLiteral("не число")};
    // The trimmed text is kept as written, so an exact decimal such as 0.1 is never rounded
    // through double.
    return text.trimmed();
}

// The calendar day of the value: the date-time's own fields, never moved between time zones.
QDate calendarDay(const QVariant& v) {
    // A date-time keeps its own date field, with no conversion.
    QDate d;
    if (v.typeId() == QMetaType::QDateTime)
        d = v.toDateTime().date();
    else if (v.typeId() == QMetaType::QDate)
        d = v.toDate();
    else
        d = QDate::fromString(v.toString().trimmed().left(10), Qt::ISODate);
    if (!d.isValid())
        throw ValueRefused{QStringLiteral("не дата")};
    return d;
}

QString dateTimeText(const QVariant& v) {
    QDate d;
    QTime t(0, 0);
    if (v.typeId() == QMetaType::QDateTime) {
        const QDateTime dt = v.toDateTime();
        d = dt.date();
        t = dt.time();
    } else if (v.typeId() == QMetaType::QDate) {
        d = v.toDate();
    } else {
        const QString text = v.toString().trimmed();
        d = QDate::fromString(text.left(10), Qt::ISODate);
        if (text.size() > 10) {
            // The text after the date must be a space or T followed by hh:mm, hh:mm:ss, or
            // hh:mm:ss with one to three fraction digits. Anything else makes the time invalid,
            // and the value is refused.
            static const QRegularExpression clock(QStringLiteral("^[ T](\\d\\d:\\d\\d(?::\\d\\d(?:\\.\\d{1,3})?)?)$"));
            const QRegularExpressionMatch m = clock.match(text.mid(10));
            t = m.hasMatch() ? QTime::fromString(m.captured(1), Qt::ISODateWithMs) : QTime();
        }
    }
    if (!d.isValid() || !t.isValid())
        throw ValueRefused{QStringLiteral("не дата и время")};
    // The output always has a space between date and time and always carries milliseconds. A date
    // alone gets midnight.
    return d.toString(Qt::ISODate) + u' ' + t.toString(QStringLiteral("HH:mm:ss.zzz"));
}

// The value of one field of a source row in the form the step copies it.
Element convert(const QVariant& v, const ImportField& f, const TargetColumn& col) {
    // A required field refuses null of any kind. A null integer or float otherwise becomes 0, even
    // for a NOT NULL column. Other null kinds become NULL, and are refused when the column is NOT
    // NULL.
    if (v.isNull()) {
        const bool becomesZero = f.as == FieldAs::Integer || f.as == FieldAs::Float;
        if (f.required || (col.notNull && !becomesZero))
            throw ValueRefused{QStringLiteral("пусто, а столбец требует значения")};
        if (f.as == FieldAs::Integer || f.as == FieldAs::Float)
            return {false, QStringLiteral("0")};
        return {true, {}};
    }
    switch (f.as) {
    case FieldAs::Integer: return {false, QString::number(wholeNumber(v, col))};
    case FieldAs::Float: return {false, floatingNumber(v)};
    case FieldAs::Text: return {false, shown(v)};
    case FieldAs::Date: return {false, calendarDay(v).toString(Qt::ISODate)};
    case FieldAs::DateTime: return {false, dateTimeText(v)};
    }
    // Reached only when f.as holds a value outside the enum's five kinds.
    return {true, {}};
}

// The element type of the array a field travels in; the target's column converts it on insert
// as it would a single value (a text longer than the column is refused, not cut).
const char* arrayType(FieldAs as) {
    // Whole numbers travel as bigint, so the int2 and int4 limits are checked by checkRange before
    // sending, not left to the cast.
    switch (as) {
    case FieldAs::Integer: return "bigint[]";
    case FieldAs::Float: return "float8[]";
    case FieldAs::Text: return "text[]";
    case FieldAs::Date: return "date[]";
    case FieldAs::DateTime: return "timestamp[]";
    }
    return "text[]";
}

void appendElement(QString& literal, const Element& e) {
    if (literal.size() > 1)
        literal += u',';
    if (e.null) {
        literal += QLatin1String("NULL");
        return;
    }
    literal += u'"';
    for (const QChar ch : e.text) {
        if (ch == u'"' || ch == u'\\')
            literal += u'\\';
        literal += ch;
    }
    literal += u'"';
}

// Quotes a string as an SQL literal by doubling its single quotes. It is used where a value is
// written into the statement text itself.
QString sqlText(const QString& s) {
    QString quoted = s;
    quoted.replace(u'\'', QStringLiteral("''"));
    return u'\'' + quoted + u'\'';
}
} // namespace

// The steps run in this order. Only smena reads from the program's own connection; the rest read
// from the legacy source. NOMENKL has no ordering column, so its rows come in the source's own
// order.
const std::vector<ImportStep>& legacyImportSteps() {
    static const std::vector<ImportStep> steps = {
        {"H_TABEL", false, "accounts_dep.h_tabel", "id", hTabelFields()},
        {"IZDEL",
         false,
         "accounts_dep.izdel",
         "id",
         {{"id", FieldAs::Integer, true}, {"marka", FieldAs::Text}, {"nom", FieldAs::Text}, {"massa", FieldAs::Float}}},
        {"NOMENKL", false, "accounts_dep.nomenkl", nullptr, {{"marka", FieldAs::Text}, {"nom", FieldAs::Text}}},
        {"OPER",
         false,
         "accounts_dep.oper",
         "id",
         {{"id", FieldAs::Integer, true},
          {"vid", FieldAs::Integer},
          {"naimen", FieldAs::Integer},
          {"cena", FieldAs::Float},
          {"i_id", FieldAs::Integer}}},
        {"VID_OPER", false, "accounts_dep.vid_oper", "id", {{"id", FieldAs::Integer, true}, {"vid", FieldAs::Text}}},
        {"WORKERS",
         false,
         "accounts_dep.workers",
         "id",
         {{"id", FieldAs::Integer, true}, {"fio", FieldAs::Text}, {"addr", FieldAs::Text}}},
        {"smena",
         true,
         "accounts_dep.smena",
         "id",
         {{"id", FieldAs::Integer, true},
          {"w_id", FieldAs::Integer},
          {"i_id", FieldAs::Integer},
          {"o_id", FieldAs::Integer},
          {"kol_vo", FieldAs::Integer},
          {"brak", FieldAs::Integer},
          {"smena", FieldAs::Integer},
          {"cena", FieldAs::Float},
          {"color", FieldAs::Integer},
          {"ok", FieldAs::Text},
          {"data", FieldAs::Date},
          {"time", FieldAs::Integer},
          {"vvod", FieldAs::DateTime}}},
    };
    return steps;
}

// For example, source "IZDEL" with 1000 of 2500 rows done gives "IZDEL: 1000 из 2500 записей".
QString importProgressText(const QString& source, int done, int total) {
    return QStringLiteral("%1: %2 из %3 записей").arg(source).arg(done).arg(total);
}

LegacyImport::LegacyImport(Connection& legacy, Connection& target, Connection& main)
    : legacy_(legacy), target_(target), main_(main) {}

// All checks run before any step, so a problem in any step stops the import with nothing cleared.
// Each step commits on its own, so a failure in a later step leaves the earlier targets already
// replaced.
void LegacyImport::run() {
    checkShiftSource();
    checkBeforeClearing();
    for (const ImportStep& step : legacyImportSteps())
        runStep(step);
}

// Resolves the unqualified name smena through the program connection's search path. Only when it
// lands in accounts_dep can it be the target table itself.
void LegacyImport::checkShiftSource() {
    const QString schema = main_
                               .scalar(QStringLiteral("select n.nspname from pg_class c join pg_namespace n "
                                                      "on n.oid = c.relnamespace where c.oid = to_regclass('smena')"))
                               .toString();
    if (schema != u"accounts_dep")
        return;
    // The same table only when the target is the same database: find the program's own session
    // among the sessions of the target's database.
    Dataset self(main_, QStringLiteral("self"),
                 QStringLiteral("select pg_backend_pid() as pid, extract(epoch from backend_start)::text as started "
                                "from pg_stat_activity where pid = pg_backend_pid()"));
    // The program connection's own session is identified by its pid together with its start time,
    // so the same pid on another server does not match.
    self.open();
    // An empty result skips the check, and the import goes on.
    if (self.isEmpty())
        return;
    // The start time is compared as text, using the same expression on both sides, so float
    // rounding cannot split equal values. datname must also be the target connection's own
    // database.
    const QVariant seen =
        target_.scalar(QStringLiteral("select count(*) from pg_stat_activity where pid = %1 and "
                                      "extract(epoch from backend_start)::text = %2 and datname = current_database()")
                           .arg(self.asInt(QStringLiteral("pid")))
                           .arg(sqlText(self.asString(QStringLiteral("started")))));
    if (seen.toInt() > 0)
        throw DbError(
            QStringLiteral("Импорт не начат: таблица \"smena\", источник записей смен, в этой базе данных — "
                           "сама accounts_dep.smena (так её находит путь поиска схем), и её очистка "
                           "уничтожила бы записи смен. Источник записей смен должен быть отдельной таблицей."));
}

namespace {
// Any code not listed here, including a partitioned table, is called a table.
QString kindOf(const QString& relkind) {
    if (relkind == u"v")
        return QStringLiteral("представление");
    if (relkind == u"m")
        return QStringLiteral("материализованное представление");
    if (relkind == u"f")
        return QStringLiteral("внешняя таблица");
    if (relkind == u"S")
        return QStringLiteral("последовательность");
    return QStringLiteral("таблица");
}

// The step's target as the target database has it, with what forbids writing there.
TargetDescription describeTarget(Connection& c, const ImportStep& step) {
    const QString target = QString::fromLatin1(step.target);
    TargetDescription d;
    // Deletes and inserts, by the table itself or by the rules and triggers of a view, and this
    // login's right to both (bits 4 and 16: insert and delete).
    Dataset rel(c, QStringLiteral("target"),
                QStringLiteral("select c.relkind::text as kind, pg_relation_is_updatable(c.oid::regclass, true) & 20 "
                               "as able, (has_table_privilege(c.oid, 'INSERT') and has_table_privilege(c.oid, "
                               "'DELETE'))::int as allowed from pg_class c where c.oid = to_regclass(:t::text)"));
    // A table that does not exist, or that the search path cannot find, gives no row.
    rel.setParam(QStringLiteral("t"), target);
    rel.open();
    if (rel.isEmpty()) {
        d.problems << QStringLiteral("%1 нет в базе данных").arg(target);
        return d;
    }
    const QString kind = rel.asString(QStringLiteral("kind"));
    // Only the value 20 means both bits are set; 4 or 16 alone counts as a refusal. The privilege
    // check is reached only when the relation itself accepts both operations.
    if (rel.asInt(QStringLiteral("able")) != 20)
        d.problems << QStringLiteral("%1 (%2) не принимает добавление и удаление строк").arg(target, kindOf(kind));
    else if (rel.asInt(QStringLiteral("allowed")) != 1)
        d.problems << QStringLiteral("%1: нет права добавлять и удалять строки").arg(target);

    // A domain is reported by its base type, so a domain over int4 still gets the int4 range
    // check. Column names are lowered, so fields match them without regard to case.
    Dataset cols(c, QStringLiteral("columns"),
                 QStringLiteral("select lower(a.attname) as name, coalesce(b.typname, t.typname)::text as type, "
                                "a.attnotnull::int as not_null from pg_attribute a "
                                "join pg_type t on t.oid = a.atttypid left join pg_type b on b.oid = t.typbasetype "
                                "where a.attrelid = to_regclass(:t::text) and a.attnum > 0 and not a.attisdropped"));
    cols.setParam(QStringLiteral("t"), target);
    cols.open();
    QHash<QString, TargetColumn> byName;
    for (cols.first(); !cols.eof(); cols.next())
        byName.insert(cols.asString(QStringLiteral("name")),
                      {cols.asString(QStringLiteral("type")), cols.asInt(QStringLiteral("not_null")) == 1});
    QStringList missing;
    // The clearing keeps the rows whose key is 0 or less, so the key is needed even where the
    // step does not write it.
    if (!byName.contains(QStringLiteral("id")))
        missing << QStringLiteral("id");
    // columns stays parallel to step.fields. A missing column adds a default TargetColumn, with
    // empty type and nullable, in its place, and the recorded problem stops the step anyway.
    for (const ImportField& f : step.fields) {
        const QString name = QString::fromLatin1(f.name).toLower();
        if (!byName.contains(name) && !missing.contains(name))
            missing << name;
        d.columns.push_back(byName.value(name));
    }
    if (!missing.isEmpty())
        d.problems << QStringLiteral("%1: нет столбцов %2").arg(target, missing.join(QStringLiteral(", ")));
    return d;
}

QString sourceSelect(const ImportStep& step) {
    QString select = QStringLiteral("select * from ") + QString::fromLatin1(step.source);
    if (step.orderBy)
        select += QStringLiteral(" order by ") + QString::fromLatin1(step.orderBy);
    return select;
}

// The problems of the step's source: unreadable, or without a field the step copies.
QStringList checkSource(Connection& from, const ImportStep& step) {
    const QString source = QString::fromLatin1(step.source);
    // where 1=0 reads the field list without fetching any rows. The source name is written into
    // the SQL as it stands.
    Dataset probe(from, source, QStringLiteral("select * from ") + source + QStringLiteral(" where 1=0"));
    try {
        probe.open();
    } catch (const DbError& e) {
        return {QStringLiteral("%1: источник не прочитан: %2").arg(source, e.text())};
    }
    QStringList missing;
    for (const ImportField& f : step.fields)
        if (probe.fieldIndex(QString::fromLatin1(f.name)) < 0)
            missing << QString::fromLatin1(f.name);
    if (missing.isEmpty())
        return {};
    return {QStringLiteral("%1: в источнике нет полей %2").arg(source, missing.join(QStringLiteral(", ")))};
}

// "the row k of N (id X)" for messages.
QString rowName(const Dataset& src, int row, int total) {
    // row is zero-based, and the message counts from 1. The id is shown only when the source has
    // an id field.
    const int idColumn = src.fieldIndex(QStringLiteral("id"));
    if (idColumn < 0)
        return QStringLiteral("запись %1 из %2").arg(row + 1).arg(total);
    return QStringLiteral("запись %1 из %2 (id %3)").arg(row + 1).arg(total).arg(shown(src.valueAt(row, idColumn)));
}

void execOrThrow(QSqlQuery& q, const QString& sql) {
    if (!q.exec(sql))
        throw DbError(queryErrorText(q));
}
} // namespace

// Each step's source is probed on the connection it will be read from. The problems of all steps
// are gathered into one message.
void LegacyImport::checkBeforeClearing() {
    QStringList problems;
    for (const ImportStep& step : legacyImportSteps()) {
        problems << checkSource(step.fromMainConnection ? main_ : legacy_, step);
        problems << describeTarget(target_, step).problems;
    }
    if (!problems.isEmpty())
        throw DbError(QStringLiteral("Импорт не начат, ни одна таблица не очищена:\n") +
                      problems.join(QLatin1Char('\n')));
}

void LegacyImport::runStep(const ImportStep& step) {
    const QString source = QString::fromLatin1(step.source);
    const QString target = QString::fromLatin1(step.target);
    Connection& from = step.fromMainConnection ? main_ : legacy_;
    const QString keptAsItWas = QStringLiteral("\nТаблица %1 оставлена такой, какой была до импорта.").arg(target);

    // The target is described again here, because convert needs the column types in the order of
    // the fields.
    const TargetDescription described = describeTarget(target_, step);
    if (!described.problems.isEmpty())
        throw DbError(QStringLiteral("Импорт остановлен: ") + described.problems.join(QLatin1Char('\n')) + keptAsItWas);
    Dataset src(from, source, sourceSelect(step));
    try {
        src.open();
    } catch (const DbError& e) {
        throw DbError(QStringLiteral("%1: источник не прочитан: %2").arg(source, e.text()));
    }
    // The whole source has been read before the target is touched.
    const int total = src.recordCount();
    std::vector<int> positions;
    QStringList names;
    QStringList arrays;
    for (const ImportField& f : step.fields) {
        const QString name = QString::fromLatin1(f.name);
        positions.push_back(src.fieldIndex(name));
        if (positions.back() < 0)
            throw DbError(QStringLiteral("Импорт остановлен: %1: в источнике нет поля %2").arg(source, name) +
                          keptAsItWas);
        names << name;
        // Each placeholder gets a typed array; for H_TABEL these are 36 bigint[] arrays. unnest
        // turns the arrays, taken side by side, into rows.
        arrays << QStringLiteral("?::") + QLatin1String(arrayType(f.as));
    }
    // One statement carries a batch of rows, one array per field.
    const QString insert = QStringLiteral("insert into %1 (%2) select * from unnest(%3)")
                               .arg(target, names.join(QStringLiteral(", ")), arrays.join(QStringLiteral(", ")));

    // The clearing and all the batches run inside this one transaction, which commits only at the
    // end of the step.
    Transaction tx(target_);
    try {
        // Rows with an id of 0 or less are kept.
        target_.exec(QStringLiteral("delete from ") + target + QStringLiteral(" where id>0"));
    } catch (const DbError& e) {
        throw DbError(QStringLiteral("%1: таблица не очищена: %2").arg(target, e.text()));
    }
    QSqlQuery q(target_.db());
    if (!q.prepare(insert))
        throw DbError(QStringLiteral("%1: %2").arg(target, queryErrorText(q)));
    // A second query object runs the savepoint commands, so q keeps its prepared insert.
    QSqlQuery mark(target_.db());

    // Sends rows [from, to) in one statement; false when the target refuses it.
    auto send = [&](int first, int end) {
        // Each field's values for the rows go into one literal bound at that field's position. A
        // value that does not convert throws before anything is sent.
        for (size_t i = 0; i < step.fields.size(); ++i) {
            QString literal(1, u'{');
            for (int row = first; row < end; ++row) {
                const QVariant v = src.valueAt(row, positions[i]);
                try {
                    appendElement(literal, convert(v, step.fields[i], described.columns[i]));
                } catch (const ValueRefused& refused) {
                    throw DbError(QStringLiteral("Импорт остановлен: %1, %2, поле %3: значение «%4» — %5.")
                                      .arg(source, rowName(src, row, total), names[int(i)], shown(v), refused.reason) +
                                  keptAsItWas);
                }
            }
            literal += u'}';
            q.bindValue(int(i), literal);
        }
        return q.exec();
    };
    QElapsedTimer sinceShown;
    sinceShown.start();
    for (int k = 0; k < total;) {
        // std::max keeps a batchSize of 0 or less from never advancing k. For example, total 2500
        // with batchSize 1000 gives the batches [0,1000), [1000,2000) and [2000,2500).
        const int end = std::min(total, k + std::max(1, batchSize));
        // In PostgreSQL, a failed statement aborts the transaction. The savepoint lets that batch
        // be undone and the row-by-row replay run inside the same transaction.
        execOrThrow(mark, QStringLiteral("savepoint tabel_import_batch"));
        if (!send(k, end)) {
            // Find the row the target refuses, to name it: the batch again, row by row.
            const QString batchError = queryErrorText(q);
            execOrThrow(mark, QStringLiteral("rollback to savepoint tabel_import_batch"));
            // If every row is accepted on replay, the batch's last row is named, together with the
            // batch's own error.
            int refused = end - 1;
            QString error = batchError;
            for (int row = k; row < end; ++row)
                if (!send(row, row + 1)) {
                    refused = row;
                    error = queryErrorText(q);
                    break;
                }
            throw DbError(QStringLiteral("Импорт остановлен: %1, %2 не записана: %3")
                              .arg(target, rowName(src, refused, total), error) +
                          keptAsItWas);
        }
        execOrThrow(mark, QStringLiteral("release savepoint tabel_import_batch"));
        k = end;
        // Progress is reported at most about every 100 ms, and always after the last batch.
        if (progress && (k == total || sinceShown.elapsed() >= 100)) {
            progress(importProgressText(source, k, total));
            sinceShown.restart();
        }
    }
    try {
        // A failure here, in moving the sequence or in committing, is reported as stopping the
        // import at this target.
        moveKeyGeneratorPastKeys(target_, target);
        tx.commit();
    } catch (const DbError& e) {
        throw DbError(QStringLiteral("Импорт остановлен: %1: %2").arg(target, e.text()));
    }
}

// Finds the id column's sequence either as its serial or identity sequence, or from a default of
// the form nextval('…'::regclass). A table with neither is left alone.
void moveKeyGeneratorPastKeys(Connection& c, const QString& table) {
    const QString t = sqlText(table);
    const QString sequence =
        c.scalar(
             QStringLiteral("select coalesce(pg_get_serial_sequence(%1, 'id'), "
                            "(select substring(pg_get_expr(d.adbin, d.adrelid) from '''([^'']+)''::regclass') "
                            "from pg_attrdef d join pg_attribute a on a.attrelid = d.adrelid and a.attnum = d.adnum "
                            "where d.adrelid = %1::regclass and a.attname = 'id'))")
                 .arg(t))
            .toString();
    if (sequence.isEmpty())
        return;
    const QString s = sqlText(sequence);
    // Sets the sequence to the largest of max(id), the sequence's last value and 1, so it never
    // moves back and the next key lies above every row. For example, with a max id of 120 and a
    // last value of 50, it is set to 120 and the next key is 121.
    c.scalar(QStringLiteral("select setval(%1, greatest((select coalesce(max(id), 0) from %2)::bigint, "
                            "coalesce(pg_sequence_last_value(%1), 0), 1))")
                 .arg(s, table));
}

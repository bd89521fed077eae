#include "maintenance/legacy_import.h"

#include "app/connection.h"
#include "app/dataset.h"
#include "app/db_error.h"
#include "app/sql_params.h"

#include <QDateTime>
#include <QElapsedTimer>
#include <QSqlQuery>

ImportDataSources::ImportDataSources() {
    MSA.setConnectionText(QString::fromLatin1(kLegacySourceText));
    MSA.open();
    PGSQL.setConnectionText(QString::fromLatin1(kImportTargetText));
    PGSQL.open();
}

namespace {
std::vector<ImportField> hTabelFields() {
    std::vector<ImportField> f = {{"id", FieldAs::Integer},
                                  {"w_id", FieldAs::Integer},
                                  {"month", FieldAs::Integer},
                                  {"year", FieldAs::Integer},
                                  {"smena", FieldAs::Integer}};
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

QVariant nullOf(QMetaType type) { return QVariant(type); }

// The value of one field of the source's current row in the form the step copies it.
QVariant convert(const Dataset& src, const ImportField& f) {
    const QString name = QString::fromLatin1(f.name);
    QVariant v = src.value(name);
    switch (f.as) {
    case FieldAs::Integer: return v.isNull() ? 0 : src.asInt(name);
    case FieldAs::Float: return v.isNull() ? 0.0 : src.asDouble(name);
    case FieldAs::Text: return v.isNull() ? nullOf(QMetaType::fromType<QString>()) : QVariant(v.toString());
    case FieldAs::Date: {
        // Dates travel as dates, not through their text: the target session may read day and
        // month in either order.
        QDate d;
        if (v.typeId() == QMetaType::QDateTime)
            d = v.toDateTime().date();
        else if (!v.isNull())
            d = v.toDate();
        return d.isValid() ? QVariant(d) : nullOf(QMetaType::fromType<QDate>());
    }
    case FieldAs::DateTime: {
        QDateTime t;
        if (v.typeId() == QMetaType::QDate)
            t = v.toDate().startOfDay();
        else if (!v.isNull())
            t = v.toDateTime();
        return t.isValid() ? QVariant(t) : nullOf(QMetaType::fromType<QDateTime>());
    }
    }
    return v;
}

QString sqlText(const QString& s) {
    QString quoted = s;
    quoted.replace(u'\'', QStringLiteral("''"));
    return u'\'' + quoted + u'\'';
}
} // namespace

const std::vector<ImportStep>& legacyImportSteps() {
    static const std::vector<ImportStep> steps = {
        {"H_TABEL", false, "accounts_dep.h_tabel", "id", hTabelFields()},
        {"IZDEL",
         false,
         "accounts_dep.izdel",
         "id",
         {{"id", FieldAs::Integer}, {"marka", FieldAs::Text}, {"nom", FieldAs::Text}, {"massa", FieldAs::Float}}},
        {"NOMENKL", false, "accounts_dep.nomenkl", nullptr, {{"marka", FieldAs::Text}, {"nom", FieldAs::Text}}},
        {"OPER",
         false,
         "accounts_dep.oper",
         "id",
         {{"id", FieldAs::Integer},
          {"vid", FieldAs::Integer},
          {"naimen", FieldAs::Integer},
          {"cena", FieldAs::Float},
          {"i_id", FieldAs::Integer}}},
        {"VID_OPER", false, "accounts_dep.vid_oper", "id", {{"id", FieldAs::Integer}, {"vid", FieldAs::Text}}},
        {"WORKERS",
         false,
         "accounts_dep.workers",
         "id",
         {{"id", FieldAs::Integer}, {"fio", FieldAs::Text}, {"addr", FieldAs::Text}}},
        {"smena",
         true,
         "accounts_dep.smena",
         "id",
         {{"id", FieldAs::Integer},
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

QString importProgressText(const QString& source, int done, int total) {
    return QStringLiteral("%1: %2 из %3 записей").arg(source).arg(done).arg(total);
}

LegacyImport::LegacyImport(Connection& legacy, Connection& target, Connection& main)
    : legacy_(legacy), target_(target), main_(main) {}

void LegacyImport::run() {
    checkShiftSource();
    for (const ImportStep& step : legacyImportSteps())
        runStep(step);
}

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
    self.open();
    if (self.isEmpty())
        return;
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

void LegacyImport::runStep(const ImportStep& step) {
    const QString source = QString::fromLatin1(step.source);
    const QString target = QString::fromLatin1(step.target);
    Connection& from = step.fromMainConnection ? main_ : legacy_;

    QString select = QStringLiteral("select * from ") + source;
    if (step.orderBy)
        select += QStringLiteral(" order by ") + QString::fromLatin1(step.orderBy);
    Dataset src(from, source, select);
    try {
        src.open();
    } catch (const DbError& e) {
        throw DbError(QStringLiteral("%1: источник не прочитан: %2").arg(source, e.text()));
    }
    src.first();
    const int total = src.recordCount();

    QStringList names;
    QStringList holders;
    for (const ImportField& f : step.fields) {
        names << QString::fromLatin1(f.name);
        holders << u':' + QString::fromLatin1(f.name);
    }
    const QString insert = QStringLiteral("insert into %1 (%2) values (%3)")
                               .arg(target, names.join(QStringLiteral(", ")), holders.join(QStringLiteral(", ")));
    const bool keyed = names.contains(QStringLiteral("id"));

    Transaction tx(target_);
    try {
        Command cmd(target_, QStringLiteral("cmd"),
                    QStringLiteral("delete from ") + target + QStringLiteral(" where id>0"));
        cmd.execute();
    } catch (const DbError& e) {
        throw DbError(QStringLiteral("%1: таблица не очищена: %2").arg(target, e.text()));
    }
    QSqlQuery q(target_.db());
    if (!q.prepare(insert))
        throw DbError(QStringLiteral("%1: %2").arg(target, queryErrorText(q)));

    QElapsedTimer sinceShown;
    sinceShown.start();
    for (int k = 0; k < total;) {
        for (size_t i = 0; i < step.fields.size(); ++i)
            q.bindValue(static_cast<int>(i), bindableValue(q, convert(src, step.fields[i])));
        if (!q.exec()) {
            const QString which = keyed ? QStringLiteral("запись %1 из %2 (id %3)")
                                              .arg(k + 1)
                                              .arg(total)
                                              .arg(src.value(QStringLiteral("id")).toString())
                                        : QStringLiteral("запись %1 из %2").arg(k + 1).arg(total);
            throw DbError(QStringLiteral("Импорт остановлен: %1, %2 не записана: %3\nТаблица %1 оставлена такой, "
                                         "какой была до импорта.")
                              .arg(target, which, queryErrorText(q)));
        }
        src.next();
        ++k;
        if (progress && (k == total || sinceShown.elapsed() >= 100)) {
            progress(importProgressText(source, k, total));
            sinceShown.restart();
        }
    }
    try {
        moveKeyGeneratorPastKeys(target_, target);
        tx.commit();
    } catch (const DbError& e) {
        throw DbError(QStringLiteral("Импорт остановлен: %1: %2").arg(target, e.text()));
    }
}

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
    c.scalar(QStringLiteral("select setval(%1, greatest((select coalesce(max(id), 0) from %2)::bigint, "
                            "coalesce(pg_sequence_last_value(%1), 0), 1))")
                 .arg(s, table));
}

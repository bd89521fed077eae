/*
 * Reads the change journal table and turns its rows into entries, lines and a workbook for the
 * history windows. recordHistory and periodHistory first check that the journal exists, then build
 * the statement from kEntrySql plus where-clauses and pass the rows to entriesOf. entriesOf parses
 * each row's old and new JSON images and gathers the ids held by named columns. It reads their
 * names with one query per kind and renders each field through the static column description in
 * tables(). historyLines flattens entries into one line per field, and writeHistoryWorkbook writes
 * those lines under historyColumnTitles.
 */
#include "history/change_history.h"

#include "closing/month_close.h"
#include "data/connection.h"
#include "data/number_text.h"
#include "data/rows.h"
#include "reports/excel_export.h"

#include <QHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonValue>
#include <QSet>
#include <algorithm>
#include <map>

namespace {
// to_regclass gives NULL for a table that does not exist, so on a server without the journal the
// query answers false instead of failing.
const char* const kAvailableSql = "select to_regclass('accounts_dep.tabel_history') is not null";

// The time as milliseconds since the epoch: the desk puts it on its own clock, whatever zone the
// server or the session is in. The worker's name comes by the key, or by the code an old record
// carries instead (the second branch runs only when the first finds nobody); the names behind the
// ids in the changed fields (workers, products, groups, kinds) are read once per kind for all the
// entries (kNamesSql and the others).
const char* const kEntrySql =
    "select h.id, (extract(epoch from h.d_when) * 1000)::bigint as ms, h.s_db_user, h.s_role, h.s_person, "
    "h.s_os_user, h.s_host, h.s_table, h.i_row, h.c_action, h.i_worker, w.fio, h.d_day, h.j_old::text as j_old, "
    "h.j_new::text as j_new from accounts_dep.tabel_history h left join lateral ("
    "(select p.s_caption as fio from cmn_contractor.person p where p.id = h.i_worker "
    "union all select p.s_caption from cmn_contractor.person p where p.s_code = h.i_worker::text) limit 1) w "
    "on h.i_worker is not null ";

// One record's writes come along the index on (s_table, i_row, id), newest first.
const char* const kRecordWhere = "where h.s_table = :table and h.i_row = :row order by h.id desc";

// A period comes along the index on d_when (or on (i_worker, d_when) for one worker).
const char* const kPeriodWhere = "where h.d_when >= to_timestamp(:from) and h.d_when < to_timestamp(:to)";
// A worker's records carry the id, old ones the code.
const char* const kWorkerWhere = " and h.i_worker in (:worker, :code)";
// Gives the person's code as a number when it is all digits and at most 18 of them, so it fits a
// bigint. Otherwise, or when no person has the id, it gives the id itself, and the worker
// condition then tests the id twice.
const char* const kWorkerCodeSql = "select coalesce((select case when s_code ~ '^[0-9]{1,18}$' then s_code::bigint end "
                                   "from cmn_contractor.person where id = :worker), :worker)";
const char* const kTableWhere = " and h.s_table = :table";
const char* const kDeskWhere = " and lower(h.s_host) = lower(:desk)";
const char* const kPeriodOrder = " order by h.d_when desc, h.id desc";
const char* const kLimit = " limit :limit";

// Both casts read the same "{1,2}" array text: once as numbers against the ids and once as texts
// against the codes.
const char* const kNamesSql = "select id, s_code, s_caption from cmn_contractor.person "
                              "where id = any(cast(:ids as bigint[])) or s_code = any(cast(:ids as text[]))";
const char* const kProductNamesSql =
    "select id, s_caption from cmn_gds_and_srv.gds_and_srv where id = any(cast(:ids as numeric[]))";
const char* const kGroupNamesSql = "select id, s_caption from cmn_classifier.item where id = any(cast(:ids as int[]))";
const char* const kKindNamesSql =
    "select id, vid as s_caption from accounts_dep.vid_oper where id = any(cast(:ids as int[]))";
// An operation price is named by its kind, as the shift log names a record's operation.
const char* const kOperationNamesSql =
    "select o.id, v.vid as s_caption from accounts_dep.oper o "
    "join accounts_dep.vid_oper v on v.id = o.vid where o.id = any(cast(:ids as int[]))";
const char* const kWorkersSql = "select id, fio from accounts_dep.person order by fio, id";

// How a column's value reads in its window.
enum class Shown { Plain, Date, Money, PieceRate, Worker, Product, Group, Kind, Operation, Plus, YesNo, ProductKind };

// These are the kinds whose values are ids, with names that namesOf reads.
bool named(Shown shown) {
    return shown == Shown::Worker || shown == Shown::Product || shown == Shown::Group || shown == Shown::Kind ||
           shown == Shown::Operation;
}

// The names behind the ids of the changed fields, by the kind of id.
using Names = std::map<Shown, QHash<qint64, QString>>;

struct Column {
    // The key of the column in the journal's JSON images.
    const char* name;
    const char* caption;
    Shown shown = Shown::Plain;
};

struct Table {
    const char* table;
    const char* caption;
    std::vector<Column> columns; // in the order the windows show them
};

std::vector<Column> timesheetColumns() {
    std::vector<Column> columns{
        {"w_id", "Фамилия И.О.", Shown::Worker}, {"month", "Месяц"}, {"year", "Год"}, {"smena", "Смена"}};
    // The texts live in function statics so that the const char* pointers kept by the columns stay
    // valid after the call returns.
    static const QList<QByteArray> days = [] {
        QList<QByteArray> d;
        for (int i = 1; i <= 31; ++i)
            d << QByteArray::number(i);
        return d;
    }();
    static const QList<QByteArray> names = [] {
        QList<QByteArray> n;
        for (int i = 1; i <= 31; ++i)
            n << "d" + QByteArray::number(i);
        return n;
    }();
    for (int i = 0; i < 31; ++i)
        columns.push_back({names[i].constData(), days[i].constData()});
    columns.push_back({"i_type", "Вид"});
    columns.push_back({"i_night", "Ноч.", Shown::Plus});
    return columns;
}

const std::vector<Table>& tables() {
    // Built once on first use. tableOf, columnOf, columnRank and historyTables all read it, and
    // historyTables offers the tables in this order.
    static const std::vector<Table> t{
        {HistoryTable::kShiftRecords,
         "Смены",
         {{"data", "Дата", Shown::Date},
          {"smena", "Смена"},
          {"w_id", "Фамилия И.О.", Shown::Worker},
          {"i_id", "Марка изделия", Shown::Product},
          {"o_id", "Операция", Shown::Operation},
          {"color", "Цвет"},
          {"time", "Часы"},
          {"kol_vo", "Кол-во"},
          {"brak", "Брак"},
          {"cena", "Цена база", Shown::Money},
          {"prize", "Премия (%)"},
          {"ok", "OK"},
          {"vvod", "Заведен", Shown::Date}}},
        {HistoryTable::kHousehold,
         "Хоз. работы",
         {{"d_date", "Дата", Shown::Date},
          {"i_smena", "Смена"},
          {"id_p", "ФИО", Shown::Worker},
          {"id_nom", "Номенклатура", Shown::Group},
          {"id_o", "Работа", Shown::Kind},
          {"price", "Цена", Shown::Money},
          {"cnt", "Кол-во"},
          {"i_holiday", "Вых.", Shown::Plus},
          {"i_night", "Ноч.", Shown::Plus},
          {"i_mnth", "Месяц"},
          {"i_year", "Год"}}},
        {HistoryTable::kTimesheet, "Табель", timesheetColumns()},
        {HistoryTable::kPrices,
         "Цены",
         {{"i_id", "Марка изделия", Shown::Product},
          {"vid", "Операция", Shown::Kind},
          {"naimen", "Вид", Shown::ProductKind},
          {"cena", "Цена", Shown::Money},
          {"cena_new", "Новая цена", Shown::Money}}},
        {HistoryTable::kNorms,
         "Нормы",
         {{"o_id", "Операция", Shown::Operation},
          {"norma", "Норматив"},
          {"price", "Цена", Shown::PieceRate},
          {"prize", "Премия, %"}}},
        {HistoryTable::kOperationKinds, "Операции", {{"vid", "Операция"}}},
        {HistoryTable::kProducts,
         "Изделия",
         {{"s_caption", "Марка"}, {"massa", "Расценка"}, {"id_class_item", "Номенклатурная группа", Shown::Group}}},
        {HistoryTable::kGroups,
         "Ном. группы",
         {{"s_caption", "Наименование"}, {"b_excluded", "Не используется", Shown::YesNo}}},
        {HistoryTable::kWorkers, "Рабочие", {{"s_caption", "ФИО"}, {"s_staffpos_hl", "Должность"}, {"s_code", "Код"}}},
        {HistoryTable::kMonths, "Месяц", {{"b_closed", "Закрыт", Shown::YesNo}, {"s_reason", "Причина"}}},
    };
    return t;
}

const Table* tableOf(const QString& name) {
    for (const Table& t : tables())
        if (name == QLatin1String(t.table))
            return &t;
    return nullptr;
}

const Column* columnOf(const Table* table, const QString& column) {
    if (!table)
        return nullptr;
    for (const Column& c : table->columns)
        if (column == QLatin1String(c.name))
            return &c;
    return nullptr;
}

// The column's place among the window's columns; unknown ones after them, by name.
int columnRank(const Table* table, const QString& column) {
    if (table)
        for (size_t i = 0; i < table->columns.size(); ++i)
            if (column == QLatin1String(table->columns[i].name))
                return static_cast<int>(i);
    // This is above the 37 columns of the largest table (the time sheet), so an unknown key sorts
    // after every known one.
    return 1000;
}

QString scalarText(const QJsonValue& v) {
    switch (v.type()) {
    case QJsonValue::Null:
    case QJsonValue::Undefined: return {};
    case QJsonValue::Bool: return v.toBool() ? QStringLiteral("да") : QStringLiteral("нет");
    case QJsonValue::Double: {
        const double d = v.toDouble();
        // whole numbers as integers, others with the desk's decimal separator
        if (d == static_cast<double>(static_cast<qint64>(d)))
            return QString::number(static_cast<qint64>(d));
        // Fifteen significant digits drop a double's binary noise: a stored 0.30000000000000004
        // reads "0,3" in a Russian locale.
        return QLocale().toString(d, 'g', 15);
    }
    case QJsonValue::String: return v.toString().trimmed();
    // Arrays and objects are shown as compact JSON text.
    default: return QString::fromUtf8(QJsonDocument::fromVariant(v.toVariant()).toJson(QJsonDocument::Compact));
    }
}

// A date ("2024-03-05") or a time stamp without zone ("2024-03-05T08:15:00") as the windows show it.
QString dateText(const QString& text) {
    // Ten characters is the length of a plain date. Anything else is read as a date-time from its
    // first 19 characters, which drops fractions of a second and any zone suffix. A text that
    // parses as neither is shown unchanged.
    if (text.size() == 10) {
        const QDate d = QDate::fromString(text, Qt::ISODate);
        return d.isValid() ? d.toString(QStringLiteral("dd.MM.yyyy")) : text;
    }
    const QDateTime t = QDateTime::fromString(text.left(19), Qt::ISODate);
    if (!t.isValid())
        return text;
    // Midnight is shown as the date alone ("2024-03-05T00:00:00" -> "05.03.2024"); other times are
    // shown to the minute.
    return t.time() == QTime(0, 0) ? t.date().toString(QStringLiteral("dd.MM.yyyy"))
                                   : t.toString(QStringLiteral("dd.MM.yyyy HH:mm"));
}

QString valueText(const Column* column, const QJsonValue& v, const Names& names) {
    if (v.isNull() || v.isUndefined())
        return {};
    // The plain text is worked out first because every kind except Money and PieceRate starts from
    // it.
    QString plain = scalarText(v);
    switch (column ? column->shown : Shown::Plain) {
    case Shown::Plain: return plain;
    case Shown::Date: return dateText(plain);
    // A JSON number is passed as six-decimal text so that moneyText parses an exact decimal:
    // 3555.2 -> "3555.200000" -> "3555,20" in a Russian locale.
    case Shown::Money: return moneyText(QVariant(v.isString() ? v.toString() : QString::number(v.toDouble(), 'f', 6)));
    case Shown::PieceRate:
        return pieceRateText(QVariant(v.isString() ? v.toString() : QString::number(v.toDouble(), 'f', 6)));
    case Shown::Worker:
    case Shown::Product:
    case Shown::Group:
    case Shown::Kind:
    case Shown::Operation: {
        const auto kind = names.find(column->shown);
        // When the kind or the id is missing, the name is empty and the id itself is shown.
        const QString name = kind == names.end() ? QString() : kind->second.value(plain.toLongLong());
        return name.isEmpty() ? plain : name;
    }
    case Shown::Plus: return plain.toLongLong() != 0 ? QStringLiteral("+") : QString();
    case Shown::YesNo:
        // A JSON boolean already reads as the yes or no word from scalarText. A number reads yes
        // when it is not zero.
        if (v.isBool())
            return plain;
        return plain.toLongLong() != 0 ? QStringLiteral("да") : QStringLiteral("нет");
    // Only the text "0" gets the first caption; every other value gets the second.
    case Shown::ProductKind: return plain == u"0" ? QStringLiteral("Готовая продукция") : QStringLiteral("Заготовки");
    }
    return plain;
}

QJsonObject objectOf(const QString& json) {
    // An empty text, or one that is not a JSON object, gives an empty object, so that image adds
    // no fields.
    return json.isEmpty() ? QJsonObject() : QJsonDocument::fromJson(json.toUtf8()).object();
}

// The ids that the changed fields name, by kind, for one read of their names.
void collectIds(const QString& table, const QJsonObject& o, std::map<Shown, QSet<qint64>>& ids) {
    const Table* t = tableOf(table);
    if (!t)
        return;
    for (const Column& c : t->columns)
        if (named(c.shown) && o.contains(QLatin1String(c.name)))
            if (const qint64 id = static_cast<qint64>(o.value(QLatin1String(c.name)).toDouble()); id != 0)
                ids[c.shown].insert(id);
}

QString idList(const QSet<qint64>& ids) {
    QStringList list;
    for (const qint64 id : ids)
        list << QString::number(id);
    // For example, ids 3 and 17 give "{3,17}" (in the set's order), the array literal that the
    // name queries cast.
    return QStringLiteral("{%1}").arg(list.join(u','));
}

Names namesOf(Connection& c, const std::map<Shown, QSet<qint64>>& ids) {
    Names names;
    for (const auto& [kind, kindIds] : ids) {
        const QVariantMap params{{QStringLiteral("ids"), idList(kindIds)}};
        QHash<qint64, QString>& found = names[kind];
        if (kind == Shown::Worker) {
            const Rows rows = c.rows(QString::fromLatin1(kNamesSql), params);
            // by the key first; a code names a worker only where no key does
            for (int i = 0; i < rows.size(); ++i)
                found.insert(rows[i].integer64(QStringLiteral("id")),
                             rows[i].text(QStringLiteral("s_caption")).trimmed());
            // In the second pass a numeric code is added only under a number no id has taken. So
            // with a person whose id is 5 and another coded "5", the value 5 names the first.
            for (int i = 0; i < rows.size(); ++i) {
                bool number = false;
                const qint64 code = rows[i].text(QStringLiteral("s_code")).trimmed().toLongLong(&number);
                if (number && !found.contains(code))
                    found.insert(code, rows[i].text(QStringLiteral("s_caption")).trimmed());
            }
            continue;
        }
        // After Worker, Product, Group and Kind, Operation is the only named kind left, so the
        // last branch serves it.
        const char* sql = kind == Shown::Product ? kProductNamesSql
                          : kind == Shown::Group ? kGroupNamesSql
                          : kind == Shown::Kind  ? kKindNamesSql
                                                 : kOperationNamesSql;
        const Rows rows = c.rows(QString::fromLatin1(sql), params);
        for (int i = 0; i < rows.size(); ++i)
            found.insert(rows[i].integer64(QStringLiteral("id")), rows[i].text(QStringLiteral("s_caption")).trimmed());
    }
    return names;
}

QString whoOf(const Rows::Row& r) {
    // The first non-empty of person, role and database user names who wrote the change.
    for (const char* field : {"s_person", "s_role", "s_db_user"})
        if (QString t = r.text(QString::fromLatin1(field)).trimmed(); !t.isEmpty())
            return t;
    return {};
}

QString deskOf(const Rows::Row& r) {
    QString host = r.text(QStringLiteral("s_host")).trimmed();
    const QString user = r.text(QStringLiteral("s_os_user")).trimmed();
    if (user.isEmpty())
        return host;
    // Host and OS user together read "host (user)"; either one alone stands by itself.
    return host.isEmpty() ? user : QStringLiteral("%1 (%2)").arg(host, user);
}

std::vector<HistoryEntry> entriesOf(Connection& c, const Rows& rows) {
    struct Raw {
        QJsonObject was, became;
    };
    // This works in two passes. The first parses every row's images and gathers all ids, so
    // namesOf reads each kind's names once for the whole list. The second builds the entries with
    // those names.
    std::vector<Raw> raw;
    raw.reserve(static_cast<size_t>(rows.size()));
    std::map<Shown, QSet<qint64>> ids;
    for (int i = 0; i < rows.size(); ++i) {
        const QString table = rows[i].text(QStringLiteral("s_table"));
        raw.push_back(
            {objectOf(rows[i].text(QStringLiteral("j_old"))), objectOf(rows[i].text(QStringLiteral("j_new")))});
        collectIds(table, raw.back().was, ids);
        collectIds(table, raw.back().became, ids);
    }
    const Names names = namesOf(c, ids);

    std::vector<HistoryEntry> entries;
    entries.reserve(raw.size());
    for (int i = 0; i < rows.size(); ++i) {
        const Rows::Row r = rows[i];
        HistoryEntry e;
        e.id = r.integer64(QStringLiteral("id"));
        e.when = QDateTime::fromMSecsSinceEpoch(r.integer64(QStringLiteral("ms")));
        e.who = whoOf(r);
        e.desk = deskOf(r);
        e.table = r.text(QStringLiteral("s_table"));
        e.row = r.integer64(QStringLiteral("i_row"));
        const QString action = r.text(QStringLiteral("c_action"));
        // Only the action's first character is kept. An empty action gives a null QChar, which
        // falls to the default branch of historyActionCaption.
        e.action = action.isEmpty() ? QChar() : action.front();
        e.worker = r.integer64(QStringLiteral("i_worker"));
        e.workerName = r.text(QStringLiteral("fio")).trimmed();
        e.day = r.date(QStringLiteral("d_day"));

        const Table* t = tableOf(e.table);
        const QJsonObject& was = raw[static_cast<size_t>(i)].was;
        const QJsonObject& became = raw[static_cast<size_t>(i)].became;
        // Collects the columns of both images, each once: the old image's keys first, then keys
        // only the new one has. The sort puts them in the window's order, with unknown keys after
        // them in alphabetical order.
        QStringList columns = was.keys();
        for (const QString& k : became.keys())
            if (!was.contains(k))
                columns << k;
        std::sort(columns.begin(), columns.end(), [t](const QString& a, const QString& b) {
            const int ra = columnRank(t, a);
            const int rb = columnRank(t, b);
            return ra != rb ? ra < rb : a < b;
        });
        for (const QString& name : columns) {
            // the key is the record's own number, which the line names already
            if (name == u"id" && e.table != QLatin1String(HistoryTable::kMonths))
                continue;
            const Column* col = columnOf(t, name);
            // A column missing from the table description keeps its raw key as caption, and its
            // values are shown plain.
            HistoryField f{name, col ? QString::fromUtf8(col->caption) : name, valueText(col, was.value(name), names),
                           valueText(col, became.value(name), names)};
            // an added or deleted record lists the fields it had, not every empty one
            if (f.was.isEmpty() && f.became.isEmpty())
                continue;
            e.fields.push_back(std::move(f));
        }
        entries.push_back(std::move(e));
    }
    return entries;
}

// Gives epoch seconds at the desk's local midnight of the day, which to_timestamp in kPeriodWhere
// turns back into an instant.
qint64 secondsAt(const QDate& day) { return day.startOfDay().toSecsSinceEpoch(); }
} // namespace

bool historyAvailable(Connection& c) { return c.scalar(QString::fromLatin1(kAvailableSql)).toBool(); }

std::vector<HistoryEntry> recordHistory(Connection& c, const QString& table, qint64 row) {
    // Without the journal table the history is empty rather than an error.
    if (!historyAvailable(c))
        return {};
    const Rows rows = c.rows(QString::fromLatin1(kEntrySql) + QString::fromLatin1(kRecordWhere),
                             {{QStringLiteral("table"), table}, {QStringLiteral("row"), row}});
    return entriesOf(c, rows);
}

std::vector<HistoryEntry> periodHistory(Connection& c, const HistoryFilter& filter) {
    if (!historyAvailable(c))
        return {};
    QString sql = QString::fromLatin1(kEntrySql) + QString::fromLatin1(kPeriodWhere);
    // The end is the start of the day after filter.to, so the half-open "<" test takes in the
    // whole last day. For example, 1 to 31 March reads from 1 March 00:00 up to 1 April 00:00.
    QVariantMap params{{QStringLiteral("from"), secondsAt(filter.from)},
                       {QStringLiteral("to"), secondsAt(filter.to.addDays(1))}};
    if (filter.worker != 0) {
        sql += QString::fromLatin1(kWorkerWhere);
        params.insert(QStringLiteral("worker"), filter.worker);
        // The worker's code is read before the main query so that old records carrying the code
        // instead of the id match as well.
        params.insert(
            QStringLiteral("code"),
            c.scalar(QString::fromLatin1(kWorkerCodeSql), {{QStringLiteral("worker"), filter.worker}}).toLongLong());
    }
    if (!filter.table.isEmpty()) {
        sql += QString::fromLatin1(kTableWhere);
        params.insert(QStringLiteral("table"), filter.table);
    }
    // The desk is compared without letter case against the host column only.
    if (!filter.desk.trimmed().isEmpty()) {
        sql += QString::fromLatin1(kDeskWhere);
        params.insert(QStringLiteral("desk"), filter.desk.trimmed());
    }
    sql += QString::fromLatin1(kPeriodOrder);
    // A limit of zero or below reads every entry of the period.
    if (filter.limit > 0) {
        sql += QString::fromLatin1(kLimit);
        params.insert(QStringLiteral("limit"), filter.limit);
    }
    return entriesOf(c, c.rows(sql, params));
}

std::vector<HistoryWorker> historyWorkers(Connection& c) {
    const Rows rows = c.rows(QString::fromLatin1(kWorkersSql));
    std::vector<HistoryWorker> workers;
    workers.reserve(static_cast<size_t>(rows.size()));
    for (int i = 0; i < rows.size(); ++i)
        workers.push_back({rows[i].integer64(QStringLiteral("id")), rows[i].text(QStringLiteral("fio")).trimmed()});
    return workers;
}

const std::vector<HistoryTableName>& historyTables() {
    // Built once from tables(), in the same order.
    static const std::vector<HistoryTableName> names = [] {
        std::vector<HistoryTableName> n;
        for (const Table& t : tables())
            n.push_back({QString::fromLatin1(t.table), QString::fromUtf8(t.caption)});
        return n;
    }();
    return names;
}

// An unknown table, like an unknown column below, is shown by its raw name.
QString historyTableCaption(const QString& table) {
    const Table* t = tableOf(table);
    return t ? QString::fromUtf8(t->caption) : table;
}

QString historyFieldCaption(const QString& table, const QString& column) {
    const Column* c = columnOf(tableOf(table), column);
    return c ? QString::fromUtf8(c->caption) : column;
}

QString historyActionCaption(QChar action) {
    switch (action.unicode()) {
    // Any letter other than these five is shown as itself.
    case 'I': return QStringLiteral("Добавлена");
    case 'U': return QStringLiteral("Изменена");
    case 'D': return QStringLiteral("Удалена");
    case 'C': return QStringLiteral("Месяц закрыт");
    case 'O': return QStringLiteral("Месяц открыт");
    default: return QString(action);
    }
}

QString historyRecordText(const HistoryEntry& e) {
    if (e.table == QLatin1String(HistoryTable::kMonths))
        return monthLabel(static_cast<int>(e.row / 100), static_cast<int>(e.row % 100));
    QStringList parts{QStringLiteral("№ %1").arg(e.row)};
    if (!e.workerName.isEmpty())
        parts << e.workerName;
    else if (e.worker != 0)
        parts << QStringLiteral("работник %1").arg(e.worker);
    if (e.day.isValid())
        parts << (e.table == QLatin1String(HistoryTable::kTimesheet) ? e.day.toString(QStringLiteral("MM.yyyy"))
                                                                     : e.day.toString(QStringLiteral("dd.MM.yyyy")));
    return parts.join(QStringLiteral(", "));
}

std::vector<HistoryLine> historyLines(const std::vector<HistoryEntry>& entries) {
    std::vector<HistoryLine> lines;
    for (const HistoryEntry& e : entries) {
        HistoryLine head{e.when.toString(QStringLiteral("dd.MM.yyyy HH:mm:ss")),
                         e.who,
                         e.desk,
                         historyTableCaption(e.table),
                         historyRecordText(e),
                         historyActionCaption(e.action),
                         {},
                         {},
                         {}};
        // An entry without fields still gives one line, with the field, was and became columns
        // left empty. Otherwise each field gets its own copy of the head.
        if (e.fields.empty()) {
            lines.push_back(head);
            continue;
        }
        for (const HistoryField& f : e.fields) {
            HistoryLine line = head;
            line.field = f.caption;
            line.was = f.was;
            line.became = f.became;
            lines.push_back(std::move(line));
        }
    }
    return lines;
}

const QStringList& historyColumnTitles() {
    static const QStringList titles{
        QStringLiteral("Когда"),   QStringLiteral("Кто"),    QStringLiteral("Рабочее место"),
        QStringLiteral("Таблица"), QStringLiteral("Запись"), QStringLiteral("Действие"),
        QStringLiteral("Поле"),    QStringLiteral("Было"),   QStringLiteral("Стало")};
    return titles;
}

bool writeHistoryWorkbook(ExcelExport& excel, ExcelApp& app, const std::vector<HistoryLine>& lines) {
    const QStringList& titles = historyColumnTitles();
    bool ok = true;
    // The first write that returns anything other than 1 stops all later writes and makes the
    // result false.
    for (int c = 0; ok && c < titles.size(); ++c)
        ok = excel.ExcelWrite(1, c + 1, 1, titles[c], true, true, true, app) == 1;
    excel.ExcelHeaderRow(1, 1, app);
    int row = 2;
    for (size_t i = 0; ok && i < lines.size(); ++i, ++row) {
        const HistoryLine& l = lines[i];
        // The cells must stay in the order of historyColumnTitles, which heads each column.
        const QString cells[] = {l.when, l.who, l.desk, l.table, l.record, l.action, l.field, l.was, l.became};
        int column = 1;
        // every cell as the window shows it, never turned into a number or a date by the spreadsheet
        for (const QString& text : cells)
            ok = ok && excel.ExcelWrite(1, column++, row, text, true, true, false, app) == 1;
    }
    return ok;
}

QString historyBookTitle(const QDate& from, const QDate& to) {
    // The end passed on is the day after to, the same exclusive bound that periodHistory uses for
    // the period.
    return workbookTitle(QStringLiteral("История изменений"), workbookPeriod(from, to.addDays(1)));
}

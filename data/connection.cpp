#include "data/connection.h"

#include "data/db_error.h"
#include "data/sql_params.h"

#include <QAtomicInt>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QSysInfo>
#include <algorithm>
#include <initializer_list>
#include <libpq-fe.h>
#include <utility>

namespace {
QAtomicInt connectionCounter;

QString serverMessage(const QSqlError& e) {
    QString msg = e.databaseText().trimmed();
    if (msg.isEmpty())
        msg = e.driverText().trimmed();
    if (msg.isEmpty())
        msg = e.text().trimmed();
    return msg;
}

QString& serviceOfTheRun() {
    static QString service;
    return service;
}

// What the user can do about a login the server or libpq refused, in Russian, the original text
// kept below it for the database administrator; an empty text for any other failure. libpq's and
// the server's texts come in their own language (English, or Russian where the desk's or the
// server's locale says so): both are recognised.
QString refusedLoginText(const QString& message) {
    const auto has = [&message](std::initializer_list<const char*> parts) {
        for (const char* part : parts)
            if (message.contains(QString::fromUtf8(part), Qt::CaseInsensitive))
                return true;
        return false;
    };
    QString why;
    if (has({"password authentication failed", "не прошёл проверку подлинности (по паролю)"}))
        why = QStringLiteral("Сервер базы данных не принял пароль: пароль пользователя базы данных неверен. "
                             "Проверьте пароль в файле паролей PostgreSQL (~/.pgpass) или в службе подключения "
                             "(pg_service.conf).");
    else if (has({"no password supplied"}))
        why = QStringLiteral("Сервер базы данных требует пароль, а он не задан. Запишите пароль в файл паролей "
                             "PostgreSQL (~/.pgpass) или в службу подключения (pg_service.conf).");
    else if (has({"server does not support SSL", "сервер не поддерживает SSL"}))
        why = QStringLiteral("Сервер базы данных не поддерживает защищённое подключение (SSL/TLS), а подключение "
                             "его требует (sslmode). Включите SSL на сервере или измените sslmode в службе "
                             "подключения.");
    else if (has({"SSL error", "ошибка SSL", "SSL SYSCALL", "certificate", "сертификат"}))
        why = QStringLiteral("Защищённое подключение (SSL/TLS) к серверу базы данных не установлено: сервер или его "
                             "сертификат не прошли проверку. Проверьте сертификат сервера и sslmode, sslrootcert в "
                             "службе подключения.");
    else if (has({"no encryption", "без шифрования"}) && has({"pg_hba.conf"}))
        why = QStringLiteral("Сервер базы данных принимает только защищённые подключения (SSL/TLS). Укажите "
                             "sslmode=require (или строже) в службе подключения.");
    return why.isEmpty() ? why : why + QStringLiteral("\n(") + message + u')';
}
} // namespace

void useConnectionService(const QString& service) { serviceOfTheRun() = service; }

const QString& connectionService() { return serviceOfTheRun(); }

ConnectionParams connectionParams(const QString& database, const QString& server) {
    ConnectionParams p;
    if (!connectionService().isEmpty()) {
        // The service says who, where and how; the built-in role, password, TLS mode and port
        // must not hide what it says.
        p.service = connectionService();
        p.database = server.isEmpty() ? QString() : database;
        p.server = server;
        p.port = 0;
        p.user.clear();
        p.password.clear();
        p.sslMode.clear();
        return p;
    }
    if (!server.isEmpty()) {
        p.database = database;
        p.server = server;
    }
    const QByteArray port = qgetenv(kPortOverrideEnv);
    if (!port.isEmpty() && port.toInt() > 0)
        p.port = port.toInt();
    const QString user = qEnvironmentVariable(kUserOverrideEnv);
    if (!user.isEmpty()) {
        p.user = user;
        p.password.clear();
    }
    return p;
}

ConnectionParams connectionParams(const QStringList& positionalArgs) {
    return connectionParams(positionalArgs.value(0), positionalArgs.value(1));
}

Connection::Connection(Driver driver)
    : driver_(driver), name_(QStringLiteral("tabel-%1").arg(connectionCounter.fetchAndAddRelaxed(1))) {
    db_ = QSqlDatabase::addDatabase(driver == Driver::Odbc ? QStringLiteral("QODBC") : QStringLiteral("QPSQL"), name_);
}

Connection::~Connection() {
    close();
    db_ = QSqlDatabase();
    QSqlDatabase::removeDatabase(name_);
}

namespace {
const QString kLost =
    QStringLiteral("Связь с сервером базы данных потеряна, действие не выполнено. При следующем действии программа "
                   "подключится заново.");
const QString kAway = QStringLiteral(
    "Нет связи с сервером базы данных, действие не выполнено. Повторите его, когда сервер станет доступен.\n%1");
} // namespace

void Connection::open() {
    close();
    connectToServer();
    wanted_ = true;
}

void Connection::connectToServer() {
    if (driver_ == Driver::Odbc) {
        openOdbc();
        ++session_;
        lost_ = false;
        return;
    }
    if (!db_.isValid())
        throw DbError(QStringLiteral("Драйвер PostgreSQL (QPSQL) не найден"));
    const ConnectionParams& p = params_;
    // What is empty is not handed to libpq, which then takes it from the service, its environment
    // (PGUSER, PGSSLMODE, ...) or its password file.
    db_.setDatabaseName(p.database);
    db_.setHostName(p.server);
    db_.setPort(p.port > 0 ? p.port : -1);
    db_.setUserName(p.user);
    db_.setPassword(p.password);
    QStringList options;
    if (p.service.isEmpty()) {
        options << QStringLiteral("connect_timeout=10");
    } else {
        // A quoted value of a libpq connection string; the driver turns every ';' into a space.
        QString name = p.service;
        name.replace(u'\\', QStringLiteral("\\\\")).replace(u'\'', QStringLiteral("\\'"));
        options << QStringLiteral("service='%1'").arg(name);
    }
    if (!p.sslMode.isEmpty())
        options << QStringLiteral("sslmode=") + p.sslMode.toLower();
    db_.setConnectOptions(options.join(u';'));
    if (!db_.open()) {
        const QString message = serverMessage(db_.lastError());
        const QString refused = refusedLoginText(message);
        if (!refused.isEmpty())
            throw DbError(refused, DbError::Kind::LoginRefused);
        throw DbError(message);
    }
    prepareSession();
    ++session_;
    lost_ = false;
}

void Connection::prepareSession() {
    // Statements carry dates as DD.MM.YYYY texts ('05.03.2024', to_date(...) aside): read them
    // day first whatever the server's default, which a plant often leaves at ISO, MDY. The output
    // stays ISO, which the driver parses.
    QSqlQuery q(db_);
    if (!q.exec(QStringLiteral("set DateStyle to 'ISO, DMY'"))) {
        const QString msg = serverMessage(q.lastError());
        db_.close();
        throw DbError(msg);
    }
    // A statement with a sub-query per line carries a plan cost in the millions, which makes the
    // server compile it to machine code first, at full optimisation: most of the time of a month's
    // sheet or report went there, for statements that then run in milliseconds. A server without
    // the setting (before PostgreSQL 11) refuses it, which changes nothing there.
    q.exec(QStringLiteral("set jit = off"));
    tellIdentity();
}

SessionIdentity deskIdentity() {
    SessionIdentity who;
    who.osUser = qEnvironmentVariable("USER", qEnvironmentVariable("USERNAME"));
    who.host = QSysInfo::machineHostName();
    return who;
}

void Connection::setIdentity(const SessionIdentity& who) {
    identity_ = who;
    if (driver_ == Driver::PostgreSQL && db_.isOpen() && !lost_)
        tellIdentity();
}

void Connection::tellIdentity() {
    // Settings of the session (not of a transaction): they outlive a rollback. A database without
    // the history takes them as unused settings.
    QSqlQuery q(db_);
    q.prepare(QStringLiteral("select set_config('tabel.role', ?, false), set_config('tabel.person', ?, false), "
                             "set_config('tabel.os_user', ?, false), set_config('tabel.host', ?, false)"));
    for (const QString* v : {&identity_.role, &identity_.person, &identity_.osUser, &identity_.host})
        q.addBindValue(v->isNull() ? QStringLiteral("") : *v);
    if (!q.exec())
        throw DbError(serverMessage(q.lastError()));
}

namespace {
// "KEY=value;" pairs of an ODBC connection text; a value in braces may hold semicolons.
QStringList odbcParts(const QString& text) {
    QStringList parts;
    QString part;
    bool braced = false;
    for (const QChar ch : text) {
        if (ch == u'{')
            braced = true;
        else if (ch == u'}')
            braced = false;
        if (ch == u';' && !braced) {
            if (!part.trimmed().isEmpty())
                parts << part;
            part.clear();
        } else {
            part += ch;
        }
    }
    if (!part.trimmed().isEmpty())
        parts << part;
    return parts;
}
} // namespace

void Connection::openOdbc() {
    if (!db_.isValid())
        throw DbError(QStringLiteral("Драйвер ODBC (QODBC) не найден"));
    // The data source and the login go to the driver manager by name; every other option of the
    // text (the driver's protocol, its settings) goes to the driver as written. The provider and
    // its "Persist Security Info" belong to the layer above ODBC and mean nothing to a driver.
    QString dsn;
    QString user;
    QString password;
    QStringList options;
    bool driverNamed = false;
    for (const QString& part : odbcParts(text_)) {
        const qsizetype eq = part.indexOf(u'=');
        if (eq < 0)
            continue;
        const QString key = part.left(eq).trimmed().toUpper();
        const QString value = part.mid(eq + 1);
        if (key == u"DSN" || key == u"DATA SOURCE")
            dsn = value;
        else if (key == u"UID" || key == u"USER ID")
            user = value;
        else if (key == u"PWD" || key == u"PASSWORD")
            password = value;
        else if (key == u"PROVIDER" || key == u"PERSIST SECURITY INFO")
            continue;
        else {
            driverNamed = driverNamed || key == u"DRIVER";
            options << part.trimmed();
        }
    }
    // Qt hands the name to the driver manager as it is when it holds "DRIVER=" or "SERVER="
    // anywhere, and otherwise puts "DSN=" before it.
    QString name = options.join(u';');
    const bool takenAsIs = driverNamed || name.contains(QLatin1String("DRIVER="), Qt::CaseInsensitive) ||
                           name.contains(QLatin1String("SERVER="), Qt::CaseInsensitive);
    if (!dsn.isEmpty() || !takenAsIs)
        name = (takenAsIs ? QStringLiteral("DSN=") : QString()) + dsn + (name.isEmpty() ? QString() : u';' + name);
    db_.setDatabaseName(name);
    db_.setUserName(user);
    db_.setPassword(password);
    if (!db_.open())
        throw DbError(QStringLiteral("Источник данных ODBC \"%1\": %2")
                          .arg(dsn.isEmpty() ? name : dsn, serverMessage(db_.lastError())));
}

void Connection::close() {
    if (db_.isOpen())
        db_.close();
    txDepth_ = 0;
    pending_.clear();
    lost_ = false;
    wanted_ = false;
}

bool Connection::isOpen() const { return db_.isOpen() || lost_; }

namespace {
// The PostgreSQL driver's own session, or nullptr for another driver. The driver names the
// handle's type by the structure's tag ("pg_conn*"); older versions by the typedef.
PGconn* driverSession(const QSqlDatabase& db) {
    const QVariant handle = db.driver()->handle();
    if (!handle.isValid() ||
        (qstrcmp(handle.typeName(), "pg_conn*") != 0 && qstrcmp(handle.typeName(), "PGconn*") != 0))
        return nullptr;
    return *static_cast<PGconn* const*>(handle.constData());
}
} // namespace

bool Connection::linkBroken() const {
    if (!db_.isOpen())
        return true;
    if (db_.driverName() != QLatin1String("QPSQL"))
        return false; // another driver's link is not probed
    PGconn* pg = driverSession(db_);
    if (pg == nullptr || PQstatus(pg) == CONNECTION_BAD)
        return true;
    // The client library learns of a session the server ended only when it next talks to it:
    // an empty statement costs one round trip, and only after a failure.
    PQclear(PQexec(pg, ""));
    return PQstatus(pg) == CONNECTION_BAD;
}

void Connection::ensureReady() {
    if (!lost_)
        return;
    // A transaction that saw the loss is gone on the server; its guard must end it first.
    if (txDepth_ > 0)
        throw DbError(kLost, DbError::Kind::ConnectionLost);
    db_.close();
    try {
        connectToServer();
    } catch (const DbError& e) {
        db_.close();
        lost_ = true;
        throw DbError(kAway.arg(e.text()), DbError::Kind::ServerAway);
    }
}

void Connection::noticeLoss(const QString& sqlState) {
    // Class 08 is a connection failure; 57P01..57P03: the server ended the session or is going down.
    const bool sessionEnded =
        sqlState.startsWith(u"08") || sqlState == u"57P01" || sqlState == u"57P02" || sqlState == u"57P03";
    // The driver may already have closed a session it found broken.
    if (lost_ || !wanted_ || (!sessionEnded && !linkBroken()))
        return;
    db_.close();
    lost_ = true;
    throw DbError(kLost, DbError::Kind::ConnectionLost);
}

void Connection::run(QSqlQuery& q, const QString& sql, const QVariantMap& params) {
    ensureReady();
    try {
        runStatement(q, sql, params);
    } catch (const DbError&) {
        noticeLoss(q.lastError().nativeErrorCode());
        throw;
    }
}

namespace {
// A statement whose rows are read once, front to back, numbers as the server's exact text.
QSqlQuery readingQuery(const QSqlDatabase& db) {
    QSqlQuery q(db);
    q.setForwardOnly(true);
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    return q;
}
} // namespace

int Connection::exec(const QString& sql, const QVariantMap& params) {
    QSqlQuery q(db_);
    run(q, sql, params);
    return q.numRowsAffected();
}

QVariant Connection::scalar(const QString& sql, const QVariantMap& params) {
    QSqlQuery q = readingQuery(db_);
    run(q, sql, params);
    return q.next() ? q.value(0) : QVariant();
}

Rows Connection::rows(const QString& sql, const QVariantMap& params) {
    QSqlQuery q = readingQuery(db_);
    run(q, sql, params);
    const QSqlRecord rec = q.record();
    QStringList fields;
    for (int c = 0; c < rec.count(); ++c)
        fields << rec.fieldName(c);
    std::vector<QVariant> cells;
    while (q.next())
        for (int c = 0; c < rec.count(); ++c)
            cells.push_back(q.value(c));
    return Rows(std::move(fields), std::move(cells));
}

void Connection::announce(const Change& change) {
    if (txDepth_ > 0)
        pending_ << change;
    else
        emit notices_.changed(change);
}

PGconn* Connection::pgConnection() {
    PGconn* pg = db_.isOpen() ? driverSession(db_) : nullptr;
    if (pg == nullptr)
        throw DbError(QStringLiteral("Нет подключения к базе данных"));
    // The library refuses a statement while a result of the driver's is still unread.
    while (PGresult* unread = PQgetResult(pg))
        PQclear(unread);
    return pg;
}

void Connection::failWith(PGresult* r, PGconn* pg) {
    const QString state = r ? QString::fromLatin1(PQresultErrorField(r, PG_DIAG_SQLSTATE)) : QString();
    // Worded as the driver words the errors of its own statements.
    QString msg = QString::fromUtf8(r && *PQresultErrorMessage(r) ? PQresultErrorMessage(r) : PQerrorMessage(pg));
    if (!state.isEmpty())
        msg += QStringLiteral("(%1)").arg(state);
    PQclear(r);
    noticeLoss(state);
    if (PQstatus(pg) == CONNECTION_BAD)
        noticeLoss(QStringLiteral("08006"));
    throw DbError(serverErrorText(msg, state));
}

namespace {
QStringList firstRow(const PGresult* r) {
    QStringList row;
    const ExecStatusType status = PQresultStatus(r);
    if ((status == PGRES_TUPLES_OK || status == PGRES_SINGLE_TUPLE) && PQntuples(r) > 0)
        for (int c = 0; c < PQnfields(r); ++c)
            row << (PQgetisnull(r, 0, c) ? QString() : QString::fromUtf8(PQgetvalue(r, 0, c)));
    return row;
}

bool succeeded(const PGresult* r) {
    const ExecStatusType status = r ? PQresultStatus(r) : PGRES_FATAL_ERROR;
    // Row by row when the driver left the session in its single-row mode.
    return status == PGRES_TUPLES_OK || status == PGRES_COMMAND_OK || status == PGRES_SINGLE_TUPLE;
}
} // namespace

QStringList Connection::runScript(const QString& statements) {
    ensureReady();
    requireNoNul(statements);
    PGconn* pg = pgConnection();
    // The driver's own statements cannot be used here: it keeps only the first of several results
    // and drops the error of a later one.
    PGresult* r = PQexec(pg, statements.toUtf8().constData());
    if (!succeeded(r))
        failWith(r, pg);
    QStringList row = firstRow(r);
    PQclear(r);
    return row;
}

QStringList Connection::runStatements(const QList<Statement>& given) {
    // A statement kept prepared also keeps its plan: planned for every execution again it would
    // cost more than it runs (the server keeps choosing fresh plans for statements with many parts).
    // The setting holds until the end of the transaction, and is reset right after them.
    QList<Statement> statements;
    const bool keepsPlans =
        std::any_of(given.begin(), given.end(), [](const Statement& st) { return !st.name.isEmpty(); });
    if (keepsPlans)
        statements << Statement{
            {}, QStringLiteral("select set_config('plan_cache_mode', 'force_generic_plan', true)"), {}};
    statements << given;
    if (keepsPlans)
        statements << Statement{{}, QStringLiteral("reset plan_cache_mode"), {}};
    const qsizetype last = keepsPlans ? statements.size() - 2 : statements.size() - 1;
    ensureReady();
    PGconn* pg = pgConnection();
    if (preparedSession_ != session_) {
        prepared_.clear();
        preparedSession_ = session_;
    }
    // What is sent, in order: a statement to prepare (its name) or one to run.
    struct Sent {
        QByteArray prepares;
        bool answers = false; // its first row is what the caller gets
    };
    std::vector<Sent> sent;
    std::vector<std::vector<QByteArray>> values(statements.size());
    std::vector<std::vector<const char*>> pointers(statements.size());
    for (qsizetype i = 0; i < statements.size(); ++i) {
        const Statement& st = statements[i];
        requireNoNul(st.text);
        for (const QString& v : st.values) {
            requireNoNul(v);
            values[i].push_back(v.toUtf8());
        }
        for (qsizetype v = 0; v < st.values.size(); ++v)
            pointers[i].push_back(st.values[v].isNull() ? nullptr : values[i][v].constData());
    }
    // Pipeline mode: every statement and the closing sync leave together; the server answers them
    // in order. Up to the sync they form one transaction unless one is open already.
    if (PQenterPipelineMode(pg) != 1)
        failWith(nullptr, pg);
    bool sentAll = true;
    for (qsizetype i = 0; i < statements.size() && sentAll; ++i) {
        const Statement& st = statements[i];
        const int n = static_cast<int>(pointers[i].size());
        if (st.name.isEmpty()) {
            sentAll = PQsendQueryParams(pg, st.text.toUtf8().constData(), n, nullptr, pointers[i].data(), nullptr,
                                        nullptr, 0) == 1;
            sent.push_back({{}, i == last});
            continue;
        }
        if (!prepared_.contains(st.name)) {
            sentAll = PQsendPrepare(pg, st.name.constData(), st.text.toUtf8().constData(), n, nullptr) == 1;
            sent.push_back({st.name});
        }
        sentAll =
            sentAll && PQsendQueryPrepared(pg, st.name.constData(), n, pointers[i].data(), nullptr, nullptr, 0) == 1;
        sent.push_back({{}, i == last});
    }
    if (!sentAll || PQpipelineSync(pg) != 1) {
        // The library could not take them (a broken session): nothing was run.
        PQexitPipelineMode(pg);
        failWith(nullptr, pg);
    }
    PGresult* failure = nullptr;
    QStringList row;
    for (const Sent& s : sent) {
        while (PGresult* r = PQgetResult(pg)) {
            const ExecStatusType status = PQresultStatus(r);
            if (succeeded(r)) {
                if (!s.prepares.isEmpty())
                    prepared_.insert(s.prepares);
                if (s.answers && row.isEmpty())
                    row = firstRow(r);
            } else if (status != PGRES_PIPELINE_ABORTED && failure == nullptr) {
                failure = r;
                continue;
            }
            PQclear(r);
        }
        if (PQstatus(pg) == CONNECTION_BAD)
            break;
    }
    if (PQstatus(pg) != CONNECTION_BAD) {
        // Up to the sync's own answer.
        while (PGresult* r = PQgetResult(pg)) {
            const bool sync = PQresultStatus(r) == PGRES_PIPELINE_SYNC;
            if (!sync && !succeeded(r) && failure == nullptr && PQresultStatus(r) != PGRES_PIPELINE_ABORTED)
                failure = r;
            else
                PQclear(r);
            if (sync)
                break;
        }
        PQexitPipelineMode(pg);
    }
    if (failure != nullptr || PQstatus(pg) == CONNECTION_BAD)
        failWith(failure, pg);
    return row;
}

void Connection::begin() {
    if (txDepth_ > 0) {
        ++txDepth_;
        return;
    }
    ensureReady();
    if (!db_.isOpen())
        throw DbError(QStringLiteral("Нет подключения к базе данных"));
    if (!db_.transaction()) {
        const QString msg = serverMessage(db_.lastError());
        noticeLoss(db_.lastError().nativeErrorCode());
        throw DbError(msg);
    }
    txDepth_ = 1;
}

void Connection::commit() {
    if (txDepth_ == 0)
        return;
    if (--txDepth_ > 0)
        return;
    const QList<Change> committed = std::exchange(pending_, {});
    if (!db_.commit()) {
        const QString msg = serverMessage(db_.lastError());
        const QString state = db_.lastError().nativeErrorCode();
        db_.rollback();
        noticeLoss(state);
        throw DbError(msg);
    }
    for (const Change& c : committed)
        emit notices_.changed(c);
}

void Connection::rollback() {
    if (txDepth_ == 0)
        return;
    txDepth_ = 0;
    pending_.clear();
    if (!lost_)
        db_.rollback();
}

Transaction::Transaction(Connection& c) : c_(c), outer_(!c.inTransaction()) {
    if (outer_)
        c_.begin();
}

Transaction::~Transaction() {
    if (outer_ && !done_)
        c_.rollback();
}

void Transaction::commit() {
    if (outer_ && !done_)
        c_.commit();
    done_ = true;
}

QString dayColumn(int day) {
    if (day < 1 || day > 31)
        throw DbError(QStringLiteral("День месяца %1 вне 1…31").arg(day));
    return QStringLiteral("d") + QString::number(day);
}

void advisoryXactLock(Connection& c, int classId, int key) {
    c.scalar(QStringLiteral("select pg_advisory_xact_lock(:a, :b)"),
             {{QStringLiteral("a"), classId}, {QStringLiteral("b"), key}});
}

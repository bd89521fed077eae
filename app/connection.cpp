/*
 * Wraps one named Qt SQL connection, over QPSQL or QODBC, with reconnection after a lost session
 * and with nested transactions. Every statement first calls ensureReady, which reconnects when a
 * loss was noticed earlier. A statement that fails calls noticeLoss, which closes the session,
 * marks it lost and throws ConnectionLost when the failure was a dropped session. begin, commit
 * and rollback keep a depth counter so that only the outermost level talks to the server.
 * Transaction is the scoped guard that rolls back unless commit was called.
 */
#include "app/connection.h"

#include "app/db_error.h"
#include "app/sql_params.h"

#include <QAtomicInt>
#include <libpq-fe.h>
#include <QSqlDriver>
#include <QSqlError>
#include <QSqlQuery>

namespace {
// Numbers the connections so that each QSqlDatabase registered here gets its own name in Qt's
// process-wide, name-keyed registry.
QAtomicInt connectionCounter;

QString serverMessage(const QSqlError& e) {
    // Takes the server's own text first, then the driver's, then Qt's combined text, so the most
    // specific non-empty message wins.
    QString msg = e.databaseText().trimmed();
    if (msg.isEmpty())
        msg = e.driverText().trimmed();
    if (msg.isEmpty())
        msg = e.text().trimmed();
    return msg;
}
} // namespace

QString buildConnectionText(const QString& database, const QString& server) {
    // An empty server means both arguments are ignored and the defaults are used, even when a
    // database name was given.
    const bool useArgs = !server.isEmpty();
    return QStringLiteral("DRIVER={PostgreSQL UNICODE};DATABASE=") + (useArgs ? database : kDefaultDatabase) +
           QStringLiteral(";SERVER=") + (useArgs ? server : kDefaultServer) +
           QStringLiteral(";PORT=5432;UID=sys;PWD=tumbrex;SSLmode=allow;") +
           QStringLiteral("ReadOnly=0;Protocol=7.4;FakeOidIndex=0;ShowOidColumn=0;RowVersioning=0;"
                          "ShowSystemTables=0;Fetch=100;UnknownSizes=0;MaxVarcharSize=255;"
                          "MaxLongVarcharSize=8190;") +
           QStringLiteral("Debug=0;CommLog=0;UseDeclareFetch=0;TextAsLongVarchar=1;UnknownsAsLongVarchar=0;"
                          "BoolsAsChar=1;Parse=0;ExtraSysTablePrefixes=;LFConversion=1;UpdatableCursors=1;") +
           QStringLiteral("TrueIsMinus1=0;BI=0;ByteaAsLongVarBinary=1;UseServerSidePrepare=1;"
                          "LowerCaseIdentifier=0;D6=-101;OptionalErrors=0;XaOpt=1");
}

QString buildConnectionText(const QStringList& positionalArgs) {
    return buildConnectionText(positionalArgs.value(0), positionalArgs.value(1));
}

ConnectionParams parseConnectionText(const QString& text) {
    ConnectionParams p;
    for (const QString& part : text.split(u';', Qt::SkipEmptyParts)) {
        const qsizetype eq = part.indexOf(u'=');
        if (eq < 0)
            continue;
        // Keys match case-insensitively after trimming, while values keep their spaces. A part
        // without '=' or with an unknown key is skipped, and a later duplicate key overwrites an
        // earlier one.
        const QString key = part.left(eq).trimmed().toUpper();
        const QString value = part.mid(eq + 1);
        if (key == u"DATABASE")
            p.database = value;
        else if (key == u"SERVER")
            p.server = value;
        else if (key == u"PORT")
            p.port = value.toInt();
        else if (key == u"UID")
            p.user = value;
        else if (key == u"PWD")
            p.password = value;
        else if (key == u"SSLMODE")
            p.sslMode = value;
    }
    // The environment variable replaces the port only when it parses to a positive number;
    // otherwise the port from the text stays.
    const QByteArray port = qgetenv(kPortOverrideEnv);
    if (!port.isEmpty() && port.toInt() > 0)
        p.port = port.toInt();
    return p;
}

Connection::Connection(Driver driver)
    : driver_(driver), name_(QStringLiteral("tabel-%1").arg(connectionCounter.fetchAndAddRelaxed(1))) {
    db_ = QSqlDatabase::addDatabase(driver == Driver::Odbc ? QStringLiteral("QODBC") : QStringLiteral("QPSQL"), name_);
}

Connection::~Connection() {
    close();
    // The handle is dropped before removeDatabase, which expects no QSqlDatabase copy of that name
    // to remain in use.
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
    // wanted_ is set only after a successful connect, because connectToServer throws on failure.
    // noticeLoss does nothing while wanted_ is false.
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
    const ConnectionParams p = parseConnectionText(text_);
    db_.setDatabaseName(p.database);
    db_.setHostName(p.server);
    db_.setPort(p.port);
    db_.setUserName(p.user);
    db_.setPassword(p.password);
    // connect_timeout bounds how long an unreachable server can block an open to 10 seconds. The
    // text's sslmode is passed on in lowercase.
    QString options = QStringLiteral("connect_timeout=10");
    if (!p.sslMode.isEmpty())
        options += QStringLiteral(";sslmode=") + p.sslMode.toLower();
    db_.setConnectOptions(options);
    if (!db_.open())
        throw DbError(serverMessage(db_.lastError()));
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
        // Closing here leaves a connection that failed its preparation closed rather than open
        // with the wrong date style.
        db_.close();
        throw DbError(msg);
    }
}

void Connection::openOdbc() {
    if (!db_.isValid())
        throw DbError(QStringLiteral("Драйвер ODBC (QODBC) не найден"));
    // The driver manager takes the data source by name and the login separately.
    QString dsn;
    QString user;
    QString password;
    for (const QString& part : text_.split(u';', Qt::SkipEmptyParts)) {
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
    }
    db_.setDatabaseName(dsn);
    db_.setUserName(user);
    db_.setPassword(password);
    if (!db_.open())
        throw DbError(QStringLiteral("Источник данных ODBC \"%1\": %2").arg(dsn, serverMessage(db_.lastError())));
}

void Connection::close() {
    if (db_.isOpen())
        db_.close();
    txDepth_ = 0;
    lost_ = false;
    wanted_ = false;
}

// A lost session still counts as open, because the next statement reconnects through ensureReady.
bool Connection::isOpen() const { return db_.isOpen() || lost_; }

bool Connection::linkBroken() const {
    if (!db_.isOpen())
        return true;
    const QVariant handle = db_.driver()->handle();
    if (!handle.isValid() || qstrcmp(handle.typeName(), "PGconn*") != 0)
        return false;
    PGconn* pg = *static_cast<PGconn* const*>(handle.constData());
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
    // Reconnects only outside a transaction. If the reconnect fails, the session stays marked lost
    // so the next statement tries again, and the caller gets ServerAway with the server's reason.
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
    // Reaching here means a session that was wanted has died. It is closed and marked lost, and
    // ConnectionLost replaces the statement's own error. An ordinary SQL error returns instead,
    // and the caller rethrows it unchanged.
    db_.close();
    lost_ = true;
    throw DbError(kLost, DbError::Kind::ConnectionLost);
}

int Connection::exec(const QString& sql, const QVariantMap& params) {
    ensureReady();
    QSqlQuery q(db_);
    try {
        runStatement(q, sql, params);
    } catch (const DbError&) {
        // noticeLoss throws its own error when the session was lost; otherwise the original
        // DbError propagates.
        noticeLoss(q.lastError().nativeErrorCode());
        throw;
    }
    return q.numRowsAffected();
}

QVariant Connection::scalar(const QString& sql, const QVariantMap& params) {
    ensureReady();
    QSqlQuery q(db_);
    // Only the first column of the first row is read. High precision keeps numeric values as exact
    // text instead of doubles, and an empty result gives an invalid QVariant.
    q.setForwardOnly(true);
    q.setNumericalPrecisionPolicy(QSql::HighPrecision);
    try {
        runStatement(q, sql, params);
    } catch (const DbError&) {
        noticeLoss(q.lastError().nativeErrorCode());
        throw;
    }
    return q.next() ? q.value(0) : QVariant();
}

void Connection::begin() {
    // A nested begin only raises the depth: begin, begin, commit, commit opens and commits one
    // server transaction.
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
    // The error state is saved before the rollback, which could replace lastError. The rollback
    // leaves the session usable for the next statement.
    if (!db_.commit()) {
        const QString msg = serverMessage(db_.lastError());
        const QString state = db_.lastError().nativeErrorCode();
        db_.rollback();
        noticeLoss(state);
        throw DbError(msg);
    }
}

void Connection::rollback() {
    if (txDepth_ == 0)
        return;
    // Any rollback ends the whole nest at once, whatever the depth. On a lost session nothing is
    // sent, because the server has already ended that transaction.
    txDepth_ = 0;
    if (!lost_)
        db_.rollback();
}

// Only a guard that found no transaction running owns one; an inner guard neither begins, commits
// nor rolls back.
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

void advisoryXactLock(Connection& c, int classId, int key) {
    // The lock is held until the surrounding transaction ends; outside a transaction it ends with
    // the statement.
    c.scalar(QStringLiteral("select pg_advisory_xact_lock(:a, :b)"),
             {{QStringLiteral("a"), classId}, {QStringLiteral("b"), key}});
}

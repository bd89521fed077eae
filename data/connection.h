#pragma once
#include "data/notices.h"
#include "data/rows.h"

#include <QByteArray>
#include <QList>
#include <QSet>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

class QSqlQuery;

// The server address used when the command line names none.
inline constexpr const char* kDefaultServer = "127.0.0.1";
inline constexpr const char* kDefaultDatabase = "mirta_erp";
// Environment variable that overrides the port 5432 (tests, demo cluster).
inline constexpr const char* kPortOverrideEnv = "TABEL_PGPORT";
// Environment variable naming the role to connect as instead of sys (tests, demo cluster); its
// password is then libpq's own: PGPASSWORD or the password file (~/.pgpass).
inline constexpr const char* kUserOverrideEnv = "TABEL_PGUSER";

// What the program hands libpq.
struct ConnectionParams {
    QString database = QString::fromLatin1(kDefaultDatabase);
    QString server = QString::fromLatin1(kDefaultServer);
    int port = 5432;
    QString user = QStringLiteral("sys");
    QString password = QStringLiteral("tumbrex");
    QString sslMode = QStringLiteral("allow");
    // A connection service of libpq (pg_service.conf). With one, only what is set above is handed
    // to libpq beside it: the service and libpq's environment and password file give the rest.
    QString service;
};
// Who works through a connection, for the change history the database keeps (db/upgrade.sql):
// given to every session right after it is made, also after a reconnect.
struct SessionIdentity {
    QString role;   // the role chosen at login; empty before it and in the commands without windows
    QString person; // the person's name, where the login knows it
    QString osUser; // the desk's user
    QString host;   // the desk
};
// The desk's user and host, no role yet.
SessionIdentity deskIdentity();

// The parameters for the two optional positional arguments (database, server): both take effect
// only when the server is given. The port comes from the environment override when it is set.
ConnectionParams connectionParams(const QString& database, const QString& server);
ConnectionParams connectionParams(const QStringList& positionalArgs);

// The connection service the program was started with (--service NAME), or none. While one is set,
// connectionParams() gives that service, with the database and the server of the command line
// when they are given (they take precedence over the service's, as libpq's own parameters do).
void useConnectionService(const QString& service);
const QString& connectionService();

// The program's connection to its PostgreSQL database, or (for the legacy import) to an ODBC
// data source. Every error becomes a DbError with the server's message.
class Connection {
public:
    enum class Driver {
        PostgreSQL, // ConnectionParams, reached through libpq
        Odbc, // "DSN=…;UID=…;PWD=…" (or "Data Source=…;User ID=…;Password=…") and the driver's own options
    };
    explicit Connection(Driver driver = Driver::PostgreSQL);
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Where a PostgreSQL connection goes.
    void setParams(const ConnectionParams& params) { params_ = params; }
    const ConnectionParams& params() const { return params_; }
    // The data source text of an ODBC connection, passed on to the driver.
    void setConnectionText(const QString& text) { text_ = text; }
    const QString& connectionText() const { return text_; }
    // Who works through it; applied to the open session at once and to every later one.
    void setIdentity(const SessionIdentity& who);
    const SessionIdentity& identity() const { return identity_; }

    void open();
    void close();
    // Open, or lost and to be made again at the next statement.
    bool isOpen() const;

    // The server session: a new number after every reconnect, so statements prepared on an older
    // session are prepared again.
    int session() const { return session_; }
    // Whether the connection broke and has not been made again yet.
    bool lost() const { return lost_; }

    // Every statement calls this first: after a loss it connects again (outside a transaction).
    // Throws DbError (ServerAway) when the server cannot be reached.
    void ensureReady();
    // Every failed statement calls this: when the connection itself has broken, throws DbError
    // (ConnectionLost the first time, ServerAway after) instead of the statement's error.
    // sqlState is the failed statement's SQLSTATE, when known.
    void noticeLoss(const QString& sqlState = {});

    QSqlDatabase& db() { return db_; }
    Driver driver() const { return driver_; }

    // Runs one statement; returns the number of rows it touched.
    int exec(const QString& sql, const QVariantMap& params = {});
    // First column of the first row (invalid when no row).
    QVariant scalar(const QString& sql, const QVariantMap& params = {});
    // Every row the statement returns, as values.
    Rows rows(const QString& sql, const QVariantMap& params = {});

    // The notices of what this connection's writes changed. announce() is called by a step after
    // its write: inside a transaction the notice waits for the outermost commit (and is dropped
    // by a rollback); outside one it goes at once.
    Notices& notices() { return notices_; }
    void announce(const Change& change);

    // Runs several statements separated by semicolons in ONE round trip, as one unit: inside the open
    // transaction, or else in a transaction of their own that the server rolls back as a whole when
    // any of them fails. Each statement sees what the ones before it wrote and what others committed
    // meanwhile (a lock taken by one statement protects what the next ones read). Values must be
    // written into the text (no parameters). Returns the fields of the first row of the last
    // statement as text (a NULL as a null QString; empty when it has no row). PostgreSQL only.
    QStringList runScript(const QString& statements);

    // One statement of runStatements: text with $1, $2, … for its values (a null QString is NULL).
    // A statement with a name is prepared once per session and kept under it (one name, one text).
    struct Statement {
        QByteArray name;
        QString text;
        QStringList values;
    };
    // Runs the statements in ONE round trip, as one unit like runScript (each sees what the ones
    // before it wrote; the first failure rolls all of them back), the named ones without being
    // parsed and planned again. Returns the first row of the last statement as runScript does.
    QStringList runStatements(const QList<Statement>& statements);

    void begin();
    void commit();
    void rollback();
    bool inTransaction() const { return txDepth_ > 0; }

private:
    void openOdbc();
    // Runs a statement on q, noticing a lost connection when it fails.
    void run(QSqlQuery& q, const QString& sql, const QVariantMap& params);
    // What every session of the program relies on, set right after connecting.
    void prepareSession();
    // Gives the session its identity (the history triggers read it).
    void tellIdentity();
    void connectToServer();
    bool linkBroken() const;
    // The client library's handle of the open session (throws when there is none).
    struct pg_conn* pgConnection();
    // Fails with the result's error (rolled back, a lost session noticed).
    [[noreturn]] void failWith(struct pg_result* r, struct pg_conn* pg);

    Driver driver_;
    QString name_;
    ConnectionParams params_;
    QString text_; // ODBC only
    SessionIdentity identity_ = deskIdentity();
    QSqlDatabase db_;
    int txDepth_ = 0;
    int session_ = 0;
    // Names prepared by runStatements on the session preparedSession_.
    QSet<QByteArray> prepared_;
    int preparedSession_ = -1;
    bool lost_ = false;
    Notices notices_;
    QList<Change> pending_; // announced inside the open transaction
    // Opened by open() and not closed since: a session that ends now was lost, not closed.
    bool wanted_ = false;
};

// Runs a sequence as one unit: commits on commit(), rolls back when left without it.
// Nested guards join the outer transaction.
class Transaction {
public:
    explicit Transaction(Connection& c);
    ~Transaction();
    Transaction(const Transaction&) = delete;
    Transaction& operator=(const Transaction&) = delete;
    void commit();

private:
    Connection& c_;
    bool outer_;
    bool done_ = false;
};

// Transaction-scoped advisory lock on a key (two integers); released at commit or rollback.
void advisoryXactLock(Connection& c, int classId, int key);

// The column of a month's day in a time-sheet row: "d1" … "d31". The one way a day reaches the
// text of a statement; throws DbError for any other day.
QString dayColumn(int day);

// Connecting through a libpq connection service (tabel --service NAME): who, where and how come
// from the service file and the password file, never from the built-in role and password; a
// refused login (password, TLS) is said in Russian, in the windows and in the commands alike.
#include "app/data_module.h"
#include "data/connection.h"
#include "data/db_error.h"
#include "tests/support/private_cluster.h"
#include "tests/support/processes.h"
#include "tests/support/test_support.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <gtest/gtest.h>
#include <optional>
#include <utility>
#include <vector>

namespace {
// The service file and the password file of one test, found through libpq's environment, which
// holds nothing else that could decide the connection; the environment and the run's service
// are given back afterwards.
class ServiceFiles {
public:
    // Every libpq variable that could choose the user, host, port, database, password, service or
    // TLS mode is saved and unset. After that, only the two files named below decide the
    // connection.
    ServiceFiles() {
        for (const char* name : {"PGSERVICEFILE", "PGPASSFILE", "PGPASSWORD", "PGUSER", "PGSERVICE", "PGSSLMODE",
                                 "PGHOST", "PGPORT", "PGDATABASE", "PGSSLROOTCERT"}) {
            // Stores whether the variable was set at all, so the destructor can tell an unset
            // variable from an empty one.
            saved_.emplace_back(name, qEnvironmentVariableIsSet(name) ? std::optional(qgetenv(name)) : std::nullopt);
            qunsetenv(name);
        }
        // Both files live in the temporary directory and need not exist yet, because service and
        // passwords write them later.
        qputenv("PGSERVICEFILE", path(QStringLiteral("pg_service.conf")).toLocal8Bit());
        qputenv("PGPASSFILE", path(QStringLiteral("pgpass")).toLocal8Bit());
    }
    ~ServiceFiles() {
        // The program's service is cleared before the environment is restored. The directory
        // itself goes only after this body, when dir_ is destroyed.
        useConnectionService({});
        for (const auto& [name, value] : saved_) {
            if (value)
                qputenv(name, *value);
            else
                qunsetenv(name);
        }
    }
    // Copying is forbidden because a copy would restore the environment a second time.
    ServiceFiles(const ServiceFiles&) = delete;
    ServiceFiles& operator=(const ServiceFiles&) = delete;

    QString path(const QString& file) const { return dir_.filePath(file); }
    // The service "plant" with these "key=value" lines, in place of any before.
    void service(const QStringList& lines) const {
        // Each call rewrites the whole file as one section named plant. An entry that holds
        // newlines, such as the server lines, becomes several lines of the file.
        write(QStringLiteral("pg_service.conf"), QStringLiteral("[plant]\n") + lines.join(u'\n') + u'\n');
    }
    // The password file with one line "host:port:database:user:password" (empty: no file).
    void passwords(const QString& line) const {
        // The old file is removed first, so an empty line leaves no password file at all.
        QFile::remove(path(QStringLiteral("pgpass")));
        if (!line.isEmpty())
            write(QStringLiteral("pgpass"), line + u'\n');
        // libpq reads no password file that others could read
        QFile::setPermissions(path(QStringLiteral("pgpass")), QFile::ReadOwner | QFile::WriteOwner);
    }

private:
    // If the open fails, ASSERT_TRUE returns only from this helper while the test goes on. The
    // text is written as UTF-8.
    void write(const QString& file, const QString& text) const {
        QFile f(path(file));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
        f.write(text.toUtf8());
    }

    QTemporaryDir dir_;
    std::vector<std::pair<const char*, std::optional<QByteArray>>> saved_;
};

// A login role of the test alone with the desks' rights (db/desk-role.sql gave them to tabel_desk
// in the template database), dropped at the end.
class DeskLogin {
public:
    // The role name carries the process id, so separate test processes do not share a role. The
    // password holds a space and a colon to exercise escaping in the password file.
    DeskLogin()
        : name_(QStringLiteral("tabel_service_%1").arg(QCoreApplication::applicationPid())),
          password_(QStringLiteral("Пароль 1:2")) {
        auto admin = connectToCluster(QStringLiteral("postgres"));
        // Any role left by an earlier run is dropped first.
        admin->exec(QStringLiteral("drop role if exists %1").arg(name_));
        // Name and password are pasted into the SQL text, which works because the name is only
        // letters, digits and underscores and the password has no quote.
        admin->exec(QStringLiteral("create role %1 login password '%2' in role tabel_desk").arg(name_, password_));
    }
    ~DeskLogin() {
        try {
            connectToCluster(QStringLiteral("postgres"))->exec(QStringLiteral("drop role if exists %1").arg(name_));
        } catch (const DbError&) {
            // a session still open keeps it; the next run drops it first
        }
    }
    DeskLogin(const DeskLogin&) = delete;
    DeskLogin& operator=(const DeskLogin&) = delete;
    const QString& name() const { return name_; }
    // Its password as a line of the password file writes it (':' and '\' escaped).
    QString passwordInFile() const { return QString(password_).replace(u':', QStringLiteral("\\:")); }
    const QString& password() const { return password_; }

private:
    QString name_;
    QString password_;
};

// The port the test run is given through kPortOverrideEnv.
QString port() { return qEnvironmentVariable(kPortOverrideEnv); }

// Connects as the program does with the run's service; the session's user, database and whether
// it is encrypted, or the refusal.
struct Attempt {
    QString user, database;
    bool encrypted = false;
    QString refusal;
    bool refusedLogin = false;
};
// Connects with parameters built from an empty argument list. Any DbError is kept as the refusal
// text and kind instead of failing the test.
Attempt connectThroughService() {
    Attempt o;
    Connection c;
    c.setParams(connectionParams(QStringList{}));
    try {
        c.open();
        const Rows r = c.rows(QStringLiteral(
            "select session_user::text as who, current_database()::text as db, "
            "coalesce((select ssl from pg_stat_ssl where pid = pg_backend_pid()), false)::int as encrypted"));
        o.user = r.first().text(QStringLiteral("who"));
        o.database = r.first().text(QStringLiteral("db"));
        o.encrypted = r.first().integer(QStringLiteral("encrypted")) == 1;
    } catch (const DbError& e) {
        o.refusal = e.text();
        // Separates a refused login from other failures, such as a server that cannot be reached.
        o.refusedLogin = e.kind() == DbError::Kind::LoginRefused;
    }
    return o;
}
} // namespace

TEST(ConnectionService, WhoAndWhereComeFromTheServiceAndThePasswordFile) {
    TestDb db;
    DeskLogin login;
    ServiceFiles files;
    // Three service lines joined by newlines into one list entry.
    const QString server = QStringLiteral("host=127.0.0.1\nport=%1\ndbname=%2").arg(port(), db.name());
    const QString user = QStringLiteral("user=") + login.name();
    const QString rightPassword =
        QStringLiteral("127.0.0.1:%1:*:%2:%3").arg(port(), login.name(), login.passwordInFile());
    const QString wrongPassword = QStringLiteral("127.0.0.1:%1:*:%2:tumbrex").arg(port(), login.name());
    struct Case {
        const char* what;
        QStringList service;
        QString passwordFile;
        const char* refusal; // empty: connects as the service's user to its database
    } cases[] = {
        {"the password from the password file", {server, user, "sslmode=disable"}, rightPassword, ""},
        {"the password from the service", {server, user, "password=" + login.password()}, "", ""},
        {"a wrong password", {server, user}, wrongPassword, "Сервер базы данных не принял пароль"},
        {"no password anywhere", {server, user}, "", "Сервер базы данных требует пароль, а он не задан"},
        {"TLS required of a server without it",
         {server, user, "sslmode=require"},
         rightPassword,
         "Сервер базы данных не поддерживает защищённое подключение (SSL/TLS)"},
    };
    // Set once for all cases. Each case rewrites both files before its own attempt.
    useConnectionService(QStringLiteral("plant"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        files.service(c.service);
        files.passwords(c.passwordFile);
        const Attempt o = connectThroughService();
        if (*c.refusal == 0) {
            EXPECT_EQ(o.refusal, "");
            EXPECT_EQ(o.user, login.name());
            EXPECT_EQ(o.database, db.name());
        } else {
            EXPECT_TRUE(o.refusedLogin);
            EXPECT_TRUE(o.refusal.startsWith(QString::fromUtf8(c.refusal))) << o.refusal.toStdString();
        }
    }
}

TEST(ConnectionService, TheWindowsConnectThroughItAndSayARefusedPassword) {
    DeskLogin login;
    ServiceFiles files;
    for (const bool rightPassword : {true, false}) {
        SCOPED_TRACE(rightPassword ? "right password" : "wrong password");
        // The callback receives the harness's test database, so the service can name it, and
        // prepares the files and the service for the harness's connection.
        AppHarness h(true, [&](TestDb& db) {
            files.service({QStringLiteral("host=127.0.0.1"), QStringLiteral("port=") + port(),
                           QStringLiteral("dbname=") + db.name(), QStringLiteral("user=") + login.name()});
            // Host, port and database are wildcards, so only the user has to match. The wrong
            // round writes "x" as the password.
            files.passwords(QStringLiteral("*:*:*:%1:%2")
                                .arg(login.name(), rightPassword ? login.passwordInFile() : QStringLiteral("x")));
            useConnectionService(QStringLiteral("plant"));
        });
        if (rightPassword) {
            ASSERT_TRUE(h.connected) << h.messenger.texts().join('\n').toStdString();
            EXPECT_EQ(h.forms->DataModule6->ADO_DB.scalar(QStringLiteral("select session_user::text")).toString(),
                      login.name());
        } else {
            EXPECT_FALSE(h.connected);
            ASSERT_EQ(h.messenger.messages.size(), 1u);
            // The refusal follows the general no-connection message and a blank line.
            EXPECT_TRUE(h.messenger.messages[0].text.startsWith(
                QStringLiteral("Подключение к БД отсутсвует!!!\n\nСервер базы данных не принял пароль")))
                << h.messenger.messages[0].text.toStdString();
        }
        // Cleared after each round, so the next harness does not inherit the service.
        useConnectionService({});
    }
}

TEST(ConnectionService, TheCommandsTakeIt) {
    TestDb db;
    DeskLogin login;
    ServiceFiles files;
    files.service({QStringLiteral("host=127.0.0.1"), QStringLiteral("port=") + port(),
                   QStringLiteral("dbname=") + db.name(), QStringLiteral("user=") + login.name()});
    // The command names the service with --service rather than through useConnectionService.
    const QStringList line{QStringLiteral("month"),     QStringLiteral("status"), QStringLiteral("--month"),
                           QStringLiteral("3"),         QStringLiteral("--year"), QStringLiteral("2024"),
                           QStringLiteral("--service"), QStringLiteral("plant")};
    files.passwords(QStringLiteral("*:*:*:%1:%2").arg(login.name(), login.passwordInFile()));
    // Exit code 0 means success. A refused password gives exit code 1 with the reason on stderr.
    const ProcessRun right = runProcess(QStringLiteral(TABEL_BINARY), line);
    EXPECT_EQ(right.exitCode, 0) << right.err.toStdString();
    files.passwords(QStringLiteral("*:*:*:%1:x").arg(login.name()));
    const ProcessRun wrong = runProcess(QStringLiteral(TABEL_BINARY), line);
    EXPECT_EQ(wrong.exitCode, 1);
    EXPECT_TRUE(wrong.err.contains(QStringLiteral("Сервер базы данных не принял пароль"))) << wrong.err.toStdString();
}

TEST(ConnectionService, TlsRequiredOfAServerWithASelfSignedCertificate) {
    // A cluster of its own that accepts only TLS sessions and has its own server certificate.
    PrivateCluster cluster(PrivateCluster::Tls::Required);
    ASSERT_TRUE(cluster.ready()) << cluster.failure().toStdString();
    ServiceFiles files;
    // A certificate the server does not have, which cannot vouch for it.
    const QString stranger = files.path(QStringLiteral("stranger.crt"));
    QProcess openssl;
    openssl.start(QStringLiteral("openssl"), {"req", "-new", "-x509", "-days", "2", "-nodes", "-subj", "/CN=127.0.0.1",
                                              "-keyout", files.path(QStringLiteral("stranger.key")), "-out", stranger});
    ASSERT_TRUE(openssl.waitForFinished(60000));
    ASSERT_EQ(openssl.exitCode(), 0) << openssl.readAllStandardError().toStdString();
    // The password file line for the user sys on this cluster's port.
    files.passwords(QStringLiteral("127.0.0.1:%1:*:sys:tumbrex").arg(cluster.port()));
    const QString server = QStringLiteral("host=127.0.0.1\nport=%1\ndbname=%2\nuser=sys")
                               .arg(cluster.port())
                               .arg(PrivateCluster::database());
    struct Case {
        const char* what;
        QString tls;
        const char* refusal; // empty: an encrypted session
    } cases[] = {
        {"required", "sslmode=require", ""},
        {"the certificate checked", "sslmode=verify-full\nsslrootcert=" + cluster.serverCertificate(), ""},
        {"the certificate not trusted", "sslmode=verify-full\nsslrootcert=" + stranger,
         "Защищённое подключение (SSL/TLS) к серверу базы данных не установлено"},
        {"without TLS", "sslmode=disable", "Сервер базы данных принимает только защищённые подключения"},
    };
    useConnectionService(QStringLiteral("plant"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        files.service({server, c.tls});
        const Attempt o = connectThroughService();
        if (*c.refusal == 0) {
            EXPECT_EQ(o.refusal, "");
            // Taken from pg_stat_ssl for the session's own backend.
            EXPECT_TRUE(o.encrypted);
            EXPECT_EQ(o.database, PrivateCluster::database());
        } else {
            EXPECT_TRUE(o.refusedLogin);
            EXPECT_TRUE(o.refusal.startsWith(QString::fromUtf8(c.refusal))) << o.refusal.toStdString();
        }
    }
}

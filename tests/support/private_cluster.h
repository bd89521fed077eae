#pragma once
#include <QString>
#include <QTemporaryDir>

// A PostgreSQL cluster of one test alone, with a database loaded from db/schema.sql and the desks'
// role of db/desk-role.sql: the test may stop and start its server under a running program, or have
// it take only encrypted connections, without touching the shared test cluster.
class PrivateCluster {
public:
    enum class Tls {
        Off,      // connections over TCP without a password
        Required, // TCP only with TLS (a self-signed certificate, serverCertificate()) and a password
    };
    explicit PrivateCluster(Tls tls = Tls::Off);
    ~PrivateCluster();
    PrivateCluster(const PrivateCluster&) = delete;
    PrivateCluster& operator=(const PrivateCluster&) = delete;

    bool ready() const { return ready_; }
    const QString& failure() const { return failure_; }
    int port() const { return port_; }
    static QString database() { return QStringLiteral("tabel_private"); }
    // The server's self-signed certificate (PEM), to trust it with sslrootcert; Tls::Required only.
    QString serverCertificate() const { return dir_.path() + QStringLiteral("/data/server.crt"); }

    bool stop();
    bool start();

private:
    bool run(const QString& script);

    QTemporaryDir dir_;
    int port_ = 0;
    bool ready_ = false;
    QString failure_;
};

#pragma once
#include <QString>
#include <QTemporaryDir>

// A PostgreSQL cluster of one test alone, with a database loaded from db/schema.sql: the test may
// stop and start its server under a running program without touching the shared test cluster.
class PrivateCluster {
public:
    PrivateCluster();
    ~PrivateCluster();
    PrivateCluster(const PrivateCluster&) = delete;
    PrivateCluster& operator=(const PrivateCluster&) = delete;

    bool ready() const { return ready_; }
    const QString& failure() const { return failure_; }
    int port() const { return port_; }
    static QString database() { return QStringLiteral("tabel_private"); }

    bool stop();
    bool start();

private:
    bool run(const QString& script);

    QTemporaryDir dir_;
    int port_ = 0;
    bool ready_ = false;
    QString failure_;
};

#include "tests/support/fresh_database.h"

#include "data/db_error.h"

std::unique_ptr<Connection> connectToCluster(const QString& database) {
    // The cluster's superuser, whatever role or service the program's own connections take.
    ConnectionParams p;
    p.database = database;
    p.server = QStringLiteral("127.0.0.1");
    const QByteArray port = qgetenv(kPortOverrideEnv);
    if (port.toInt() > 0)
        p.port = port.toInt();
    auto c = std::make_unique<Connection>();
    c->setParams(p);
    c->open();
    return c;
}

QString programRole() {
    const QString user = connectionParams(QString(), QString()).user;
    return user.isEmpty() ? QStringLiteral("sys") : user;
}

FreshDatabase::FreshDatabase(const QString& name) : name_(name) {
    auto admin = connectToCluster(QStringLiteral("postgres"));
    admin->exec(QStringLiteral("drop database if exists %1 with (force)").arg(name_));
    admin->exec(QStringLiteral("create database %1 template tabel_template").arg(name_));
}

FreshDatabase::~FreshDatabase() {
    if (kept_)
        return;
    try {
        connectToCluster(QStringLiteral("postgres"))
            ->exec(QStringLiteral("drop database if exists %1 with (force)").arg(name_));
    } catch (const DbError&) {
        // A cluster that is away cannot drop it; the next database of this name replaces it.
    }
}

ConnectedDataModule::ConnectedDataModule(const QString& database) {
    ADO_DB.setParams(connectionParams(database, QStringLiteral("127.0.0.1")));
    ADO_DB.open();
}

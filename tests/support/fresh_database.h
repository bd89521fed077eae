#pragma once
// What the tests and the benchmarks share to reach the local cluster (scripts/db): a connection
// to one of its databases, a fresh database copied from its template database (db/schema.sql),
// and the data module connected as the program holds it after start-up. No test framework here:
// the benchmarks link it too.
#include "app/data_module.h"
#include "data/connection.h"

#include <QString>
#include <QStringList>
#include <memory>

// An open connection to a database of the local cluster, as its superuser.
std::unique_ptr<Connection> connectToCluster(const QString& database);

// The role the program's connections log in as: sys, or the one TABEL_PGUSER names (the desks'
// role of db/desk-role.sql, for a run of the tests with only its rights).
QString programRole();

// A database copied from the cluster's template database, dropped (with any session still on it)
// when this object goes. A leftover of the same name is dropped first. Throws DbError when the
// cluster cannot make it.
class FreshDatabase {
public:
    explicit FreshDatabase(const QString& name);
    ~FreshDatabase();
    FreshDatabase(const FreshDatabase&) = delete;
    FreshDatabase& operator=(const FreshDatabase&) = delete;

    const QString& name() const { return name_; }
    // The two positional command-line arguments that reach this database.
    QStringList args() const { return {name_, QStringLiteral("127.0.0.1")}; }
    // Leaves the database on the cluster, for a look at it afterwards.
    void keep() { kept_ = true; }

private:
    QString name_;
    bool kept_ = false;
};

// The data module connected to a database of the local cluster.
class ConnectedDataModule : public TDataModule6 {
public:
    explicit ConnectedDataModule(const QString& database);
};

#pragma once
// The legacy import against real data sources: the legacy desktop database is an SQLite file reached
// through the SQLite ODBC driver (tables and column types as the legacy database declares them), the
// target is a PostgreSQL database reached through the PostgreSQL ODBC driver, both named in an
// odbc.ini of the test's own (ODBCSYSINI/ODBCINI). The shift records come from the table "smena" of
// the program's database, read through the program's own connection.
#include "data/connection.h"
#include "tests/support/test_support.h"

#include <QString>
#include <QStringList>
#include <QVariantList>
#include <gtest/gtest.h>
#include <memory>

// Defines the data sources "Tabel" and "Tabel_PgSQL" for this test process (once: the driver
// manager keeps what it read first).
void useTestDataSources();
// The database that "Tabel_PgSQL" names, and the SQLite file behind "Tabel".
QString importTargetName();
QString legacyFilePath();

// A connection of the given driver and text, opened.
std::unique_ptr<Connection> openConnection(Connection::Driver driver, const QString& text);

// Inserts rows (values in the order of the columns) with bound values.
void insertRows(Connection& c, const QString& table, const QStringList& columns, const std::vector<QVariantList>& rows);

// Every row of a statement, each row's columns joined by '|', NULL shown as "NULL".
QStringList readRows(Connection& c, const QString& sql);

class LegacyImportFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Fills the legacy file with the fixture rows (or leaves a table empty), and the program's
    // database with the legacy shift records.
    void fillLegacy(const QStringList& emptyTables = {});
    void addLegacyRows(const QString& table, const QStringList& columns, const std::vector<QVariantList>& rows);
    // Rows that are in the targets before the import: one to be cleared in each, and rows with
    // keys 0 and -1 that the clearing leaves.
    void fillTargetsBefore();

    // Runs the whole import over the two data sources and the given program connection
    // (the program's database when none); the progress texts are kept in progress.
    void runImport(Connection* mainConnection = nullptr);

    TestDb db;                          // the program's database
    std::unique_ptr<Connection> main;   // the program's own connection to it
    std::unique_ptr<Connection> target; // checks what reached the target (libpq, not ODBC)
    std::unique_ptr<Connection> legacy; // the legacy file, through ODBC
    QStringList progress;
};

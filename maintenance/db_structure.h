#pragma once
#include <QString>
#include <QStringList>
#include <vector>

class Connection;

// An index db/upgrade.sql makes: only speeds the program up, so a plant's database may lack it.
struct OptionalIndex {
    QString name;      // without its schema: the index goes into the schema of its table
    QString table;     // schema.table
    QString statement; // CREATE INDEX IF NOT EXISTS …
    // The name the catalog knows it by (schema.name).
    QString qualifiedName() const;
};

// The indexes of an upgrade file's text: the rows of its index list (['name', 'schema.table',
// '(columns)']) and any CREATE INDEX IF NOT EXISTS statement of its own, commented-out lines left out.
std::vector<OptionalIndex> parseOptionalIndexes(const QString& upgradeSql);
// Those of the db/upgrade.sql this program was built with.
const std::vector<OptionalIndex>& optionalIndexes();

// The optional indexes the database lacks, by qualified name, in the file's order. One catalog
// query: cheap enough to run at every login.
QStringList missingOptionalIndexes(Connection& connection);

// What to tell an administrator at login when the database lacks optional indexes: how many, and
// the menu item that makes them. Empty when none is missing, or when the catalog cannot be read
// (the notice is a hint; the program works either way).
QString optionalIndexNotice(Connection& connection);

// The database structure command: makes every optional index the database lacks, each on its own
// (a refused one does not keep the others from being made). Returns what to tell the maintainer:
// which indexes it made, or that there was nothing to make. When any index could not be made,
// throws a DbError that says the structure command failed, why, and what it did make.
QString runDbStructure(Connection& connection);

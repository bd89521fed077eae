#pragma once
#include "data/connection.h"

#include <QString>
#include <functional>
#include <vector>

// The two ODBC data sources of the transfer: the legacy desktop database with its stored
// password, and the PostgreSQL database that receives the rows (its password is kept in the
// data source).
inline constexpr const char* kLegacySourceText =
    "Provider=MSDASQL.1;Password=qolvadesp;Persist Security Info=True;Data Source=Tabel";
inline constexpr const char* kImportTargetText =
    "Provider=MSDASQL.1;Persist Security Info=False;User ID=sys;Data Source=Tabel_PgSQL";

// Both data sources, opened (a DbError when one cannot be).
struct ImportDataSources {
    ImportDataSources();
    Connection MSA{Connection::Driver::Odbc};   // the legacy database
    Connection PGSQL{Connection::Driver::Odbc}; // the target
};

// How a field travels from the source row to the target row. A value that does not convert
// (text in a number field, a fraction in an integer field, a number beyond the target column, a
// NULL where the target needs a value) stops the step.
enum class FieldAs {
    Integer,  // NULL arrives as 0 unless the field is required
    Text,     // NULL stays NULL
    Float,    // NULL arrives as 0 unless the field is required
    Date,     // the calendar day of a date or date-time; NULL stays NULL
    DateTime, // NULL stays NULL
};

struct ImportField {
    const char* name;
    FieldAs as;
    // A key, or part of the time-sheet row's key: 0 there names another row (for a key, one the
    // clearing keeps), so a NULL is refused; as it is where the target column does not take one.
    bool required = false;
};

struct ImportStep {
    const char* source;      // table of the source, as the progress label names it
    bool fromMainConnection; // read through the program's own connection, not the legacy source
    const char* target;      // table that is cleared and refilled
    const char* orderBy;     // sort column of the source; nullptr: the source's own order
    std::vector<ImportField> fields;
};

// The seven steps, in the order they run.
const std::vector<ImportStep>& legacyImportSteps();

// "<table>: k из N записей"
QString importProgressText(const QString& source, int done, int total);

// Replaces the contents of the seven target tables with the rows of the legacy database.
// Before anything is cleared every source and every target is checked; a step that fails later
// (a value that does not convert, a row the target refuses) is one transaction on the target:
// it leaves its table as it was and stops the import with a DbError naming the table, the row
// and the value; steps done before stay done.
class LegacyImport {
public:
    // legacy: the legacy source; target: the database written; main: the program's connection,
    // which supplies the shift records.
    LegacyImport(Connection& legacy, Connection& target, Connection& main);

    // Receives the progress label text: after the last row of a step and otherwise at most
    // every 100 ms, so that repainting costs nothing next to the copying.
    std::function<void(const QString&)> progress;

    // Rows sent to the target in one statement.
    int batchSize = 5000;

    void run();
    void runStep(const ImportStep& step);

    // Refuses (DbError, "Импорт не начат…", every problem on a line of its own) unless every
    // source can be read and has the fields its step copies, and every target is a table (or a
    // view) that takes deletes and inserts from this login and has the columns its step writes.
    void checkBeforeClearing();

    // Refuses (DbError) when the shift records' source, as the program's connection resolves
    // the unqualified name, is the very table the last step clears.
    void checkShiftSource();

private:
    Connection& legacy_;
    Connection& target_;
    Connection& main_;
};

// Moves the key generator of the table's "id" column past the largest key in the table, so the
// next row added with a generated key does not collide. Tables whose key has no generator (a view,
// a plain integer column) are left alone.
void moveKeyGeneratorPastKeys(Connection& c, const QString& table);

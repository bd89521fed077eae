#pragma once

class Connection;

// The one statement of the database structure command: the index the shift log reads by (date
// and shift). Creating it when it is there already does nothing, and it changes no row.
inline constexpr const char* kDbStructStatement =
    "create index if not exists smena_data_smena on accounts_dep.smena (data, smena)";

// Runs the statement on the program's connection. A refusal comes back as a DbError that says the
// structure command failed, so the maintainer who ran it sees why.
void runDbStructure(Connection& connection);

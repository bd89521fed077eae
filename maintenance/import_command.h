#pragma once
#include "app/subcommand.h"

// `tabel import [database server]`: the legacy import without windows or login. The database and
// server are the usual positional arguments (the program's own connection, which supplies the
// shift records); the progress goes to the error stream line by line, and a failure ends with its
// text and a non-zero result.
const Subcommand& importSubcommand();

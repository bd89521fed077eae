#pragma once
#include "app/subcommand.h"

// `tabel timesheet <piecework|household|average|general|shifts> --month M --year Y --out FILE
// [database server]`: the month's time sheet as its window exports it (FILE.xlsx), or for shifts
// also as its window prints it (FILE.pdf), without windows and without a login.
const Subcommand& timesheetSubcommand();

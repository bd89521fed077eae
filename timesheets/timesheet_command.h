#pragma once
#include <QString>

// `tabel timesheet <piecework|household|average|general|shifts> --month M --year Y --out FILE
// [database server]`: the month's time sheet as its window exports it (FILE.xlsx), or for shifts
// also as its window prints it (FILE.pdf), without windows and without a login. argv[1] is
// "timesheet". Makes its own windowless application object. Progress and errors go to stderr;
// returns the exit code (0 done, 1 failed, 2 wrong command line).
int timesheetCommand(int argc, char** argv);

// The lines `tabel --help` shows for the command.
QString timesheetCommandHelp();

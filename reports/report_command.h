#pragma once
// The headless "tabel report" command: a period report written to a PDF or .xlsx file with the
// layouts and steps of the summary reports window, without windows and without a login.

// Lines of "tabel --help" for the command.
extern const char* const kReportCommandHelp;

// argv[1] is "report". Makes its own (windowless) application object. Returns the exit code: 0 on
// success; 2 for a wrong command line; 1 for a failure, with the error text on stderr.
int reportCommand(int argc, char** argv);

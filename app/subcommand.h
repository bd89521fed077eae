#pragma once
#include <QCommandLineOption>
#include <QCommandLineParser>
#include <QList>
#include <QString>
#include <QStringList>

class ExcelApp;
class QTextStream;
struct Subcommand;

// What a headless command's run function is given: its line, parsed, and the stream its progress
// and errors go to.
struct CommandLine {
    const Subcommand& command;
    const QCommandLineParser& parser;
    // The positional arguments after the command's words, at most as many as it declares.
    QStringList positional;
    QTextStream& err;

    QString value(const QString& option) const;
    // The option's value as a number within [low, high]; 0 with the reason set in why when it is
    // missing, not a number or out of bounds.
    int boundedValue(const QString& option, int low, int high, QString& why) const;
    // A wrong line found by the command itself: says why and how the line goes; the exit code 2.
    int wrong(const QString& reason) const;
};

// A headless command, "tabel <words> [options] [positional]": runs without windows and without a
// login. Exit codes: 0 done; 1 failed, with the reason on the error stream; 2 a wrong command line,
// with the reason and the command's usage.
struct Subcommand {
    // The words that select it: "report", "timesheet nomenclature".
    QString words;
    // Its options, each taking a value (the value names are those of the help).
    QList<QCommandLineOption> options;
    // Names of its positional arguments, in order; more than these is a wrong line.
    QStringList positional;
    // Its lines of "tabel --help": the synopsis, then what it does, indented as the others.
    QString help;
    // The reports' fonts and the PDF writer need a (windowless) GUI application.
    bool needsGui = false;
    // Runs the parsed line; the exit code. A DbError or other exception that escapes it ends
    // the command with its text and the code 1.
    int (*run)(const CommandLine& line) = nullptr;

    // Whether a process's arguments (after the program's name) select the command.
    bool matches(const QStringList& args) const;
};

// What "--service ИМЯ" does, for the help of the program and of every command (which all take it).
QString serviceHelp();

// Parses args, the arguments after the command's words, and runs the command. Wrong lines and
// failures are said on err.
int runSubcommand(const Subcommand& command, const QStringList& args, QTextStream& err);

// Writes the workbook a headless command made to out and says so on err ("записано: <full path>",
// or why it could not be written); the command's exit code, 0 or 1.
int saveCommandWorkbook(const ExcelApp& book, const QString& out, QTextStream& err);

#pragma once
#include <QString>
#include <QStringList>

class QTextStream;

// `tabel import [database server]`: the legacy import without windows or login. The database and
// server are the usual positional arguments (the program's own connection, which supplies the
// shift records); the progress goes to err line by line, and a failure ends with its text and a
// non-zero result.
int runImportCommand(const QStringList& positionalArgs, QTextStream& err);

// The lines of `tabel --help` for the import and the maintainer's switch.
QString importCommandHelp();

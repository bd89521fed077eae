#pragma once
#include <QStringList>

class QTextStream;

// `tabel timesheet nomenclature --month M --year Y --out FILE.xlsx [database server]`: writes the
// average-piecework sheet by nomenclature group of a month into a workbook, without windows and
// without a login. args are the words after "nomenclature". Progress and errors go to err; the
// result is the process's exit code (0 done, 1 failed, 2 wrong arguments).
int runNomenclatureSheetCommand(const QStringList& args, QTextStream& err);

// The lines `tabel --help` shows for the command.
QString nomenclatureSheetCommandHelp();

#pragma once
#include "app/subcommand.h"

// `tabel timesheet nomenclature --month M --year Y --out FILE.xlsx [database server]`: writes the
// average-piecework sheet by nomenclature group of a month into a workbook, without windows and
// without a login. Progress and errors go to the command's error stream.
const Subcommand& nomenclatureSheetSubcommand();

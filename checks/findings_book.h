#pragma once
#include "checks/month_checks.h"

#include <vector>

class ExcelApp;
class ExcelExport;

// Writes the findings of a month into a workbook the export has opened: the title, the column
// titles (the header row), one line per finding. False when a write failed (already said).
bool writeFindingsBook(ExcelExport& excel, ExcelApp& book, const std::vector<Finding>& findings, int month, int year);

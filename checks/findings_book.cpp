/*
 * Lays out the findings on sheet 1, with columns numbered from 1. The book's title is in row 1,
 * the column titles are in row 2 and marked as the header row, and findings follow one per row
 * from row 3. Any write that returns -1 stops the layout and yields false.
 */
#include "checks/findings_book.h"

#include "reports/excel_export.h"

bool writeFindingsBook(ExcelExport& excel, ExcelApp& book, const std::vector<Finding>& findings, int month, int year) {
    auto ok = [](int result) { return result != -1; };
    if (!ok(excel.ExcelWrite(1, 1, 1, checksBookTitle(month, year), false, false, true, book)))
        return false;
    const QStringList titles = findingColumns();
    for (int c = 0; c < titles.size(); ++c)
        if (!ok(excel.ExcelWrite(1, c + 1, 2, titles[c], false, true, true, book)))
            return false;
    excel.ExcelHeaderRow(1, 2, book);
    // Findings start below the title row and the header row.
    int row = 3;
    for (const Finding& f : findings) {
        const QStringList cells = findingCells(f);
        for (int c = 0; c < cells.size(); ++c) {
            const int column = c + 1;
            bool written = false;
            // The worker's number and the shift stay numbers; everything else is text as shown.
            if ((c == 2 || c == 4) && !cells[c].isEmpty())
                written = ok(excel.ExcelWriteNumber(1, column, row, cells[c].toDouble(), cells[c], true, false, book,
                                                    QStringLiteral("0")));
            else
                written = ok(excel.ExcelWrite(1, column, row, cells[c], true, true, false, book));
            if (!written)
                return false;
        }
        ++row;
    }
    return true;
}

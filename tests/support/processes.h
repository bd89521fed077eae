#pragma once
// Other programs a test runs: the program's own binary for its commands without windows, and
// pdftotext to read back what a report printed.
#include <QString>
#include <QStringList>

struct ProcessRun {
    int exitCode = -1; // -1: crashed or did not finish (the test has failed then)
    QString out;
    QString err;
};

// Runs a program to its end (two minutes at the most) and keeps what it wrote.
ProcessRun runProcess(const QString& program, const QStringList& args);

// The text of a PDF file as pdftotext lays it out, a form feed between pages; empty when it
// cannot be read.
QString pdfText(const QString& path);

// What a command without windows wrote, as text to compare: a workbook's cells (xlsx_reader.h's
// cellTexts, or the reason it cannot be read) or a PDF's text.
QString outputText(const QString& path);

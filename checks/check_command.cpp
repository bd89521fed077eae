/*
 * Runs every month check from the command line, with no window and no login. It reads and bounds
 * --month and --year, requires any --out to name an .xlsx workbook, and opens a connection from
 * the positional database and server. It then collects the findings with checkMonth. When --out is
 * given, the workbook is written and saved before anything is printed. The table goes to standard
 * output and the counts to the error stream, so a script can judge the run by its exit code alone.
 */
#include "checks/check_command.h"

#include "app/subcommand.h"
#include "checks/findings_book.h"
#include "checks/month_checks.h"
#include "data/connection.h"
#include "reports/headless_output.h"

#include <QTextStream>
#include <algorithm>

namespace {
// Exit code of a month with findings: told apart from a failure (1) and a wrong line (2).
constexpr int kFound = 3;

// The findings as columns padded to their widest cell, the titles first.
void printTable(QTextStream& out, const std::vector<Finding>& findings) {
    // The titles are the first line, so the widths are measured over titles and cells alike and
    // the titles print first.
    std::vector<QStringList> lines{findingColumns()};
    for (const Finding& f : findings)
        lines.push_back(findingCells(f));
    // There is one width per title column, so findingCells must never return more cells than
    // findingColumns has titles; both give eight here.
    std::vector<qsizetype> widths(static_cast<size_t>(lines.front().size()), 0);
    for (const QStringList& l : lines)
        for (qsizetype c = 0; c < l.size(); ++c)
            widths[static_cast<size_t>(c)] = std::max(widths[static_cast<size_t>(c)], l[c].size());
    for (const QStringList& l : lines) {
        QString text;
        for (qsizetype c = 0; c < l.size(); ++c)
            text += c + 1 < l.size() ? l[c].leftJustified(widths[static_cast<size_t>(c)]) + QStringLiteral("  ") : l[c];
        // trimmed removes the padding left at the end of a line whose last cells are empty.
        out << text.trimmed() << '\n';
    }
}

int run(const CommandLine& line) {
    QString why;
    // boundedValue reports a problem through why rather than through its result, so why is tested
    // after each call.
    const int month = line.boundedValue(QStringLiteral("month"), 1, 12, why);
    if (!why.isEmpty())
        return line.wrong(why);
    // why is still empty here, because a non-empty one already returned above.
    const int year = line.boundedValue(QStringLiteral("year"), 1900, 9999, why);
    if (!why.isEmpty())
        return line.wrong(why);
    const QString outFile = line.value(QStringLiteral("out"));
    // An --out that was given but does not end in .xlsx is a wrong command line (exit 2), rejected
    // before any database work.
    if (line.parser.isSet(QStringLiteral("out")) && !outFile.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive))
        return line.wrong(QStringLiteral("--out: книга .xlsx, а не %1").arg(outFile));

    Connection connection;
    connection.setParams(connectionParams(line.positional));
    connection.open();
    const std::vector<Finding> findings = checkMonth(connection, year, month);

    // The workbook step runs only when an output file was named.
    if (!outFile.isEmpty()) {
        StderrMessenger messenger;
        FileSpreadsheetApp app(outFile);
        ExcelApp book;
        // The workbook goes to outFile through FileSpreadsheetApp, and its messages go to the
        // error stream.
        ExcelExport excel(ExcelExport::Variant::Formatted, messenger, &app);
        // A failed open or write returns 1, the failure code, before the table is printed.
        if (excel.ExcelOpen(QString(), book, checksBookTitle(month, year)) == -1 ||
            !writeFindingsBook(excel, book, findings, month, year))
            return 1;
        if (saveCommandWorkbook(book, outFile, line.err) != 0)
            return 1;
    }
    // The month is padded to two digits, so month 3 becomes "03" followed by a dot and the year.
    const QString label = QStringLiteral("%1.%2").arg(month, 2, 10, QChar(u'0')).arg(year);
    if (findings.empty()) {
        line.err << QStringLiteral("За %1 замечаний нет").arg(label) << Qt::endl;
        return 0;
    }
    // Only the table goes to standard output, so a script that redirects it gets just the
    // findings, with the counts kept on the error stream.
    QTextStream out(stdout);
    printTable(out, findings);
    out.flush();
    line.err << QStringLiteral("За %1 замечаний: %2").arg(label).arg(findings.size()) << '\n'
             << findingsSummary(findings) << Qt::endl;
    return kFound;
}
} // namespace

const Subcommand& checkSubcommand() {
    // The command is built once, on the first call. Its option names must match the names run
    // reads: month, year and out.
    static const Subcommand command{
        QStringLiteral("check"),
        {QCommandLineOption(QStringLiteral("month"), QString(), QStringLiteral("M")),
         QCommandLineOption(QStringLiteral("year"), QString(), QStringLiteral("Y")),
         QCommandLineOption(QStringLiteral("out"), QString(), QStringLiteral("ФАЙЛ.xlsx"))},
        {QStringLiteral("database"), QStringLiteral("server")},
        QStringLiteral("  tabel check --month M --year Y [--out ФАЙЛ.xlsx] [<база> <сервер>]\n"
                       "      Проверка месяца перед расчётом: день больше 24 часов, табель не равен записям, записи\n"
                       "      не приняты, повторы, цены не по прейскуранту, покраска без цвета, брак больше изделий,\n"
                       "      работники, расценки и изделия, которых нет в справочниках, ср. сдельная без сделки\n"
                       "      или не рассчитанная.\n"
                       "      Замечания — таблицей на экран (и в книгу). Код выхода: 0 замечаний нет, 3 есть,\n"
                       "      1 ошибка, 2 неверная команда. Без входа в программу.\n"),
        false,
        run};
    return command;
}

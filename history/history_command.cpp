/*
 * Reads a period's change history from the database and writes it to a workbook file, with no
 * window and no login. `run` checks its options in order: `--from`, `--to`, then the optional
 * `--worker`, then `--out`. It stops at the first wrong one through `line.wrong`. It then opens
 * the connection, stops when the history is absent or the lines would overflow a sheet, and builds
 * the workbook through `ExcelExport` in a temporary folder. Finally `saveCommandWorkbook` writes
 * that workbook to `--out`.
 */
#include "history/history_command.h"

#include "app/services.h"
#include "app/subcommand.h"
#include "closing/month_close.h"
#include "data/connection.h"
#include "history/change_history.h"
#include "reports/excel_export.h"
#include "reports/headless_output.h"

#include <QTextStream>

namespace {
// A missing or unreadable value puts the message in `why` and returns a null date; the caller
// tests `why`, not the date. Both formats are tried, so "5.3.2024" is accepted as well as
// "05.03.2024".
QDate dayOption(const CommandLine& line, const QString& name, QString& why) {
    const QString text = line.value(name);
    if (text.isEmpty()) {
        why = QStringLiteral("не указан --%1 ДД.ММ.ГГГГ").arg(name);
        return {};
    }
    for (const char* format : {"dd.MM.yyyy", "d.M.yyyy"})
        if (const QDate d = QDate::fromString(text, QString::fromLatin1(format)); d.isValid())
            return d;
    why = QStringLiteral("--%1: «%2» — не дата ДД.ММ.ГГГГ").arg(name, text);
    return {};
}

// Keeps the workbook in a scratch folder; the command saves it where it was asked to.
class ScratchSpreadsheet : public SpreadsheetApp {
public:
    // Available only while the temporary folder exists. `open` does nothing and reports success,
    // so the export never shows the book on screen.
    bool available() override { return folder_.isValid(); }
    QString workbookFolder() override { return folder_.isValid() ? folder_.path() : QString(); }
    bool open(const QString&) override { return true; }

private:
    // Removed with its contents when the object is destroyed, so the book must be saved while
    // `app` is still in scope, as `run` does.
    QTemporaryDir folder_;
};

int run(const CommandLine& line) {
    QString why;
    HistoryFilter filter;
    filter.from = dayOption(line, QStringLiteral("from"), why);
    if (!why.isEmpty())
        return line.wrong(why);
    filter.to = dayOption(line, QStringLiteral("to"), why);
    if (!why.isEmpty())
        return line.wrong(why);
    // Both dates are valid by now; equal dates give a single day.
    if (filter.to < filter.from)
        return line.wrong(QStringLiteral("--to раньше --from"));
    if (line.parser.isSet(QStringLiteral("worker"))) {
        bool ok = false;
        filter.worker = line.value(QStringLiteral("worker")).toLongLong(&ok);
        // Non-digits fail `toLongLong`. Zero and negatives are refused too, since a worker of 0 in
        // the filter means every worker.
        if (!ok || filter.worker <= 0)
            return line.wrong(
                QStringLiteral("--worker: «%1» — не номер работника").arg(line.value(QStringLiteral("worker"))));
    }
    const QString out = line.value(QStringLiteral("out"));
    if (out.isEmpty())
        return line.wrong(QStringLiteral("--out: файл книги не указан"));

    QTextStream& err = line.err;
    Connection connection;
    connection.setParams(connectionParams(line.positional));
    connection.open();
    if (!historyAvailable(connection)) {
        err << monthCloseMissingText() << Qt::endl;
        return 1;
    }
    const std::vector<HistoryLine> lines = historyLines(periodHistory(connection, filter));
    // The line count plus one must fit the sheet's row limit, and this is checked before any
    // workbook is opened.
    if (lines.size() + 1 > static_cast<size_t>(SpreadsheetWorkbook::kMaxRows)) {
        err << QStringLiteral("Строк истории %1 — больше, чем вмещает лист книги; сузьте период или выберите "
                              "работника")
                   .arg(lines.size())
            << Qt::endl;
        return 1;
    }
    err << "строк истории: " << lines.size() << Qt::endl;

    StderrMessenger messenger;
    ScratchSpreadsheet app;
    ExcelApp book;
    ExcelExport excel(ExcelExport::Variant::Formatted, messenger, &app);
    // -1 means the book could not be started; the reason has already gone through the
    // `StderrMessenger`.
    if (excel.ExcelOpen(QString(), book, historyBookTitle(filter.from, filter.to)) == -1)
        return 1;
    if (!writeHistoryWorkbook(excel, book, lines))
        return 1;
    return saveCommandWorkbook(book, out, err);
}
} // namespace

// Built on the first call and kept for the program's life. The two positional names are what
// `connectionParams` receives from `line.positional`.
const Subcommand& historySubcommand() {
    static const Subcommand command{
        QStringLiteral("history"),
        {QCommandLineOption(QStringLiteral("from"), QString(), QStringLiteral("ДД.ММ.ГГГГ")),
         QCommandLineOption(QStringLiteral("to"), QString(), QStringLiteral("ДД.ММ.ГГГГ")),
         QCommandLineOption(QStringLiteral("worker"), QString(), QStringLiteral("ID")),
         QCommandLineOption(QStringLiteral("out"), QString(), QStringLiteral("ФАЙЛ.xlsx"))},
        {QStringLiteral("database"), QStringLiteral("server")},
        QStringLiteral(
            "  tabel history --from ДД.ММ.ГГГГ --to ДД.ММ.ГГГГ [--worker ID] --out ФАЙЛ.xlsx [<база> <сервер>]\n"
            "      История изменений за период (с --from по --to включительно, по часам этого компьютера)\n"
            "      в книгу, как её выгружает окно: когда, кто, с какого рабочего места, что за запись, что\n"
            "      сделано, поле, было и стало; --worker — только записи этого работника. Без входа в\n"
            "      программу.\n"),
        false,
        run};
    return command;
}

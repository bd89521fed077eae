/*
 * Produces the month's average-piecework sheet by nomenclature group as a command-line subcommand.
 * run checks the month, year and output options, opens its own connection from the positional
 * database and server arguments, reads the sheet, and writes it through the same export the window
 * uses. StreamMessenger sends the export's messages to the error stream. FileSpreadsheet gives the
 * export a temporary folder in place of a spreadsheet program, so nothing is shown or asked.
 * nomenclatureSheetSubcommand registers the options, the usage text and run.
 */
#include "timesheets/nomenclature_command.h"

#include "app/services.h"
#include "app/subcommand.h"
#include "data/connection.h"
#include "data/dataset.h"
#include "reports/excel_export.h"
#include "timesheets/nomenclature_sheet.h"

#include <QTemporaryDir>
#include <QTextStream>

namespace {
// Messages of the export go to the error stream; nothing is asked.
class StreamMessenger : public Messenger {
public:
    explicit StreamMessenger(QTextStream& err) : err_(err) {}
    void error(const QString& text, const QString& title) override { err_ << title << ": " << text << Qt::endl; }
    // Every question the export asks is answered no, since nobody is there to answer it.
    bool question(const QString&, const QString&) override { return false; }
    void information(const QString& text, const QString&) override { err_ << text << Qt::endl; }

private:
    QTextStream& err_;
};

// Keeps the workbook in a scratch folder; the command saves it where it was asked to.
class FileSpreadsheet : public SpreadsheetApp {
public:
    bool available() override { return folder_.isValid(); }
    QString workbookFolder() override { return folder_.isValid() ? folder_.path() : QString(); }
    // Nothing is launched: opening a book always reports success, so the export carries on into
    // the temporary folder.
    bool open(const QString&) override { return true; }

private:
    QTemporaryDir folder_;
};

int run(const CommandLine& line) {
    int month = 0;
    int year = 0;
    // Each option is parsed into month or year through the conditional reference below. An option
    // left out stays 0 and is then caught by the range checks that follow.
    for (const char* name : {"month", "year"}) {
        const QString option = QString::fromLatin1(name);
        if (!line.parser.isSet(option))
            continue;
        const QString value = line.value(option);
        bool ok = true;
        (option == u"month" ? month : year) = value.toInt(&ok);
        if (!ok)
            return line.wrong(QStringLiteral("--%1: «%2» — не число").arg(option, value));
    }
    if (month < 1 || month > 12)
        return line.wrong(QStringLiteral("--month: месяц от 1 до 12"));
    if (year < 1900 || year > 9999)
        return line.wrong(QStringLiteral("--year: год из четырёх цифр"));
    const QString out = line.value(QStringLiteral("out"));
    if (out.isEmpty())
        return line.wrong(QStringLiteral("--out: файл книги не указан"));

    QTextStream& err = line.err;
    Connection connection;
    connection.setParams(connectionParams(line.positional));
    connection.open();
    Dataset sheet(connection, QStringLiteral("H_Tabel"), nomenclatureSheetSql());
    setNomenclatureSheetMonth(sheet, month, year);
    sheet.open();
    err << "строк табеля: " << sheet.recordCount() << Qt::endl;

    StreamMessenger messenger(err);
    FileSpreadsheet app;
    ExcelApp book;
    ExcelExport excel(ExcelExport::Variant::Formatted, messenger, &app);
    // A result of -1 from ExcelOpen, or a failed write, ends the command with exit code 1 before
    // anything is saved.
    if (excel.ExcelOpen(QString(), book, nomenclatureSheetBookTitle(month, year)) == -1)
        return 1;
    if (!writeNomenclatureSheet(excel, book, sheet, month, year))
        return 1;
    // The command's exit code is whatever saveCommandWorkbook returns after saving the book to the
    // --out path.
    return saveCommandWorkbook(book, out, err);
}
} // namespace

const Subcommand& nomenclatureSheetSubcommand() {
    static const Subcommand command{
        QStringLiteral("timesheet nomenclature"),
        {QCommandLineOption(QStringLiteral("month"), QString(), QStringLiteral("M")),
         QCommandLineOption(QStringLiteral("year"), QString(), QStringLiteral("Y")),
         QCommandLineOption(QStringLiteral("out"), QString(), QStringLiteral("ФАЙЛ.xlsx"))},
        {QStringLiteral("database"), QStringLiteral("server")},
        QStringLiteral("  tabel timesheet nomenclature --month M --year Y --out ФАЙЛ.xlsx [<база> <сервер>]\n"
                       "      Среднесдельный табель месяца по номенклатурным группам в книгу, как его выгружает окно:\n"
                       "      строка группы, строки её работников и итог по группе. Без входа в программу.\n"),
        false,
        run};
    return command;
}

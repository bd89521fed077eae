/*
 * Implements the "timesheet" subcommand, which writes one month's time sheet to a file without
 * opening any window. run passes the parsed command line to check, which fills Options step by
 * step and returns the first error text it finds. Only when that text is empty does run call
 * write. write opens a connection from the trailing positional arguments. For "shifts" it reads
 * the month totals and either prints them to PDF through the report engine or exports a workbook;
 * every other sheet reads its own monthly dataset and exports a formatted workbook.
 */
#include "timesheets/timesheet_command.h"

#include "app/services.h"
#include "data/connection.h"
#include "data/dataset.h"
#include "reports/engine/engine.h"
#include "reports/engine/painter.h"
#include "reports/excel_export.h"
#include "reports/headless_output.h"
#include "timesheets/monthly_sheet.h"
#include "timesheets/shift_sheet.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <optional>

namespace {
// Filled only by check. month and year stay 0 until their options are given, and check relies on
// that to spot a missing option.
struct Options {
    QString sheet;
    int month = 0;
    int year = 0;
    QString out;
    QStringList positional;
};

// The accepted first positional arguments, built once. Their order is the order listed in the
// "which sheet" error.
const QStringList& sheets() {
    static const QStringList s{QStringLiteral("piecework"), QStringLiteral("household"), QStringLiteral("average"),
                               QStringLiteral("general"), QStringLiteral("shifts")};
    return s;
}

// The checks of a line the parser took: an error text when it is wrong.
QString check(const CommandLine& line, Options& o) {
    // value(0) yields an empty string when there are no positional arguments, so a missing sheet
    // is caught by the first error.
    o.sheet = line.positional.value(0);
    if (o.sheet.isEmpty())
        return QStringLiteral("какой табель? ") + sheets().join(QStringLiteral(", "));
    if (!sheets().contains(o.sheet))
        return QStringLiteral("неизвестный табель ") + o.sheet;
    if (line.parser.isSet(QStringLiteral("month"))) {
        const QString text = line.value(QStringLiteral("month"));
        bool ok = false;
        // A text that is not a number fails ok. A number out of range, such as "13", parses but is
        // rejected by the range check.
        o.month = text.toInt(&ok);
        if (!ok || o.month < 1 || o.month > 12)
            return QStringLiteral("--month: месяц от 1 до 12, а не ") + text;
    }
    if (line.parser.isSet(QStringLiteral("year"))) {
        const QString text = line.value(QStringLiteral("year"));
        bool ok = false;
        o.year = text.toInt(&ok);
        if (!ok || o.year < 1900 || o.year > 9999)
            return QStringLiteral("--year: год из четырёх цифр, а не ") + text;
    }
    // The range checks never let 0 through, so a zero here can only mean the option was not given
    // at all.
    if (o.month == 0 || o.year == 0)
        return QStringLiteral("нужны --month и --year");
    o.out = line.value(QStringLiteral("out"));
    if (o.out.isEmpty())
        return QStringLiteral("нужен --out: файл табеля");
    // The extension check ignores case, so "sheet.PDF" counts as PDF. Only the shifts sheet may go
    // to PDF.
    const bool pdf = o.out.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive);
    if (!pdf && !o.out.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive))
        return QStringLiteral("--out: нужен файл .xlsx или .pdf, а не ") + o.out;
    if (pdf && o.sheet != u"shifts")
        return QStringLiteral("в .pdf печатается только табель по сменам (shifts); остальные табели — книги .xlsx");
    // The arguments after the sheet name, database and server, are handed to connectionParams in
    // write.
    o.positional = line.positional.mid(1);
    return {};
}

// "shifts" never reaches this function, and "piecework" falls through to the default Piecework.
SheetMode modeOf(const QString& sheet) {
    if (sheet == u"household")
        return SheetMode::Household;
    if (sheet == u"average")
        return SheetMode::AveragePiecework;
    if (sheet == u"general")
        return SheetMode::General;
    return SheetMode::Piecework;
}

int write(const Options& o) {
    Connection connection;
    connection.setParams(connectionParams(o.positional));
    connection.open();
    // Months 1..12 index month names 0..11, so month 3 picks the third name, followed by a space
    // and the year.
    const QString title = monthNames().value(o.month - 1) + QStringLiteral(" ") + QString::number(o.year);
    // A relative --out path is resolved against the current directory, while the messages still
    // show the path as given.
    const QString out = QDir::current().absoluteFilePath(o.out);
    StderrMessenger messenger;
    FileSpreadsheetApp app(out);
    if (o.sheet == u"shifts") {
        Dataset H_Tabel(connection, QStringLiteral("H_Tabel"), monthTotalsSql());
        setMonthTotalsParams(H_Tabel, o.month, o.year);
        H_Tabel.open();
        if (o.out.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive)) {
            const report::Layout layout = shiftSheetLayout(shiftSheetPeriodTitle(o.month, QString::number(o.year)));
            const report::DatasetRows rows(H_Tabel);
            // writePdf calls the lambda with its own text measurer. The lambda lays out the rows,
            // and the page count of the resulting model is reported.
            const report::PageModel model = report::writePdf(
                out, layout, [&](const report::TextMeasurer& m) { return report::run(layout, rows, m); });
            say(QStringLiteral("работников: %1, страниц: %2 — записано в %3")
                    .arg(H_Tabel.recordCount())
                    .arg(model.pages.size())
                    .arg(o.out));
            return 0;
        }
        ExcelHandles handles;
        FormattedExcel excel(messenger, &app, handles);
        // The export counts as failed either when it returns -1 or when the file app never marks
        // itself written.
        if (exportMonthTotals(H_Tabel, title, shiftSheetBookTitle(o.month, o.year), excel) == -1 || !app.written) {
            say(QStringLiteral("не удалось записать книгу: ") + o.out);
            return 1;
        }
        say(QStringLiteral("работников: %1 — записано в %2").arg(H_Tabel.recordCount()).arg(o.out));
        return 0;
    }
    const SheetMode mode = modeOf(o.sheet);
    // The dataset's name comes from the mode's info, and its SQL from monthlySheetSql for the same
    // mode.
    Dataset sheet(connection, QString::fromUtf8(sheetModeInfo(mode).dataset), monthlySheetSql(mode));
    setSheetParams(sheet, mode, o.month, o.year);
    say(QStringLiteral("чтение %1 ...").arg(sheet.name()));
    sheet.open();
    ExcelExport excel(ExcelExport::Variant::Formatted, messenger, &app);
    ExcelApp handle;
    if (exportMonthlySheet(sheet, mode, title, monthlySheetBookTitle(mode, o.month, o.year), excel, handle) == -1 ||
        !app.written) {
        say(QStringLiteral("не удалось записать книгу: ") + o.out);
        return 1;
    }
    say(QStringLiteral("строк: %1 — записано в %2").arg(sheet.recordCount()).arg(o.out));
    return 0;
}
// Entry point that the Subcommand calls. On a bad line it returns whatever line.wrong gives for
// the error text; otherwise it returns write's exit code.
int run(const CommandLine& line) {
    Options o;
    const QString error = check(line, o);
    if (!error.isEmpty())
        return line.wrong(error);
    return write(o);
}
} // namespace

// Built once, on first call, and returned by reference. It holds the subcommand's name, its three
// value options, the names of its positional arguments, its help text and the run handler.
const Subcommand& timesheetSubcommand() {
    static const Subcommand command{
        QStringLiteral("timesheet"),
        {QCommandLineOption(QStringLiteral("month"), QString(), QStringLiteral("M")),
         QCommandLineOption(QStringLiteral("year"), QString(), QStringLiteral("Y")),
         QCommandLineOption(QStringLiteral("out"), QString(), QStringLiteral("ФАЙЛ.xlsx|ФАЙЛ.pdf"))},
        {QStringLiteral("sheet"), QStringLiteral("database"), QStringLiteral("server")},
        QStringLiteral("  tabel timesheet <piecework|household|average|general|shifts> --month M --year Y\n"
                       "                  --out ФАЙЛ.xlsx|ФАЙЛ.pdf [<база> <сервер>]\n"
                       "      Табель месяца в файл, как его выгружает окно (.xlsx): сделка (piecework), хоз. работы\n"
                       "      (household), среднесдельная (average), общий табель (general) или табель по сменам\n"
                       "      (shifts) со строками, сложенными по работнику; табель по сменам также так, как его\n"
                       "      печатает окно (.pdf). Без входа в программу.\n"),
        true,
        run};
    return command;
}

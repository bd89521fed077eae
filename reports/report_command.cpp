/*
 * Implements the "report" command, which runs without windows: run parses and checks the arguments
 * into Options, and write opens the database connection and produces the file. The "excel" report
 * goes through the summary export with a FileSpreadsheetApp, so the workbook that is handed over
 * is copied to --out instead of being opened. The other reports stream a report layout into a PDF
 * page by page. Progress and errors go to stderr. The exit status is 0 on success and 1 when the
 * workbook could not be written.
 */
#include "reports/report_command.h"

#include "app/services.h"
#include "data/connection.h"
#include "reports/engine/painter.h"
#include "reports/excel_export.h"
#include "reports/headless_output.h"
#include "reports/report_layouts.h"
#include "reports/summary_excel.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <optional>

namespace {

// Zero-padded dates are tried first and unpadded ones second: "1.3.2024" fails "dd.MM.yyyy" and
// passes "d.M.yyyy". Text that matches neither format gives nullopt.
std::optional<QDate> parseDate(const QString& text) {
    for (const char* format : {"dd.MM.yyyy", "d.M.yyyy"}) {
        const QDate d = QDate::fromString(text, QString::fromLatin1(format));
        if (d.isValid())
            return d;
    }
    return std::nullopt;
}

// Any other name falls to ProductDetail. run has already limited the names to the known list, and
// write handles "excel" before calling this.
ReportKind kindOf(const QString& report) {
    if (report == u"worker")
        return ReportKind::WorkerSummary;
    if (report == u"worker-detail")
        return ReportKind::WorkerDetail;
    if (report == u"product")
        return ReportKind::ProductSummary;
    return ReportKind::ProductDetail;
}

struct Options {
    QString report;
    QDate from;
    QDate to;
    // Index into all, finished, blanks; 0 when --kind is absent.
    int kindIndex = 0;
    QString out;
    QStringList positional; // database, server
};

int write(const Options& o) {
    Connection connection;
    connection.setParams(connectionParams(o.positional));
    connection.open();
    if (o.report == u"excel") {
        StderrMessenger messenger;
        // A relative --out is resolved against the current directory. The workbook itself is
        // written in a temporary folder and copied here when it is handed over.
        FileSpreadsheetApp app(QDir::current().absoluteFilePath(o.out));
        ExcelHandles handles;
        PlainExcel excel(messenger, &app, handles);
        Dataset XLS_Rep(connection, QStringLiteral("XLS_Rep"), QString::fromUtf8(kSummaryExcelSql));
        int rows = 0;
        // The callback keeps the last row count that was reported. Both a -1 result and a workbook
        // that was never copied to --out count as failure and give exit status 1.
        if (exportSummaryExcel(XLS_Rep, o.from, o.to, o.kindIndex, excel, [&](int written, int) { rows = written; }) ==
                -1 ||
            !app.written) {
            say(QStringLiteral("не удалось записать книгу: ") + o.out);
            return 1;
        }
        say(QStringLiteral("строк: %1 — записано в %2").arg(rows).arg(o.out));
        return 0;
    }
    const ReportKind kind = kindOf(o.report);
    ReportLayout layout(connection, kind);
    Dataset& ds = layout.dataset();
    // The period runs from --from up to, but not including, --to.
    setPeriodParams(ds, o.from, o.to);
    say(QStringLiteral("чтение %1 ...").arg(ds.name()));
    layout.QRLabel1 = reportTitle(kind, o.from, o.to);
    // Rows and pages pass through one at a time: a year's report of thousands of pages is written
    // without holding them.
    ReportLayout::Streamed written;
    // streamPdf calls back with a text measurer and a page sink. The callback returns the page
    // count and keeps the counts for the final message.
    report::streamPdf(o.out, layout.layout(), [&](const report::TextMeasurer& m, const report::PageSink& sink) {
        written = layout.stream(m, sink, o.kindIndex);
        return written.pages;
    });
    say(QStringLiteral("записей: %1, страниц: %2 — записано в %3").arg(written.records).arg(written.pages).arg(o.out));
    return 0;
}

int run(const CommandLine& line) {
    static const QStringList reports = {QStringLiteral("worker"), QStringLiteral("worker-detail"),
                                        QStringLiteral("product"), QStringLiteral("product-detail"),
                                        QStringLiteral("excel")};
    Options o;
    o.report = line.positional.value(0);
    // The first positional argument is the report name; any arguments after it name the database
    // and the server.
    if (o.report.isEmpty())
        return line.wrong(QStringLiteral("какой отчёт? worker, worker-detail, product, product-detail или excel"));
    if (!reports.contains(o.report))
        return line.wrong(QStringLiteral("неизвестный отчёт ") + o.report);
    // Only dates that were given are parsed, but a date that was given and does not parse fails at
    // once.
    for (const char* name : {"from", "to"}) {
        const QString option = QString::fromLatin1(name);
        if (!line.parser.isSet(option))
            continue;
        const QString text = line.value(option);
        const auto d = parseDate(text);
        if (!d)
            return line.wrong(QStringLiteral("не дата ДД.ММ.ГГГГ: ") + text);
        (option == u"from" ? o.from : o.to) = *d;
    }
    if (line.parser.isSet(QStringLiteral("kind"))) {
        const QString k = line.value(QStringLiteral("kind"));
        const QStringList kinds = {QStringLiteral("all"), QStringLiteral("finished"), QStringLiteral("blanks")};
        // indexOf gives -1 for an unknown kind, which the next check rejects.
        o.kindIndex = static_cast<int>(kinds.indexOf(k));
        if (o.kindIndex < 0)
            return line.wrong(QStringLiteral("--kind: all, finished или blanks, а не ") + k);
    }
    // Both dates are required, and this is checked only after each given date has parsed.
    if (!o.from.isValid() || !o.to.isValid())
        return line.wrong(QStringLiteral("нужны --from и --to"));
    o.out = line.value(QStringLiteral("out"));
    if (o.out.isEmpty())
        return line.wrong(QStringLiteral("нужен --out: файл отчёта"));
    o.positional = line.positional.mid(1);
    return write(o);
}

} // namespace

const Subcommand& reportSubcommand() {
    // The command is built once and then reused: its name, its options, its positional argument
    // names, its help text, a flag and the handler run.
    static const Subcommand command{
        QStringLiteral("report"),
        {QCommandLineOption(QStringLiteral("from"), QString(), QStringLiteral("ДД.ММ.ГГГГ")),
         QCommandLineOption(QStringLiteral("to"), QString(), QStringLiteral("ДД.ММ.ГГГГ")),
         QCommandLineOption(QStringLiteral("kind"), QString(), QStringLiteral("all|finished|blanks")),
         QCommandLineOption(QStringLiteral("out"), QString(), QStringLiteral("ФАЙЛ.pdf|ФАЙЛ.xlsx"))},
        {QStringLiteral("report"), QStringLiteral("database"), QStringLiteral("server")},
        QStringLiteral(
            "  tabel report <worker|worker-detail|product|product-detail|excel>\n"
            "               --from ДД.ММ.ГГГГ --to ДД.ММ.ГГГГ [--kind all|finished|blanks]\n"
            "               --out ФАЙЛ.pdf|ФАЙЛ.xlsx [<база> <сервер>]\n"
            "      Отчёт за период из окна сводных отчётов, в файл: сводные и детальные отчёты по работникам\n"
            "      и по продукции (worker, worker-detail, product, product-detail) в PDF, выработка по продукции\n"
            "      (excel) — книгой. Период — с --from до --to, не включая --to; отбор --kind: all — всё,\n"
            "      finished — готовая продукция, blanks — заготовки. Без входа в программу, от администратора.\n"),
        true,
        run};
    return command;
}

#include "reports/report_command.h"

#include "data/connection.h"
#include "app/services.h"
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

std::optional<QDate> parseDate(const QString& text) {
    for (const char* format : {"dd.MM.yyyy", "d.M.yyyy"}) {
        const QDate d = QDate::fromString(text, QString::fromLatin1(format));
        if (d.isValid())
            return d;
    }
    return std::nullopt;
}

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
        FileSpreadsheetApp app(QDir::current().absoluteFilePath(o.out));
        ExcelHandles handles;
        PlainExcel excel(messenger, &app, handles);
        Dataset XLS_Rep(connection, QStringLiteral("XLS_Rep"), QString::fromUtf8(kSummaryExcelSql));
        int rows = 0;
        if (exportSummaryExcel(XLS_Rep, o.from, o.to, o.kindIndex, excel, [&](int written, int) { rows = written; }) ==
                -1 ||
            !app.written) {
            say(QStringLiteral("the workbook could not be written: ") + o.out);
            return 1;
        }
        say(QStringLiteral("%1 rows written to %2").arg(rows).arg(o.out));
        return 0;
    }
    const ReportKind kind = kindOf(o.report);
    ReportLayout layout(connection, kind);
    Dataset& ds = layout.dataset();
    setPeriodParams(ds, o.from, o.to);
    applyProductKindFilter(ds, o.kindIndex);
    say(QStringLiteral("reading %1 ...").arg(ds.name()));
    ds.open();
    layout.QRLabel1 = reportTitle(kind, o.from, o.to);
    const report::PageModel model =
        report::writePdf(o.out, layout.layout(), [&](const report::TextMeasurer& m) { return layout.prepare(m); });
    say(QStringLiteral("%1 records, %2 pages written to %3").arg(ds.recordCount()).arg(model.pages.size()).arg(o.out));
    ds.close();
    return 0;
}

int run(const CommandLine& line) {
    static const QStringList reports = {QStringLiteral("worker"), QStringLiteral("worker-detail"),
                                        QStringLiteral("product"), QStringLiteral("product-detail"),
                                        QStringLiteral("excel")};
    Options o;
    o.report = line.positional.value(0);
    if (o.report.isEmpty())
        return line.wrong(QStringLiteral("which report? worker, worker-detail, product, product-detail or excel"));
    if (!reports.contains(o.report))
        return line.wrong(QStringLiteral("unknown report ") + o.report);
    for (const char* name : {"from", "to"}) {
        const QString option = QString::fromLatin1(name);
        if (!line.parser.isSet(option))
            continue;
        const QString text = line.value(option);
        const auto d = parseDate(text);
        if (!d)
            return line.wrong(QStringLiteral("not a date DD.MM.YYYY: ") + text);
        (option == u"from" ? o.from : o.to) = *d;
    }
    if (line.parser.isSet(QStringLiteral("kind"))) {
        const QString k = line.value(QStringLiteral("kind"));
        const QStringList kinds = {QStringLiteral("all"), QStringLiteral("finished"), QStringLiteral("blanks")};
        o.kindIndex = static_cast<int>(kinds.indexOf(k));
        if (o.kindIndex < 0)
            return line.wrong(QStringLiteral("--kind must be all, finished or blanks: ") + k);
    }
    if (!o.from.isValid() || !o.to.isValid())
        return line.wrong(QStringLiteral("--from and --to are required"));
    o.out = line.value(QStringLiteral("out"));
    if (o.out.isEmpty())
        return line.wrong(QStringLiteral("--out is required"));
    o.positional = line.positional.mid(1);
    return write(o);
}

} // namespace

const Subcommand& reportSubcommand() {
    static const Subcommand command{
        QStringLiteral("report"),
        {QCommandLineOption(QStringLiteral("from"), QString(), QStringLiteral("DD.MM.YYYY")),
         QCommandLineOption(QStringLiteral("to"), QString(), QStringLiteral("DD.MM.YYYY")),
         QCommandLineOption(QStringLiteral("kind"), QString(), QStringLiteral("all|finished|blanks")),
         QCommandLineOption(QStringLiteral("out"), QString(), QStringLiteral("FILE.pdf|FILE.xlsx"))},
        {QStringLiteral("report"), QStringLiteral("database"), QStringLiteral("server")},
        QStringLiteral(
            "  tabel report <worker|worker-detail|product|product-detail|excel>\n"
            "               --from DD.MM.YYYY --to DD.MM.YYYY [--kind all|finished|blanks]\n"
            "               --out FILE.pdf|FILE.xlsx [<database> <server>]\n"
            "      A period report of the summary reports window, written to a file: the summaries and detailed\n"
            "      reports by worker and by product as PDF, the output by product (excel) as a workbook. The period\n"
            "      runs from --from up to, not including, --to. Runs as the administrator, without a login.\n"),
        true,
        run};
    return command;
}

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
#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <optional>

const char* const kReportCommandHelp =
    "  tabel report <worker|worker-detail|product|product-detail|excel>\n"
    "               --from DD.MM.YYYY --to DD.MM.YYYY [--kind all|finished|blanks]\n"
    "               --out FILE.pdf|FILE.xlsx [<database> <server>]\n"
    "      A period report of the summary reports window, written to a file: the summaries and detailed\n"
    "      reports by worker and by product as PDF, the output by product (excel) as a workbook. The period\n"
    "      runs from --from up to, not including, --to. Runs as the administrator, without a login.\n";

namespace {

struct Options {
    QString report;
    QDate from;
    QDate to;
    int kindIndex = 0;
    QString out;
    QStringList positional;
};

std::optional<QDate> parseDate(const QString& text) {
    for (const char* format : {"dd.MM.yyyy", "d.M.yyyy"}) {
        const QDate d = QDate::fromString(text, QString::fromLatin1(format));
        if (d.isValid())
            return d;
    }
    return std::nullopt;
}

// Parses argv[2..]; an error text when the line is wrong.
QString parse(const QStringList& args, Options& o) {
    static const QStringList reports = {QStringLiteral("worker"), QStringLiteral("worker-detail"),
                                        QStringLiteral("product"), QStringLiteral("product-detail"),
                                        QStringLiteral("excel")};
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        auto value = [&]() -> QString { return i + 1 < args.size() ? args[++i] : QString(); };
        if (a == u"--from" || a == u"--to") {
            const QString text = value();
            const auto d = parseDate(text);
            if (!d)
                return QStringLiteral("not a date DD.MM.YYYY: ") + text;
            (a == u"--from" ? o.from : o.to) = *d;
        } else if (a == u"--kind") {
            const QString k = value();
            const QStringList kinds = {QStringLiteral("all"), QStringLiteral("finished"), QStringLiteral("blanks")};
            o.kindIndex = static_cast<int>(kinds.indexOf(k));
            if (o.kindIndex < 0)
                return QStringLiteral("--kind must be all, finished or blanks: ") + k;
        } else if (a == u"--out") {
            o.out = value();
        } else if (a.startsWith(u"--")) {
            return QStringLiteral("unknown option ") + a;
        } else if (o.report.isEmpty()) {
            if (!reports.contains(a))
                return QStringLiteral("unknown report ") + a;
            o.report = a;
        } else {
            o.positional << a;
        }
    }
    if (o.report.isEmpty())
        return QStringLiteral("which report? worker, worker-detail, product, product-detail or excel");
    if (!o.from.isValid() || !o.to.isValid())
        return QStringLiteral("--from and --to are required");
    if (o.out.isEmpty())
        return QStringLiteral("--out is required");
    if (o.positional.size() > 2)
        return QStringLiteral("too many arguments: ") + o.positional.join(u' ');
    return {};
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

int run(const Options& o) {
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

} // namespace

int reportCommand(int argc, char** argv) {
    // No window is ever shown: fonts and the PDF writer need only the offscreen platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const QStringList args = QCoreApplication::arguments().mid(2);
    Options o;
    const QString error = parse(args, o);
    if (!error.isEmpty()) {
        say(QStringLiteral("tabel report: ") + error);
        std::fputs("usage:\n", stderr);
        std::fputs(kReportCommandHelp, stderr);
        return 2;
    }
    try {
        return run(o);
    } catch (const std::exception& e) {
        say(QStringLiteral("tabel report: ") + QString::fromUtf8(e.what()));
        return 1;
    }
}

#include "timesheets/timesheet_command.h"

#include "data/connection.h"
#include "data/dataset.h"
#include "app/services.h"
#include "reports/engine/engine.h"
#include "reports/engine/painter.h"
#include "reports/excel_export.h"
#include "reports/headless_output.h"
#include "timesheets/monthly_sheet.h"
#include "timesheets/shift_sheet.h"

#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <optional>

namespace {
struct Options {
    QString sheet;
    int month = 0;
    int year = 0;
    QString out;
    QStringList positional;
};

const QStringList& sheets() {
    static const QStringList s{QStringLiteral("piecework"), QStringLiteral("household"), QStringLiteral("average"),
                               QStringLiteral("general"), QStringLiteral("shifts")};
    return s;
}

QString parse(const QStringList& args, Options& o) {
    for (int i = 0; i < args.size(); ++i) {
        const QString& a = args[i];
        auto value = [&]() -> QString { return i + 1 < args.size() ? args[++i] : QString(); };
        if (a == u"--month" || a == u"--year") {
            const QString text = value();
            bool ok = false;
            const int v = text.toInt(&ok);
            if (a == u"--month") {
                if (!ok || v < 1 || v > 12)
                    return QStringLiteral("--month must be 1 to 12: ") + text;
                o.month = v;
            } else {
                if (!ok || v < 1900 || v > 9999)
                    return QStringLiteral("--year must be a four-digit year: ") + text;
                o.year = v;
            }
        } else if (a == u"--out") {
            o.out = value();
        } else if (a.startsWith(u"--")) {
            return QStringLiteral("unknown option ") + a;
        } else if (o.sheet.isEmpty()) {
            if (!sheets().contains(a))
                return QStringLiteral("unknown sheet ") + a;
            o.sheet = a;
        } else {
            o.positional << a;
        }
    }
    if (o.sheet.isEmpty())
        return QStringLiteral("which sheet? ") + sheets().join(QStringLiteral(", "));
    if (o.month == 0 || o.year == 0)
        return QStringLiteral("--month and --year are required");
    if (o.out.isEmpty())
        return QStringLiteral("--out is required");
    const bool pdf = o.out.endsWith(QStringLiteral(".pdf"), Qt::CaseInsensitive);
    if (!pdf && !o.out.endsWith(QStringLiteral(".xlsx"), Qt::CaseInsensitive))
        return QStringLiteral("--out must name a .xlsx or .pdf file: ") + o.out;
    if (pdf && o.sheet != u"shifts")
        return QStringLiteral("only the shifts sheet is printed (.pdf); the others are workbooks (.xlsx)");
    if (o.positional.size() > 2)
        return QStringLiteral("too many arguments: ") + o.positional.join(u' ');
    return {};
}

SheetMode modeOf(const QString& sheet) {
    if (sheet == u"household")
        return SheetMode::Household;
    if (sheet == u"average")
        return SheetMode::AveragePiecework;
    if (sheet == u"general")
        return SheetMode::General;
    return SheetMode::Piecework;
}

int run(const Options& o) {
    Connection connection;
    connection.setParams(connectionParams(o.positional));
    connection.open();
    const QString title = monthNames().value(o.month - 1) + QStringLiteral(" ") + QString::number(o.year);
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
            const report::PageModel model = report::writePdf(
                out, layout, [&](const report::TextMeasurer& m) { return report::run(layout, rows, m); });
            say(QStringLiteral("%1 workers, %2 pages written to %3")
                    .arg(H_Tabel.recordCount())
                    .arg(model.pages.size())
                    .arg(o.out));
            return 0;
        }
        ExcelHandles handles;
        FormattedExcel excel(messenger, &app, handles);
        if (exportMonthTotals(H_Tabel, title, excel) == -1 || !app.written) {
            say(QStringLiteral("the workbook could not be written: ") + o.out);
            return 1;
        }
        say(QStringLiteral("%1 workers written to %2").arg(H_Tabel.recordCount()).arg(o.out));
        return 0;
    }
    const SheetMode mode = modeOf(o.sheet);
    Dataset sheet(connection, QString::fromUtf8(sheetModeInfo(mode).dataset), monthlySheetSql(mode));
    setSheetParams(sheet, mode, o.month, o.year);
    say(QStringLiteral("reading %1 ...").arg(sheet.name()));
    sheet.open();
    ExcelExport excel(ExcelExport::Variant::Formatted, messenger, &app);
    ExcelApp handle;
    if (exportMonthlySheet(sheet, mode, title, excel, handle) == -1 || !app.written) {
        say(QStringLiteral("the workbook could not be written: ") + o.out);
        return 1;
    }
    say(QStringLiteral("%1 lines written to %2").arg(sheet.recordCount()).arg(o.out));
    return 0;
}
} // namespace

QString timesheetCommandHelp() {
    return QStringLiteral(
        "  tabel timesheet <piecework|household|average|general|shifts> --month M --year Y\n"
        "                  --out FILE.xlsx|FILE.pdf [<database> <server>]\n"
        "      A monthly time sheet written to a file as its window exports it (.xlsx): piece work,\n"
        "      household work, average piecework, the general sheet, or the sheet by shifts with every\n"
        "      row added up per worker; the sheet by shifts also as its window prints it (.pdf).\n"
        "      Runs without a login.\n");
}

int timesheetCommand(int argc, char** argv) {
    // No window is ever shown: fonts and the PDF writer need only the offscreen platform.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    Options o;
    const QString error = parse(QCoreApplication::arguments().mid(2), o);
    if (!error.isEmpty()) {
        say(QStringLiteral("tabel timesheet: ") + error);
        std::fputs("usage:\n", stderr);
        std::fputs(timesheetCommandHelp().toLocal8Bit().constData(), stderr);
        return 2;
    }
    try {
        return run(o);
    } catch (const std::exception& e) {
        say(QStringLiteral("tabel timesheet: ") + QString::fromUtf8(e.what()));
        return 1;
    }
}

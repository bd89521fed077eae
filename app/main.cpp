#include "app/build_stamp.h"
#include "app/data_module.h"
#include "app/forms.h"
#include "app/gui_services.h"
#include "app/local_zone.h"
#include "app/login_window.h"
#include "maintenance/import_command.h"
#include "reports/excel_export.h"
#include "reports/report_command.h"
#include "timesheets/nomenclature_command.h"
#include "timesheets/timesheet_command.h"

#include "data/db_error.h"

#include <QApplication>
#include <QIcon>
#include <QTextStream>
#include <cstdio>
#include <cstring>

namespace {
// The last line of defence: an exception that escapes a handler reaching the event loop is shown
// in the general error box, and the program goes on.
class TabelApplication : public QApplication {
public:
    TabelApplication(int& argc, char** argv, Messenger& m) : QApplication(argc, argv), messenger_(m) {}
    bool notify(QObject* receiver, QEvent* e) override {
        bool result = false;
        guarded(messenger_, [&] { result = QApplication::notify(receiver, e); });
        return result;
    }

private:
    Messenger& messenger_;
};

// Headless commands: "tabel <words> ..." runs without windows and without a login. A command is one
// line of kSubcommands: the words that select it, its entry point (given the whole command line) and
// its lines of --help.
struct Subcommand {
    const char* words; // "report", "timesheet nomenclature"
    int (*run)(int argc, char** argv);
    QString (*help)();
    bool matches(int argc, char** argv) const {
        const QStringList w = QString::fromLatin1(words).split(u' ');
        if (argc <= w.size())
            return false;
        for (int i = 0; i < w.size(); ++i)
            if (w[i] != QString::fromLocal8Bit(argv[i + 1]))
                return false;
        return true;
    }
};

int timesheetNomenclatureCommand(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    return runNomenclatureSheetCommand(QCoreApplication::arguments().mid(3), err);
}

int importCommand(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    QTextStream err(stderr);
    return runImportCommand(QCoreApplication::arguments().mid(2), err);
}

const Subcommand kSubcommands[] = {
    {"report", reportCommand, [] { return QString::fromUtf8(kReportCommandHelp); }},
    {"timesheet nomenclature", timesheetNomenclatureCommand,
     [] {
         return QStringLiteral("  ") + nomenclatureSheetCommandHelp().replace(u'\n', QStringLiteral("\n  ")) + u'\n';
     }},
    // after "timesheet nomenclature", which it would otherwise take
    {"timesheet", timesheetCommand, timesheetCommandHelp},
    {"import", importCommand, importCommandHelp},
};

void printHelp() {
    QTextStream out(stdout);
    out << "usage:\n"
           "  tabel [<database> <server>]\n"
           "      The program's windows; both arguments take effect only when the server is given\n"
           "      (database mirta_erp on 127.0.0.1 by default).\n";
    for (const Subcommand& c : kSubcommands)
        out << c.help();
    out.flush();
}
} // namespace

int main(int argc, char** argv) {
    pinLocalTimeZone();
    if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        printHelp();
        return 0;
    }
    for (const Subcommand& c : kSubcommands)
        if (c.matches(argc, argv))
            return c.run(argc, argv);
    QtMessenger messenger;
    TabelApplication app(argc, argv, messenger);
    app.setQuitOnLastWindowClosed(false);
    // The installed menu entry (tabel.desktop) and its themed icon: window icon, task bar grouping.
    QGuiApplication::setDesktopFileName(QStringLiteral("tabel"));
    QApplication::setWindowIcon(QIcon::fromTheme(QStringLiteral("tabel")));
    QtModalRunner modal;
    SystemClock clock;
    Services services{messenger, modal, clock, [] { return compiledBuildStamp(); }, [] { QCoreApplication::exit(0); }};
    DesktopSpreadsheetApp spreadsheet;
    services.spreadsheet = &spreadsheet;
    QStringList positional = QCoreApplication::arguments().mid(1);
    services.maintenance = positional.removeAll(QStringLiteral("--maintenance")) > 0;
    Forms forms(services);
    if (!forms.createAll(positional) || forms.terminateRequested)
        return 0;
    forms.Form23->show();
    forms.Form23->raise();
    forms.Form23->activateWindow();
    if (forms.terminateRequested)
        return 0;
    return app.exec();
}

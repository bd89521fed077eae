#include "app/build_stamp.h"
#include "app/data_module.h"
#include "app/forms.h"
#include "app/gui_services.h"
#include "app/login_window.h"
#include "reports/excel_export.h"
#include "reports/report_command.h"

#include "app/db_error.h"

#include <QApplication>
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
// Headless commands: "tabel <name> ..." runs without windows and without a login. A command is
// one line here: its name, its entry point (argv[1] is the name) and its lines of --help.
struct Subcommand {
    const char* name;
    int (*run)(int argc, char** argv);
    const char* help;
};
const Subcommand kSubcommands[] = {
    {"report", reportCommand, kReportCommandHelp},
};

void printHelp() {
    std::fputs("usage:\n"
               "  tabel [<database> <server>]\n"
               "      The program's windows; both arguments take effect only when the server is given.\n",
               stdout);
    for (const Subcommand& c : kSubcommands)
        std::fputs(c.help, stdout);
}
} // namespace

int main(int argc, char** argv) {
    if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        printHelp();
        return 0;
    }
    for (const Subcommand& c : kSubcommands)
        if (argc > 1 && std::strcmp(argv[1], c.name) == 0)
            return c.run(argc, argv);
    QtMessenger messenger;
    TabelApplication app(argc, argv, messenger);
    app.setQuitOnLastWindowClosed(false);
    QtModalRunner modal;
    SystemClock clock;
    Services services{messenger, modal, clock, [] { return compiledBuildStamp(); },
                      [] { QCoreApplication::exit(0); }};
    DesktopSpreadsheetApp spreadsheet;
    services.spreadsheet = &spreadsheet;
    Forms forms(services);
    QStringList positional = QCoreApplication::arguments().mid(1);
    if (!forms.createAll(positional) || forms.terminateRequested)
        return 0;
    forms.Form23->show();
    forms.Form23->raise();
    forms.Form23->activateWindow();
    if (forms.terminateRequested)
        return 0;
    return app.exec();
}

#include "app/build_stamp.h"
#include "app/data_module.h"
#include "app/forms.h"
#include "app/gui_services.h"
#include "app/login_window.h"
#include "maintenance/import_command.h"
#include "reports/excel_export.h"
#include "timesheets/nomenclature_command.h"

#include "app/db_error.h"

#include <QApplication>
#include <QTextStream>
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
} // namespace

int main(int argc, char** argv) {
    // Headless commands: no windows, no login.
    if (argc > 1 && std::strcmp(argv[1], "--help") == 0) {
        QTextStream out(stdout);
        out << "tabel [database server]\n    the program (database mirta_erp on 127.0.0.1 by default)\n"
            << nomenclatureSheetCommandHelp() << importCommandHelp() << Qt::endl;
        return 0;
    }
    if (argc > 2 && std::strcmp(argv[1], "timesheet") == 0 && std::strcmp(argv[2], "nomenclature") == 0) {
        QCoreApplication app(argc, argv);
        QTextStream err(stderr);
        return runNomenclatureSheetCommand(QCoreApplication::arguments().mid(3), err);
    }
    if (argc > 1 && std::strcmp(argv[1], "import") == 0) {
        QCoreApplication app(argc, argv);
        QTextStream err(stderr);
        return runImportCommand(QCoreApplication::arguments().mid(2), err);
    }
    QtMessenger messenger;
    TabelApplication app(argc, argv, messenger);
    app.setQuitOnLastWindowClosed(false);
    QtModalRunner modal;
    SystemClock clock;
    Services services{messenger, modal, clock, [] { return compiledBuildStamp(); },
                      [] { QCoreApplication::exit(0); }};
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

#include "app/build_stamp.h"
#include "app/data_module.h"
#include "app/forms.h"
#include "app/gui_services.h"
#include "app/login_window.h"
#include "maintenance/import_command.h"
#include "reports/excel_export.h"

#include "app/db_error.h"

#include <QApplication>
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

const char* const kUsage =
    "tabel [database server]            the program (database mirta_erp on 127.0.0.1 unless both are given)\n"
    "tabel --maintenance [database server]  the same with the maintainer's menu items \"Импорт\" and\n"
    "                                   \"Структура БД\" shown\n"
    "tabel import [database server]     import from the legacy database (ODBC data sources \"Tabel\" and\n"
    "                                   \"Tabel_PgSQL\"); the shift records come from the program's database\n"
    "tabel --help                       this text\n";
} // namespace

int main(int argc, char** argv) {
    const char* command = argc > 1 ? argv[1] : "";
    if (std::strcmp(command, "--help") == 0 || std::strcmp(command, "-h") == 0) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (std::strcmp(command, "import") == 0) {
        QCoreApplication core(argc, argv);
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

#include "app/build_stamp.h"
#include "app/data_module.h"
#include "app/forms.h"
#include "app/gui_services.h"
#include "app/local_zone.h"
#include "app/login_window.h"
#include "app/qt_translations.h"
#include "app/subcommand.h"
#include "checks/check_command.h"
#include "closing/month_command.h"
#include "data/connection.h"
#include "data/db_error.h"
#include "history/history_command.h"
#include "maintenance/import_command.h"
#include "reports/excel_export.h"
#include "reports/report_command.h"
#include "timesheets/nomenclature_command.h"
#include "timesheets/timesheet_command.h"

#include <QApplication>
#include <QGuiApplication>
#include <QIcon>
#include <QTextStream>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>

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

// Headless commands: "tabel <words> ..." runs without windows and without a login. Each command
// declares its words, options, positional arguments, help and run function; this is their table.
const Subcommand& (*const kSubcommands[])() = {
    reportSubcommand, nomenclatureSheetSubcommand, timesheetSubcommand, importSubcommand,
    monthSubcommand,  historySubcommand,           checkSubcommand};

// The command the arguments (after the program's name) select: the one with the most words that
// match ("timesheet nomenclature" before "timesheet").
const Subcommand* selectedSubcommand(const QStringList& args) {
    const Subcommand* chosen = nullptr;
    for (const auto& command : kSubcommands) {
        const Subcommand& c = command();
        if (c.matches(args) && (!chosen || c.words.size() > chosen->words.size()))
            chosen = &c;
    }
    return chosen;
}

int runHeadless(const Subcommand& command, int argc, char** argv) {
    std::unique_ptr<QCoreApplication> app;
    if (command.needsGui) {
        // No window is ever shown: fonts and the PDF writer need only the offscreen platform.
        if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
            qputenv("QT_QPA_PLATFORM", "offscreen");
        app = std::make_unique<QGuiApplication>(argc, argv);
    } else {
        app = std::make_unique<QCoreApplication>(argc, argv);
    }
    loadQtTranslations(*app);
    QTextStream err(stderr);
    const QStringList args = QCoreApplication::arguments().mid(1 + command.words.count(u' ') + 1);
    return runSubcommand(command, args, err);
}

void printHelp() {
    QTextStream out(stdout);
    out << "Использование:\n"
           "  tabel [<база> <сервер>]\n"
           "      Окна программы; оба аргумента действуют, только когда сервер указан\n"
           "      (по умолчанию база mirta_erp на 127.0.0.1).\n"
           "  tabel --maintenance [<база> <сервер>]\n"
           "      Окна программы с пунктами меню \"Импорт\" и \"Структура БД\" для обслуживания.\n"
           "  tabel --service <имя> [<база> <сервер>]\n"
           "      Окна программы, подключённые через службу PostgreSQL (см. --service ниже).\n"
           "\n"
           "Команды без окон и без входа в программу (ход работы и ошибки — в stderr; код выхода 0 — готово,\n"
           "1 — не удалось, 2 — неверная командная строка):\n";
    for (const auto& command : kSubcommands)
        out << command().help;
    out << "\nОбщий параметр:\n" << serviceHelp();
    out.flush();
}
// "--service NAME" (or "--service=NAME") of the windows' command line: taken out of the positional
// arguments, the run connects through that service. False, said on stderr, when no name follows.
bool takeServiceOption(QStringList& args) {
    for (qsizetype i = 0; i < args.size(); ++i) {
        QString name;
        if (args[i] == u"--service") {
            name = args.value(i + 1);
            args.remove(i, std::min<qsizetype>(2, args.size() - i));
        } else if (args[i].startsWith(u"--service=")) {
            name = args[i].mid(10);
            args.remove(i);
        } else {
            continue;
        }
        if (name.trimmed().isEmpty() || name.startsWith(u"--")) {
            QTextStream(stderr) << "tabel: --service: не указано имя службы\n";
            return false;
        }
        useConnectionService(name);
        return true;
    }
    return true;
}
} // namespace

int main(int argc, char** argv) {
    pinLocalTimeZone();
    if (argc > 1 && (std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0)) {
        printHelp();
        return 0;
    }
    QStringList args;
    for (int i = 1; i < argc; ++i)
        args << QString::fromLocal8Bit(argv[i]);
    if (const Subcommand* command = selectedSubcommand(args))
        return runHeadless(*command, argc, argv);
    QtMessenger messenger;
    TabelApplication app(argc, argv, messenger);
    loadQtTranslations(app);
    QApplication::setQuitOnLastWindowClosed(false);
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
    if (!takeServiceOption(positional))
        return 2;
    Forms forms(services);
    if (!forms.createAll(positional) || forms.terminateRequested)
        return 0;
    forms.Form23->show();
    forms.Form23->raise();
    forms.Form23->activateWindow();
    if (forms.terminateRequested)
        return 0;
    return QApplication::exec();
}

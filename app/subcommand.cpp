/*
 * Parses and runs a headless command's line. runSubcommand builds a QCommandLineParser from the
 * Subcommand's options and positional names, plus -h/--help and --service. It handles help, the
 * service and surplus positionals, then calls command.run with a CommandLine. An escaping
 * exception becomes exit code 1. The CommandLine helpers give run functions option values, bounded
 * numbers and the code-2 usage text. saveCommandWorkbook finishes the commands that produce a
 * workbook.
 */
#include "app/subcommand.h"

#include "data/connection.h"
#include "data/db_error.h"
#include "reports/excel_export.h"

#include <QFileInfo>
#include <QTextStream>

QString CommandLine::value(const QString& option) const { return parser.value(option); }

// Writes "tabel <words>: ", the reason and the command's own usage, then flushes at once.
int CommandLine::wrong(const QString& reason) const {
    err << "tabel " << command.words << ": " << reason << '\n' << "Использование:\n" << command.help;
    err.flush();
    return 2;
}

// A missing option and a bad one get different reasons. With low 1, high 12 and the text "13", the
// text parses, but 13 > 12 sets why and the result is 0.
int CommandLine::boundedValue(const QString& option, int low, int high, QString& why) const {
    const QString text = value(option);
    bool ok = false;
    const int number = text.toInt(&ok);
    if (text.isEmpty())
        why = QStringLiteral("не указан --%1").arg(option);
    else if (!ok || number < low || number > high)
        why = QStringLiteral("--%1 должен быть числом от %2 до %3: %4").arg(option).arg(low).arg(high).arg(text);
    // Any text in why gives 0, including text the caller put there before the call.
    return why.isEmpty() ? number : 0;
}

bool Subcommand::matches(const QStringList& args) const {
    const QStringList w = words.split(u' ');
    // This is a prefix match. The words "timesheet nomenclature" match ["timesheet",
    // "nomenclature", "--out", "x.xlsx"], and the extra arguments are left to the command. Fewer
    // arguments than words never match.
    return args.size() >= w.size() && args.mid(0, w.size()) == w;
}

QString serviceHelp() {
    return QStringLiteral(
        "  --service ИМЯ\n"
        "      Подключение через службу PostgreSQL (pg_service.conf: сервер, порт, база, пользователь,\n"
        "      sslmode; пароль из ~/.pgpass или из службы) вместо встроенного пользователя sys;\n"
        "      <база> и <сервер>, когда указаны, заменяют указанные в службе. Принимают его и окна,\n"
        "      и все команды.\n");
}

int runSubcommand(const Subcommand& command, const QStringList& args, QTextStream& err) {
    QCommandLineParser parser;
    // "--out x.pdf" anywhere on the line, before or after the positional arguments.
    parser.setOptionsAfterPositionalArgumentsMode(QCommandLineParser::ParseAsOptions);
    // -h/--help and --service are added to every command, so each accepts them without declaring
    // them.
    const QCommandLineOption help(QStringList{QStringLiteral("h"), QStringLiteral("help")});
    parser.addOption(help);
    parser.addOptions(command.options);
    const QCommandLineOption service(QStringLiteral("service"), QString(), QStringLiteral("ИМЯ"));
    parser.addOption(service);
    for (const QString& name : command.positional)
        parser.addPositionalArgument(name, QString());
    CommandLine line{command, parser, {}, err};
    // The parser takes the first element for the program's name.
    if (!parser.parse(QStringList{QStringLiteral("tabel")} + args))
        return line.wrong(parser.errorText());
    // Help goes to stdout and ends with code 0 before --service is applied or the positionals are
    // counted.
    if (parser.isSet(help)) {
        QTextStream out(stdout);
        out << "Использование:\n" << command.help << serviceHelp();
        return 0;
    }
    // A service given with a blank name is a wrong line (code 2). A named service switches the
    // connection before the command runs.
    if (parser.isSet(service)) {
        if (parser.value(service).trimmed().isEmpty())
            return line.wrong(QStringLiteral("--service: не указано имя службы"));
        useConnectionService(parser.value(service));
    }
    line.positional = parser.positionalArguments();
    // Only too many positionals are refused here. Fewer are passed on for the command's run
    // function to check.
    if (line.positional.size() > command.positional.size())
        return line.wrong(QStringLiteral("лишние аргументы: ") + line.positional.join(u' '));
    try {
        return command.run(line);
    } catch (const DbError& e) {
        err << "tabel " << command.words << ": " << e.text() << '\n';
    } catch (const std::exception& e) {
        err << "tabel " << command.words << ": " << QString::fromUtf8(e.what()) << '\n';
    }
    // Reached only after a caught exception: the message is flushed and the exit code is 1.
    err.flush();
    return 1;
}

int saveCommandWorkbook(const ExcelApp& book, const QString& out, QTextStream& err) {
    const SpreadsheetWorkbook* workbook = book.activeWorkbook();
    // save answers with an empty text on success and the reason otherwise. A missing active
    // workbook is reported the same way, with code 1.
    const QString failure = workbook ? workbook->save(out) : QStringLiteral("книга не создана");
    if (!failure.isEmpty()) {
        err << QStringLiteral("Не удалось записать книгу %1: %2").arg(out, failure) << Qt::endl;
        return 1;
    }
    err << QStringLiteral("записано: ") << QFileInfo(out).absoluteFilePath() << Qt::endl;
    return 0;
}

/*
 * Implements the month subcommand: status, close or reopen a month from the command line without
 * logging into the program. run checks the action, the month, the year and, for reopen, a
 * non-empty reason before it connects. It then opens a connection from the remaining positional
 * arguments and refuses a database without the month close. On success it prints the month's state
 * with exit code 0; a refusal goes to the error stream with exit code 1.
 */
#include "closing/month_command.h"

#include "app/subcommand.h"
#include "closing/month_close.h"
#include "data/connection.h"

#include <QTextStream>

namespace {
const QStringList& actions() {
    static const QStringList a{QStringLiteral("status"), QStringLiteral("close"), QStringLiteral("reopen")};
    return a;
}

QString stateText(const MonthState& s) {
    const QString label = monthLabel(s.year, s.month);
    // No changed time means no row for the month, so it was never closed.
    if (!s.changed.isValid())
        return QStringLiteral("%1 открыт").arg(label);
    const QString when = s.changed.toString(QStringLiteral("dd.MM.yyyy HH:mm"));
    // The person is appended after a comma only when known, otherwise the line ends with the time.
    const QString by = s.who.isEmpty() ? QString() : QStringLiteral(", ") + s.who;
    if (s.closed)
        return QStringLiteral("%1 закрыт %2%3").arg(label, when, by);
    return QStringLiteral("%1 открыт заново %2%3, причина: %4").arg(label, when, by, s.reason);
}

int run(const CommandLine& line) {
    const QString action = line.positional.value(0);
    if (action.isEmpty())
        return line.wrong(QStringLiteral("что сделать? ") + actions().join(QStringLiteral(", ")));
    if (!actions().contains(action))
        return line.wrong(QStringLiteral("неизвестное действие ") + action);
    QString why;
    // A non-empty why means the value was refused, and its text becomes the message.
    const int month = line.boundedValue(QStringLiteral("month"), 1, 12, why);
    if (!why.isEmpty())
        return line.wrong(why);
    const int year = line.boundedValue(QStringLiteral("year"), 1900, 9999, why);
    if (!why.isEmpty())
        return line.wrong(why);
    const QString reason = line.value(QStringLiteral("reason"));
    // Checked before connecting, so a missing reason fails without reaching the server.
    if (action == u"reopen" && reason.trimmed().isEmpty())
        return line.wrong(QStringLiteral("месяц открывают заново только с причиной: --reason ТЕКСТ"));

    Connection connection;
    // Positional 0 is the action; the rest name the database and the server.
    connection.setParams(connectionParams(line.positional.mid(1)));
    connection.open();
    if (!monthCloseAvailable(connection)) {
        line.err << monthCloseMissingText() << '\n';
        return 1;
    }
    QTextStream out(stdout);
    if (action == u"status") {
        out << stateText(monthState(connection, year, month)) << '\n';
        return 0;
    }
    const Outcome done =
        action == u"close" ? closeMonth(connection, year, month) : reopenMonth(connection, year, month, reason);
    switch (done.kind) {
    // Reads the state again after the change, so the printed line carries the time and person the
    // database recorded.
    case Outcome::Saved: out << stateText(monthState(connection, year, month)) << '\n'; return 0;
    case Outcome::Duplicate:
        line.err << QStringLiteral("Месяц %1 уже закрыт").arg(monthLabel(year, month)) << '\n';
        return 1;
    case Outcome::NotFound:
        line.err << QStringLiteral("Месяц %1 не закрыт").arg(monthLabel(year, month)) << '\n';
        return 1;
    // Empty cannot come back because the reason was checked earlier, so this is Unavailable.
    default: line.err << monthCloseMissingText() << '\n'; return 1;
    }
}
} // namespace

const Subcommand& monthSubcommand() {
    // Built once and handed out by reference; its help text lists the three actions and their
    // options.
    static const Subcommand command{
        QStringLiteral("month"),
        {QCommandLineOption(QStringLiteral("month"), QString(), QStringLiteral("M")),
         QCommandLineOption(QStringLiteral("year"), QString(), QStringLiteral("Y")),
         QCommandLineOption(QStringLiteral("reason"), QString(), QStringLiteral("ТЕКСТ"))},
        {QStringLiteral("action"), QStringLiteral("database"), QStringLiteral("server")},
        QStringLiteral("  tabel month status|close|reopen --month M --year Y [--reason ТЕКСТ] [<база> <сервер>]\n"
                       "      Закрытие месяца: status показывает состояние месяца, close закрывает его (записи,\n"
                       "      хоз. работы и строки табеля месяца больше не меняются), reopen открывает заново —\n"
                       "      только с причиной. Без входа в программу.\n"),
        false,
        run};
    return command;
}

/*
 * Holds the tests' shared harness. Each TestDb is a fresh database copied from the template, with
 * a superuser connection whose statement helpers record a failed statement before rethrowing.
 * ScriptedMessenger and ScriptedModal replay queued answers and actions in order, falling back to
 * "no" and Rejected when the queue runs out. AppHarness builds all forms on its TestDb and
 * destroys them first. The time-zone helpers change either the server side (database and role
 * settings) or the desk side (TZ of this process).
 */
#include "tests/support/test_support.h"

#include "data/dataset.h"
#include "data/db_error.h"
#include "tests/support/processes.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QSet>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QWidget>
#include <atomic>
#include <ctime>
#include <gtest/gtest.h>
#include <thread>

namespace {
// Numbers the databases within one process; with the pid in the name, concurrent test binaries get
// distinct names.
int counter = 0;
} // namespace

TestDb::TestDb() {
    // For example pid 4321 and the third TestDb give tabel_t_4321_3.
    const QString name = QStringLiteral("tabel_t_%1_%2").arg(QCoreApplication::applicationPid()).arg(++counter);
    try {
        fresh_ = std::make_unique<FreshDatabase>(name);
        conn_ = connectToCluster(name);
        // The tables a test makes for itself (the program's own objects are the template's, with
        // the grants of db/desk-role.sql) are open to the role the program's connections take.
        if (programRole() != u"sys")
            for (const char* kind : {"tables", "sequences", "functions"})
                conn_->exec(QStringLiteral("alter default privileges for role sys in schema public, accounts_dep "
                                           "grant all on %1 to %2")
                                .arg(QLatin1String(kind), programRole()));
    } catch (const DbError& e) {
        // The database name and the hint about the cluster appear in the test's output before the
        // exception goes on.
        ADD_FAILURE() << "test database " << name.toStdString() << ": " << e.text().toStdString()
                      << " (is the cluster running? scripts/db start && scripts/db template)";
        throw;
    }
}

TestDb::~TestDb() {
    // The connection is closed before the database is dropped, so the drop does not have to end
    // this object's own session.
    conn_.reset();
    fresh_.reset();
}

// Gives an empty string on success, or when the program logs in as sys. Otherwise it gives psql's
// output. desk-role.sql runs as the superuser of default ConnectionParams, on the override port
// when one is set.
QString grantProgramRole(const QString& database) {
    if (programRole() == u"sys")
        return {};
    // As the cluster's superuser, whatever password the run gives the program's role.
    const ConnectionParams admin;
    const QByteArray port = qgetenv(kPortOverrideEnv);
    const QString target = QStringLiteral("host=127.0.0.1 port=%1 dbname=%2 user=%3 password=%4")
                               .arg(port.toInt() > 0 ? port.toInt() : admin.port)
                               .arg(database, admin.user, admin.password);
    const ProcessRun run =
        runProcess(QStringLiteral("psql"),
                   {QStringLiteral("-X"), QStringLiteral("-q"), QStringLiteral("-v"), QStringLiteral("ON_ERROR_STOP=1"),
                    QStringLiteral("-v"), QStringLiteral("role=") + programRole(), QStringLiteral("-f"),
                    QStringLiteral(TABEL_SOURCE_DIR "/db/desk-role.sql"), target});
    return run.exitCode == 0 ? QString() : run.err + run.out;
}

int TestDb::exec(const QString& statement, const QVariantMap& params) {
    try {
        // A failing statement is recorded with its text and rethrown, so the test stops there.
        return conn_->exec(statement, params);
    } catch (const DbError& e) {
        ADD_FAILURE() << "statement failed: " << statement.toStdString() << "\n  " << e.text().toStdString();
        throw;
    }
}

QVariant TestDb::scalar(const QString& statement, const QVariantMap& params) {
    try {
        return conn_->scalar(statement, params);
    } catch (const DbError& e) {
        ADD_FAILURE() << "statement failed: " << statement.toStdString() << "\n  " << e.text().toStdString();
        throw;
    }
}

// Runs the whole file in one QSqlQuery without parameters. A file that cannot be opened, or a
// failing statement, throws DbError.
void TestDb::load(const QString& path) {
    QFile f(path);
    if (!f.open(QIODevice::ReadOnly))
        throw DbError(QStringLiteral("cannot read ") + path);
    QSqlQuery q(conn_->db());
    if (!q.exec(QString::fromUtf8(f.readAll())))
        throw DbError(q.lastError().databaseText());
}

void TestDb::setServerDateStyle(const QString& style) {
    // A role's setting within a database overrides the database's own setting, so both levels are
    // set; only sessions opened afterwards see the change. The QSet alters sys once even when the
    // program role is sys.
    exec(QStringLiteral("alter database %1 set DateStyle = '%2'").arg(name(), style));
    for (const QString& role : QSet<QString>{QStringLiteral("sys"), programRole()})
        exec(QStringLiteral("alter role %1 in database %2 set DateStyle = '%3'").arg(role, name(), style));
}

void TestDb::setServerTimeZone(const QString& zone) {
    // The same two levels as DateStyle, for the time zone.
    exec(QStringLiteral("alter database %1 set timezone = '%2'").arg(name(), zone));
    for (const QString& role : QSet<QString>{QStringLiteral("sys"), programRole()})
        exec(QStringLiteral("alter role %1 in database %2 set timezone = '%3'").arg(role, name(), zone));
}

// Gives one string per record, name=value cells joined by "|". Fields in leaveOut are dropped
// regardless of case; for example, fields id and fio with "ID" left out give "fio=...".
QStringList datasetRows(Dataset& ds, const QStringList& leaveOut) {
    QStringList rows;
    for (int r = 0; r < ds.recordCount(); ++r) {
        QStringList cells;
        for (int c = 0; c < ds.fieldCount(); ++c)
            if (!leaveOut.contains(ds.fieldNames()[c], Qt::CaseInsensitive))
                cells << ds.fieldNames()[c] + u'=' + ds.valueAt(r, c).toString();
        rows << cells.join(u'|');
    }
    return rows;
}

void expectEveryDeskWritesWhatTheServersZoneWrites(
    TestDb& db, const QStringList& names, const std::function<OutputsByName(const QString& deskZone)>& runAll) {
    QString server;
    OutputsByName reference;
    for (const ZoneCase& z : kFewZoneCases) {
        SCOPED_TRACE(z.name());
        // Cases are walked in order, and the reference is rebuilt only when the server zone
        // differs from the previous case's.
        if (server != QString::fromLatin1(z.server)) {
            server = QString::fromLatin1(z.server);
            db.setServerTimeZone(server);
            reference = runAll(server);
        }
        const OutputsByName desk = runAll(QString::fromLatin1(z.desk));
        for (const QString& n : names) {
            // at() throws when runAll returned no output under that name.
            const std::string difference = firstDifference(desk.at(n).split(u'\n'), reference.at(n).split(u'\n'));
            EXPECT_TRUE(difference.empty()) << n.toStdString() << ": " << difference;
        }
    }
}

// Names the first differing row (1-based) and both lengths, and shows (none) for a row the shorter
// list lacks. For example, got [a,b] and expected [a,c,d] give "row 2 of 2/3" with b against c.
// The loop always returns because the lists differ.
std::string firstDifference(const QStringList& got, const QStringList& expected) {
    if (got == expected)
        return {};
    for (qsizetype i = 0;; ++i)
        if (i >= got.size() || i >= expected.size() || got[i] != expected[i])
            return QStringLiteral("row %1 of %2/%3:\n  got:      %4\n  expected: %5")
                .arg(i + 1)
                .arg(got.size())
                .arg(expected.size())
                .arg(got.value(i, QStringLiteral("(none)")).simplified(),
                     expected.value(i, QStringLiteral("(none)")).simplified())
                .toStdString();
}

// had_ records whether TZ was set at all, so a set but empty TZ is restored as such rather than
// removed.
DeskZone::DeskZone(const QString& zone) : had_(qEnvironmentVariableIsSet("TZ")), before_(qgetenv("TZ")) {
    qputenv("TZ", zone.toLatin1());
    tzset();
}

DeskZone::~DeskZone() {
    if (had_)
        qputenv("TZ", before_);
    else
        qunsetenv("TZ");
    // tzset makes the C time functions see the restored zone at once.
    tzset();
}

void ScriptedMessenger::error(const QString& text, const QString& title) {
    messages.push_back({Message::Error, text, title});
}

// Each question takes the front answer. With none left, the answer is no, and the question is
// still recorded.
bool ScriptedMessenger::question(const QString& text, const QString& title) {
    messages.push_back({Message::Question, text, title});
    if (answers.empty())
        return false;
    const bool a = answers.front();
    answers.pop_front();
    return a;
}

void ScriptedMessenger::information(const QString& text, const QString& title) {
    messages.push_back({Message::Information, text, title});
}

QStringList ScriptedMessenger::texts() const {
    QStringList out;
    for (const Message& m : messages)
        out << m.text;
    return out;
}

// The name is recorded even without a queued action. Such a window is shown, hidden again and
// reported Rejected; otherwise the action's return value is the result.
int ScriptedModal::showModal(QDialog& window) {
    shown << window.objectName();
    window.show();
    int result = QDialog::Rejected;
    if (!actions.empty()) {
        auto action = std::move(actions.front());
        actions.pop_front();
        result = action(window);
    }
    window.hide();
    return result;
}

// step runs on a new thread with its own data module connected to the same database. Meanwhile
// this thread polls pg_locks every 5 ms, for up to 10 s, for an advisory lock not yet granted.
// release runs afterwards in any case.
SecondClient runSecondClient(TestDb& db, const std::function<void(TDataModule6&)>& step,
                             const std::function<void()>& release) {
    SecondClient result;
    std::atomic<bool> done{false};
    std::thread client([&] {
        try {
            ScriptedMessenger messenger;
            ConnectedDataModule dm(db.name());
            step(dm);
        } catch (const std::exception& e) {
            // An exception escaping a std::thread would end the process, so it becomes failure
            // text instead.
            result.failure = e.what();
        }
        done = true;
    });
    QElapsedTimer clock;
    clock.start();
    // A lock that is free is taken within a few milliseconds; one that is held shows as a waiter.
    while (!result.waited && !done && clock.elapsed() < 10000) {
        result.waited = db.scalar("select count(*) from pg_locks where locktype='advisory' and not granted and "
                                  "database=(select oid from pg_database where datname=current_database())")
                            .toInt() > 0;
        if (!result.waited)
            QThread::msleep(5);
    }
    try {
        release();
    } catch (...) {
        // The thread is joined before rethrowing, because destroying a joinable std::thread calls
        // std::terminate.
        client.join();
        throw;
    }
    client.join();
    return result;
}

AppHarness::AppHarness(bool connect, const std::function<void(TestDb&)>& arrange) {
    // arrange runs before any form exists, so its data is there when the forms first read.
    if (arrange)
        arrange(db);
    Services s{messenger, modal, clock, [this] { return stamp; }, [this] { ++terminateCalls; }};
    s.spreadsheet = &spreadsheet;
    forms = std::make_unique<Forms>(s);
    connected = forms->createAll(connect ? db.args() : QStringList{db.name(), QStringLiteral("127.0.0.2")});
}

// Destroys the forms in the body, before any member such as db.
AppHarness::~AppHarness() { forms.reset(); }

#pragma once
#include "app/build_stamp.h"
#include "app/forms.h"
#include "app/gui_services.h"
#include "app/services.h"
#include "data/connection.h"
#include "reports/excel_export.h"
#include "tests/support/fresh_database.h"

#include <QDate>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

// A fresh database copied from the template database (db/schema.sql) for one fixture,
// dropped when the fixture ends. The cluster is the one scripts/db starts.
class TestDb {
public:
    TestDb();
    ~TestDb();
    const QString& name() const { return fresh_->name(); }
    // The two positional command-line arguments that reach this database.
    QStringList args() const { return fresh_->args(); }
    // A connection of its own, for arranging rows and checking what the program wrote.
    Connection& sql() { return *conn_; }
    int exec(const QString& statement, const QVariantMap& params = {});
    QVariant scalar(const QString& statement, const QVariantMap& params = {});
    // Runs a file of statements (e.g. db/demo.sql) against this database.
    void load(const QString& path);
    // Gives the database the server default DateStyle of a plant (e.g. "ISO, MDY") for every new
    // session of the program's role, whatever the cluster or the role carry.
    void setServerDateStyle(const QString& style);
    // Gives the database a server time zone (e.g. "UTC", "America/Los_Angeles") for every new
    // session of the program's role, as a plant's server may carry it.
    void setServerTimeZone(const QString& zone);

private:
    std::unique_ptr<FreshDatabase> fresh_;
    std::unique_ptr<Connection> conn_;
};

// Gives the program's role (programRole()) the rights db/desk-role.sql gives it, on a database a
// test made without the template; nothing to do for sys. Returns what psql said when it failed.
QString grantProgramRole(const QString& database);

struct Message {
    enum Kind { Error, Question, Information } kind;
    QString text;
    QString title;
};

// Records every message; questions are answered from a queue (No when the queue is empty).
class ScriptedMessenger : public Messenger {
public:
    void error(const QString& text, const QString& title) override;
    bool question(const QString& text, const QString& title) override;
    void information(const QString& text, const QString& title) override;

    std::deque<bool> answers;
    std::vector<Message> messages;
    void clear() { messages.clear(); }
    // Texts of all messages, in order.
    QStringList texts() const;
};

// Shows the window (so its show handler runs), runs the scripted action inside it, hides it and
// returns the action's result (QDialog::Rejected when no action is queued).
class ScriptedModal : public ModalRunner {
public:
    int showModal(QDialog& window) override;
    std::deque<std::function<int(QDialog&)>> actions;
    QStringList shown; // objectNames of the windows shown, in order
};

// The users' locale (decimal comma, day-first dates) as the default while this lives.
class RussianLocale {
public:
    RussianLocale() { QLocale::setDefault(QLocale(QLocale::Russian, QLocale::Russia)); }
    ~RussianLocale() { QLocale::setDefault(before_); }
    RussianLocale(const RussianLocale&) = delete;
    RussianLocale& operator=(const RussianLocale&) = delete;

private:
    QLocale before_;
};

// The desk's time zone (the TZ of this process and of the programs it starts) while this lives;
// the zone before is given back after.
class DeskZone {
public:
    explicit DeskZone(const QString& zone);
    ~DeskZone();
    DeskZone(const DeskZone&) = delete;
    DeskZone& operator=(const DeskZone&) = delete;

private:
    bool had_;
    QByteArray before_;
};

class Dataset;
// Every visible row of an opened dataset as "field=value|field=value...", for comparing what two
// runs read; the fields named in leaveOut are left out.
QStringList datasetRows(Dataset& ds, const QStringList& leaveOut = {});
// Where two lists of rows part: the first row that differs in each, or empty when they are equal.
std::string firstDifference(const QStringList& got, const QStringList& expected);

// Desks east and west of their server, the server's zone set on its database. A date sent as the
// desk's midnight instant would land on the evening before in the zone of a server west of the desk.
struct ZoneCase {
    const char* desk;
    const char* server;
    std::string name() const { return std::string("desk ") + desk + ", server " + server; }
};
inline constexpr ZoneCase kZoneCases[] = {{"Asia/Vladivostok", "UTC"},
                                          {"Europe/Moscow", "UTC"},
                                          {"America/New_York", "UTC"},
                                          {"Europe/Moscow", "America/Los_Angeles"},
                                          {"America/New_York", "Asia/Vladivostok"},
                                          {"Pacific/Kiritimati", "Pacific/Pago_Pago"}};
// A few of them for what is slower to run (programs started per case).
inline constexpr ZoneCase kFewZoneCases[] = {
    {"Asia/Vladivostok", "UTC"}, {"America/New_York", "UTC"}, {"Europe/Moscow", "America/Los_Angeles"}};

class TestDb;
// What the headless commands of one desk wrote, by output name (its text: PDF text or workbook cells).
using OutputsByName = std::map<QString, QString>;
// For each of kFewZoneCases: what runAll writes on a desk in the case's zone equals, output by output,
// what it writes on a desk in the server's zone (run once per server zone, set on db's database).
void expectEveryDeskWritesWhatTheServersZoneWrites(TestDb& db, const QStringList& names,
                                                   const std::function<OutputsByName(const QString& deskZone)>& runAll);

class FixedClock : public Clock {
public:
    QDate date = QDate(2024, 3, 5);
    QTime time = QTime(14, 5);
    QDate today() const override { return date; }
    QDateTime now() const override { return QDateTime(date, time); }
};

// The desktop's spreadsheet application: workbooks go into a temporary folder of the test and are
// only recorded as opened. Switch it off to have no application, no folder, or no start.
class FakeSpreadsheetApp : public SpreadsheetApp {
public:
    bool installed = true; // false: no spreadsheet application can be found
    bool hasFolder = true; // false: nowhere to keep a workbook, so none can be made
    bool starts = true;    // false: the application cannot be started for a file
    QStringList opened;    // files handed to the application, in order
    QTemporaryDir folder;
    bool available() override { return installed; }
    QString workbookFolder() override { return hasFolder ? folder.path() : QString(); }
    bool open(const QString& path) override {
        opened << path;
        return starts;
    }
};

// The data module connected to a test database as the program holds it, its messages recorded.
struct DataModuleOn {
    explicit DataModuleOn(const TestDb& db) : dm(db.name()) {}
    ScriptedMessenger messenger;
    ConnectedDataModule dm;
};

// The fixture of the tests below the windows: the data module connected to a fresh database.
struct FreshDataModule {
    TestDb db;
    ScriptedMessenger messenger;
    ConnectedDataModule dm{db.name()};
};

// Another desk's program beside the test's own client: runs step in a thread of its own (a
// connection belongs to the thread that opens it) on its own data module connected to db, while
// the test's client holds a transaction. Once the second client waits on an advisory lock of db,
// or has ended, or 10 s have passed, release runs (the test's client commits); then the second
// client is waited for. waited: it did wait on the lock; failure: what it threw.
struct SecondClient {
    bool waited = false;
    std::string failure;
};
SecondClient runSecondClient(TestDb& db, const std::function<void(TDataModule6&)>& step,
                             const std::function<void()>& release);

// The whole program on a fresh database, with scripted messages, windows, today and build stamp.
struct AppHarness {
    // arrange runs on the fresh database before the program starts on it.
    explicit AppHarness(bool connect = true, const std::function<void(TestDb&)>& arrange = {});
    ~AppHarness();
    TestDb db;
    ScriptedMessenger messenger;
    ScriptedModal modal;
    FixedClock clock;
    FakeSpreadsheetApp spreadsheet;
    BuildStamp stamp{20240327, 51584};
    int terminateCalls = 0;
    std::unique_ptr<Forms> forms;
    bool connected = false;
};

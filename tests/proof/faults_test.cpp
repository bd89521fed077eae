// The server session ends in the middle of an action: a save of a shift record or of a household
// record after its record is written but before its time-sheet day, a month rebuild after it has
// cleared the month, a report and an export while they read. Each time the user is told in Russian
// that the connection was lost, nothing of the action stays written, and the next action works.
//
// A second session holds a lock on the table the action reaches next; once the program's session
// waits for that lock, the second session ends it, so the loss falls exactly inside the action.
#include "app/data_module.h"
#include "data/connection.h"
#include "data/db_error.h"
#include "reports/report_preview.h"
#include "reports/summary_reports_window.h"
#include "shift/shift_record.h"
#include "tests/support/record_values.h"
#include "tests/support/test_support.h"
#include "timesheets/household_steps.h"
#include "timesheets/timesheet_rebuild.h"

#include <QDateEdit>
#include <QPushButton>
#include <QThread>
#include <atomic>
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <thread>

namespace {
const QString kLost = QStringLiteral("Связь с сервером базы данных потеряна");
const QDate kDay(2024, 3, 5);

// Holds an exclusive lock on a table from a session of its own and ends whichever other session of
// the database comes to wait for it.
class SessionKiller {
public:
    SessionKiller(const QString& database, const QString& table) {
        const QByteArray port = qgetenv("TABEL_PGPORT").isEmpty() ? QByteArray("54329") : qgetenv("TABEL_PGPORT");
        const QByteArray info =
            "host=127.0.0.1 port=" + port + " user=sys password=tumbrex dbname=" + database.toUtf8();
        pg_ = PQconnectdb(info.constData());
        ok_ = PQstatus(pg_) == CONNECTION_OK && run("begin") &&
              run(("lock table " + table + " in access exclusive mode").toUtf8());
        if (ok_)
            watcher_ = std::thread([this] { watch(); });
    }
    ~SessionKiller() {
        stop_ = true;
        if (watcher_.joinable())
            watcher_.join();
        PQfinish(pg_);
    }
    bool ready() const { return ok_; }
    // The program may see its session end before the terminating statement has returned here.
    bool killed() const {
        for (int i = 0; i < 300 && !killed_; ++i)
            QThread::msleep(10);
        return killed_;
    }

private:
    bool run(const char* sql) {
        PGresult* r = PQexec(pg_, sql);
        const bool good = PQresultStatus(r) == PGRES_COMMAND_OK || PQresultStatus(r) == PGRES_TUPLES_OK;
        PQclear(r);
        return good;
    }
    void watch() {
        for (int i = 0; i < 1000 && !stop_ && !killed_; ++i) {
            // the activity view is read once per transaction unless its snapshot is cleared
            PQclear(PQexec(pg_, "select pg_stat_clear_snapshot()"));
            PGresult* r =
                PQexec(pg_, "select count(pg_terminate_backend(pid)) from pg_stat_activity where "
                            "datname=current_database() and pid<>pg_backend_pid() and wait_event_type='Lock'");
            killed_ = PQresultStatus(r) == PGRES_TUPLES_OK && atoi(PQgetvalue(r, 0, 0)) > 0;
            PQclear(r);
            if (!killed_)
                QThread::msleep(10);
        }
        run("rollback");
    }
    PGconn* pg_ = nullptr;
    bool ok_ = false;
    std::atomic<bool> stop_{false}, killed_{false};
    std::thread watcher_;
};

class TakePages : public ReportPreview {
public:
    void show(const report::Layout&,
              const std::function<report::PageModel(const report::TextMeasurer&)>& prepare) override {
        pages = int(prepare(report::FixedTextMeasurer()).pages.size());
    }
    int pages = -1;
};
} // namespace

class FaultsTest : public ::testing::Test {
protected:
    AppHarness h;
    int worker = 0, oper = 0;
    TDataModule6& dm() { return *h.forms->DataModule6; }
    Connection& sql() { return h.db.sql(); }

    void SetUp() override {
        ASSERT_TRUE(h.connected);
        worker =
            sql().scalar("insert into cmn_contractor.person (s_caption) values ('Иванов И.И.') returning id").toInt();
        sql().exec(
            "insert into cmn_gds_and_srv.gds_and_srv (id, s_caption, id_msm_bs, massa) values (501, 'СТ-120', 6, 1)");
        const int kind = sql().scalar("insert into accounts_dep.vid_oper (vid) values ('Сборка') returning id").toInt();
        oper = sql()
                   .scalar("insert into accounts_dep.oper (vid, naimen, i_id, cena_new) values (:k, 0, 501, 0) "
                           "returning id",
                           {{"k", kind}})
                   .toInt();
        sql().exec("insert into accounts_dep.norm (o_id, norma, prize, price) values (:o, 1, 0, 2.5)", {{"o", oper}});
    }
    ShiftRecord record(int hours) const {
        ShiftRecord r;
        r.workerId = worker;
        r.productId = 501;
        r.operId = oper;
        r.price = *Decimal::parse(u"2.5");
        r.quantity = QStringLiteral("10");
        r.rejects = QStringLiteral("0");
        r.hours = QString::number(hours);
        r.shift = 1;
        r.date = kDay;
        return r;
    }
    HouseholdRecord household(int hours) const {
        HouseholdRecord r;
        r.workerId = worker;
        r.kind = kHouseholdWork;
        r.hours = hours;
        r.price = Decimal::fromInt(100);
        r.date = kDay;
        return r;
    }
    // What the tables hold, as one text: the state an interrupted action must leave untouched.
    QString state() {
        return sql()
            .scalar("select concat_ws(' / ', (select string_agg(concat_ws(',', w_id, data, smena, time), ';' order by "
                    "id) from accounts_dep.smena), (select string_agg(concat_ws(',', id_p, d_date, cnt), ';' order by "
                    "id) from accounts_dep.fatigue), (select string_agg(concat_ws(',', w_id, smena, i_type, i_night, "
                    "month, d4, d5, d6), ';' order by id) from accounts_dep.h_tabel))")
            .toString();
    }
    // Runs the action while the session is ended at the table; expects the loss to be reported.
    void interrupt(const QString& table, const std::function<void()>& action) {
        SessionKiller killer(h.db.name(), table);
        ASSERT_TRUE(killer.ready());
        try {
            action();
            ADD_FAILURE() << "the action went through without meeting the loss at " << table.toStdString();
        } catch (const DbError& e) {
            EXPECT_TRUE(e.text().startsWith(kLost)) << e.text().toStdString();
        }
        EXPECT_TRUE(killer.killed());
    }
};

TEST_F(FaultsTest, ASaveLosingItsSessionBeforeTheTimeSheetDayLeavesNoRecord) {
    ASSERT_EQ(saveShiftRecord(dm().ADO_DB, asSaved(record(3), 0, kDay)), Outcome::Saved);
    ShiftRecord second = record(5);
    second.colour = 1; // another record of the same day
    const QString before = state();
    interrupt(QStringLiteral("accounts_dep.h_tabel"), [&] { saveShiftRecord(dm().ADO_DB, asSaved(second, 0, kDay)); });
    EXPECT_EQ(state(), before);
    EXPECT_EQ(saveShiftRecord(dm().ADO_DB, asSaved(second, 0, kDay)), Outcome::Saved);
    EXPECT_EQ(sql().scalar("select d5 from accounts_dep.h_tabel where w_id=:w and smena=1", {{"w", worker}}).toInt(),
              8);
}

TEST_F(FaultsTest, AHouseholdSaveLosingItsSessionLeavesNoRecord) {
    const QString before = state();
    interrupt(QStringLiteral("accounts_dep.h_tabel"), [&] { saveHouseholdRecord(dm().ADO_DB, household(4)); });
    EXPECT_EQ(state(), before);
    EXPECT_EQ(saveHouseholdRecord(dm().ADO_DB, household(4)), Outcome::Saved);
    EXPECT_EQ(
        sql().scalar("select d5 from accounts_dep.h_tabel where w_id=:w and i_type=7777", {{"w", worker}}).toInt(), 4);
}

TEST_F(FaultsTest, ARebuildLosingItsSessionLeavesTheMonthAsItWas) {
    ASSERT_EQ(saveShiftRecord(dm().ADO_DB, asSaved(record(3), 0, kDay)), Outcome::Saved);
    ASSERT_EQ(saveHouseholdRecord(dm().ADO_DB, household(2)), Outcome::Saved);
    const QString before = state();
    // the piece-work rebuild reads the shift records in the statement that writes the month's rows
    interrupt(QStringLiteral("accounts_dep.smena"), [&] { rebuildPieceworkRows(dm().ADO_DB, 3, 2024); });
    EXPECT_EQ(state(), before);
    interrupt(QStringLiteral("accounts_dep.fatigue"), [&] { rebuildHouseholdRows(dm().ADO_DB, 3, 2024); });
    EXPECT_EQ(state(), before);
    rebuildPieceworkRows(dm().ADO_DB, 3, 2024);
    rebuildHouseholdRows(dm().ADO_DB, 3, 2024);
    EXPECT_EQ(state(), before);
}

TEST_F(FaultsTest, AReportAndAnExportLosingTheirSessionSaySoAndTheNextOnesWork) {
    ASSERT_EQ(saveShiftRecord(dm().ADO_DB, asSaved(record(3), 0, kDay)), Outcome::Saved);
    TakePages preview;
    h.forms->services.reportPreview = &preview;
    TForm18* w = h.forms->Form18;
    ASSERT_NE(w, nullptr);
    w->findChild<QDateEdit*>(QStringLiteral("DTPicker1"))->setDate(QDate(2024, 3, 1));
    w->findChild<QDateEdit*>(QStringLiteral("DTPicker2"))->setDate(QDate(2024, 4, 1));
    QPushButton* const preview1 = w->findChild<QPushButton*>(QStringLiteral("Button1"));
    QPushButton* const excel = w->findChild<QPushButton*>(QStringLiteral("Button6"));
    ASSERT_TRUE(preview1 && excel);
    for (QPushButton* button : {preview1, excel}) {
        SCOPED_TRACE(button->objectName().toStdString());
        h.messenger.clear();
        preview.pages = -1;
        const int workbooks = h.spreadsheet.opened.size();
        {
            SessionKiller killer(h.db.name(), QStringLiteral("accounts_dep.smena"));
            ASSERT_TRUE(killer.ready());
            button->click(); // the handler's error reaches the error box; the window stays usable
            EXPECT_TRUE(killer.killed());
        }
        ASSERT_EQ(h.messenger.messages.size(), 1u) << h.messenger.texts().join('\n').toStdString();
        EXPECT_TRUE(h.messenger.messages[0].text.startsWith(kLost)) << h.messenger.messages[0].text.toStdString();
        EXPECT_EQ(h.messenger.messages[0].title, QStringLiteral("Ошибка"));
        EXPECT_EQ(preview.pages, -1);
        EXPECT_EQ(h.spreadsheet.opened.size(), workbooks);
        // the next press works on a new session
        h.messenger.clear();
        button->click();
        EXPECT_TRUE(h.messenger.messages.empty()) << h.messenger.texts().join('\n').toStdString();
        if (button == preview1)
            EXPECT_GE(preview.pages, 1);
        else
            EXPECT_EQ(h.spreadsheet.opened.size(), workbooks + 1);
    }
}

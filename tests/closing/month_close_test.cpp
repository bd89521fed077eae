// The month close as the program does it: the steps, the state the desks read, and the headless
// command scripts use, on a database with and without the month close objects.
#include "closing/month_close.h"
#include "data/connection.h"
#include "data/db_error.h"
#include "shift/shift_record.h"
#include "tests/support/processes.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

namespace {
// The program's binary path comes from the build through the TABEL_BINARY macro; the command-line
// tests start it as a separate process and read its exit code and output.
const QString kProgram = QStringLiteral(TABEL_BINARY);

// Builds the command line as "month", then the step's own arguments, then the test database's
// connection arguments. Every run therefore works on the same database that the test later
// queries.
ProcessRun month(const TestDb& db, const QStringList& args) {
    return runProcess(kProgram, QStringList{QStringLiteral("month")} + args + db.args());
}
} // namespace

// Walks February 2024 through close, a repeated close, refused reopens, a reopen with a reason and
// a second close. It then checks the listed states and the history rows in the order they were
// written.
TEST(MonthClose, ClosesReopensWithAReasonAndSaysWhatItFinds) {
    TestDb db;
    Connection& c = db.sql();
    ASSERT_TRUE(monthCloseAvailable(c));
    EXPECT_FALSE(monthState(c, 2024, 2).closed);
    EXPECT_FALSE(dayInClosedMonth(c, QDate(2024, 2, 29)));

    EXPECT_EQ(closeMonth(c, 2024, 2), Outcome::Saved);
    EXPECT_EQ(closeMonth(c, 2024, 2), Outcome::Duplicate);
    EXPECT_TRUE(dayInClosedMonth(c, QDate(2024, 2, 29)));
    EXPECT_TRUE(dayInClosedMonth(c, QDate(2024, 2, 1)));
    EXPECT_FALSE(dayInClosedMonth(c, QDate(2024, 3, 1)));
    EXPECT_FALSE(dayInClosedMonth(c, QDate(2024, 1, 31)));

    EXPECT_EQ(reopenMonth(c, 2024, 2, QStringLiteral("  ")), Outcome::Empty);
    // March 2024 was never closed, so there is nothing to reopen and the result is NotFound, not a
    // refusal for the reason.
    EXPECT_EQ(reopenMonth(c, 2024, 3, QStringLiteral("ошибка")), Outcome::NotFound);
    EXPECT_TRUE(monthState(c, 2024, 2).closed);
    EXPECT_EQ(reopenMonth(c, 2024, 2, QStringLiteral(" пересчёт премии ")), Outcome::Saved);
    const MonthState s = monthState(c, 2024, 2);
    EXPECT_FALSE(s.closed);
    EXPECT_EQ(s.reason, QStringLiteral("пересчёт премии"));
    EXPECT_TRUE(s.changed.isValid());
    EXPECT_EQ(closeMonth(c, 2024, 2), Outcome::Saved);
    EXPECT_EQ(closeMonth(c, 2023, 12), Outcome::Saved);
    // The list runs newest first, with 02.2024 before 12.2023, whatever order the months were
    // closed in.
    const std::vector<MonthState> all = monthStates(c);
    ASSERT_EQ(all.size(), 2U);
    EXPECT_EQ(monthLabel(all[0].year, all[0].month), QStringLiteral("02.2024"));
    EXPECT_TRUE(all[0].closed);
    EXPECT_EQ(all[0].reason, QString());
    EXPECT_EQ(monthLabel(all[1].year, all[1].month), QStringLiteral("12.2023"));
    // each step is in the history: closed, reopened, closed again
    EXPECT_EQ(db.scalar("select string_agg(c_action, '' order by id) from accounts_dep.tabel_history "
                        "where i_row = 202402")
                  .toString(),
              QStringLiteral("COC"));
}

// The month is closed by a plain insert, bypassing closeMonth. Deleting a record of that month is
// still refused by the database, the DbError text is the program's own closed-month wording, and
// the row survives.
TEST(MonthClose, AStepRefusedByTheDatabaseSaysWhichMonthIsClosed) {
    TestDb db;
    db.exec(
        "insert into accounts_dep.smena (id, data, smena, w_id, kol_vo, brak) values (5, '2024-02-29', 1, 12, 10, 0)");
    // closed by another client that knows nothing of the program's steps
    db.exec("insert into accounts_dep.tabel_month (i_year, i_month, b_closed) values (2024, 2, true)");
    QString said;
    try {
        deleteShiftRecord(db.sql(), 5);
    } catch (const DbError& e) {
        said = e.text();
    }
    EXPECT_EQ(said, monthClosedText(2024, 2));
    EXPECT_EQ(db.scalar("select count(*) from accounts_dep.smena").toInt(), 1);
}

// On a database loaded without the upgrade objects, the queries report absence instead of
// throwing. Both steps return Unavailable, shift records are still written, and the status command
// exits 1 and points to db/upgrade.sql.
TEST(MonthClose, ADatabaseWithoutTheObjectsWorksOnAndSaysWhatItLacks) {
    TestDb db;
    db.load(QStringLiteral(TABEL_SOURCE_DIR "/bench/plant/without-upgrade.sql"));
    Connection& c = db.sql();
    EXPECT_FALSE(monthCloseAvailable(c));
    EXPECT_FALSE(dayInClosedMonth(c, QDate(2024, 2, 29)));
    EXPECT_TRUE(monthStates(c).empty());
    EXPECT_EQ(closeMonth(c, 2024, 2), Outcome::Unavailable);
    EXPECT_EQ(reopenMonth(c, 2024, 2, QStringLiteral("ошибка")), Outcome::Unavailable);
    // records are written as before
    db.exec("insert into accounts_dep.smena (data, w_id) values ('2024-02-29', 1)");

    const ProcessRun r = month(db, {"status", "--month", "2", "--year", "2024"});
    EXPECT_EQ(r.exitCode, 1);
    EXPECT_TRUE(r.err.contains("db/upgrade.sql")) << r.err.toStdString();
}

TEST(MonthCommand, ClosesAndReopensForScriptsWithTheExitCodesOfTheOthers) {
    TestDb db;
    struct Step {
        QStringList args;
        int exitCode = 0;
        const char* said = ""; // in stdout when done, stderr otherwise
    };
    const Step steps[] = {
        {{"status", "--month", "11", "--year", "2026"}, 0, "11.2026 открыт"},
        {{"close", "--month", "11", "--year", "2026"}, 0, "11.2026 закрыт"},
        {{"close", "--month", "11", "--year", "2026"}, 1, "Месяц 11.2026 уже закрыт"},
        {{"status", "--month", "11", "--year", "2026"}, 0, "11.2026 закрыт"},
        {{"reopen", "--month", "11", "--year", "2026"}, 2, "только с причиной"},
        {{"reopen", "--month", "11", "--year", "2026", "--reason", " "}, 2, "только с причиной"},
        {{"reopen", "--month", "10", "--year", "2026", "--reason", "ошибка"}, 1, "Месяц 10.2026 не закрыт"},
        {{"reopen", "--month", "11", "--year", "2026", "--reason", "ошибка в табеле"}, 0, "причина: ошибка в табеле"},
        {{"close", "--month", "13", "--year", "2026"}, 2, "--month"},
        {{"close", "--year", "2026"}, 2, "--month"},
        {{"close", "--month", "1", "--year", "26"}, 2, "--year"},
        {{"open", "--month", "1", "--year", "2026"}, 2, "неизвестное действие open"},
    };
    // Each step is a new process against the same database, so the steps depend on their order:
    // the second close is refused only because the first one saved.
    for (const Step& s : steps) {
        const ProcessRun r = month(db, s.args);
        // A successful step is checked on stdout, and a refused or malformed one on stderr.
        const QString& said = s.exitCode == 0 ? r.out : r.err;
        EXPECT_EQ(r.exitCode, s.exitCode) << s.args.join(' ').toStdString() << "\n" << r.err.toStdString();
        EXPECT_TRUE(said.contains(QString::fromUtf8(s.said)))
            << s.args.join(' ').toStdString() << "\nout: " << r.out.toStdString() << "\nerr: " << r.err.toStdString();
    }
    // After all steps the 11.2026 row is open (the boolean renders as f) and keeps the reason
    // given by the successful reopen.
    EXPECT_EQ(db.scalar("select concat_ws('|', b_closed, s_reason) from accounts_dep.tabel_month").toString(),
              QStringLiteral("f|ошибка в табеле"));
}

// Checks that history rows carry the writer's identity. The insert made before setIdentity has no
// role but has the desk's OS user and host. Rows written after it carry the identity set, even
// across a reconnect.
TEST(SessionIdentity, EverySessionOfTheConnectionTellsTheHistoryWhoWrites) {
    TestDb db;
    Connection c;
    c.setParams(connectionParams(db.args()));
    c.open();
    // before the login: the desk's user and host, no role
    c.exec(QStringLiteral("insert into accounts_dep.smena (id, data, w_id) values (901, '2026-11-02', 1)"));
    SessionIdentity who;
    who.role = QStringLiteral("Бригадир");
    who.osUser = QStringLiteral("petrov");
    who.host = QStringLiteral("desk-7");
    c.setIdentity(who);
    c.exec(QStringLiteral("update accounts_dep.smena set kol_vo = 5 where id = 901"));
    // a new session (after a restart or a drop) is told again
    c.close();
    c.open();
    c.exec(QStringLiteral("delete from accounts_dep.smena where id = 901"));
    EXPECT_EQ(
        db.scalar(
              "select string_agg(concat_ws(':', c_action, coalesce(s_role, '-'), coalesce(s_os_user, ''), s_host), ',' "
              "order by id) from accounts_dep.tabel_history where i_row = 901")
            .toString(),
        QStringLiteral("I:-:%1:%2,U:Бригадир:petrov:desk-7,D:Бригадир:petrov:desk-7")
            .arg(deskIdentity().osUser, deskIdentity().host));
}

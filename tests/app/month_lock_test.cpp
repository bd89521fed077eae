// The closed month and the change history as the database keeps them (db/upgrade.sql): every
// client obeys them, also one that writes with plain SQL and never heard of them.
#include "data/db_error.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

namespace {
// What the server said to a refused statement, or "" when it went through.
QString refusal(Connection& c, const QString& statement) {
    // Only a DbError is caught, and its text is what comes back; a statement that runs through
    // returns an empty QString, and any other exception leaves the helper.
    try {
        c.exec(statement);
    } catch (const DbError& e) {
        // Callers test this text with contains(), so only the part they look for has to match, not
        // the whole server message.
        return e.text();
    }
    return {};
}

// A November day of 2026 with one record and its time-sheet row, October closed.
struct ClosedOctober {
    // Each test builds its own ClosedOctober, so every test starts from these rows and no write
    // carries over to the next test.
    TestDb db;
    ClosedOctober() {
        // Person 12 is the worker that the record, the sheet row and the household record below
        // all refer to.
        db.exec("insert into cmn_contractor.person (id, s_caption) values (12, 'Иванов И.И.')");
        // Record 101 falls in October, which gets closed below, and record 102 falls in November,
        // which stays open; both have kol_vo 10, and the test checks that value again after the
        // refused writes.
        db.exec("insert into accounts_dep.smena (id, data, smena, w_id, i_id, o_id, cena, kol_vo, brak, time) values "
                "(101, '2026-10-30', 1, 12, 1, 1, 2.5, 10, 0, 8), (102, '2026-11-02', 1, 12, 1, 1, 2.5, 10, 0, 8)");
        // The October sheet row of worker 12 holds 8 hours on day 30, the day and time of record
        // 101.
        db.exec(
            "insert into accounts_dep.h_tabel (id, w_id, smena, month, year, d30) values (101, 12, 1, 10, 2026, 8)");
        db.exec(
            "insert into accounts_dep.fatigue (id, id_p, d_date, i_mnth, i_year, cnt) values (101, 12, '2026-10-30', "
            "10, 2026, 3)");
        // The close is inserted last: inserting an October record is itself among the refused
        // writes, so closing first would make the inserts above fail.
        db.exec("insert into accounts_dep.tabel_month (i_year, i_month, b_closed) values (2026, 10, true)");
    }
};
} // namespace

TEST(MonthLock, NoWriteReachesAClosedMonthFromAnyClient) {
    ClosedOctober f;
    struct Case {
        const char* what = "";
        const char* statement = "";
    };
    // The date is checked on both sides of a move: "moved out" changes a row whose old date is in
    // October, and "moved in" gives a November row an October date; sheet rows are matched by
    // month and year, household records by d_date.
    const Case refused[] = {
        {"record added", "insert into accounts_dep.smena (data, w_id) values ('2026-10-31', 12)"},
        {"record changed", "update accounts_dep.smena set kol_vo = 11 where id = 101"},
        {"record moved out", "update accounts_dep.smena set data = '2026-11-03' where id = 101"},
        {"record moved in", "update accounts_dep.smena set data = '2026-10-01' where id = 102"},
        {"record deleted", "delete from accounts_dep.smena where id = 101"},
        {"sheet row rebuilt", "delete from accounts_dep.h_tabel where month = 10 and year = 2026"},
        {"sheet cell changed", "update accounts_dep.h_tabel set d30 = 7 where id = 101"},
        {"sheet row added", "insert into accounts_dep.h_tabel (w_id, month, year) values (12, 10, 2026)"},
        {"household record", "update accounts_dep.fatigue set cnt = 4 where id = 101"},
        {"household added", "insert into accounts_dep.fatigue (id_p, d_date) values (12, '2026-10-02')"},
    };
    for (const Case& c : refused) {
        // The statements go straight to the connection, as plain SQL that passes through none of
        // the program's own code.
        const QString said = refusal(f.db.sql(), c.statement);
        // The refusal names the month as month.year, so closing October 2026 yields "10.2026".
        EXPECT_TRUE(said.contains("Месяц 10.2026 закрыт")) << c.what << ": " << said.toStdString();
    }
    // After all ten refusals both records still have their date and kol_vo 10, so no refused
    // statement left part of its change behind.
    EXPECT_EQ(
        f.db.scalar("select string_agg(concat_ws(':', id, data, kol_vo), ',' order by id) from accounts_dep.smena")
            .toString(),
        "101:2026-10-30:10,102:2026-11-02:10");

    // November stays open, and a statement that touches no row of October is not refused
    EXPECT_EQ(refusal(f.db.sql(), "update accounts_dep.smena set kol_vo = 12 where id = 102"), "");
    // No record falls on 2026-10-05, so this where clause selects no row; a date of a closed month
    // that appears only in the statement is not refused.
    EXPECT_EQ(refusal(f.db.sql(), "update accounts_dep.smena set kol_vo = 12 where data = '2026-10-05'"), "");
    // A sheet row for month 11 of the same year is accepted.
    EXPECT_EQ(refusal(f.db.sql(), "insert into accounts_dep.h_tabel (w_id, month, year) values (12, 11, 2026)"), "");
}

TEST(MonthLock, AMonthIsReopenedOnlyWithAReasonAndBothStepsStayInTheHistory) {
    ClosedOctober f;
    // With false, set_config keeps the values for the whole session rather than one transaction;
    // they are the role and OS user that the reopening is stamped with.
    f.db.exec("select set_config('tabel.role', 'Администратор', false), set_config('tabel.os_user', 'buh', false)");
    EXPECT_FALSE(refusal(f.db.sql(), "update accounts_dep.tabel_month set b_closed = false").isEmpty());
    // A reason made only of a space is refused just like a missing one.
    EXPECT_FALSE(refusal(f.db.sql(), "update accounts_dep.tabel_month set b_closed = false, s_reason = ' '").isEmpty());
    // Deleting the close row is refused too, so a month cannot be reopened by removing it.
    EXPECT_FALSE(refusal(f.db.sql(), "delete from accounts_dep.tabel_month").isEmpty());
    f.db.exec("update accounts_dep.tabel_month set b_closed = false, s_reason = 'ошибка в табеле'");
    EXPECT_EQ(refusal(f.db.sql(), "update accounts_dep.smena set kol_vo = 11 where id = 101"), "");
    // s_who takes the role set for the session above.
    EXPECT_EQ(f.db.scalar("select concat_ws('|', s_who, s_reason) from accounts_dep.tabel_month").toString(),
              "Администратор|ошибка в табеле");
    // concat_ws drops nulls, so the close entry from the fixture carries no role, user or reason,
    // only its action and d_day; both entries carry 2026-10-01, the first day of the closed month.
    EXPECT_EQ(f.db.scalar("select string_agg(concat_ws(':', c_action, s_role, s_os_user, d_day, "
                          "j_new ->> 's_reason'), ',' order by id) from accounts_dep.tabel_history "
                          "where s_table = 'accounts_dep.tabel_month'")
                  .toString(),
              "C:2026-10-01,O:Администратор:buh:2026-10-01:ошибка в табеле");
}

TEST(ChangeHistory, KeepsWhoChangedWhichFieldFromWhatToWhat) {
    TestDb db;
    db.exec("insert into cmn_contractor.person (id, s_caption) values (12, 'Иванов И.И.')");
    // an older client: nothing set for the session, the server still knows the user and the program
    db.exec("select set_config('tabel.os_user', '', false), set_config('tabel.host', '', false)");
    db.exec(
        "insert into accounts_dep.smena (id, data, smena, w_id, kol_vo, brak) values (5, '2024-02-29', 2, 12, 10, 0)");
    db.exec("select set_config('tabel.role', 'Бригадир', false), set_config('tabel.os_user', 'petrov', false), "
            "set_config('tabel.host', 'desk-7', false)");
    // An update entry keeps only the changed columns: j_old holds kol_vo 10 and brak 0, j_new
    // holds 12 and 1.
    db.exec("update accounts_dep.smena set kol_vo = 12, brak = 1 where id = 5");
    // kol_vo is already 12, so the update changes nothing and no entry is written; the expected
    // text has three lines.
    db.exec("update accounts_dep.smena set kol_vo = 12 where id = 5"); // the same values: no trace
    // The delete entry carries the whole row as it was, with kol_vo 12 and brak 1, as its only
    // JSON.
    db.exec("delete from accounts_dep.smena where id = 5");
    EXPECT_EQ(db.scalar("select string_agg(concat_ws('|', c_action, i_row, i_worker, d_day, s_role, s_os_user, s_host, "
                        "j_old, j_new), E'\\n' order by id) from accounts_dep.tabel_history")
                  .toString(),
              "I|5|12|2024-02-29|127.0.0.1|"
              R"({"id": 5, "ok": null, "brak": 0, "cena": null, "data": "2024-02-29", "i_id": null, "o_id": null, )"
              R"("time": null, "vvod": null, "w_id": 12, "color": null, "prize": null, "smena": 2, "id_doc": null, )"
              R"("kol_vo": 10, "id_gds_use": null, "id_cons_use": null, "id_doc_item": null, "f_gds_qty_use": null})"
              "\nU|5|12|2024-02-29|Бригадир|petrov|desk-7|"
              R"({"brak": 0, "kol_vo": 10}|{"brak": 1, "kol_vo": 12})"
              "\nD|5|12|2024-02-29|Бригадир|petrov|desk-7|"
              R"({"id": 5, "ok": null, "brak": 1, "cena": null, "data": "2024-02-29", "i_id": null, "o_id": null, )"
              R"("time": null, "vvod": null, "w_id": 12, "color": null, "prize": null, "smena": 2, "id_doc": null, )"
              R"("kol_vo": 12, "id_gds_use": null, "id_cons_use": null, "id_doc_item": null, "f_gds_qty_use": null})");
    // All entries that have a database user have the same one, and at least one entry has it.
    EXPECT_EQ(
        db.scalar("select count(distinct s_db_user) from accounts_dep.tabel_history where s_db_user <> ''").toInt(), 1);

    // the host ERP's own tables: only the program's writes are kept, the ERP's are its own business
    db.exec("select set_config('tabel.role', '', false)");
    // With the role empty, this write to a host ERP table leaves no entry; the same insert made
    // with a role at 302 does, so only row 51 shows up.
    db.exec("insert into cmn_classifier.item (id, s_caption) values (50, 'Чужая группа')");
    db.exec("select set_config('tabel.role', 'Администратор', false)");
    db.exec("insert into cmn_classifier.item (id, s_caption) values (51, 'Наша группа')");
    EXPECT_EQ(db.scalar("select string_agg(concat_ws(':', s_table, i_row), ',') from accounts_dep.tabel_history "
                        "where s_table like 'cmn_%'")
                  .toString(),
              "cmn_classifier.item:51");
}

TEST(ChangeHistory, TheUpgradeRunsAgainWithoutDoublingItsTriggersOrTouchingRows) {
    TestDb db;
    // One closed month and one November record give the upgrade both kinds of row to leave alone.
    db.exec("insert into accounts_dep.tabel_month (i_year, i_month, b_closed) values (2026, 10, true)");
    db.exec("insert into accounts_dep.smena (id, data, w_id) values (7, '2026-11-02', 1)");
    // Snapshot of three things: the number of history entries, the number of triggers named
    // tabel_%, and the month closes.
    const QString before = db.scalar("select concat_ws('|', (select count(*) from accounts_dep.tabel_history), "
                                     "(select count(*) from pg_trigger where tgname like 'tabel_%'), "
                                     "(select string_agg(concat(i_year, i_month, b_closed), ',') "
                                     "from accounts_dep.tabel_month))")
                               .toString();
    db.load(QStringLiteral(TABEL_SOURCE_DIR "/db/upgrade.sql"));
    // The second load is the rerun; the snapshot has to come out the same as before both loads.
    db.load(QStringLiteral(TABEL_SOURCE_DIR "/db/upgrade.sql"));
    EXPECT_EQ(db.scalar("select concat_ws('|', (select count(*) from accounts_dep.tabel_history), "
                        "(select count(*) from pg_trigger where tgname like 'tabel_%'), "
                        "(select string_agg(concat(i_year, i_month, b_closed), ',') from accounts_dep.tabel_month))")
                  .toString(),
              before);
    // The snapshot opens with 2 entries, one from the close insert and one from the record insert,
    // and 15 triggers.
    EXPECT_TRUE(before.startsWith("2|15|")) << before.toStdString();
}

TEST(ChangeHistory, TheUpgradeReplacesTheTriggersOfItsEarlierForm) {
    TestDb db;
    // a database upgraded by the earlier form of the file: one statement-level trigger per write
    db.exec("create function accounts_dep.tabel_watch() returns trigger language plpgsql as $$ begin "
            "insert into accounts_dep.tabel_history (s_table, c_action) values ('earlier', 'I'); return null; end $$");
    // A statement-level trigger writes an 'earlier' entry with no row id for every insert.
    db.exec("create trigger tabel_watch_insert after insert on accounts_dep.smena for each statement "
            "execute function accounts_dep.tabel_watch()");
    db.load(QStringLiteral(TABEL_SOURCE_DIR "/db/upgrade.sql"));
    db.exec("insert into accounts_dep.smena (id, data, w_id) values (8, '2026-11-02', 1)");
    // A single entry with row 8 means the old trigger no longer fires and the new one records the
    // row.
    EXPECT_EQ(db.scalar("select string_agg(concat_ws(':', s_table, c_action, i_row), ',') from "
                        "accounts_dep.tabel_history")
                  .toString(),
              "accounts_dep.smena:I:8");
    // to_regprocedure gives null for a function that does not exist, so the old trigger function
    // is dropped as well.
    EXPECT_FALSE(db.scalar("select to_regprocedure('accounts_dep.tabel_watch()') is not null").toBool());
}

// A save's roll-up of a record's hours into the time sheet is told by the record's own entry; a
// time-sheet day changed any other way keeps its own.
TEST(ChangeHistory, TheTimesheetDaysASaveRollsUpAreToldByTheRecordAlone) {
    TestDb db;
    db.exec("insert into cmn_contractor.person (id, s_caption) values (12, 'Иванов И.И.'), (13, 'Петров П.П.')");
    // Rows 1 and 2 are the shift-1 sheets of workers 12 and 13 for November 2026; row 3 belongs to
    // worker 12 with i_type 7777, the id_o of the household case.
    db.exec("insert into accounts_dep.h_tabel (id, w_id, smena, month, year, i_type, i_night) values "
            "(1, 12, 1, 11, 2026, 0, 0), (2, 13, 1, 11, 2026, 0, 0), (3, 12, 0, 11, 2026, 7777, 0)");
    // Clears the entries the setup inserts left, so the first case starts from an empty history.
    db.exec("delete from accounts_dep.tabel_history");
    struct Case {
        const char* what = "";
        // Every statement except a case's last one writes a record, so the expected count of
        // non-sheet entries is the statement count minus one.
        std::vector<const char*> statements; // one transaction
        // Example: in "another day of the row as well" d6 matches record 202 but d7 matches no
        // record, so the whole entry is kept as "1:d6,d7".
        const char* sheetEntries = "";       // the rows' entries it leaves: "row:fields" by id
    } cases[] = {
        {"a record added and its day rolled up",
         {"insert into accounts_dep.smena (id, data, smena, w_id, time) values (201, '2026-11-02', 1, 12, 8)",
          "update accounts_dep.h_tabel set d2 = 8 where id = 1"},
         ""},
        {"a record moved to another day and both days rolled up",
         {"update accounts_dep.smena set data = '2026-11-03' where id = 201",
          "update accounts_dep.h_tabel set d2 = null, d3 = 8 where id = 1"},
         ""},
        {"a record deleted and its day emptied",
         {"delete from accounts_dep.smena where id = 201", "update accounts_dep.h_tabel set d3 = null where id = 1"},
         ""},
        {"a household record and its kind's row",
         {"insert into accounts_dep.fatigue (id, id_o, id_p, d_date, i_mnth, i_year, cnt) values (301, 7777, 12, "
          "'2026-11-05', 11, 2026, 3)",
          "update accounts_dep.h_tabel set d5 = 3 where id = 3"},
         ""},
        {"a day changed by hand", {"update accounts_dep.h_tabel set d4 = 6 where id = 1"}, "1:d4"},
        {"a record's day, but another day of the row as well",
         {"insert into accounts_dep.smena (id, data, smena, w_id, time) values (202, '2026-11-06', 1, 12, 8)",
          "update accounts_dep.h_tabel set d6 = 8, d7 = 1 where id = 1"},
         "1:d6,d7"},
        {"a record's day on another worker's row",
         {"insert into accounts_dep.smena (id, data, smena, w_id, time) values (203, '2026-11-08', 1, 12, 8)",
          "update accounts_dep.h_tabel set d8 = 8 where id = 2"},
         "2:d8"},
        {"a record's day, and the row's key changed with it",
         {"insert into accounts_dep.smena (id, data, smena, w_id, time) values (204, '2026-11-09', 1, 12, 8)",
          "update accounts_dep.h_tabel set d9 = 8, smena = 2 where id = 1"},
         "1:d9,smena"},
        {"the same day of the same month a year later",
         {"insert into accounts_dep.smena (id, data, smena, w_id, time) values (205, '2027-11-10', 1, 12, 8)",
          "update accounts_dep.h_tabel set d10 = 8 where id = 1"},
         "1:d10"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        db.exec("delete from accounts_dep.tabel_history");
        // A sheet day is matched only against records written in the same transaction, which is
        // why every case runs between begin and commit.
        db.sql().begin();
        for (const char* statement : k.statements)
            db.exec(QString::fromUtf8(statement));
        db.sql().commit();
        // Builds "row:keys" for each sheet entry, with keys sorted and entries separated by spaces
        // in id order; coalesce turns no entry into "".
        EXPECT_EQ(db.scalar("select coalesce(string_agg(i_row || ':' || (select string_agg(k, ',' order by k) from "
                            "jsonb_object_keys(j_new) k), ' ' order by id), '') from accounts_dep.tabel_history "
                            "where s_table = 'accounts_dep.h_tabel'")
                      .toString()
                      .toStdString(),
                  k.sheetEntries);
        // the record's own entry is kept in every case
        EXPECT_EQ(db.scalar("select count(*) from accounts_dep.tabel_history where s_table <> 'accounts_dep.h_tabel'")
                      .toInt(),
                  static_cast<int>(k.statements.size()) - 1);
    }
    // the days are forgotten with the transaction
    db.exec("update accounts_dep.h_tabel set d6 = 2 where id = 1");
    // Day 6 matched record 202 in an earlier transaction, but this write runs on its own, so it
    // gets an entry of its own.
    EXPECT_EQ(db.scalar("select count(*) from accounts_dep.tabel_history where s_table = 'accounts_dep.h_tabel' "
                        "and j_new ? 'd6' and (j_new ->> 'd6')::int = 2")
                  .toInt(),
              1);
}

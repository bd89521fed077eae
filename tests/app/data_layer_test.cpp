// Data layer: connection parameters, statement parameters, client-side row filters, datasets against a
// real server, access codes and the year-box rule.
#include "app/access.h"
#include "app/data_module.h"
#include "app/year_range.h"
#include "data/connection.h"
#include "data/db_error.h"
#include "data/sql_params.h"
#include "tests/support/test_support.h"

#include <QScopeGuard>
#include <QSqlQuery>
#include <gtest/gtest.h>

// Database and server come from the arguments only when a non-empty server is given as the second
// one. A lone database name, or a database with an empty server, falls back to the defaults. For
// example {"plantdb", ""} still yields the default database and server. An empty database paired
// with a server is kept as empty, and any argument after the second is ignored.
TEST(ConnectionParameters, ArgumentsTakeEffectOnlyWithTheServer) {
    // One row of the table: the arguments handed to connectionParams and the database and server
    // expected back.
    struct Case {
        QStringList args;
        QString database, server;
    } cases[] = {
        {{}, "mirta_erp", "127.0.0.1"},
        {{"plantdb"}, "mirta_erp", "127.0.0.1"},
        {{"plantdb", ""}, "mirta_erp", "127.0.0.1"},
        {{"plantdb", "10.1.2.3"}, "plantdb", "10.1.2.3"},
        {{"", "db.plant"}, "", "db.plant"},
        {{"plantdb", "10.1.2.3", "extra"}, "plantdb", "10.1.2.3"},
    };
    // Each failure message carries the joined arguments, so the failing row of the table can be
    // told apart.
    for (const Case& c : cases) {
        const ConnectionParams p = connectionParams(c.args);
        EXPECT_EQ(p.database, c.database) << c.args.join(',').toStdString();
        EXPECT_EQ(p.server, c.server) << c.args.join(',').toStdString();
    }
}

// The two-string overload yields fixed defaults for port, user, password and SSL mode when no
// override variable is set. A port set in the environment then wins over the default for the
// argument-list overload as well.
TEST(ConnectionParameters, ReachLibpqWithTheSameParameters) {
    // The rest of the process connects through the overrides: restore whatever they were.
    const QByteArray savedPort = qgetenv(kPortOverrideEnv);
    // The user override is saved too, because the test clears it to observe the default user.
    const QByteArray savedUser = qgetenv(kUserOverrideEnv);
    // The guard puts both variables back when the test body ends, even after a failed expectation.
    // The user variable is unset when it was empty before, so later reads see it absent rather
    // than set to an empty value.
    const auto restore = qScopeGuard([&] {
        qputenv(kPortOverrideEnv, savedPort);
        if (savedUser.isEmpty())
            qunsetenv(kUserOverrideEnv);
        else
            qputenv(kUserOverrideEnv, savedUser);
    });
    // Clearing both overrides first makes the expected defaults independent of the environment the
    // test runs in.
    qunsetenv(kPortOverrideEnv);
    qunsetenv(kUserOverrideEnv);
    ConnectionParams p = connectionParams(QStringLiteral("plantdb"), QStringLiteral("srv"));
    EXPECT_EQ(p.database, "plantdb");
    EXPECT_EQ(p.server, "srv");
    // The expected default is 5432, the standard PostgreSQL port.
    EXPECT_EQ(p.port, 5432);
    EXPECT_EQ(p.user, "sys");
    EXPECT_EQ(p.password, "tumbrex");
    EXPECT_EQ(p.sslMode, "allow");
    // With the override set, an empty argument list resolves to port 54329 instead of 5432.
    qputenv(kPortOverrideEnv, "54329");
    EXPECT_EQ(connectionParams(QStringList{}).port, 54329);
}

// sqlParameterNames lists each :name once, lowercased, in order of first appearance. The
// "::numeric" cast is not a parameter, ':fake' inside single quotes is skipped, the second :data
// adds nothing, and :OK comes back as "ok".
TEST(SqlParameters, NamesSkipQuotesAndCasts) {
    EXPECT_EQ(sqlParameterNames("select x::numeric from t where a=:data and b<>:OK and c=':fake' and d=:data"),
              (QStringList{"data", "ok"}));
    // A colon inside a single-quoted literal or a double-quoted identifier never starts a
    // parameter, so this statement has none.
    EXPECT_EQ(sqlParameterNames("select '10:30', \"a:b\" from t"), QStringList{});
}

// roleForCode trims surrounding spaces and tabs, then matches the code exactly and
// case-sensitively. A different capitalisation, a code one character short, or an empty string map
// to Role::None.
TEST(AccessCodes, TrimmedAndCaseSensitive) {
    EXPECT_EQ(roleForCode("63527140"), Role::Administrator);
    EXPECT_EQ(roleForCode(AccessCodes::kAdministrator2), Role::Administrator);
    EXPECT_EQ(roleForCode("  plutar "), Role::Planner);
    EXPECT_EQ(roleForCode("vindoku"), Role::Foreman);
    EXPECT_EQ(roleForCode("tromb\t"), Role::Warehouse);
    EXPECT_EQ(roleForCode("Vindoku"), Role::None);
    EXPECT_EQ(roleForCode("6352714"), Role::None);
    EXPECT_EQ(roleForCode(""), Role::None);
}

// For a date in 2026 the box runs from 2007 to the following year, 2027. A year's index is its
// offset from the first, so 2024 is at 17. A year past the end clamps to the last index and one
// before the start clamps to 0, so every lookup lands on an entry.
TEST(YearBox, CoversFirstYearToNextYearAndNeverSearchesWithoutEnd) {
    const QList<int> years = yearBoxYears(QDate(2026, 12, 11));
    EXPECT_EQ(years.first(), 2007);
    EXPECT_EQ(years.last(), 2027);
    EXPECT_EQ(yearBoxIndex(years, 2024), 2024 - 2007);
    EXPECT_EQ(yearBoxIndex(years, 2030), years.size() - 1);
    EXPECT_EQ(yearBoxIndex(years, 1999), 0);
}

// Each test gets a table of four rows, inserted in this order: Бета, O'Neil, Альфа, Гамма. With
// the serial column their ids run 1 to 4. All share price 1.2345 and date 2024-03-05; kind is 1,
// NULL, 0, 1.
class DatasetTest : public ::testing::Test, protected FreshDataModule {
protected:
    void SetUp() override {
        // The price column has scale 4, which lets the decimal-text reads below return exactly
        // "1.2345".
        db.exec("create table accounts_dep.t_rows (id serial, name varchar(50), price numeric(15,4), d date, "
                "kind smallint)");
        const std::pair<const char*, QVariant> rows[] = {
            {"Бета", 1}, {"O'Neil", QVariant()}, {"Альфа", 0}, {"Гамма", 1}};
        // Names are bound as parameters, so the apostrophe in O'Neil needs no quoting. A null kind
        // is bound as a null QVariant typed Int, so the parameter still carries a type while
        // O'Neil's kind is stored as NULL.
        for (const auto& [n, kind] : rows)
            db.exec("insert into accounts_dep.t_rows (name, price, d, kind) values (:n, 1.2345, '2024-03-05', :k)",
                    {{"n", QString::fromUtf8(n)}, {"k", kind.isNull() ? QVariant(QMetaType(QMetaType::Int)) : kind}});
    }
};

// Parameter and field names match regardless of case (:skip is set as "SKIP", NAME is read as
// "name"). Opening places the cursor on record 1. Decimals read as text at the stored scale, and
// dates read as dd.MM.yyyy.
TEST_F(DatasetTest, ParametersNavigationAndFields) {
    // In id order, minus Гамма, the open set is Бета, O'Neil, Альфа: three records.
    Dataset ds(dm.ADO_DB, "rows", "select id, name, price, d from accounts_dep.t_rows where name<>:skip order by id");
    ds.setParam("SKIP", QStringLiteral("Гамма"));
    ds.open();
    EXPECT_EQ(ds.recordCount(), 3);
    EXPECT_EQ(ds.recNo(), 1);
    EXPECT_EQ(ds.asString("NAME"), "Бета");
    EXPECT_EQ(ds.asDecimal("price"), "1.2345");
    EXPECT_EQ(ds.asString("d"), "05.03.2024");
    // Two steps reach record 3 without eof. The third step sets eof but leaves recNo on 3 instead
    // of moving past the end.
    ds.next();
    ds.next();
    EXPECT_FALSE(ds.eof());
    ds.next();
    EXPECT_TRUE(ds.eof());
    EXPECT_EQ(ds.recNo(), 3);
    // locate moves to the first match, here O'Neil at record 2. A failed locate leaves the cursor
    // where it stood.
    EXPECT_TRUE(ds.locate("name", QStringLiteral("O'Neil")));
    EXPECT_EQ(ds.recNo(), 2);
    EXPECT_FALSE(ds.locate("name", QStringLiteral("Нет")));
    EXPECT_EQ(ds.recNo(), 2);
    // An unknown field raises DbError instead of reading as empty.
    EXPECT_THROW(ds.asString("missing"), DbError);
    // a reopen with another parameter value reuses the prepared statement
    ds.setParam("skip", QStringLiteral("O'Neil"));
    // After skipping O'Neil instead, the reopened set is Бета, Альфа, Гамма: still three records,
    // but O'Neil is no longer found.
    ds.reopen();
    EXPECT_EQ(ds.recordCount(), 3);
    EXPECT_FALSE(ds.locate("name", QStringLiteral("O'Neil")));
}

// The row filter is applied on the client over the rows read. On kind 1 it keeps Бета and Гамма.
// The filter stays attached across close and open, and clearing it brings back all four rows.
TEST_F(DatasetTest, RowFilterSurvivesReopenAndKeepsTheCurrentRow) {
    Dataset ds(dm.ADO_DB, "rows", "select * from accounts_dep.t_rows order by name");
    ds.open();
    ASSERT_TRUE(ds.locate("name", QStringLiteral("Бета")));
    // The filter is set while the cursor stands on Бета, which passes it, so the current record is
    // kept.
    ds.setRowFilter(fieldEquals("kind", 1));
    EXPECT_EQ(ds.recordCount(), 2);
    EXPECT_EQ(ds.asString("name"), "Бета"); // still on the row it stood on
    // Closing and opening reads the rows again from the server; the count of 2 shows the same
    // filter applied to the new rows.
    ds.close();
    ds.open();
    EXPECT_EQ(ds.recordCount(), 2);
    EXPECT_TRUE(ds.filtered());
    ds.clearRowFilter();
    EXPECT_FALSE(ds.filtered());
    EXPECT_EQ(ds.recordCount(), 4);
}

// fieldEquals reads NULL as 0 and matches field names regardless of case. It compares numeric text
// as a number, and text that is not a number never equals a number. The checks read the visible
// rows in id order.
TEST_F(DatasetTest, FieldEqualsReadsNullAsZeroAndComparesNumbers) {
    Dataset ds(dm.ADO_DB, "rows", "select name, kind, price, name as word from accounts_dep.t_rows order by id");
    ds.open();
    // valueAt walks the visible rows by index, so the list reflects the filtered view.
    auto names = [&ds] {
        QStringList out;
        for (int r = 0; r < ds.recordCount(); ++r)
            out << ds.valueAt(r, "name").toString();
        return out;
    };
    // O'Neil's NULL kind reads as 0, so O'Neil passes together with Альфа.
    ds.setRowFilter(fieldEquals("kind", 0));
    EXPECT_EQ(names(), (QStringList{"O'Neil", "Альфа"}));
    ds.setRowFilter(fieldEquals("KIND", 1));
    EXPECT_EQ(names(), (QStringList{"Бета", "Гамма"}));
    ds.setRowFilter(fieldEquals("price", 1.2345)); // a numeric column arrives as text
    EXPECT_EQ(ds.recordCount(), 4);
    ds.setRowFilter(fieldEquals("word", 0)); // a text that is no number equals no number
    EXPECT_TRUE(ds.isEmpty());
    // The unknown field reads as NULL, which counts as 0, so all four rows pass.
    ds.setRowFilter(fieldEquals("missing", 0)); // a missing field reads as NULL
    EXPECT_EQ(ds.recordCount(), 4);
}

// A statement the server refuses raises DbError carrying the server's text, which names the
// missing table. The dataset stays closed after the failed open. Afterwards the connection still
// answers a plain count of the four rows.
TEST_F(DatasetTest, RefusedStatementsThrowWithTheServerMessage) {
    Dataset ds(dm.ADO_DB, "bad", "select * from accounts_dep.no_such_table");
    try {
        ds.open();
        FAIL() << "opened a missing table";
    } catch (const DbError& e) {
        EXPECT_TRUE(e.text().contains("no_such_table")) << e.text().toStdString();
    }
    EXPECT_FALSE(ds.isOpen());
    // 'x' cannot be stored in the integer id column, so the server refuses the insert.
    EXPECT_THROW(dm.ADO_DB.exec("insert into accounts_dep.t_rows (id) values ('x')"), DbError);
    // the connection stays usable
    EXPECT_EQ(dm.ADO_DB.scalar("select count(*) from accounts_dep.t_rows").toInt(), 4);
}

// The delete succeeds and the insert throws, so commit is never reached. Leaving the scope without
// commit rolls back the delete as well. The count read afterwards through the fixture's db is
// still 4.
TEST_F(DatasetTest, TransactionRollsBackWhenLeftWithoutCommit) {
    try {
        Transaction tx(dm.ADO_DB);
        dm.ADO_DB.exec("delete from accounts_dep.t_rows");
        dm.ADO_DB.exec("insert into accounts_dep.t_rows (id) values ('x')");
        tx.commit();
    } catch (const DbError&) {
    }
    // Counted through the fixture's db after the transaction's scope has ended.
    EXPECT_EQ(db.scalar("select count(*) from accounts_dep.t_rows").toInt(), 4);
}

// rows() returns value copies that remain readable after the connection is closed. Excluding
// O'Neil and ordered by name, they come back as Альфа, Бета, Гамма.
TEST_F(DatasetTest, RowsComeBackAsValuesThatOutliveTheConnection) {
    const Rows rows = dm.ADO_DB.rows("select id, name, price, d, null::integer as none from accounts_dep.t_rows "
                                     "where name <> :n order by name",
                                     {{"n", "O'Neil"}});
    // A query with no rows gives an empty Rows, not an error.
    EXPECT_TRUE(dm.ADO_DB.rows("select 1 as x where false").isEmpty());
    // Closing the connection before any read shows that the values do not depend on it.
    dm.ADO_DB.close();
    ASSERT_EQ(rows.size(), 3);
    EXPECT_EQ(rows[0].text("NAME"), "Альфа");
    EXPECT_EQ(rows[2].text("name"), "Гамма");
    EXPECT_EQ(rows[0].decimalText("price"), "1.2345");
    EXPECT_EQ(rows[0].date("d"), QDate(2024, 3, 5));
    EXPECT_EQ(rows[0].text("d"), "05.03.2024");
    // A NULL integer reads as 0, while isNull still reports it as NULL.
    EXPECT_EQ(rows[0].integer("none"), 0);
    EXPECT_TRUE(rows[0].isNull("none"));
    EXPECT_THROW(rows[0].value("nope"), DbError);
    // first() on an empty Rows raises DbError instead of returning a default row.
    EXPECT_THROW(Rows().first(), DbError);
}

// Outside a transaction a notice is emitted as soon as it is announced. Inside one it is held
// until the outermost commit, and a rollback drops it. Begin, rollback, begin, commit shows a
// dropped notice is not sent by a later commit.
TEST_F(DatasetTest, NoticesGoOutAfterTheCommitAndNeverAfterARollback) {
    QList<Change> seen;
    // Every Change emitted is collected in order, so the list's size counts the notices sent.
    QObject::connect(&dm.ADO_DB.notices(), &Notices::changed, [&](const Change& c) { seen << c; });
    dm.ADO_DB.announce(Change::records(QDate(2024, 3, 5), 2));
    ASSERT_EQ(seen.size(), 1) << "outside a transaction at once";
    EXPECT_EQ(seen[0].day, QDate(2024, 3, 5));
    EXPECT_EQ(seen[0].shift, 2);
    {
        // Two Transaction objects nest on the same connection; only the outer one ends the write.
        Transaction outer(dm.ADO_DB);
        {
            Transaction inner(dm.ADO_DB);
            dm.ADO_DB.announce(Change::timesheet(3, 2024));
            inner.commit();
        }
        EXPECT_EQ(seen.size(), 1) << "an inner commit is not the end of the write";
        // The outer commit sends the notice queued inside the inner transaction.
        outer.commit();
    }
    ASSERT_EQ(seen.size(), 2);
    EXPECT_TRUE(seen[1].inMonth(3, 2024));
    EXPECT_FALSE(seen[1].inMonth(4, 2024));
    // A records change for 31 March belongs to March, and the shift argument may be left out.
    EXPECT_TRUE(Change::records(QDate(2024, 3, 31)).inMonth(3, 2024));
    EXPECT_FALSE(Change::book(Change::Workers).inMonth(0, 0)) << "a book's change belongs to no month";
    {
        // Left without commit, this transaction is rolled back, and the notice announced inside it
        // is never sent.
        Transaction tx(dm.ADO_DB);
        dm.ADO_DB.announce(Change::book(Change::Workers, 7));
    }
    EXPECT_EQ(seen.size(), 2) << "rolled back";
    dm.ADO_DB.begin();
    dm.ADO_DB.announce(Change::book(Change::Products, 1));
    dm.ADO_DB.rollback();
    // An empty transaction that commits sends nothing, which shows the rolled-back notice was
    // discarded and not kept for later.
    dm.ADO_DB.begin();
    dm.ADO_DB.commit();
    EXPECT_EQ(seen.size(), 2) << "a rolled-back notice does not ride on the next commit";
}

// Only days 1 to 31 become column names ("d1" to "d31"). Any other number raises DbError, so a bad
// day is never built into statement text.
TEST(DayColumn, OnlyDaysOfAMonthReachAStatement) {
    EXPECT_EQ(dayColumn(1), "d1");
    EXPECT_EQ(dayColumn(31), "d31");
    for (int bad : {0, 32, -1})
        EXPECT_THROW(dayColumn(bad), DbError) << bad;
}

// Several statements in one round trip: each sees the writes before it, the first failure takes
// every one of them back and comes with the server's message (in Russian where the user can act),
// and the answer is the last statement's first row. A forward-only read of the driver that was not
// read to its end (its session left in row-by-row mode) does not change any of that.
TEST_F(DatasetTest, StatementsSentTogetherAreOneUnit) {
    // Several statements are sent together as one unit. Each sees the writes before it, and the
    // first failure undoes all of them with the server's message. The answer is the first row of
    // the last statement. An unfinished forward-only read on the same connection changes none of
    // this.
    Connection& c = dm.ADO_DB;
    // Runs a forward-only select on the connection's own database handle and reads only its first
    // row.
    auto leaveAForwardOnlyReadOpen = [&] {
        QSqlQuery q(c.db());
        q.setForwardOnly(true);
        ASSERT_TRUE(q.exec("select id from accounts_dep.t_rows"));
        ASSERT_TRUE(q.next()); // three rows left unread
    };
    // Each run of add adds one row, named Дельта.
    const QString add = QStringLiteral("insert into accounts_dep.t_rows (name) values ('Дельта')");
    // Returns the row count and the name of the highest id, so the answer shows the insert that
    // ran before it in the same script.
    const QString count = QStringLiteral(
        "select count(*), (select name from accounts_dep.t_rows order by id desc limit 1) from accounts_dep.t_rows");
    // A named statement with a positional $1 parameter. It counts the rows whose name is not Альфа
    // and is reused by name across the runs below.
    const Connection::Statement kept{
        "tabel_test_count", "select count(*) from accounts_dep.t_rows where name<>$1", {QStringLiteral("Альфа")}};
    // Round 0 runs on a plain session. Round 1 first leaves a forward-only read unfinished before
    // each batch.
    for (int round = 0; round < 2; ++round) {
        SCOPED_TRACE(round == 0 ? "plain session" : "after an unfinished forward-only read");
        if (round == 1)
            leaveAForwardOnlyReadOpen();
        const int before = db.scalar("select count(*) from accounts_dep.t_rows").toInt();
        // With before rows, the script's insert makes before + 1 rows. Its last statement answers
        // that count and the new name Дельта.
        EXPECT_EQ(c.runScript(add + ";" + count), (QStringList{QString::number(before + 1), "Дельта"}));
        if (round == 1)
            leaveAForwardOnlyReadOpen();
        // The unnamed insert brings the table to before + 2 rows. The kept statement excludes one
        // Альфа, so it answers before + 1.
        EXPECT_EQ(c.runStatements({{{}, add, {}}, kept}), QStringList{QString::number(before + 1)});
        // A null QString parameter goes to the server as NULL and comes back as a null QString.
        EXPECT_EQ(c.runStatements({{{}, "select $1::text, $2::text", {QString(), "б"}}}),
                  (QStringList{QString(), "б"}));
        // a later statement fails: nothing of the earlier ones stays
        const int written = db.scalar("select count(*) from accounts_dep.t_rows").toInt();
        // Variant 0 sends the statements as one script, variant 1 as a list of statements. Both
        // insert a row and then store 40000 into a smallint column, whose range ends at 32767.
        for (int variant = 0; variant < 2; ++variant) {
            try {
                if (variant == 0)
                    c.runScript(add + "; insert into accounts_dep.smena (brak) values (40000); " + count);
                else
                    c.runStatements(
                        {{{}, add, {}},
                         {"tabel_test_brak", "insert into accounts_dep.smena (brak) values ($1)", {"40000"}},
                         kept});
                FAIL() << "a value beyond a smallint was stored";
            } catch (const DbError& e) {
                // The refusal starts with the program's own Russian text and keeps the server's
                // mention of the smallint type.
                EXPECT_TRUE(e.text().startsWith("Число слишком велико для поля базы данных")) << e.text().toStdString();
                EXPECT_TRUE(e.text().contains("smallint")) << e.text().toStdString();
            }
            // The count is unchanged, so the insert that ran before the failing statement was
            // undone with it.
            EXPECT_EQ(db.scalar("select count(*) from accounts_dep.t_rows").toInt(), written);
        }
        // the session goes on, its kept statement too
        EXPECT_EQ(c.runStatements({kept}), QStringList{QString::number(written - 1)});
        EXPECT_EQ(c.scalar("select count(*) from accounts_dep.t_rows").toInt(), written);
    }
    // A statement kept prepared is prepared again on a new session.
    c.open();
    // The expected count is taken through the fixture's db with the same condition, so it holds
    // whatever rows the rounds left.
    EXPECT_EQ(c.runStatements({kept}),
              QStringList{
                  QString::number(db.scalar("select count(*) from accounts_dep.t_rows where name<>'Альфа'").toInt())});
    // Inside an open transaction they join it: left without commit, it takes them back.
    const int written = db.scalar("select count(*) from accounts_dep.t_rows").toInt();
    {
        // Inside an open transaction both the statement list and the script join it. Leaving
        // without commit undoes both inserts.
        Transaction tx(c);
        c.runStatements({{{}, add, {}}, kept});
        c.runScript(add);
    }
    EXPECT_EQ(db.scalar("select count(*) from accounts_dep.t_rows").toInt(), written);
}

// Causes a user can act on are said in Russian with the limit; a NUL never reaches the server,
// where the client library would cut the text at it without a word.
TEST(StatementErrors, TooLongTooLargeAndNulAreRefusedInRussian) {
    // Causes a user can act on are reported in Russian along with the limit. A NUL is refused
    // before the statement is sent, since the client library would cut the text at it without any
    // error. A case whose expected prefix is empty must be accepted.
    TestDb db;
    Connection& c = db.sql();
    struct Case {
        const char* what;
        QString sql;
        QVariantMap params;
        QString starts; // empty: accepted
    } cases[] = {
        {"a kind of 129 characters",
         "insert into accounts_dep.vid_oper (vid) values (:v)",
         {{"v", QString(129, u'Ж')}},
         "Текст длиннее, чем допускает поле базы данных (не более 128 символов)"},
        {"a kind of 128 characters",
         "insert into accounts_dep.vid_oper (vid) values (:v)",
         {{"v", QString(128, u'Ж')}},
         ""},
        {"a kind with a NUL",
         "insert into accounts_dep.vid_oper (vid) values (:v)",
         {{"v", QStringLiteral("Сварка") + QChar(0) + QStringLiteral("хвост")}},
         "Текст содержит недопустимый символ"},
        {"a NUL in the statement text",
         QStringLiteral("insert into accounts_dep.vid_oper (vid) values ('a") + QChar(0) + QStringLiteral("b')"),
         {},
         "Текст содержит недопустимый символ"},
        {"rejects beyond a smallint",
         "insert into accounts_dep.smena (brak) values (40000)",
         {},
         "Число слишком велико для поля базы данных"},
    };
    // For each case the vid_oper count is taken first. The exec runs and any DbError text is
    // captured, so accepted and refused cases share one check.
    for (const Case& k : cases) {
        const int before = db.scalar("select count(*) from accounts_dep.vid_oper").toInt();
        QString error;
        try {
            c.exec(k.sql, k.params);
        } catch (const DbError& e) {
            error = e.text();
        }
        // 128 characters is accepted and 129 is refused, which places the limit at exactly 128. A
        // refused case must leave vid_oper's count as it was.
        if (k.starts.isEmpty()) {
            EXPECT_EQ(error, "") << k.what;
        } else {
            EXPECT_TRUE(error.startsWith(k.starts)) << k.what << ": " << error.toStdString();
            EXPECT_EQ(db.scalar("select count(*) from accounts_dep.vid_oper").toInt(), before) << k.what;
        }
    }
    // datasets refuse a NUL the same way
    Dataset ds(c, QStringLiteral("ds"), QStringLiteral("select count(*) as n from accounts_dep.vid_oper where vid=:v"));
    // A NUL in a dataset parameter is refused the same way: open throws and the dataset stays
    // closed.
    ds.setParam("v", QStringLiteral("a") + QChar(0));
    EXPECT_THROW(ds.open(), DbError);
    EXPECT_FALSE(ds.isOpen());
}

// A date or a date-time a desk sends means the desk's calendar day and wall-clock time on every
// server, whatever zone each of them is in; a stored timestamp reads back as it was written.
TEST(DeskZone, DatesAndDateTimesKeepTheirDayAndTimeOnEveryServer) {
    // Each zone pairing sets the server's zone and the desk's zone, then opens a fresh connection.
    // It writes a date and a date-time, and checks through ::text casts that the same calendar day
    // and wall-clock time were stored.
    TestDb db;
    db.exec("create table accounts_dep.t_when (id integer, d date, t timestamp)");
    const QDate day(2024, 11, 30);
    const QDateTime late(day, QTime(23, 30, 15));
    for (const ZoneCase& z : kZoneCases) {
        SCOPED_TRACE(z.name());
        db.setServerTimeZone(QString::fromLatin1(z.server));
        // The table is emptied per pairing, so each one checks only its own two rows.
        db.exec("delete from accounts_dep.t_when");
        DeskZone zone(QString::fromLatin1(z.desk));
        // The connection is opened only after both the server zone and the desk zone are set for
        // this pairing.
        const std::unique_ptr<Connection> c = connectToCluster(db.name());
        c->exec("insert into accounts_dep.t_when values (1, :d, :t)", {{"d", day}, {"t", day.startOfDay()}});
        // 23:30:15 bound to the date column must still store 30 November. Near midnight, any shift
        // between zones would move the day.
        c->exec("insert into accounts_dep.t_when values (2, :d, :t)", {{"d", late}, {"t", late}});
        Dataset stored(*c, "stored",
                       "select id, d::text as dt, t::text as tt, d, t from accounts_dep.t_when order by id");
        stored.open();
        ASSERT_EQ(stored.recordCount(), 2);
        EXPECT_EQ(stored.asString("dt").toStdString(), "2024-11-30");
        EXPECT_EQ(stored.asString("tt").toStdString(), "2024-11-30 00:00:00");
        // A timestamp at exactly midnight reads back as the date alone; one with a time of day
        // reads back with the time.
        EXPECT_EQ(stored.asString("t").toStdString(), "30.11.2024");
        stored.next();
        EXPECT_EQ(stored.asString("dt").toStdString(), "2024-11-30");
        EXPECT_EQ(stored.asString("tt").toStdString(), "2024-11-30 23:30:15");
        EXPECT_EQ(stored.asDate("t"), day);
        EXPECT_EQ(stored.asString("t").toStdString(), "30.11.2024 23:30:15");
        // The day found by either form.
        for (const QVariant& v : {QVariant(day), QVariant(day.startOfDay())}) {
            // Both a QDate and a QDateTime at the start of that day find both stored rows.
            Dataset onDay(*c, "onDay", "select count(*) as n from accounts_dep.t_when where d=:day");
            onDay.setParam("day", v);
            onDay.open();
            EXPECT_EQ(onDay.asInt("n"), 2) << v.typeName();
        }
    }
}

// Every session of the program plans without compiling: a statement with a costly plan would
// otherwise spend most of its time being compiled to machine code by the server.
TEST_F(DatasetTest, SessionsDoNotCompilePlans) {
    // Every session has JIT compilation off and the DMY date style set; both are read back from
    // the server settings.
    EXPECT_EQ(dm.ADO_DB.scalar("select current_setting('jit')").toString(), "off");
    EXPECT_EQ(dm.ADO_DB.scalar("select current_setting('DateStyle')").toString(), "ISO, DMY");
}

// What the books' steps share: duplicate checks that hold across clients and whatever the
// database's locale, changes of rows another client deleted, and texts that fit their columns.
#include "data/db_error.h"
#include "refbooks/nomenclature_groups_steps.h"
#include "refbooks/operation_kinds_steps.h"
#include "refbooks/operation_prices_steps.h"
#include "refbooks/products_steps.h"
#include "refbooks/workers_steps.h"
#include "tests/refbooks/products_prices_fixture.h"

#include <QCoreApplication>
#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <functional>

namespace {

// Runs a file of statements, leaving out psql's own commands (db/schema.sql includes
// db/upgrade.sql with one).
void runFile(Connection& c, const QString& path) {
    QFile f(path);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << path.toStdString();
    // Splitting on newlines and dropping each line that starts with a backslash removes psql's own
    // commands, such as the one that includes db/upgrade.sql, which the server would not accept;
    // the remaining lines are joined back into one text.
    QStringList lines = QString::fromUtf8(f.readAll()).split(u'\n');
    lines.removeIf([](const QString& l) { return l.startsWith(u'\\'); });
    QSqlQuery q(c.db());
    // The whole script is sent in a single exec. A failure reports the path and the server's error
    // text. Because ASSERT_TRUE in a void helper only returns from the helper, the caller goes on
    // to its next step.
    ASSERT_TRUE(q.exec(lines.join(u'\n'))) << path.toStdString() << ": " << q.lastError().text().toStdString();
}
} // namespace

// A database like a plant's that was created with the C locale: the server's upper() and lower()
// leave Cyrillic letters as they are.
class CLocaleDbTest : public ::testing::Test {
protected:
    // The process id in the name gives test processes running at the same time separate databases
    // on the same cluster.
    QString name = QStringLiteral("tabel_c_%1").arg(QCoreApplication::applicationPid());
    ScriptedMessenger messenger;
    std::unique_ptr<TDataModule6> dm;

    void SetUp() override {
        auto admin = connectToCluster(QStringLiteral("postgres"));
        // The with (force) clause drops a database left behind by a run that never reached
        // TearDown, even while sessions are still connected to it.
        admin->exec(QStringLiteral("drop database if exists %1 with (force)").arg(name));
        // PostgreSQL accepts a locale that differs from template1's only when the new database is
        // created from template0. lc_ctype 'C' is what makes upper() and lower() leave non-ASCII
        // letters unchanged.
        admin->exec(QStringLiteral("create database %1 template template0 encoding 'UTF8' locale_provider libc "
                                   "lc_collate 'C' lc_ctype 'C'")
                        .arg(name));
        {
            // The scoped connection closes before the role grant and the program's own connection,
            // so the schema is loaded over a separate session.
            auto c = connectToCluster(name);
            runFile(*c, QStringLiteral(TABEL_SOURCE_DIR "/db/schema.sql"));
            // The upgrade script runs after the schema, because it changes objects that the schema
            // creates.
            runFile(*c, QStringLiteral(TABEL_SOURCE_DIR "/db/upgrade.sql"));
        }
        // grantProgramRole returns an empty text on success; any other text is its error, which
        // the assertion then shows.
        ASSERT_EQ(grantProgramRole(name), QString());
        dm = std::make_unique<ConnectedDataModule>(name);
    }
    void TearDown() override {
        // The program's connection is released first, so the drop does not have to force out the
        // test's own session.
        dm.reset();
        connectToCluster(QStringLiteral("postgres"))
            ->exec(QStringLiteral("drop database if exists %1 with (force)").arg(name));
    }
    int count(const QString& sql) { return dm->ADO_DB.scalar(sql).toInt(); }
};

// The comparison must hold on a server that cannot fold Cyrillic case, so both saves and duplicate
// checks go through the steps alone.
TEST_F(CLocaleDbTest, KindsAndMarksAreComparedIgnoringCyrillicLetterCase) {
    // the server itself does not fold the case here, so the books must not rely on it
    ASSERT_FALSE(dm->ADO_DB.scalar("select upper('покраска')='ПОКРАСКА'").toBool());

    EXPECT_EQ(saveOperationKind(dm->ADO_DB, {0, "ПОКРАСКА"}), Outcome::Saved);
    // The steps trim the spaces and fold the case themselves, so "  покраска " counts as the same
    // kind as "ПОКРАСКА".
    EXPECT_EQ(saveOperationKind(dm->ADO_DB, {0, "  покраска "}), Outcome::Duplicate);
    // Only whole names are compared: a longer name that starts with an existing one is a new kind.
    EXPECT_EQ(saveOperationKind(dm->ADO_DB, {0, "Покраска и сушка"}), Outcome::Saved);
    const int own = dm->ADO_DB.scalar("select id from accounts_dep.vid_oper where vid='ПОКРАСКА'").toInt();
    // A row renamed to its own name in another case is not a duplicate of itself, because the
    // check leaves out the row being changed.
    EXPECT_EQ(saveOperationKind(dm->ADO_DB, {own, "Покраска"}), Outcome::Saved); // its own name in other case
    // Two rows remain: the renamed "Покраска" and "Покраска и сушка". The duplicate refused above
    // added nothing.
    EXPECT_EQ(count("select count(*) from accounts_dep.vid_oper where vid like 'Покраска%' or vid like 'ПОКРАСКА%'"),
              2);

    const int group =
        dm->ADO_DB.scalar("insert into cmn_classifier.item (s_caption) values ('Мебель') returning id").toInt();
    EXPECT_EQ(saveProduct(dm->ADO_DB, {0, "Ящик-Ё", "1", group}), Outcome::Saved);
    // Ё and ё fold together, like the other letters, so only the letter case separates these
    // marks.
    EXPECT_EQ(saveProduct(dm->ADO_DB, {0, "ящик-ё", "1", group}), Outcome::Duplicate);
    EXPECT_EQ(saveProduct(dm->ADO_DB, {0, "ящик-ё 2", "1", group}), Outcome::Saved);
    EXPECT_EQ(count("select count(*) from cmn_gds_and_srv.gds_and_srv"), 2);
    // The steps report refusals through their Outcome and show no messages.
    EXPECT_TRUE(messenger.messages.empty());
}

// ---------------------------------------------------------------------------- two clients

class TwoClientsBookTest : public BookDbTest {
protected:
    // Another client is in the middle of its save: it holds the book's lock on the key and has
    // written its row, not yet committed. The step of this client must wait for it and then find
    // the row, instead of writing the same key a second time.
    Outcome raceAgainstOpenSave(BookLock lock, const QString& key, const QString& othersInsert,
                                const std::function<Outcome(TDataModule6&)>& step) {
        // The fixture's own connection plays the first client; the step under test runs on another
        // connection opened by runSecondClient.
        Connection& other = db.sql();
        Transaction open(other);
        // The lock is held until this transaction ends. It is keyed by the book's lock number and
        // the hash of the key text. The key has to be written as the step forms it (upper case for
        // names), or the second client would not wait and the waited check would fail.
        other.scalar("select pg_advisory_xact_lock(:b, hashtext(:k))", {{"b", static_cast<int>(lock)}, {"k", key}});
        // The row is written but not committed, so the second client cannot see it until the
        // transaction commits.
        other.exec(othersInsert);

        // The value -1 stays if the step never ran, and the cast below then gives no valid kind.
        int outcome = -1;
        // The step runs on a second data module. The last callback commits the open transaction,
        // which releases the lock the step is waiting on.
        const SecondClient client = runSecondClient(
            db, [&](TDataModule6& dm) { outcome = static_cast<int>(step(dm).kind); }, [&] { open.commit(); });
        EXPECT_TRUE(client.waited) << "the second client did not wait for the first";
        EXPECT_EQ(client.failure, "");
        return static_cast<Outcome::Kind>(outcome);
    }
};

TEST_F(TwoClientsBookTest, TwoClientsCannotBothAddTheSameKindMarkOrPrice) {
    EXPECT_EQ(raceAgainstOpenSave(BookLock::OperationKinds, "ПОКРАСКА",
                                  "insert into accounts_dep.vid_oper (vid) values ('Покраска')",
                                  [](TDataModule6& dm) {
                                      return saveOperationKind(dm.ADO_DB, {0, "покраска"});
                                  }),
              Outcome::Duplicate);
    // One row shows that the waiting step found the committed row and did not write its own.
    EXPECT_EQ(count("select count(*) from accounts_dep.vid_oper where upper(vid)='ПОКРАСКА'"), 1);

    const int group = addGroup("Мебель");
    EXPECT_EQ(raceAgainstOpenSave(BookLock::Products, "СТОЛ",
                                  "insert into cmn_gds_and_srv.gds_and_srv (s_caption, id_msm_bs, massa, "
                                  "id_class_item) values ('Стол', 6, 1, " +
                                      QString::number(group) + ")",
                                  [group](TDataModule6& dm) {
                                      // The mass differs from the first client's row, but the mark
                                      // alone decides the duplicate.
                                      return saveProduct(dm.ADO_DB, {0, "стол", "2", group});
                                  }),
              Outcome::Duplicate);
    EXPECT_EQ(count("select count(*) from cmn_gds_and_srv.gds_and_srv"), 1);

    // Only one product exists at this point, so the query needs no condition.
    const int product = db.scalar("select id from cmn_gds_and_srv.gds_and_srv").toInt();
    const int kind = db.scalar("select id from accounts_dep.vid_oper where vid='Покраска'").toInt();
    // The key joins the kind, naimen and product ids with bars; kind 3 and product 5 give "3|0|5".
    const QString key = QString("%1|0|%2").arg(kind).arg(product);
    EXPECT_EQ(raceAgainstOpenSave(BookLock::OperationPrices, key,
                                  QString("insert into accounts_dep.oper (vid, naimen, i_id, cena_new) values (%1, 0, "
                                          "%2, 0)")
                                      .arg(kind)
                                      .arg(product),
                                  [&](TDataModule6& dm) {
                                      return saveOperationPrice(dm.ADO_DB, {0, "Стол", "Покраска", 0, product, kind});
                                  }),
              Outcome::Duplicate);
    // Exactly one price remains for the product, the first client's row.
    EXPECT_EQ(count("select count(*) from accounts_dep.oper where i_id=:p", {{"p", product}}), 1);
}

// ---------------------------------------------------------------------------- rows gone

// A change of a row that another client deleted meanwhile says so and writes nothing.
TEST_F(BookDbTest, ChangesOfRowsThatAreGoneAreNotFound) {
    const int group = addGroup("Мебель");
    const int product = addProduct("Стол", group);
    const int kind = addKind("Сварка");
    const int oper = addOper(kind, 0, product);
    // The worker row goes into accounts_dep.person, the table whose fio is read back further down.
    const int worker = db.scalar("insert into accounts_dep.person (fio) values ('Иванов') returning id").toInt();
    // The test adds no row with this id, so each change of it must find nothing.
    const int gone = 987654;
    struct Case {
        const char* name;
        std::function<Outcome(int id)> change;
        int existing;
    } cases[] = {
        {"worker",
         [&](int id) {
             return saveWorker(dm.ADO_DB, {id, "Петров", ""});
         },
         worker},
        {"operation kind",
         [&](int id) {
             return saveOperationKind(dm.ADO_DB, {id, "Резка"});
         },
         kind},
        {"nomenclature group",
         [&](int id) {
             return saveNomenclatureGroup(dm.ADO_DB, {id, "Тара", false});
         },
         group},
        {"product",
         [&](int id) {
             return saveProduct(dm.ADO_DB, {id, "Стул", "1", group});
         },
         product},
        {"operation price",
         [&](int id) {
             return saveOperationPrice(dm.ADO_DB, {id, "Стол", "Сварка", 1, product, kind});
         },
         oper},
    };
    // Each change is tried on the missing id first and then on an existing row. The second save
    // succeeding shows that the NotFound path left nothing behind that blocks the next save.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.change(gone), Outcome::NotFound);
        EXPECT_EQ(c.change(c.existing), Outcome::Saved);
    }
    EXPECT_EQ(db.scalar("select fio from accounts_dep.person where id=:w", {{"w", worker}}).toString(), "Петров");
    EXPECT_EQ(count("select count(*) from accounts_dep.vid_oper where vid='Резка'"), 1);
    EXPECT_EQ(count("select count(*) from cmn_classifier.item where s_caption='Тара'"), 1);
    EXPECT_EQ(count("select count(*) from cmn_gds_and_srv.gds_and_srv where s_caption='Стул'"), 1);
    // The price's change set naimen to 1, so one row with that value shows the save reached the
    // table.
    EXPECT_EQ(count("select count(*) from accounts_dep.oper where naimen=1"), 1);
    // No transaction is left open after any NotFound or Saved outcome.
    EXPECT_FALSE(dm.ADO_DB.inTransaction());
}

// ---------------------------------------------------------------------------- numbers, kinds in use

TEST_F(BookDbTest, AProductsNumberMustBeANumberThatFitsItsColumn) {
    const int group = addGroup("Мебель");
    // The column accepts up to 22 digits before the point; the step checks this itself and answers
    // BadNumber.
    const std::pair<QString, Outcome::Kind> cases[] = {
        {".", Outcome::BadNumber},
        {"1.2.3", Outcome::BadNumber},
        {"12345678901234567890123", Outcome::BadNumber}, // 23 digits before the point
        {"1234567890123456789012.5", Outcome::Saved},    // 22 fit
        {"0001234567890123456789012", Outcome::Saved},   // leading zeros do not count
        {"7,25", Outcome::Saved},
        {"5.", Outcome::Saved},
    };
    // The counter gives each case its own mark ("Изделие 1" to "Изделие 7"), so no case is refused
    // as a duplicate.
    int n = 0;
    for (const auto& [number, outcome] : cases) {
        SCOPED_TRACE(number.toStdString());
        EXPECT_EQ(saveProduct(dm.ADO_DB, {0, QString("Изделие %1").arg(++n), number, group}), outcome);
    }
    // The sixth case, "7,25", is read with a comma as the decimal point. It is stored with six
    // decimal places, as the text shows.
    EXPECT_EQ(db.scalar("select massa::text from cmn_gds_and_srv.gds_and_srv where s_caption='Изделие 6'").toString(),
              "7.250000");
    // Four of the seven cases save; the three BadNumber ones write nothing.
    EXPECT_EQ(count("select count(*) from cmn_gds_and_srv.gds_and_srv"), 4);
}

TEST_F(BookDbTest, AKindIsNotDeletedWhileShiftRecordsUseItsPrices) {
    const int product = addProduct("Стол");
    const int used = addKind("Сварка");
    const int priced = addKind("Резка");
    const int unused = addKind("Сборка");
    // Only the "Сварка" kind gets a shift record, through its operation price.
    addRecord(product, addOper(used, 0, product), QDate(2024, 3, 1));
    // The "Резка" kind has a price but no records, which alone does not block deletion.
    addOper(priced, 0, product);
    EXPECT_EQ(deleteOperationKind(dm.ADO_DB, used), Outcome::InUse);
    // The test never inserted id 7777, yet the count below finds it, and deleting it is refused as
    // Reserved rather than InUse.
    EXPECT_EQ(deleteOperationKind(dm.ADO_DB, 7777), Outcome::Reserved);
    EXPECT_EQ(deleteOperationKind(dm.ADO_DB, unused), Outcome::Deleted);
    EXPECT_EQ(deleteOperationKind(dm.ADO_DB, priced), Outcome::Deleted);
    // Both refused kinds are still there, and both deleted ones are gone.
    EXPECT_EQ(count("select count(*) from accounts_dep.vid_oper where id in (:a, :b)", {{"a", used}, {"b", 7777}}), 2);
    EXPECT_EQ(count("select count(*) from accounts_dep.vid_oper where id in (:a, :b)", {{"a", unused}, {"b", priced}}),
              0);
    // None of the four deletions leaves a transaction open.
    EXPECT_FALSE(dm.ADO_DB.inTransaction());
}

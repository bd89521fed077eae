// Another desk changed it first, in every book: a change or delete of a row that another desk (a
// plain SQL session) changed or deleted after the list showed it writes nothing and names the field
// with both values; the desk's own consecutive writes of what it read pass.
#include "data/dataset.h"
#include "refbooks/nomenclature_groups_steps.h"
#include "refbooks/operation_prices_steps.h"
#include "refbooks/products_steps.h"
#include "refbooks/workers_steps.h"
#include "tests/refbooks/products_prices_fixture.h"

#include <functional>
#include <memory>

namespace {
// One book as a desk works it: the list's dataset, the row as it shows it, a change and a delete
// of that row, and how the database holds it.
struct Book {
    // Also the key idOf matches to find the row's id, so it must be one of the four names spelled
    // there; any other name gets the worker's id.
    const char* name;
    // Builds a new dataset over the book's own list query each time it is called; the caller opens
    // it before shownRow reopens and locates in it.
    std::function<std::unique_ptr<Dataset>()> list;
    // Turns the dataset's current row into the RowAsRead that the write later checks against the
    // stored row, so it must be called while the dataset sits on that row.
    std::function<RowAsRead(qint64 id, const Dataset& shown)> asListed;
    std::function<Outcome(qint64 id, const RowAsRead& asRead)> change; // writes its own value
    std::function<Outcome(qint64 id, const RowAsRead& asRead)> remove;
    const char* elsewhere; // another desk's change (:id)
    const char* line;      // the message's line for that field
    const char* held;      // the row as stored (:id), to see nothing was written
};

// Reopening first re-reads the list from the database, so the row reflects every earlier write;
// the EXPECT_TRUE fails the test when the id is not listed, but asListed is called either way.
RowAsRead shownRow(qint64 id, Dataset& list, const std::function<RowAsRead(qint64, const Dataset&)>& asListed) {
    list.reopen();
    EXPECT_TRUE(list.locate(QStringLiteral("id"), id));
    return asListed(id, list);
}
} // namespace

class BookCollisionTest : public BookDbTest {
protected:
    // kind2 is never read here, but it is the "Резка" kind that the operation prices' elsewhere
    // update finds by its subquery.
    int group = 0, product = 0, kind = 0, kind2 = 0, oper = 0, worker = 0;
    // Order matters: the product needs the group, and the operation needs the kind and the
    // product. The product's "12.5" is the «12.500000» that the refusal message quotes against the
    // other desk's 20.
    void SetUp() override {
        group = addGroup("Мебель");
        product = addProduct("Стол", group, "12.5");
        kind = addKind("Сварка");
        kind2 = addKind("Резка");
        oper = addOper(kind, 0, product);
        worker = addWorker("Иванов И.И.", "Сварщик");
    }
    // The lambdas capture the fixture and its connection by reference, so they read the ids set in
    // SetUp when called and must not outlive the fixture.
    std::vector<Book> books() {
        Connection& c = dm.ADO_DB;
        // The inner reader holds the dataset by reference; each asListed call uses it at once,
        // while that dataset is still alive.
        auto text = [](const Dataset& d) { return [&d](const QString& column) { return d.asString(column); }; };
        return {
            {"products", [&] { return std::make_unique<Dataset>(c, "Izdel", TDataModule6::kIzdelSql); },
             [=](qint64 id, const Dataset& d) { return productAsListed(id, text(d)); },
             [&](qint64 id, const RowAsRead& r) {
                 // Writes "3" where the list read 12.5, so a save that passes changes the stored
                 // number.
                 return saveProduct(c, {id, "Стол", "3", group, r});
             },
             [&](qint64 id, const RowAsRead& r) {
                 return deleteProduct(c, id, {false, false, true}, r);
             },
             "update cmn_gds_and_srv.gds_and_srv set massa=20 where id=:id",
             "Коробки: теперь «20.000000», у вас «12.500000».",
             "select concat_ws('|', s_caption, massa) from cmn_gds_and_srv.gds_and_srv where id=:id"},
            {"operation prices", [&] { return std::make_unique<Dataset>(c, "Oper", TDataModule6::kOperSql); },
             [=](qint64 id, const Dataset& d) { return operationPriceAsListed(int(id), text(d)); },
             [&](qint64 id, const RowAsRead& r) {
                 return saveOperationPrice(c, {int(id), "Стол", "Сварка", 1, product, kind, r});
             },
             [&](qint64 id, const RowAsRead& r) { return deleteOperationPrice(c, int(id), r); },
             "update accounts_dep.oper set vid=(select id from accounts_dep.vid_oper where vid='Резка') where id=:id",
             "Вид операции: теперь «Резка», у вас «Сварка».",
             "select concat_ws('|', vid, naimen, i_id) from accounts_dep.oper where id=:id"},
            {"nomenclature groups", [&] { return std::make_unique<Dataset>(c, "item", nomenclatureGroupsSql()); },
             [=](qint64 id, const Dataset& d) { return nomenclatureGroupAsListed(int(id), text(d)); },
             [&](qint64 id, const RowAsRead& r) {
                 return saveNomenclatureGroup(c, {int(id), "Мебель", true, r});
             },
             [&](qint64 id, const RowAsRead& r) { return deleteNomenclatureGroup(c, int(id), r); },
             "update cmn_classifier.item set s_caption='Тара' where id=:id",
             "Наименование: теперь «Тара», у вас «Мебель».",
             "select concat_ws('|', s_caption, b_excluded) from cmn_classifier.item where id=:id"},
            {"workers", [&] { return std::make_unique<Dataset>(c, "Workers", TDataModule6::kWorkersSql); },
             [=](qint64 id, const Dataset& d) { return workerAsListed(int(id), text(d)); },
             [&](qint64 id, const RowAsRead& r) {
                 // Writes "Мастер" while the other desk's update sets "Резчик", so the two changes
                 // differ in the same field.
                 return saveWorker(c, {int(id), "Иванов И.И.", "Мастер", r});
             },
             [&](qint64 id, const RowAsRead& r) { return deleteWorker(c, int(id), r); },
             "update cmn_contractor.person set s_staffpos_hl='Резчик' where id=:id",
             "Должность: теперь «Резчик», у вас «Сварщик».",
             "select concat_ws('|', s_caption, s_staffpos_hl) from cmn_contractor.person where id=:id"},
        };
    }
    qint64 idOf(const char* book) {
        const QString b = QString::fromLatin1(book);
        if (b == "products")
            return product;
        if (b == "operation prices")
            return oper;
        if (b == "nomenclature groups")
            return group;
        return worker;
    }
    // Reads the row as one '|'-joined text; the deletion tests expect an empty QString once the
    // row is gone.
    QString held(const Book& b, qint64 id) { return db.scalar(b.held, {{"id", id}}).toString(); }
};

TEST_F(BookCollisionTest, AChangeAfterAnotherDesksChangeIsRefusedNamingTheFieldWithBothValues) {
    for (const Book& b : books()) {
        SCOPED_TRACE(b.name);
        const qint64 id = idOf(b.name);
        std::unique_ptr<Dataset> list = b.list();
        list->open();
        // Read before the other desk's update, so the RowAsRead holds the old values, such as the
        // product's 12.5 against the stored 20.
        const RowAsRead shown = shownRow(id, *list, b.asListed);
        db.exec(b.elsewhere, {{"id", id}});
        // A snapshot after the other desk's write; comparing to it below shows that neither
        // refused write touched the row.
        const QString theirs = held(b, id);

        const Outcome saved = b.change(id, shown);
        EXPECT_EQ(saved, Outcome::ChangedElsewhere);
        EXPECT_TRUE(saved.message.contains(QString::fromUtf8(b.line))) << saved.message.toStdString();
        EXPECT_EQ(held(b, id), theirs);
        // The delete uses the same stale row as the change, so it must be refused too.
        const Outcome deleted = b.remove(id, shown);
        EXPECT_EQ(deleted, Outcome::ChangedElsewhere);
        EXPECT_EQ(held(b, id), theirs);
        // A refused write must leave no transaction open on the desk's connection.
        EXPECT_FALSE(dm.ADO_DB.inTransaction());
    }
}

TEST_F(BookCollisionTest, ADeleteOrChangeAfterAnotherDesksDeleteIsRefusedAndSaysSo) {
    // The price list shows a price only with its product: the price goes first.
    const char* deletes[] = {"delete from accounts_dep.norm where o_id=:id",
                             "delete from accounts_dep.oper where id=:id"};
    std::vector<Book> all = books();
    // books() lists products first; swapping the first two entries puts operation prices ahead of
    // products.
    std::swap(all[0], all[1]);
    for (const Book& b : all) {
        SCOPED_TRACE(b.name);
        const qint64 id = idOf(b.name);
        std::unique_ptr<Dataset> list = b.list();
        list->open();
        const RowAsRead shown = shownRow(id, *list, b.asListed);
        if (QString::fromLatin1(b.name) == "operation prices") {
            // The norm rows naming the operation by o_id go first, then the operation row itself.
            for (const char* d : deletes)
                db.exec(d, {{"id", id}});
        } else if (QString::fromLatin1(b.name) == "products") {
            db.exec("delete from cmn_gds_and_srv.gds_and_srv where id=:id", {{"id", id}});
        } else if (QString::fromLatin1(b.name) == "nomenclature groups") {
            db.exec("delete from cmn_classifier.item where id=:id", {{"id", id}});
        } else {
            db.exec("delete from cmn_contractor.person where id=:id", {{"id", id}});
        }
        // A braced list evaluates left to right, so the delete is tried before the change, both on
        // a row that is already gone.
        for (const Outcome& o : {b.remove(id, shown), b.change(id, shown)}) {
            EXPECT_EQ(o, Outcome::ChangedElsewhere);
            EXPECT_TRUE(o.message.contains(QStringLiteral("её удалил другой пользователь"))) << o.message.toStdString();
        }
        // Still empty: the refused change did not write the row back.
        EXPECT_EQ(held(b, id), QString());
        EXPECT_FALSE(dm.ADO_DB.inTransaction());
    }
}

TEST_F(BookCollisionTest, TheDesksOwnConsecutiveSavesAndThenItsDeletePass) {
    // The price goes first, so that nothing refers to the product, group or worker deleted later.
    std::vector<Book> all = books();
    std::swap(all[0], all[1]);
    for (const Book& b : all) {
        SCOPED_TRACE(b.name);
        const qint64 id = idOf(b.name);
        std::unique_ptr<Dataset> list = b.list();
        list->open();
        // the list is read again after each write, as it is on the write's notice
        EXPECT_EQ(b.change(id, shownRow(id, *list, b.asListed)), Outcome::Saved);
        // The second save needs the re-read row: with the first one, 12.5 would no longer match
        // the stored 3, and the save would be refused as changed elsewhere.
        EXPECT_EQ(b.change(id, shownRow(id, *list, b.asListed)), Outcome::Saved);
        // The delete also uses the row as stored after the two saves, and afterwards held must
        // find nothing.
        EXPECT_EQ(b.remove(id, shownRow(id, *list, b.asListed)), Outcome::Deleted);
        EXPECT_EQ(held(b, id), QString());
    }
}

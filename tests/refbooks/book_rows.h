#pragma once
// Arranging rows of the reference books directly in a test database, for the fixtures below the
// windows and those of the windows alike.
#include "data/connection.h"
#include "tests/support/test_support.h"

#include <QStringList>
#include <QVariant>

class BookRows {
protected:
    virtual ~BookRows() = default;
    // The database the rows go to.
    virtual TestDb& booksDb() = 0;

    int count(const QString& sql, const QVariantMap& params = {}) { return booksDb().scalar(sql, params).toInt(); }

    int addWorker(const QString& fio, const QString& staff = {}) {
        return booksDb()
            .scalar("insert into cmn_contractor.person (s_caption, s_staffpos_hl) values (:f, :s) returning id",
                    {{"f", fio}, {"s", staff}})
            .toInt();
    }
    int addGroup(const QString& caption, int excluded = 0) {
        return booksDb()
            .scalar("insert into cmn_classifier.item (s_caption, b_excluded) values (:c, :x) returning id",
                    {{"c", caption}, {"x", excluded}})
            .toInt();
    }
    int addProduct(const QString& mark, int group = 0, const QString& massa = "1") {
        return booksDb()
            .scalar("insert into cmn_gds_and_srv.gds_and_srv (s_caption, s_description, id_msm_bs, massa, "
                    "id_class_item) values (:m, '', 6, :n::numeric, :g) returning id",
                    {{"m", mark}, {"n", massa}, {"g", group == 0 ? QVariant() : QVariant(group)}})
            .toInt();
    }
    int addKind(const QString& name) {
        return booksDb()
            .scalar("insert into accounts_dep.vid_oper (vid) values (:v) returning id", {{"v", name}})
            .toInt();
    }
    // An operation price with the given norm prices (written in one transaction, so the first
    // norm the database would add is not added).
    int addOper(int kind, int naimen, int product, const QStringList& normPrices = {"10"}) {
        TestDb& db = booksDb();
        Transaction tx(db.sql());
        const int id = db.scalar("insert into accounts_dep.oper (vid, naimen, i_id, cena_new) values (:k, :n, :p, 0) "
                                 "returning id",
                                 {{"k", kind}, {"n", naimen}, {"p", product}})
                           .toInt();
        int figure = 1;
        for (const QString& price : normPrices)
            db.exec("insert into accounts_dep.norm (o_id, norma, prize, price) values (:o, :f, 0, :p::numeric)",
                    {{"o", id}, {"f", figure++}, {"p", price}});
        tx.commit();
        return id;
    }
};

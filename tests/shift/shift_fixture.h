#pragma once
// A small plant for the shift record tests: workers 12 and 13, two products, a welding, a
// painting and an assembly operation with their norms.
#include "app/data_module.h"
#include "app/forms.h"
#include "data/connection.h"
#include "data/dataset.h"
#include "shift/shift_record.h"
#include "tests/support/record_values.h"
#include "tests/support/test_support.h"

#include <QDate>
#include <QPushButton>
#include <gtest/gtest.h>

struct ShiftPlant {
    static constexpr int kWorker = 12;
    static constexpr int kOtherWorker = 13;
    static constexpr int kFrame = 101; // product "Рама-1"
    static constexpr int kTank = 102;  // product "Краска-бак": the mark names paint, the operation does not
    int welding = 0;                   // on the frame, finished product, norms 12.5 and 10
    int painting = 0;                  // "Окраска" on the frame, blanks, norm 1/3
    int tankWelding = 0;               // welding on the tank

    explicit ShiftPlant(TestDb& db) {
        db.exec("insert into cmn_contractor.person (id, s_caption) values (12, 'Иванов И.И.'), (13, 'Петров П.П.')");
        db.exec("insert into cmn_gds_and_srv.gds_and_srv (id, s_caption, id_msm_bs, massa) values "
                "(101, 'Рама-1', 6, 1), (102, 'Краска-бак', 6, 1)");
        const int weld = db.scalar("insert into accounts_dep.vid_oper (vid) values ('Сварка') returning id").toInt();
        const int paint = db.scalar("insert into accounts_dep.vid_oper (vid) values ('Окраска') returning id").toInt();
        // Each operation price gets a first norm at the given price.
        welding = oper(db, weld, 0, kFrame, "10");
        db.exec("insert into accounts_dep.norm (o_id, norma, prize, price) values (:o, 2, 0, 12.5)", {{"o", welding}});
        painting = oper(db, paint, 1, kFrame, "0.333333333333");
        tankWelding = oper(db, weld, 0, kTank, "7");
    }
    static int oper(TestDb& db, int kind, int naimen, int product, const char* price) {
        const int id = db.scalar("insert into accounts_dep.oper (vid, naimen, i_id, cena_new) values (:k, :n, :i, "
                                 ":p::numeric) returning id",
                                 {{"k", kind}, {"n", naimen}, {"i", product}, {"p", QString::fromLatin1(price)}})
                           .toInt();
        db.exec("insert into accounts_dep.norm (o_id, norma, prize, price) values (:o, 1, 0, :p::numeric)",
                {{"o", id}, {"p", QString::fromLatin1(price)}});
        return id;
    }
};

// The data module connected to a test database, as the program holds it.
struct ShiftModule : DataModuleOn {
    using DataModuleOn::DataModuleOn;
};

// Chooses an operation the way a user does: opener ("...") opens the price list and the
// operation's row is chosen there.
inline void pickOperationThrough(AppHarness& h, QPushButton* opener, int oper) {
    h.modal.actions.push_front([&h, oper](QDialog& list) {
        EXPECT_EQ(list.objectName(), "TForm4");
        EXPECT_TRUE(h.forms->DataModule6->Oper.locate("id", oper));
        named<QPushButton>(&list, "Button2")->click();
        return QDialog::Accepted;
    });
    opener->click();
}

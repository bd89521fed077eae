#pragma once
// A data module connected to a fresh database, with helpers that arrange products, operation
// kinds, operation prices, norms and shift records.
#include "app/data_module.h"
#include "data/connection.h"
#include "tests/refbooks/book_rows.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

class BookDbTest : public ::testing::Test, protected FreshDataModule, protected BookRows {
protected:
    TestDb& booksDb() override { return db; }

    void addRecord(int product, int oper, const QDate& date) {
        db.exec("insert into accounts_dep.smena (data, smena, w_id, i_id, o_id, cena, kol_vo, brak, color, time, ok) "
                "values (:d, 1, 1, :p, :o, 10, 5, 0, 0, 8, 'no')",
                {{"d", date}, {"p", product}, {"o", oper}});
    }
};

// The whole program on a fresh database, for the windows of the products, operation prices and
// norms books: arranging rows and acting inside a window while it is shown modally.
#include "app/db_grid.h"
#include "app/forms.h"
#include "app/gui_services.h"
#include "tests/refbooks/lists_fixture.h"

#include <QDialog>
#include <QLineEdit>
#include <QPushButton>
#include <functional>

class BookWindowTest : public ListsTest {
protected:
    template <typename T = QPushButton> static T* ctl(QDialog& w, const char* name) {
        T* c = named<T>(&w, QString::fromLatin1(name));
        EXPECT_NE(c, nullptr) << name;
        return c;
    }
};

// Norms: the grid saves a row when the cursor leaves its cell, new rows belong to the operation
// price, the last norm is kept, "Сохранить" refreshes the price list, a norm another desk changed
// since the grid read it is not overwritten.
#include "refbooks/norms_table.h"
#include "refbooks/norms_window.h"
#include "refbooks/operation_prices_list.h"
#include "tests/refbooks/products_prices_fixture.h"

#include <QCheckBox>
#include <QLocale>
#include <QTableView>
#include <QTest>

// A number as the user's locale writes it ("2,50" under a Russian locale).
static QString localNumber(QString text) { return text.replace(u'.', QLocale().decimalPoint()); }

TEST(NormPrice, ShownWithTwoOrThreeDecimals) {
    const std::pair<QVariant, QString> cases[] = {
        {QVariant("10"), "10.00"},
        {QVariant("2.5"), "2.50"},
        {QVariant("1.125"), "1.125"},
        {QVariant("1.1255"), "1.126"},
        {QVariant("2.0004"), "2.00"},
        {QVariant("9.9996"), "10.00"},
        {QVariant("-0.0004"), "0.00"},
        {QVariant("0.0000"), "0.00"},
        {QVariant(), ""},
        {QVariant(-1.2345), "-1.235"},
        // a double is rounded on the digits it reads as, not on a ten-decimal printout of it
        {QVariant(2.00049999999999), "2.00"},
    };
    // The user's decimal separator ("2,50" under a Russian locale).
    for (const auto& [value, shown] : cases)
        EXPECT_EQ(formatNormPrice(value), localNumber(shown)) << value.toString().toStdString();
}

class NormsWindowTest : public BookWindowTest {
protected:
    int oper = 0, otherOper = 0;
    void SetUp() override {
        ASSERT_TRUE(h.connected);
        const int kind = addKind("Сварка");
        const int product = addProduct("Стол");
        oper = addOper(kind, 0, product, {"10", "12"});
        otherOper = addOper(kind, 1, product, {"7"});
    }
    TForm22& norms() { return *h.forms->Form22; }
    QTableView* grid() { return named<QTableView>(&norms(), "DBGrid1"); }
    QAbstractItemModel& model() { return *grid()->model(); }
    QString cell(int row, int column) { return model().index(row, column).data().toString(); }
    QStringList prices(int operId) {
        QStringList out;
        QSqlQuery q(h.db.sql().db());
        q.exec(
            QString(
                "select coalesce(norma::text,'-')||'/'||coalesce(price::text,'-')||'/'||coalesce(prize::text,'-') from "
                "accounts_dep.norm where o_id=%1 order by norma, id")
                .arg(operId));
        while (q.next())
            out << q.value(0).toString();
        return out;
    }
    // Moves the grid's cursor as the user does (the grid reports the move).
    void go(int row, int column) { grid()->setCurrentIndex(model().index(row, column)); }
    void type(int row, int column, const QString& text) {
        go(row, column);
        ASSERT_TRUE(model().setData(model().index(row, column), text, Qt::EditRole))
            << h.messenger.texts().join('|').toStdString();
    }
    // Opens the norms of an operation price from the price list, as the double-click does.
    void openNorms(int operId, std::function<void(QDialog&)> act) {
        dm().Oper.open();
        ASSERT_TRUE(dm().Oper.locate("id", operId));
        whileShown(std::move(act));
        h.forms->Form4->Tag = 0;
        named<QCheckBox>(h.forms->Form4, "CheckBox1")->setChecked(true);
        auto* grid = named<QTableView>(h.forms->Form4, "DBGrid1");
        emit grid->doubleClicked(grid->currentIndex()); // the user's double-click on the row
        EXPECT_EQ(h.modal.shown.last(), "TForm22");
    }
};

TEST_F(NormsWindowTest, ChangedCellIsSavedWhenTheCursorLeavesIt) {
    openNorms(oper, [&](QDialog&) {
        EXPECT_EQ(model().rowCount(), 2);
        EXPECT_EQ(cell(0, 1), localNumber("10.00"));
        type(0, 1, "9,5");
        EXPECT_EQ(prices(oper), (QStringList{"1/10/0", "2/12/0"})); // not yet saved
        go(0, 2);
        EXPECT_EQ(prices(oper), (QStringList{"1/9.5/0", "2/12/0"}));
        EXPECT_EQ(cell(0, 1), localNumber("9.50"));
        EXPECT_EQ(grid()->currentIndex(), model().index(0, 2));
        // moving the figure of the first norm past the second reorders the rows; the cursor
        // follows the row it was moved to
        type(0, 0, "5");
        go(1, 0);
        EXPECT_EQ(prices(oper), (QStringList{"2/12/0", "5/9.5/0"}));
        EXPECT_EQ(cell(0, 0), "2");
        EXPECT_EQ(grid()->currentIndex().row(), 0);
    });
    EXPECT_TRUE(h.messenger.messages.empty()) << h.messenger.texts().join('|').toStdString();
    EXPECT_EQ(prices(otherOper), QStringList{"1/7/0"});
}

TEST_F(NormsWindowTest, NewRowsBelongToTheOperationPriceShown) {
    openNorms(otherOper, [&](QDialog&) {
        go(0, 0);
        QTest::keyClick(grid(), Qt::Key_Down);
        EXPECT_EQ(model().rowCount(), 2);
        EXPECT_EQ(grid()->currentIndex().row(), 1) << "the cursor is on the new row";
        type(1, 0, "3");
        go(1, 1); // leaving the cell saves the new row
        EXPECT_EQ(prices(otherOper), (QStringList{"1/7/0", "3/-/-"}));
        // an untouched new row disappears when the cursor leaves it
        QTest::keyClick(grid(), Qt::Key_Down);
        EXPECT_EQ(model().rowCount(), 3);
        go(0, 1);
        EXPECT_EQ(model().rowCount(), 2);
        // a new row still being typed in is saved by "Сохранить"
        go(1, 1);
        QTest::keyClick(grid(), Qt::Key_Down);
        type(2, 1, "8.25");
        named<QPushButton>(&norms(), "Button1")->click();
    });
    EXPECT_EQ(prices(otherOper), (QStringList{"1/7/0", "3/-/-"}) << "-/8.25/-");
    EXPECT_EQ(count("select count(*) from accounts_dep.norm where o_id is null"), 0);
    EXPECT_EQ(prices(oper), (QStringList{"1/10/0", "2/12/0"}));
    ASSERT_TRUE(dm().Oper.locate("id", otherOper));
    EXPECT_EQ(dm().Oper.asInt("norma"), 3);
}

// However a new row came into being, it is saved with the id of the operation price shown.
TEST_F(NormsWindowTest, TableFillsTheOperationPriceOfEveryNewRow) {
    NormTable table(dm().ADO_DB);
    table.openFor(oper);
    table.append();
    table.setValue("price", "1.5");
    table.requery(); // saves the pending row first and stands on it
    EXPECT_EQ(table.storedCount(), 3);
    const int id = table.dataset().asInt("id");
    EXPECT_EQ(h.db.scalar("select o_id||'/'||price from accounts_dep.norm where id=:id", {{"id", id}}).toString(),
              QString("%1/1.5").arg(oper));
    table.append();
    table.setValue("norma", "4");
    EXPECT_GT(table.post(), id);
    EXPECT_EQ(count("select count(*) from accounts_dep.norm where o_id=:o", {{"o", oper}}), 4);
}

TEST_F(NormsWindowTest, DeleteAsksFirstAndKeepsTheLastNorm) {
    openNorms(oper, [&](QDialog& w) {
        go(1, 0);
        h.messenger.answers = {false};
        ctl(w, "Button2")->click();
        EXPECT_EQ(prices(oper), (QStringList{"1/10/0", "2/12/0"})) << "No deletes nothing";
        h.messenger.answers = {true};
        ctl(w, "Button2")->click();
        EXPECT_EQ(model().rowCount(), 1);
        EXPECT_EQ(prices(oper), QStringList{"1/10/0"});
        go(0, 1);
        h.messenger.answers = {true};
        ctl(w, "Button2")->click(); // the last norm: nothing to ask about
        EXPECT_EQ(model().rowCount(), 1);
        EXPECT_EQ(cell(0, 1), localNumber("10.00"));
    });
    EXPECT_EQ(prices(oper), QStringList{"1/10/0"});
    ASSERT_EQ(h.messenger.messages.size(), 2u);
    for (const Message& m : h.messenger.messages) {
        EXPECT_EQ(m.kind, Message::Question);
        EXPECT_EQ(m.text, "Удалить норматив?");
        EXPECT_EQ(m.title, "Удаление");
    }
}

TEST_F(NormsWindowTest, NegativePriceIsRefusedWithTheValueAndNothingIsWritten) {
    openNorms(oper, [&](QDialog&) {
        for (const char* typed : {"-5", "-0,01"}) {
            go(1, 1);
            h.messenger.clear();
            EXPECT_FALSE(model().setData(model().index(1, 1), typed, Qt::EditRole)) << typed;
            go(0, 1);
            ASSERT_EQ(h.messenger.messages.size(), 1u) << typed;
            EXPECT_EQ(h.messenger.messages[0].text,
                      QStringLiteral("Цена норматива (%1) меньше нуля. Норматив не сохранён.").arg(typed));
            EXPECT_EQ(cell(1, 1), localNumber("12.00")) << "the grid shows what is stored";
        }
        // zero is a price, and so is zero written with a sign
        h.messenger.clear();
        type(1, 1, "-0");
        go(0, 1);
        EXPECT_TRUE(h.messenger.messages.empty()) << h.messenger.texts().join('|').toStdString();
    });
    EXPECT_EQ(prices(oper), (QStringList{"1/10/0", "2/0/0"}));
}

TEST_F(NormsWindowTest, EscSavesTheOpenCellAndRefreshesThePriceList) {
    openNorms(oper, [&](QDialog& w) {
        go(1, 1);
        type(1, 1, "4");
        QTest::keyClick(&w, Qt::Key_Escape);
        EXPECT_FALSE(w.isVisible());
    });
    EXPECT_EQ(prices(oper), (QStringList{"1/10/0", "2/4/0"}));
    ASSERT_TRUE(dm().Oper.locate("id", oper));
    EXPECT_EQ(dm().Oper.asDecimal("cena"), "4");
}

TEST_F(NormsWindowTest, WrongFigureIsRefusedWithAMessage) {
    openNorms(oper, [&](QDialog&) {
        go(0, 0);
        EXPECT_FALSE(model().setData(model().index(0, 0), "abc", Qt::EditRole));
        go(0, 1);
    });
    ASSERT_EQ(h.messenger.messages.size(), 1u);
    EXPECT_EQ(h.messenger.messages[0].title, "Ошибка");
    EXPECT_EQ(prices(oper), (QStringList{"1/10/0", "2/12/0"}));
}

// What the user typed into an open cell editor is kept whether Esc or Enter ends the typing; both
// then press "Сохранить", which saves the row and closes the window.
TEST_F(NormsWindowTest, EscAndEnterInAnOpenCellEditorKeepWhatWasTyped) {
    const std::pair<Qt::Key, QString> cases[] = {{Qt::Key_Escape, "4,5"}, {Qt::Key_Return, "6"}};
    for (const auto& [key, typed] : cases) {
        SCOPED_TRACE(typed.toStdString());
        bool open = true;
        openNorms(oper, [&, key = key, typed = typed](QDialog& w) {
            go(1, 1);
            const QModelIndex cell = model().index(1, 1);
            grid()->edit(cell);
            auto* editor = qobject_cast<QLineEdit*>(grid()->indexWidget(cell));
            ASSERT_NE(editor, nullptr) << "no cell editor opened";
            editor->selectAll();
            QTest::keyClicks(editor, typed);
            QTest::keyClick(editor, key);
            open = w.isVisible();
        });
        EXPECT_FALSE(open);
        QString stored = typed;
        stored.replace(',', '.');
        EXPECT_EQ(prices(oper), (QStringList{"1/10/0", "2/" + stored + "/0"}));
        ASSERT_TRUE(dm().Oper.locate("id", oper));
        EXPECT_EQ(dm().Oper.asDecimal("cena"), stored);
    }
    EXPECT_TRUE(h.messenger.messages.empty()) << h.messenger.texts().join('|').toStdString();
}

// Another desk (a plain SQL session) changes or deletes a norm this window shows: the row's save,
// whether by leaving the cell or by "Сохранить", and its delete write nothing, name the norm and
// what differs, and the grid shows the norms as they are now.
TEST_F(NormsWindowTest, ASaveOrDeleteOfANormAnotherDeskChangedSinceWritesNothing) {
    enum Act { LeaveCell, SaveButton, DeleteButton };
    const struct Case {
        const char* elsewhere = nullptr;
        Act act = LeaveCell;
        const char* says = nullptr;
        QStringList stored;
    } cases[] = {
        {"update accounts_dep.norm set price=11 where o_id=:o and norma=1",
         LeaveCell,
         "Цена: теперь «11», у вас «10».",
         {"1/11/0", "2/12/0"}},
        {"update accounts_dep.norm set prize=5 where o_id=:o and norma=1",
         SaveButton,
         "Премия, %: теперь «5», у вас «0».",
         {"1/10/5", "2/12/0"}},
        {"update accounts_dep.norm set norma=3 where o_id=:o and norma=1",
         DeleteButton,
         "Норматив: теперь «3», у вас «1».",
         {"2/12/0", "3/10/0"}},
        {"delete from accounts_dep.norm where o_id=:o and norma=1",
         LeaveCell,
         "удалил другой пользователь",
         {"2/12/0"}},
        {"delete from accounts_dep.norm where o_id=:o and norma=1",
         DeleteButton,
         "удалил другой пользователь",
         {"2/12/0"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.elsewhere);
        h.db.exec("delete from accounts_dep.norm where o_id=:o", {{"o", oper}});
        h.db.exec("insert into accounts_dep.norm (o_id, norma, price, prize) values (:o, 1, 10, 0), (:o, 2, 12, 0)",
                  {{"o", oper}});
        h.messenger.clear();
        bool stillOpen = false;
        openNorms(oper, [&](QDialog& w) {
            go(0, 1);
            if (c.act != DeleteButton)
                type(0, 1, "9,5");
            h.db.exec(QString::fromUtf8(c.elsewhere), {{"o", oper}});
            h.messenger.answers = {true};
            if (c.act == LeaveCell)
                go(1, 1);
            else
                ctl(w, c.act == SaveButton ? "Button1" : "Button2")->click();
            QStringList shown;
            for (int r = 0; r < model().rowCount(); ++r)
                shown << cell(r, 0) + '/' + cell(r, 1) + '/' + cell(r, 2);
            stillOpen = w.isVisible();
            EXPECT_EQ(shown.size(), c.stored.size()) << "the grid is read again: " << shown.join(' ').toStdString();
        });
        EXPECT_EQ(prices(oper), c.stored);
        ASSERT_FALSE(h.messenger.messages.empty());
        const Message& m = h.messenger.messages.back();
        EXPECT_EQ(m.kind, Message::Error);
        EXPECT_TRUE(m.text.contains(QString::fromUtf8(c.says))) << m.text.toStdString();
        EXPECT_TRUE(m.text.startsWith(QStringLiteral("Норматив «1»: "))) << "names the norm";
        EXPECT_TRUE(stillOpen) << "the window stays open to show the norms as they are";
    }
}

// This desk's own saves and another desk's change of another norm do not stop a save.
TEST_F(NormsWindowTest, OwnSavesAndAnotherNormChangedElsewhereDoNotStopASave) {
    openNorms(oper, [&](QDialog&) {
        type(0, 1, "9,5");
        go(0, 2);
        type(0, 1, "9");
        h.db.exec("update accounts_dep.norm set price=13 where o_id=:o and norma=2", {{"o", oper}});
        go(0, 2);
        type(0, 2, "3");
        go(1, 1);
    });
    EXPECT_TRUE(h.messenger.messages.empty()) << h.messenger.texts().join('|').toStdString();
    EXPECT_EQ(prices(oper), (QStringList{"1/9/3", "2/13/0"}));
}

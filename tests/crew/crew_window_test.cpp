// The crew window through its controls: opened from the shift log, the operation picked from the
// price list, workers found and taken several at once, a total split, and the crew saved whole
// or, with one worker refused, not at all.
#include "app/data_module.h"
#include "app/main_window.h"
#include "closing/month_close.h"
#include "crew/crew_window.h"
#include "tests/crew/crew_fixture.h"

#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QTableWidget>
#include <gtest/gtest.h>

namespace {
// 9 March 2024 is a Saturday, so the crew window labels the day a day off, and that doubles the
// norm in the expected price of 24.
const QDate kSaturday(2024, 3, 9);
} // namespace

class CrewWindowTest : public ::testing::Test {
protected:
    AppHarness h;
    // Declared after h because it is built from h's database, and members initialise in
    // declaration order; its workers and operations exist before SetUp activates the main window.
    CrewPlant plant{h.db};
    RussianLocale russian;

    // Every test starts on the Saturday with the third shift radio button chosen, which the
    // window's label later shows as "смена №3".
    void SetUp() override {
        main().FormActivate();
        main().DateT->setDate(kSaturday);
        main().DateTChange();
        main().RadioButton3->click();
        // Messages raised while the main window was prepared are dropped, so each test's message
        // checks see only what its own steps produced.
        h.messenger.clear();
    }

    TForm1& main() { return *h.forms->Form1; }
    TForm35& crew() { return *h.forms->Form35; }
    TDataModule6& dm() { return *h.forms->DataModule6; }
    // Controls are found by object name inside the crew window, so renaming a control in the
    // window breaks these lookups.
    template <typename T> T* control(const char* name) { return named<T>(&crew(), QString::fromLatin1(name)); }
    QPushButton* button(const char* name) { return control<QPushButton>(name); }
    QLineEdit* edit(const char* name) { return control<QLineEdit>(name); }
    QTableWidget* grid() { return control<QTableWidget>("GridCrew"); }
    QListWidget* workers() { return control<QListWidget>("ListWorkers"); }

    // The main window's "Бригада" with the window's part in the test's hands; the window's result.
    int openCrew(const std::function<void()>& inside) {
        // Stays -1 when the button shows no crew window at all, so a refused opening cannot pass
        // for Accepted or Rejected.
        int result = -1;
        h.modal.actions.push_back([&](QDialog& w) {
            EXPECT_EQ(w.objectName(), "TForm35");
            inside();
            result = w.result();
            return result;
        });
        // Resets the result to 0 (QDialog::Rejected) so an Accepted left by an earlier opening is
        // not read back if the steps never save.
        crew().setResult(0);
        main().ButtonCrew->click();
        return result;
    }
    // "..." opens the price list; the operation's row is chosen there.
    void pickOperation(int oper) { pickOperationThrough(h, button("ButtonOper"), oper); }
    // Only items not hidden count, so the list reflects the search box's filter, not the full
    // roster.
    QStringList visibleWorkers() {
        QStringList out;
        for (int i = 0; i < workers()->count(); ++i)
            if (!workers()->item(i)->isHidden())
                out << workers()->item(i)->text();
        return out;
    }
    // Chooses the workers whose names are given among those the list shows, and takes them.
    void take(const QStringList& names) {
        // Clearing first keeps workers selected by an earlier call from being added again with
        // this call's names.
        workers()->clearSelection();
        for (int i = 0; i < workers()->count(); ++i)
            if (names.contains(workers()->item(i)->text()))
                workers()->item(i)->setSelected(true);
        button("ButtonAdd")->click();
    }
    // Every row must hold an item in the given column; an empty cell would be dereferenced as
    // null.
    QStringList column(int column) {
        QStringList out;
        for (int row = 0; row < grid()->rowCount(); ++row)
            out << grid()->item(row, column)->text();
        return out;
    }
    void setCell(int row, int column, const QString& text) { grid()->item(row, column)->setText(text); }
    // string_agg gives NULL on an empty table, so coalesce turns "no records" into an empty
    // string, and ordering by w_id keeps the text independent of insert order.
    QString records() {
        return h.db
            .scalar("select coalesce(string_agg(concat_ws('/', w_id, o_id, cena, kol_vo, brak, time, smena, data, ok), "
                    "' ' order by w_id), '') from accounts_dep.smena")
            .toString();
    }
};

TEST_F(CrewWindowTest, ACrewIsPickedSplitAndSavedAndTheShiftLogShowsIt) {
    const int result = openCrew([&] {
        EXPECT_EQ(control<QLabel>("LabelDay")->text(), "09.03.2024, смена №3, выходной");
        pickOperation(plant.welding);
        EXPECT_EQ(edit("EditOper")->text(), "Рама-1; Сварка; Готовая продукция");
        // 10 × 2 × 1,2 = 24, the per-piece price the window shows and later saves in cena.
        EXPECT_EQ(edit("EditPrice")->text(), "24") << "the lowest norm 10, doubled on a day off, × 1,2 in shift 3";
        EXPECT_TRUE(grid()->isColumnHidden(TForm35::Colour)) << "welding takes no colour";
        // A part of the name finds the workers; two are taken at once, then one more.
        edit("EditSearch")->setText("ров");
        EXPECT_EQ(visibleWorkers(), (QStringList{"Петров П.П.", "Сидоров С.С."}));
        take({"Петров П.П.", "Сидоров С.С."});
        edit("EditSearch")->clear();
        // With the search cleared, all five workers of the plant are listed again.
        EXPECT_EQ(visibleWorkers().size(), 5);
        take({"Иванов И.И.", "Петров П.П."}); // Петров is in the crew already
        // Петров is listed once: taking a worker already in the crew adds no second row.
        EXPECT_EQ(column(TForm35::Fio), (QStringList{"Петров П.П.", "Сидоров С.С.", "Иванов И.И."}));
        // The total split evenly, the remainder to the first; the hours given to everyone.
        edit("EditTotal")->setText("10");
        button("ButtonSplit")->click();
        // 10 split over 3 is 3 each with 1 left, and the remainder goes to the first row: 4, 3, 3.
        EXPECT_EQ(column(TForm35::Quantity), (QStringList{"4", "3", "3"}));
        edit("EditHours")->setText("8");
        button("ButtonHours")->click();
        setCell(2, TForm35::Hours, "6"); // one worker left early
        setCell(0, TForm35::Rejects, "1");
        // Each sum is (quantity − rejects) × price: (4 − 1) × 24 = 72 and 3 × 24 = 72 for the
        // other two; the three give 216.
        EXPECT_EQ(column(TForm35::Sum), (QStringList{"72,00", "72,00", "72,00"}));
        EXPECT_EQ(control<QLabel>("LabelSum")->text(), "Рабочих: 3; кол-во: 10; брак: 1; сумма: 216,00");
        EXPECT_EQ(control<QLabel>("PriceWhy")->text(),
                  "Норма 10,00 (наименьшая из 2) × 2 (выходной) × 1,2 (3-я смена) = 24,00; (10 − 1) × 24,00 = 216,00");
        button("ButtonSave")->click();
    });
    EXPECT_EQ(result, QDialog::Accepted);
    EXPECT_EQ(h.messenger.texts(), QStringList{});
    EXPECT_EQ(h.modal.shown, (QStringList{"TForm35", "TForm4"}));
    // Ordered by w_id, the rows read as Иванов (12: 3 pieces, 6 hours), Петров (13: 4 pieces, 1
    // reject, 8 hours) and Сидоров (14: 3 pieces, 8 hours), all unaccepted ("no") in shift 3.
    EXPECT_EQ(records().toStdString(), QStringLiteral("12/%1/24/3/0/6/3/2024-03-09/no 13/%1/24/4/1/8/3/2024-03-09/no "
                                                      "14/%1/24/3/0/8/3/2024-03-09/no")
                                           .arg(plant.welding)
                                           .toStdString());
    // The hours each worker was given also land in the timesheet's d9 column, including the 6 set
    // by hand for Иванов.
    EXPECT_EQ(
        h.db.scalar("select string_agg(w_id || ':' || d9, ' ' order by w_id) from accounts_dep.h_tabel").toString(),
        "12:6 13:8 14:8");
    // The shift log re-read on the notice of the commit.
    EXPECT_EQ(dm().smena(3).recordCount(), 3);
}

TEST_F(CrewWindowTest, ARefusedWorkerIsNamedAndNothingOfTheCrewIsSaved) {
    // An existing record for Петров (w_id 13) on the same day, shift and operation, so saving the
    // crew meets one worker the database refuses.
    h.db.exec("insert into accounts_dep.smena (data, smena, w_id, i_id, o_id, cena, kol_vo, brak, color, time, ok, "
              "vvod, prize, id_doc, id_doc_item, f_gds_qty_use, id_gds_use, id_cons_use) values ('2024-03-09', 3, 13, "
              "101, :o, 24, 2, 0, 0, 4, 'no', '2024-03-09', 0, 0, 0, 0, 0, 0)",
              {{"o", plant.welding}});
    // Captured before the window opens so the test can show that the refused save left the table
    // exactly as it was.
    const QString before = records();
    const int result = openCrew([&] {
        pickOperation(plant.welding);
        take({"Иванов И.И.", "Петров П.П.", "Сидоров С.С."});
        edit("EditTotal")->setText("9");
        button("ButtonSplit")->click();
        edit("EditHours")->setText("8");
        button("ButtonHours")->click();
        button("ButtonSave")->click();
        // The refusal names only the worker at fault and says no record of the crew was saved.
        EXPECT_EQ(h.messenger.texts(),
                  QStringList{"Бригада не записана, ни одна запись не сохранена:\nПетров П.П.: Позиция с такими "
                              "параметрами уже заведена!"});
        EXPECT_EQ(grid()->rowCount(), 3) << "the crew stays for the foreman to mend";
    });
    // The window stays open after the refusal, so its result is not Accepted.
    EXPECT_NE(result, QDialog::Accepted);
    EXPECT_EQ(records(), before);
}

// Painting shows the colour column and refuses a crew where any worker lacks a colour.
TEST_F(CrewWindowTest, PaintingAsksEveryWorkerForAColour) {
    openCrew([&] {
        pickOperation(plant.painting);
        EXPECT_FALSE(grid()->isColumnHidden(TForm35::Colour));
        take({"Иванов И.И.", "Петров П.П."});
        setCell(0, TForm35::Quantity, "5");
        setCell(1, TForm35::Quantity, "5");
        // Only the first worker gets a colour, so the first save must name Петров as missing
        // "Цвет".
        setCell(0, TForm35::Colour, "9010");
        button("ButtonSave")->click();
        EXPECT_EQ(h.messenger.texts(),
                  QStringList{"Бригада не записана, ни одна запись не сохранена:\nПетров П.П.: не заполнено: Цвет"});
        setCell(1, TForm35::Colour, "3020");
        // Cleared so the second save's check sees only what that save produced.
        h.messenger.clear();
        button("ButtonSave")->click();
        EXPECT_EQ(h.messenger.texts(), QStringList{});
    });
    EXPECT_EQ(
        h.db.scalar("select string_agg(w_id || ':' || color, ' ' order by w_id) from accounts_dep.smena").toString(),
        "12:9010 13:3020");
}

// A closed March must stop the crew button before any window is shown.
TEST_F(CrewWindowTest, AClosedMonthIsRefusedBeforeTheWindowOpens) {
    ASSERT_EQ(closeMonth(h.db.sql(), 2024, 3), Outcome::Saved);
    main().ButtonCrew->click();
    EXPECT_EQ(h.modal.shown, QStringList{});
    // find returning 0 requires the refusal to start the first message; the joined text is printed
    // when it does not.
    EXPECT_EQ(h.messenger.texts().join("|").toStdString().find("Месяц 03.2024 закрыт"), 0u)
        << h.messenger.texts().join("|").toStdString();
}

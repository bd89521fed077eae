// "Копирование смены" from the shift log, through its controls: the records selected in the log
// or all of them, the target offered and chosen, what the copy says, where the log goes, what the
// database holds; the log that shows the target reads the copies; who may copy.
#include "app/data_module.h"
#include "app/db_grid.h"
#include "app/main_window.h"
#include "shiftcopy/shift_copy.h"
#include "shiftcopy/shift_copy_window.h"
#include "tests/shift/shift_fixture.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QItemSelectionModel>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QTest>
#include <gtest/gtest.h>

namespace {
const QDate kDay(2024, 3, 5); // the harness's today, a Tuesday
const QString kTitle = QStringLiteral("Копирование смены");
} // namespace

class ShiftCopyWindowTest : public ::testing::Test {
protected:
    AppHarness h;
    ShiftPlant plant{h.db};
    RussianLocale russian;

    void SetUp() override {
        // The log of the day, by name: Иванов's painting and welding, then Петров's welding.
        stored(ShiftPlant::kWorker, plant.welding, 4);
        stored(ShiftPlant::kWorker, plant.painting, 3, kDay, 5);
        stored(ShiftPlant::kOtherWorker, plant.welding, 8);
        main().FormActivate();
        h.messenger.clear();
    }
    TForm1& main() { return *h.forms->Form1; }
    int stored(int worker, int oper, int hours, const QDate& day = kDay, int colour = 0) {
        return h.db
            .scalar("insert into accounts_dep.smena (data, smena, w_id, i_id, o_id, cena, kol_vo, brak, color, time, "
                    "ok, vvod, prize, id_doc, id_doc_item, f_gds_qty_use, id_gds_use, id_cons_use) values (:d, 1, :w, "
                    "101, :o, 99, 10, 1, :c, :t, 'no', '2024-03-01', 0, 0, 0, 0, 0, 0) returning id",
                    {{"d", day}, {"w", worker}, {"o", oper}, {"c", colour}, {"t", hours}})
            .toInt();
    }
    // The user clicks the first row and Ctrl-clicks the others.
    void selectInLog(std::initializer_list<int> rows) {
        DBGrid* grid = main().DBGrid2;
        main().show();
        Qt::KeyboardModifiers keys = Qt::NoModifier;
        for (int row : rows) {
            QTest::mouseClick(grid->viewport(), Qt::LeftButton, keys,
                              grid->visualRect(grid->model()->index(row, 0)).center());
            keys = Qt::ControlModifier;
        }
        main().hide();
        ASSERT_EQ(grid->selectionModel()->selectedRows().size(), static_cast<int>(rows.size()));
    }
    // Opens the copy window from the log; what runs in it is the test's.
    void copyFromLog(const std::function<void(QDialog&)>& inWindow) {
        h.modal.actions.push_back([inWindow](QDialog& w) {
            EXPECT_EQ(w.objectName(), "TForm36");
            inWindow(w);
            return w.result();
        });
        main().ButtonCopyShift->click();
        EXPECT_TRUE(h.modal.actions.empty()) << "the copy window did not open";
    }
    QString logCell(int row, const char* field) { return main().DBGrid2->cellText(row, QString::fromLatin1(field)); }
};

TEST_F(ShiftCopyWindowTest, TheSelectedRecordsGoToADayOffInTheThirdShiftAndTheLogFollows) {
    selectInLog({1, 2});
    copyFromLog([&](QDialog& w) {
        EXPECT_EQ(named<QLabel>(&w, "LabelFrom")->text(), QStringLiteral("Откуда: смена №1 за 05.03.2024"));
        EXPECT_EQ(named<QRadioButton>(&w, "RadioAll")->text(), QStringLiteral("Все записи смены (3)"));
        auto* chosen = named<QRadioButton>(&w, "RadioSelected");
        EXPECT_EQ(chosen->text(), QStringLiteral("Выделенные в списке (2)"));
        EXPECT_TRUE(chosen->isChecked());
        auto* date = named<QDateEdit>(&w, "DTimeP");
        auto* dayOff = named<QCheckBox>(&w, "CBoxDayOff");
        EXPECT_EQ(date->date(), kDay.addDays(1));
        EXPECT_FALSE(dayOff->isChecked());
        EXPECT_FALSE(named<QCheckBox>(&w, "CBoxQuantities")->isChecked());
        EXPECT_TRUE(named<QCheckBox>(&w, "CBoxHours")->isChecked());
        date->setDate(QDate(2024, 3, 9)); // a Saturday
        EXPECT_TRUE(dayOff->isChecked());
        named<QComboBox>(&w, "ComboShift")->setCurrentIndex(2);
        EXPECT_EQ(named<QLabel>(&w, "LabelPrice")->text(),
                  QStringLiteral("Цены — по прейскуранту на сегодня: наименьшая норма операции × 2 (выходной) × 1,2 "
                                 "(3-я смена). Копии ставятся с отметкой «no»."));
        named<QPushButton>(&w, "Button1")->click();
    });
    ASSERT_EQ(h.messenger.messages.size(), 1U) << h.messenger.texts().join('\n').toStdString();
    EXPECT_EQ(h.messenger.messages[0].kind, Message::Information);
    EXPECT_EQ(h.messenger.messages[0].text.toStdString(),
              "Скопировано записей: 2 (смена №3 за 09.03.2024, отметка «no»).");
    EXPECT_EQ(h.messenger.messages[0].title, kTitle);

    EXPECT_EQ(h.db.scalar("select string_agg(concat_ws('|', w_id, o_id, cena, kol_vo, brak, time, ok), ',' order by "
                          "w_id) from accounts_dep.smena where data='2024-03-09' and smena=3")
                  .toString(),
              QStringLiteral("12|%1|24|0|0|4|no,13|%1|24|0|0|8|no").arg(plant.welding));
    EXPECT_EQ(h.db.scalar("select string_agg(w_id || ':' || d9, ',' order by w_id) from accounts_dep.h_tabel where "
                          "smena=3 and month=3 and year=2024")
                  .toString()
                  .toStdString(),
              "12:4,13:8");
    // the log shows the copies, to enter their quantities
    EXPECT_EQ(main().DateT->date(), QDate(2024, 3, 9));
    EXPECT_TRUE(main().RadioButton3->isChecked());
    ASSERT_EQ(main().DBGrid2->model()->rowCount(), 2);
    EXPECT_EQ(logCell(0, "fio"), QStringLiteral("Иванов И.И."));
    EXPECT_EQ(logCell(1, "fio"), QStringLiteral("Петров П.П."));
    EXPECT_EQ(logCell(0, "ok"), QStringLiteral("no"));
    EXPECT_EQ(logCell(0, "kol_vo"), QStringLiteral("0"));
}

// All of the shift: the one the target already has is listed, the others are copied with their
// quantities when the user keeps them; a copy onto the shift itself is refused.
TEST_F(ShiftCopyWindowTest, AllRecordsWithTheDuplicateListed) {
    stored(ShiftPlant::kWorker, plant.welding, 2, kDay.addDays(1));
    selectInLog({0});
    copyFromLog([&](QDialog& w) {
        EXPECT_TRUE(named<QRadioButton>(&w, "RadioAll")->isChecked()) << "one record stands selected anyway";
        auto* date = named<QDateEdit>(&w, "DTimeP");
        date->setDate(kDay);
        named<QPushButton>(&w, "Button1")->click();
        EXPECT_EQ(h.messenger.texts(),
                  QStringList{QStringLiteral("Смена копируется сама в себя: выберите другую дату или смену.")});
        h.messenger.clear();
        date->setDate(kDay.addDays(1));
        named<QCheckBox>(&w, "CBoxQuantities")->setChecked(true);
        named<QPushButton>(&w, "Button1")->click();
    });
    EXPECT_EQ(h.messenger.texts().join('\n').toStdString(),
              "Скопировано записей: 2 (смена №1 за 06.03.2024, отметка «no»).\n\nПропущено записей: 1\n• Иванов "
              "И.И. (Рама-1; Сварка) — такая запись уже есть");
    EXPECT_EQ(h.db.scalar("select string_agg(concat_ws('|', w_id, kol_vo, brak, time, ok), ',' order by w_id, time) "
                          "from accounts_dep.smena where data='2024-03-06'")
                  .toString()
                  .toStdString(),
              "12|10|1|2|no,12|10|1|3|no,13|10|1|8|no");
    EXPECT_EQ(main().DBGrid2->model()->rowCount(), 3);
}

// Whatever the log shows is read again once a copy onto it is committed, without "Обновить".
TEST_F(ShiftCopyWindowTest, TheLogShowingTheTargetReadsTheCopies) {
    main().RadioButton2->click();
    ASSERT_EQ(main().DBGrid2->model()->rowCount(), 0);
    ShiftCopy copy;
    copy.fromDate = kDay;
    copy.toDate = kDay;
    copy.toShift = 2;
    copy.entered = kDay;
    ASSERT_EQ(copyShift(h.forms->DataModule6->ADO_DB, copy).copies.size(), 3);
    EXPECT_EQ(main().DBGrid2->model()->rowCount(), 3);
}

// The same people as "Добавить": foremen and administrators.
TEST_F(ShiftCopyWindowTest, ForemenCopyTheWarehouseDoesNot) {
    main().applyRole(Role::Foreman);
    EXPECT_TRUE(main().ButtonCopyShift->isEnabled());
    main().applyRole(Role::Warehouse);
    EXPECT_FALSE(main().ButtonCopyShift->isEnabled());
}

TEST_F(ShiftCopyWindowTest, PlannersDoNotCopy) {
    main().applyRole(Role::Planner);
    EXPECT_FALSE(main().ButtonCopyShift->isEnabled());
}

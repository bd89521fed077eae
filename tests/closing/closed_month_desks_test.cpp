// The desks on a day of a month another session closed: the shift log and the household register
// say so above their lists and refuse a write before any dialog opens; the rebuilds of the month
// refuse the same way. On a database without the month close they work as before.
#include "app/data_module.h"
#include "app/gui_services.h"
#include "app/main_window.h"
#include "closing/month_close.h"
#include "tests/support/test_support.h"
#include "timesheets/household_register.h"
#include "timesheets/monthly_sheet_window.h"

#include <QAction>
#include <QComboBox>
#include <QDateEdit>
#include <QLabel>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {
// Today is 05.03.2024: a record of the day in the shift log, then March is closed by a plain SQL
// client.
void closeMarch(TestDb& db) {
    const int worker =
        db.scalar("insert into cmn_contractor.person (s_caption) values ('Иванов И.И.') returning id").toInt();
    db.exec("insert into cmn_gds_and_srv.gds_and_srv (id, s_caption, id_msm_bs, massa) values (501, 'СТ-120', 6, 1)");
    const int kind = db.scalar("insert into accounts_dep.vid_oper (vid) values ('Сборка') returning id").toInt();
    const int oper =
        db.scalar("insert into accounts_dep.oper (vid, naimen, i_id, cena_new) values (:k, 0, 501, 0) returning id",
                  {{"k", kind}})
            .toInt();
    db.exec("insert into accounts_dep.smena (data, smena, w_id, i_id, o_id, cena, kol_vo, brak, color, time, ok, vvod, "
            "prize, id_doc, id_doc_item, f_gds_qty_use, id_gds_use, id_cons_use) values ('2024-03-05', 1, :w, 501, :o, "
            "2.5, 10, 1, 0, 4, 'no', '2024-03-05', 0, 0, 0, 0, 0, 0)",
            {{"w", worker}, {"o", oper}});
    db.exec("insert into accounts_dep.tabel_month (i_year, i_month, b_closed) values (2024, 3, true)");
}

QLabel* closedLine(QWidget* window) { return named<QLabel>(window, QStringLiteral("LabelMonthClosed")); }

// What a click said, and which windows it showed.
struct Said {
    QStringList messages;
    QStringList shown;
};
Said click(AppHarness& h, QWidget* window, const char* button) {
    h.messenger.clear();
    h.modal.shown.clear();
    named<QPushButton>(window, QString::fromLatin1(button))->click();
    return {h.messenger.texts(), h.modal.shown};
}
} // namespace

TEST(ClosedMonthDesks, TheShiftLogSaysTheMonthIsClosedAndRefusesEveryWrite) {
    AppHarness h(true, closeMarch);
    ASSERT_TRUE(h.connected);
    TForm1& log = *h.forms->Form1;
    log.FormActivate();
    ASSERT_NE(closedLine(&log), nullptr);
    EXPECT_TRUE(closedLine(&log)->isVisibleTo(&log));
    EXPECT_TRUE(closedLine(&log)->text().startsWith(QStringLiteral("Месяц 03.2024 закрыт")));
    EXPECT_EQ(closedLine(&log)->text(), monthClosedText(2024, 3));
    const QStringList refused{monthClosedText(2024, 3)};
    for (const char* button : {"Button1", "Button2", "Button3"}) {
        SCOPED_TRACE(button);
        const Said said = click(h, &log, button);
        EXPECT_EQ(said.messages, refused);
        EXPECT_TRUE(said.shown.isEmpty());
    }
    h.messenger.clear();
    log.N21->trigger();
    log.DBGrid2DblClick();
    EXPECT_EQ(h.messenger.texts(), refused + refused);
    EXPECT_EQ(h.db.scalar("select count(*) || ok from accounts_dep.smena group by ok").toString(), "1no");

    // a day of the month before: no line, the record dialog opens
    log.DateT->setDate(QDate(2024, 2, 28));
    log.DateTChange();
    EXPECT_FALSE(closedLine(&log)->isVisibleTo(&log));
    EXPECT_EQ(click(h, &log, "Button1").shown, QStringList{"TForm11"});

    // reopened in this program: the line follows at once on the way back
    ASSERT_EQ(reopenMonth(h.forms->DataModule6->ADO_DB, 2024, 3, QStringLiteral("исправление")), Outcome::Saved);
    log.DateT->setDate(QDate(2024, 3, 5));
    log.DateTChange();
    EXPECT_FALSE(closedLine(&log)->isVisibleTo(&log));
    ASSERT_EQ(closeMonth(h.forms->DataModule6->ADO_DB, 2024, 3), Outcome::Saved);
    EXPECT_TRUE(closedLine(&log)->isVisibleTo(&log));
}

TEST(ClosedMonthDesks, TheHouseholdRegisterAndTheRebuildsRefuse) {
    AppHarness h(true, closeMarch);
    ASSERT_TRUE(h.connected);
    TForm25& reg = *h.forms->Form25;
    h.modal.actions.push_back([&](QDialog&) {
        EXPECT_TRUE(closedLine(&reg)->isVisible());
        EXPECT_EQ(closedLine(&reg)->text(), monthClosedText(2024, 3));
        const Said add = click(h, &reg, "Button5");
        EXPECT_EQ(add.messages, QStringList{monthClosedText(2024, 3)});
        EXPECT_TRUE(add.shown.isEmpty());
        EXPECT_EQ(click(h, &reg, "Button1").messages, QStringList{monthClosedText(2024, 3)});
        named<QDateEdit>(&reg, QStringLiteral("DTPcker1"))->setDate(QDate(2024, 4, 1));
        EXPECT_FALSE(closedLine(&reg)->isVisible());
        EXPECT_EQ(click(h, &reg, "Button5").shown, QStringList{"TForm24"});
        // April closed while the register shows one of its days: the line follows at once
        EXPECT_EQ(closeMonth(h.forms->DataModule6->ADO_DB, 2024, 4), Outcome::Saved);
        EXPECT_TRUE(closedLine(&reg)->isVisible());
        EXPECT_EQ(closedLine(&reg)->text(), monthClosedText(2024, 4));
        EXPECT_EQ(click(h, &reg, "Button5").messages, QStringList{monthClosedText(2024, 4)});
        return int(QDialog::Rejected);
    });
    reg.openForDay(QDate(2024, 3, 5));

    TForm27& sheet = *h.forms->Form27;
    h.modal.actions.push_back([&](QDialog&) {
        named<QComboBox>(&sheet, QStringLiteral("cb_year"))->setCurrentText(QStringLiteral("2024"));
        named<QComboBox>(&sheet, QStringLiteral("ComboBox1"))->setCurrentIndex(2);
        EXPECT_EQ(click(h, &sheet, "Button3").messages, QStringList{monthClosedText(2024, 3)});
        return int(QDialog::Rejected);
    });
    sheet.openInMode(SheetMode::Household);
}

TEST(ClosedMonthDesks, WithoutTheMonthCloseTheDesksWorkAsBefore) {
    AppHarness h(true,
                 [](TestDb& db) { db.load(QStringLiteral(TABEL_SOURCE_DIR "/bench/plant/without-upgrade.sql")); });
    ASSERT_TRUE(h.connected);
    TForm1& log = *h.forms->Form1;
    log.FormActivate();
    EXPECT_FALSE(closedLine(&log)->isVisibleTo(&log));
    const Said add = click(h, &log, "Button1");
    EXPECT_TRUE(add.messages.isEmpty()) << add.messages.join(" | ").toStdString();
    EXPECT_EQ(add.shown, QStringList{"TForm11"});
    TForm25& reg = *h.forms->Form25;
    h.modal.actions.push_back([&](QDialog&) {
        EXPECT_FALSE(closedLine(&reg)->isVisible());
        EXPECT_EQ(click(h, &reg, "Button5").shown, QStringList{"TForm24"});
        return int(QDialog::Rejected);
    });
    reg.openForDay(QDate(2024, 3, 5));
}

// "Закрытие месяца" as an administrator uses it: the months with their state, who changed them and
// when, closing and reopening for a reason, and a database that lacks the month close.
#include "app/data_module.h"
#include "app/gui_services.h"
#include "app/main_window.h"
#include "closing/month_close.h"
#include "closing/month_close_window.h"
#include "data/connection.h"
#include "tests/support/test_support.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <gtest/gtest.h>

namespace {
struct MonthCloseWindow : ::testing::Test {
    AppHarness h;
    TForm32& form() { return *h.forms->Form32; }
    template <typename T = QPushButton> T* ctl(const char* name) {
        return named<T>(&form(), QString::fromLatin1(name));
    }
    QTableWidget* grid() { return ctl<QTableWidget>("DBGrid1"); }
    // The grid as the user reads it: one line per month, cells joined by " | ".
    QStringList lines() {
        QStringList out;
        for (int r = 0; r < grid()->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < grid()->columnCount(); ++c)
                cells << (grid()->item(r, c) ? grid()->item(r, c)->text() : QString());
            out << cells.join(QStringLiteral(" | "));
        }
        return out;
    }
    // Opens the window from the main menu, runs the action inside, and closes it.
    void whileOpen(const std::function<void()>& action) {
        h.modal.actions.push_back([action](QDialog&) {
            action();
            return int(QDialog::Rejected);
        });
        h.forms->Form1->N32->trigger();
    }
    // The reason dialog, answered with a text (Accepted) or cancelled.
    void answerReason(const QString& text, bool accept = true) {
        h.modal.actions.push_back([text, accept](QDialog& ask) {
            EXPECT_EQ(ask.objectName(), QStringLiteral("TForm32Reason"));
            named<QLineEdit>(&ask, QStringLiteral("EditReason"))->setText(text);
            return int(accept ? QDialog::Accepted : QDialog::Rejected);
        });
    }
    QString stateInDb(int year, int month) {
        return h.db
            .scalar("select case when b_closed then 'closed' else 'open: ' || s_reason end "
                    "from accounts_dep.tabel_month where i_year = :y and i_month = :m",
                    {{"y", year}, {"m", month}})
            .toString();
    }
    void SetUp() override {
        ASSERT_TRUE(h.connected);
        h.forms->Form1->applyRole(Role::Administrator);
    }
};
} // namespace

TEST_F(MonthCloseWindow, ClosesThePreviousMonthAndReopensItForAReason) {
    whileOpen([&] {
        // today is 05.03.2024: the pickers stand on the month before
        EXPECT_EQ(ctl<QComboBox>("ComboBox1")->currentIndex(), 1);
        EXPECT_EQ(ctl<QComboBox>("cb_year")->currentText(), QStringLiteral("2024"));
        EXPECT_FALSE(ctl<QLabel>("Label1")->isVisible());
        EXPECT_TRUE(lines().isEmpty());
        ctl("Button1")->click();
        EXPECT_TRUE(h.messenger.messages.empty()) << h.messenger.texts().join(" | ").toStdString();
        EXPECT_EQ(stateInDb(2024, 2), "closed");
        ASSERT_EQ(lines().size(), 1);
        EXPECT_TRUE(lines()[0].startsWith(QStringLiteral("02.2024 | закрыт | Администратор")))
            << lines()[0].toStdString();

        ctl("Button1")->click();
        EXPECT_EQ(h.messenger.texts(), QStringList{QStringLiteral("Месяц 02.2024 уже закрыт")});
        h.messenger.clear();

        answerReason(QStringLiteral("пересчёт премии"));
        ctl("Button2")->click();
        EXPECT_TRUE(h.messenger.messages.empty()) << h.messenger.texts().join(" | ").toStdString();
        EXPECT_EQ(stateInDb(2024, 2), "open: пересчёт премии");
        ASSERT_EQ(lines().size(), 1);
        EXPECT_TRUE(lines()[0].startsWith(QStringLiteral("02.2024 | открыт | Администратор")));
        EXPECT_TRUE(lines()[0].endsWith(QStringLiteral(" | пересчёт премии"))) << lines()[0].toStdString();

        // an earlier month, newest first
        ctl<QComboBox>("ComboBox1")->setCurrentIndex(11);
        ctl<QComboBox>("cb_year")->setCurrentText(QStringLiteral("2023"));
        ctl("Button1")->click();
        ASSERT_EQ(lines().size(), 2);
        EXPECT_TRUE(lines()[0].startsWith(QStringLiteral("02.2024 | открыт")));
        EXPECT_TRUE(lines()[1].startsWith(QStringLiteral("12.2023 | закрыт")));
    });
    EXPECT_EQ(h.modal.shown, QStringList({"TForm32", "TForm32Reason"}));
}

TEST_F(MonthCloseWindow, AnEmptyOrCancelledReasonLeavesTheMonthClosed) {
    ASSERT_EQ(closeMonth(h.db.sql(), 2024, 2), Outcome::Saved);
    whileOpen([&] {
        answerReason(QStringLiteral("   "));
        ctl("Button2")->click();
        EXPECT_EQ(h.messenger.texts(), QStringList{QStringLiteral("Укажите причину открытия месяца")});
        h.messenger.clear();
        answerReason(QStringLiteral("передумал"), false);
        ctl("Button2")->click();
        EXPECT_TRUE(h.messenger.messages.empty());
        // a month that is not closed cannot be reopened
        ctl<QComboBox>("ComboBox1")->setCurrentIndex(0);
        answerReason(QStringLiteral("ошибка"));
        ctl("Button2")->click();
        EXPECT_EQ(h.messenger.texts(), QStringList{QStringLiteral("Месяц 01.2024 не закрыт")});
    });
    EXPECT_EQ(stateInDb(2024, 2), "closed");
    EXPECT_EQ(stateInDb(2024, 1), "");
}

// The check before the close (the month's checks) can stop it.
TEST_F(MonthCloseWindow, TheCheckBeforeClosingCanKeepTheMonthOpen) {
    QList<QPair<int, int>> asked;
    bool goOn = false;
    form().beforeClose = [&](int year, int month) {
        asked.append({year, month});
        return goOn;
    };
    whileOpen([&] {
        ctl("Button1")->click();
        EXPECT_EQ(stateInDb(2024, 2), "");
        goOn = true;
        ctl("Button1")->click();
        EXPECT_EQ(stateInDb(2024, 2), "closed");
    });
    EXPECT_EQ(asked, (QList<QPair<int, int>>{{2024, 2}, {2024, 2}}));
}

// Closing runs the month's checks first: what they found is shown, and the administrator closes
// anyway or leaves the month open to mend it.
TEST_F(MonthCloseWindow, ClosingShowsWhatTheMonthsChecksFoundAndClosesOnlyWhenAskedTo) {
    // a household record of February without its time-sheet row
    h.db.exec("insert into accounts_dep.fatigue (id, id_o, id_p, id_nom, d_date, i_mnth, i_year, i_smena, cnt, "
              "price, i_holiday, i_night) values (901, 7777, 1, 1, '2024-02-14', 2, 2024, 1, 8, 150, 0, 0)");
    whileOpen([&] {
        ctl("Button1")->click(); // the question is answered No
        ASSERT_EQ(h.messenger.texts().size(), 1);
        const QString asked = h.messenger.texts()[0];
        EXPECT_TRUE(asked.startsWith(QStringLiteral("Проверка месяца 02.2024 нашла замечания"))) << asked.toStdString();
        EXPECT_TRUE(asked.contains(QStringLiteral("Закрыть месяц всё равно?")));
        EXPECT_EQ(stateInDb(2024, 2), "");
        h.messenger.clear();
        h.messenger.answers.push_back(true);
        ctl("Button1")->click();
        EXPECT_EQ(h.messenger.texts().size(), 1);
        EXPECT_EQ(stateInDb(2024, 2), "closed");
        h.messenger.clear();
        // a month the checks find nothing in closes without a question
        ctl<QComboBox>("ComboBox1")->setCurrentIndex(0);
        ctl("Button1")->click();
        EXPECT_TRUE(h.messenger.messages.empty()) << h.messenger.texts().join(" | ").toStdString();
        EXPECT_EQ(stateInDb(2024, 1), "closed");
    });
}

// Who closed a month elsewhere (a plain SQL client: its database user) and when, in the desk's
// time; a close by another window of this program shows at once.
TEST_F(MonthCloseWindow, TheGridShowsWhoAndWhenInTheDesksTime) {
    h.db.exec("insert into accounts_dep.tabel_month (i_year, i_month, b_closed) values (2023, 11, true)");
    for (const char* zone : {"Asia/Vladivostok", "America/New_York"}) {
        SCOPED_TRACE(zone);
        DeskZone desk{QString::fromLatin1(zone)};
        const QString when =
            h.db.scalar(QStringLiteral("select to_char(d_changed at time zone '%1', 'DD.MM.YYYY HH24:MI') "
                                       "from accounts_dep.tabel_month where i_month = 11")
                            .arg(QString::fromLatin1(zone)))
                .toString();
        // the plain client's database user, and its host where it told one
        const QString who = h.db.scalar("select s_who || coalesce(' (' || s_host || ')', '') "
                                        "from accounts_dep.tabel_month where i_month = 11 and s_who = session_user")
                                .toString();
        ASSERT_FALSE(who.isEmpty());
        whileOpen([&] {
            ASSERT_EQ(lines().size(), 1);
            EXPECT_EQ(lines()[0], QStringLiteral("11.2023 | закрыт | %1 | %2 | ").arg(who, when));
        });
    }
    whileOpen([&] {
        ASSERT_EQ(closeMonth(h.forms->DataModule6->ADO_DB, 2024, 1), Outcome::Saved);
        EXPECT_EQ(lines().size(), 2);
    });
}

TEST(MonthCloseWindowWithoutTheObjects, SaysWhatTheDatabaseLacksAndOffersNothing) {
    AppHarness h(true,
                 [](TestDb& db) { db.load(QStringLiteral(TABEL_SOURCE_DIR "/bench/plant/without-upgrade.sql")); });
    ASSERT_TRUE(h.connected);
    h.forms->Form1->applyRole(Role::Administrator);
    TForm32& form = *h.forms->Form32;
    h.modal.actions.push_back([&](QDialog&) {
        auto* line = named<QLabel>(&form, QStringLiteral("Label1"));
        EXPECT_TRUE(line->isVisible());
        EXPECT_EQ(line->text(), monthCloseMissingText());
        EXPECT_FALSE(named<QPushButton>(&form, QStringLiteral("Button1"))->isEnabled());
        EXPECT_FALSE(named<QPushButton>(&form, QStringLiteral("Button2"))->isEnabled());
        EXPECT_EQ(named<QTableWidget>(&form, QStringLiteral("DBGrid1"))->rowCount(), 0);
        return int(QDialog::Rejected);
    });
    h.forms->Form1->N32->trigger();
    EXPECT_EQ(h.modal.shown, QStringList{"TForm32"});
    EXPECT_TRUE(h.messenger.messages.empty()) << h.messenger.texts().join(" | ").toStdString();
}

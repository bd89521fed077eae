// "Пользователи" as an administrator uses it: adding a user with a code, changing the name and
// role, a new code, switching a user off and on, the built-in codes, and a database without users.
#include "app/gui_services.h"
#include "app/main_window.h"
#include "tests/support/test_support.h"
#include "users/users.h"
#include "users/users_window.h"

#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <gtest/gtest.h>

namespace {
// Drives the users window of a harness; its controls are found by their object names.
struct UsersWindow : ::testing::Test {
    AppHarness h;
    TForm37& form() { return *h.forms->Form37; }
    // Defaults to QPushButton because most lookups are buttons.
    template <typename T = QPushButton> T* ctl(const char* name) {
        return named<T>(&form(), QString::fromLatin1(name));
    }
    QTableWidget* grid() { return ctl<QTableWidget>("DBGrid1"); }
    // Renders the grid as one string per row, cells joined by " | ", so whole tables can be
    // compared at once.
    QStringList lines() {
        QStringList out;
        for (int r = 0; r < grid()->rowCount(); ++r) {
            QStringList cells;
            for (int c = 0; c < grid()->columnCount(); ++c)
                cells << grid()->item(r, c)->text();
            out << cells.join(QStringLiteral(" | "));
        }
        return out;
    }
    // Selects every row whose first cell equals the name; with names kept unique that is a single
    // row.
    void choose(const QString& name) {
        for (int r = 0; r < grid()->rowCount(); ++r)
            if (grid()->item(r, 0)->text() == name)
                grid()->selectRow(r);
    }
    // The role is chosen by its shown text; findText gives -1 for a text not in the list, which
    // leaves no role selected.
    void type(const QString& name, const QString& role, const QString& code) {
        ctl<QLineEdit>("Edit1")->setText(name);
        QComboBox* roles = ctl<QComboBox>("ComboBox1");
        roles->setCurrentIndex(roles->findText(role));
        ctl<QLineEdit>("Edit2")->setText(code);
    }
    // Opens the window from the main menu, runs the action inside, and closes it.
    void whileOpen(const std::function<void()>& action) {
        // Queued before the menu is triggered because the window is shown only during the trigger;
        // returning QDialog::Rejected closes it after the action.
        h.modal.actions.push_back([action](QDialog& w) {
            EXPECT_EQ(w.objectName(), "TForm37");
            action();
            return int(QDialog::Rejected);
        });
        h.forms->Form1->N37->trigger();
        ASSERT_TRUE(h.modal.shown.contains("TForm37"));
    }
    // Users ordered by name, with the stored role key and active flag, for checking what the
    // window wrote.
    QString inDb() {
        return h.db
            .scalar("select string_agg(s_name || '|' || s_role || '|' || b_active, ', ' order by s_name) "
                    "from accounts_dep.tabel_user")
            .toString();
    }
    LoginAttempt login(const char* code) {
        return logIn(h.db.sql(), QString::fromUtf8(code), QDateTime(QDate(2024, 3, 5), QTime(9, 0)));
    }
};
} // namespace

TEST_F(UsersWindow, AnAdministratorKeepsTheUsersAndTheirCodes) {
    whileOpen([&] {
        // With the users tables present the hint label is hidden, the built-in codes checkbox
        // starts checked, and the code field is masked.
        EXPECT_FALSE(ctl<QLabel>("Label1")->isVisibleTo(&form()));
        EXPECT_TRUE(ctl<QCheckBox>("CheckBox1")->isChecked());
        EXPECT_EQ(ctl<QLineEdit>("Edit2")->echoMode(), QLineEdit::Password);
        type("Иванов И.И.", "Бригадир", "ivanov-1");
        ctl("Button1")->click();
        type("Петрова А.А.", "Администратор", "petrova-1");
        ctl("Button1")->click();
        EXPECT_TRUE(h.messenger.texts().isEmpty()) << h.messenger.texts().join('|').toStdString();
        EXPECT_EQ(lines(),
                  (QStringList{"Иванов И.И. | Бригадир | действует", "Петрова А.А. | Администратор | действует"}));
        // After each add the code field is emptied, so a code is never left typed in the window.
        EXPECT_TRUE(ctl<QLineEdit>("Edit2")->text().isEmpty());

        // a code taken already is said, nothing added
        type("Сидоров С.С.", "Плановик", "ivanov-1");
        ctl("Button1")->click();
        EXPECT_EQ(h.messenger.texts(), QStringList{"Этот код доступа уже выдан другому пользователю"});
        h.messenger.clear();

        // name and role of the chosen user
        choose("Иванов И.И.");
        EXPECT_EQ(ctl<QLineEdit>("Edit1")->text(), "Иванов И.И.");
        EXPECT_EQ(ctl<QComboBox>("ComboBox1")->currentText(), "Бригадир");
        // An empty code here: Button2 saves only the name and role, and the code stays as it was.
        type("Иванов И.П.", "Кладовщик", "");
        ctl("Button2")->click();
        // a new code
        ctl<QLineEdit>("Edit2")->setText("ivanov-2");
        ctl("Button3")->click();
        EXPECT_EQ(h.messenger.texts(), QStringList{"Новый код доступа сохранён"});
        // switched off, and on again
        EXPECT_EQ(ctl("Button4")->text(), "Отключить");
        ctl("Button4")->click();
        EXPECT_EQ(lines().at(0), "Иванов И.П. | Кладовщик | отключён");
        EXPECT_EQ(ctl("Button4")->text(), "Включить");
    });
    // The window wrote the role key 'warehouse' and the active flag false to the database.
    EXPECT_EQ(inDb(), "Иванов И.П.|warehouse|false, Петрова А.А.|administrator|true");
    // No plain code appears anywhere in any user row.
    EXPECT_EQ(h.db.scalar("select count(*) from accounts_dep.tabel_user u where u::text like '%ivanov-%' or u::text "
                          "like '%petrova-%'")
                  .toInt(),
              0);
    // The new code of a switched-off user fails as Wrong.
    EXPECT_EQ(login("ivanov-2").kind, LoginAttempt::Wrong); // switched off
    whileOpen([&] {
        choose("Иванов И.П.");
        ctl("Button4")->click();
    });
    // Switched on again: the replaced code fails and the new one enters with the new name and
    // role.
    EXPECT_EQ(login("ivanov-1").kind, LoginAttempt::Wrong);
    const LoginAttempt a = login("ivanov-2");
    EXPECT_EQ(a.role, Role::Warehouse);
    EXPECT_EQ(a.person, "Иванов И.П.");
}

TEST_F(UsersWindow, TheBuiltInCodesGoOffOnlyWithAPersonalAdministrator) {
    whileOpen([&] {
        QCheckBox* builtin = ctl<QCheckBox>("CheckBox1");
        // With no personal administrator the click is refused with a message, and the checkbox
        // goes back to checked.
        builtin->click();
        EXPECT_EQ(h.messenger.texts(),
                  QStringList{"Встроенные коды доступа отключаются, только когда есть действующий администратор с "
                              "личным кодом"});
        EXPECT_TRUE(builtin->isChecked());
        h.messenger.clear();
        type("Петрова А.А.", "Администратор", "petrova-1");
        // Once an active personal administrator exists, the same click turns the built-in codes
        // off without a message.
        ctl("Button1")->click();
        builtin->click();
        EXPECT_TRUE(h.messenger.texts().isEmpty());
        EXPECT_FALSE(builtin->isChecked());
        // the last administrator stays one while the built-in codes are off
        choose("Петрова А.А.");
        // Switching off the only administrator is refused while the codes are off, and the row
        // stays active.
        ctl("Button4")->click();
        ASSERT_EQ(h.messenger.texts().size(), 1);
        EXPECT_TRUE(h.messenger.texts().at(0).startsWith("Встроенные коды доступа отключены"))
            << h.messenger.texts().at(0).toStdString();
        EXPECT_EQ(lines(), QStringList{"Петрова А.А. | Администратор | действует"});
    });
    // The setting outlives the window: a built-in code fails and the administrator's personal code
    // enters.
    EXPECT_EQ(login("63527140").kind, LoginAttempt::Wrong);
    EXPECT_EQ(login("petrova-1").role, Role::Administrator);
}

TEST(UsersWindowWithoutUsers, SaysWhatAddsThem) {
    // The lambda drops the three users tables before the program's windows use the database.
    AppHarness h(true, [](TestDb& db) {
        db.exec("drop table accounts_dep.tabel_user, accounts_dep.tabel_setting, accounts_dep.tabel_login_failure");
    });
    h.modal.actions.push_back([&](QDialog& w) {
        auto* label = named<QLabel>(&w, "Label1");
        EXPECT_TRUE(label->isVisibleTo(&w));
        // The label names the upgrade script, and adding users and the checkbox are disabled.
        EXPECT_TRUE(label->text().contains("db/upgrade.sql"));
        EXPECT_FALSE(named<QPushButton>(&w, "Button1")->isEnabled());
        EXPECT_FALSE(named<QCheckBox>(&w, "CheckBox1")->isEnabled());
        return int(QDialog::Rejected);
    });
    h.forms->Form1->N37->trigger();
    // Only the users window is shown.
    EXPECT_EQ(h.modal.shown, QStringList{"TForm37"});
}

// Every item of the main window's menu, for every role: the items a role can reach open their
// window (in its mode), the others stay out of reach, and no item of the menu is left untested.
#include "app/login_window.h"
#include "app/main_window.h"
#include "tests/support/test_support.h"
#include "timesheets/monthly_sheet_window.h"

#include <QAction>
#include <QLineEdit>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <gtest/gtest.h>

namespace {
struct Item {
    const char* name = nullptr;
    enum Reach { Everyone, Administrator, Planners, Maintainer } reach = Everyone; // Planners: and administrators
    // The window the item shows (objectName) and, where one window serves several items, the
    // caption of its mode. nullptr for the items below.
    const char* window = nullptr;
    const char* caption = nullptr;
    // An item whose window is not there yet: the message the user gets instead.
    const char* missingMessage = nullptr;
};

// No item is missing today; the main window's exit and the maintainer's two commands have tests
// of their own (startup_test, maintenance_menu_test).
const Item kItems[] = {
    {"N1", Item::Administrator, "TForm5"},
    {"N3", Item::Administrator, "TForm3"},
    {"N4", Item::Administrator, "TForm4"},
    {"N6", Item::Administrator, "TForm8"},
    {"N8", Item::Administrator, "TForm26"},
    {"N9", Item::Administrator, "TForm27", "Табель сделка (27)"},
    {"N13", Item::Administrator, "TForm19"},
    {"N14", Item::Administrator, "TForm27", "Табель хоз. работы (27)"},
    {"N18", Item::Administrator, "TForm27", "Табель ср. сдельная (27)"},
    {"N19", Item::Administrator, "TForm31"},
    {"N17", Item::Administrator, "TForm27", "Общий табель (27)"},
    {"N32", Item::Administrator, "TForm32"},
    {"NHistory", Item::Administrator, "TForm33"},
    {"N34", Item::Planners, "TForm34"},
    {"N37", Item::Administrator, "TForm37"},
    {"N10", Item::Everyone, "TForm18"},
    {"N5", Item::Everyone, nullptr},
    {"N12", Item::Maintainer, nullptr},
    {"N16", Item::Maintainer, nullptr},
};

const Item* itemNamed(const QString& name) {
    for (const Item& item : kItems)
        if (name == QLatin1String(item.name))
            return &item;
    return nullptr;
}

// The commands of the menu tree (not the submenus that hold them), in display order.
void collectCommands(const QList<QAction*>& actions, QList<QAction*>& out) {
    for (QAction* a : actions) {
        if (a->isSeparator())
            continue;
        if (a->menu())
            collectCommands(a->menu()->actions(), out);
        else
            out << a;
    }
}

// An item the user can reach: shown and enabled, and so is every menu above it.
bool reachable(QAction* action, QMenuBar* bar) {
    for (QObject* o = action; o && o != bar; o = o->parent()) {
        QAction* a = qobject_cast<QAction*>(o);
        if (auto* menu = qobject_cast<QMenu*>(o))
            a = menu->menuAction();
        if (a && (!a->isVisible() || !a->isEnabled()))
            return false;
    }
    return true;
}
} // namespace

TEST(MenuItems, EachItemARoleReachesOpensItsWindow) {
    const struct {
        const char* code;
        bool administrator;
        bool planner;
    } roles[] = {{"63527140", true, false},
                 {"4096", true, false},
                 {"plutar", false, true},
                 {"vindoku", false, false},
                 {"tromb", false, false}};
    for (const auto& role : roles) {
        SCOPED_TRACE(role.code);
        AppHarness h;
        ASSERT_TRUE(h.connected);
        TForm1& main = *h.forms->Form1;
        h.forms->Form23->Edit1->setText(QString::fromLatin1(role.code));
        h.modal.actions.push_back([&](QDialog&) {
            QList<QAction*> commands;
            collectCommands(main.MainMenu1->actions(), commands);
            QStringList seen;
            for (QAction* action : commands) {
                const QString name = action->objectName();
                seen << name;
                const Item* item = itemNamed(name);
                if (!item) {
                    ADD_FAILURE() << "menu item " << name.toStdString() << " has no row in the table";
                    continue;
                }
                const bool expected = item->reach == Item::Everyone ||
                                      (item->reach == Item::Administrator && role.administrator) ||
                                      (item->reach == Item::Planners && (role.administrator || role.planner));
                EXPECT_EQ(reachable(action, main.MainMenu1), expected) << item->name;
                if (!expected || (!item->window && !item->missingMessage))
                    continue;
                h.modal.shown.clear();
                h.messenger.clear();
                action->trigger();
                if (item->missingMessage) {
                    EXPECT_TRUE(h.modal.shown.isEmpty()) << item->name;
                    EXPECT_EQ(h.messenger.texts().join(" | ").toStdString(), item->missingMessage) << item->name;
                    continue;
                }
                EXPECT_EQ(h.modal.shown.join(' ').toStdString(), item->window) << item->name;
                EXPECT_TRUE(h.messenger.messages.empty())
                    << item->name << ": " << h.messenger.texts().join(" | ").toStdString();
                if (item->caption) {
                    EXPECT_EQ(h.forms->Form27->windowTitle().toStdString(), item->caption) << item->name;
                }
            }
            // Every row stands for an item that is there.
            for (const Item& item : kItems)
                EXPECT_TRUE(seen.contains(QLatin1String(item.name))) << "no menu item " << item.name;
            return int(QDialog::Rejected);
        });
        h.forms->Form23->Button1Click();
        ASSERT_EQ(h.modal.actions.size(), 0u);
    }
}

// The main window's own opener beside the menu: every role reaches the household register.
TEST(MenuItems, TheHouseholdButtonOpensTheRegisterForEveryRole) {
    for (const char* code : {"63527140", "plutar", "vindoku", "tromb"}) {
        SCOPED_TRACE(code);
        AppHarness h;
        h.forms->Form23->Edit1->setText(QString::fromLatin1(code));
        h.modal.actions.push_back([&](QDialog&) {
            EXPECT_TRUE(h.forms->Form1->Button5->isEnabled());
            h.modal.shown.clear();
            h.forms->Form1->Button5->click();
            EXPECT_EQ(h.modal.shown.join(' ').toStdString(), "TForm25");
            EXPECT_TRUE(h.messenger.messages.empty()) << h.messenger.texts().join(" | ").toStdString();
            return int(QDialog::Rejected);
        });
        h.forms->Form23->Button1Click();
    }
}

// The crew's entry beside "Добавить": the roles that add records open it, the others cannot.
TEST(MenuItems, TheCrewButtonIsForTheRolesThatAddRecords) {
    const struct {
        const char* code = nullptr;
        bool reaches = false;
    } roles[] = {{"63527140", true}, {"vindoku", true}, {"plutar", false}, {"tromb", false}};
    for (const auto& role : roles) {
        SCOPED_TRACE(role.code);
        AppHarness h;
        h.forms->Form23->Edit1->setText(QString::fromLatin1(role.code));
        h.modal.actions.push_back([&](QDialog&) {
            TForm1& main = *h.forms->Form1;
            EXPECT_EQ(main.ButtonCrew->isEnabled(), role.reaches);
            EXPECT_EQ(main.ButtonCrew->isEnabled(), main.Button1->isEnabled()) << "as \"Добавить\"";
            h.modal.shown.clear();
            main.ButtonCrew->click();
            EXPECT_EQ(h.modal.shown.join(' ').toStdString(), role.reaches ? "TForm35" : "");
            EXPECT_TRUE(h.messenger.messages.empty()) << h.messenger.texts().join(" | ").toStdString();
            return int(QDialog::Rejected);
        });
        h.forms->Form23->Button1Click();
    }
}

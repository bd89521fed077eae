/*
 * Runs the users dialog: a grid of every user, fields for name, role and code, four action buttons
 * and the built-in-codes check box, all working through users.h on the data module's connection.
 * Each action makes one users.h call, shows a refusal through the messenger, then rereads the
 * whole grid and keeps the chosen user selected by id. Grid cells carry the user's id and active
 * flag as item data, which chosenId, chosenActive and the switch button's caption read back. When
 * the users tables are missing, the actions are disabled and the label says what to run.
 */
#include "users/users_window.h"

#include "app/data_module.h"
#include "app/forms.h"
#include "app/gui_services.h"
#include "app/list_grid.h"
#include "app/named_control.h"
#include "data/connection.h"
#include "users/users.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
const QString kTitle = QStringLiteral("Пользователи");
const QString kSwitchOff = QStringLiteral("Отключить");
const QString kSwitchOn = QStringLiteral("Включить");
} // namespace

TForm37::TForm37(Forms& forms) : forms_(forms), connection_(forms.DataModule6->ADO_DB) {
    setObjectName(QStringLiteral("TForm37"));
    setWindowTitle(kTitle);
    setWindowIcon(QApplication::windowIcon());
    setWindowFlags(Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    Label1 = makeNamed<QLabel>(this, QStringLiteral("Label1"));
    Label1->setWordWrap(true);
    Label1->setVisible(false);
    DBGrid1 = makeListGrid(this, QStringLiteral("DBGrid1"),
                           {QStringLiteral("Имя"), QStringLiteral("Роль"), QStringLiteral("Состояние")}, {520, 260});

    Edit1 = makeNamed<QLineEdit>(this, QStringLiteral("Edit1"));
    Edit1->setMaxLength(254);
    ComboBox1 = makeNamed<QComboBox>(this, QStringLiteral("ComboBox1"));
    // Each item's data is its Role as an int, which the add and change handlers read back through
    // currentData.
    for (Role role : {Role::Administrator, Role::Planner, Role::Foreman, Role::Warehouse})
        ComboBox1->addItem(roleCaption(role), static_cast<int>(role));
    Edit2 = makeNamed<QLineEdit>(this, QStringLiteral("Edit2"));
    Edit2->setEchoMode(QLineEdit::Password);
    Button1 = makeNamedButton(this, QStringLiteral("Button1"), QStringLiteral("Добавить"));
    Button2 = makeNamedButton(this, QStringLiteral("Button2"), QStringLiteral("Изменить"));
    Button3 = makeNamedButton(this, QStringLiteral("Button3"), QStringLiteral("Новый код"));
    Button4 = makeNamedButton(this, QStringLiteral("Button4"), kSwitchOff);
    CheckBox1 =
        makeNamed<QCheckBox>(this, QStringLiteral("CheckBox1"), QStringLiteral("Встроенные коды доступа действуют"));
    Button5 = makeNamedButton(this, QStringLiteral("Button5"), QStringLiteral("Выход"));

    auto* fields = new QFormLayout;
    fields->addRow(QStringLiteral("Имя:"), Edit1);
    fields->addRow(QStringLiteral("Роль:"), ComboBox1);
    fields->addRow(QStringLiteral("Код доступа:"), Edit2);
    auto* buttons = new QHBoxLayout;
    for (QPushButton* b : {Button1, Button2, Button3, Button4})
        buttons->addWidget(b);
    buttons->addStretch();
    auto* bottom = new QHBoxLayout;
    bottom->addWidget(CheckBox1);
    bottom->addStretch();
    bottom->addWidget(Button5);
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(Label1);
    layout->addWidget(DBGrid1);
    layout->addLayout(fields);
    layout->addLayout(buttons);
    layout->addLayout(bottom);

    Messenger& m = forms_.services.messenger;
    // The four actions and the check box go through connectGuarded with the messenger. Exit just
    // rejects the dialog.
    connectGuarded(m, Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connectGuarded(m, Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    connectGuarded(m, Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
    connectGuarded(m, Button4, &QPushButton::clicked, this, [this] { Button4Click(); });
    connectGuarded(m, CheckBox1, &QCheckBox::clicked, this, [this] { CheckBox1Click(); });
    connect(Button5, &QPushButton::clicked, this, &QDialog::reject);
    // Choosing a row fills the fields from that row.
    connect(DBGrid1, &QTableWidget::itemSelectionChanged, this, [this] { rowChosen(); });
}

void TForm37::openForBrowse() {
    reread();
    forms_.services.modal.showModal(*this);
}

void TForm37::reread() {
    // The chosen id is kept before the grid is rebuilt; 0 when no row is chosen.
    const int keep = chosenId();
    const bool available = usersAvailable(connection_);
    Label1->setText(available ? QString() : usersMissingText());
    Label1->setVisible(!available);
    for (QWidget* w : {static_cast<QWidget*>(Button1), static_cast<QWidget*>(Button2), static_cast<QWidget*>(Button3),
                       static_cast<QWidget*>(Button4), static_cast<QWidget*>(CheckBox1)})
        w->setEnabled(available);
    {
        // Blocks the check box's signals while the setting is put in from the database.
        const QSignalBlocker block(CheckBox1);
        CheckBox1->setChecked(builtinCodesAllowed(connection_));
    }
    const std::vector<User> all = users(connection_);
    // With the grid's signals blocked, clearSelection and selectRow do not call rowChosen. The
    // fields therefore keep what was typed when an action was refused.
    const QSignalBlocker block(DBGrid1);
    DBGrid1->clearSelection();
    DBGrid1->setRowCount(static_cast<int>(all.size()));
    int row = 0;
    int keepRow = -1;
    for (const User& u : all) {
        const QString cells[] = {u.name, roleCaption(u.role),
                                 u.active ? QStringLiteral("действует") : QStringLiteral("отключён")};
        for (int col = 0; col < 3; ++col) {
            auto* item = new QTableWidgetItem(cells[col]);
            // Every cell of a row carries the id and the active flag, so whichever item
            // selectedItems lists first gives the same answer.
            item->setData(Qt::UserRole, u.id);
            item->setData(Qt::UserRole + 1, u.active);
            DBGrid1->setItem(row, col, item);
        }
        if (u.id == keep)
            keepRow = row;
        ++row;
    }
    DBGrid1->resizeColumnsToContents();
    if (keepRow >= 0)
        DBGrid1->selectRow(keepRow);
    // rowChosen is blocked during reread, so the switch caption is set here; with no row kept it
    // reads "Отключить".
    Button4->setText(keepRow >= 0 && !chosenActive() ? kSwitchOn : kSwitchOff);
}

int TForm37::chosenId() const {
    const QList<QTableWidgetItem*> chosen = DBGrid1->selectedItems();
    // 0 stands for no choice, and every action on a chosen user returns on it.
    return chosen.isEmpty() ? 0 : chosen.first()->data(Qt::UserRole).toInt();
}

bool TForm37::chosenActive() const {
    const QList<QTableWidgetItem*> chosen = DBGrid1->selectedItems();
    return !chosen.isEmpty() && chosen.first()->data(Qt::UserRole + 1).toBool();
}

void TForm37::rowChosen() {
    const QList<QTableWidgetItem*> chosen = DBGrid1->selectedItems();
    if (chosen.isEmpty())
        return;
    const int row = chosen.first()->row();
    Edit1->setText(DBGrid1->item(row, 0)->text());
    // The role is found by its caption. A caption not among the four roles gives -1, which leaves
    // no role chosen.
    ComboBox1->setCurrentIndex(ComboBox1->findText(DBGrid1->item(row, 1)->text()));
    // The code field is cleared so a code typed for one user is not saved for another.
    Edit2->clear();
    Button4->setText(chosenActive() ? kSwitchOff : kSwitchOn);
}

bool TForm37::done(const Outcome& outcome) {
    if (outcome == Outcome::Saved)
        return true;
    forms_.services.messenger.error(outcome.message, kTitle);
    return false;
}

// A default User has id 0, so saveUser adds a new user.
void TForm37::Button1Click() {
    User user;
    user.name = Edit1->text();
    user.role = static_cast<Role>(ComboBox1->currentData().toInt());
    const Outcome outcome = saveUser(connection_, user, Edit2->text());
    if (!done(outcome))
        return;
    Edit2->clear();
    reread();
    // This selectRow runs outside reread's blocker, so rowChosen fills the fields for the new
    // user.
    for (int row = 0; row < DBGrid1->rowCount(); ++row)
        if (DBGrid1->item(row, 0)->data(Qt::UserRole).toLongLong() == outcome.id)
            DBGrid1->selectRow(row);
}

// No code is passed, so the user's stored code stays as it is. The reread also runs after a
// refusal.
void TForm37::Button2Click() {
    User user;
    user.id = chosenId();
    if (user.id == 0)
        return;
    user.name = Edit1->text();
    user.role = static_cast<Role>(ComboBox1->currentData().toInt());
    done(saveUser(connection_, user));
    reread();
}

void TForm37::Button3Click() {
    const int id = chosenId();
    if (id == 0)
        return;
    // The code field is cleared only when the new code was saved.
    if (done(setUserCode(connection_, id, Edit2->text()))) {
        Edit2->clear();
        forms_.services.messenger.information(QStringLiteral("Новый код доступа сохранён"), kTitle);
    }
    reread();
}

void TForm37::Button4Click() {
    const int id = chosenId();
    if (id == 0)
        return;
    // Asks for the opposite of the chosen row's active flag.
    done(setUserActive(connection_, id, !chosenActive()));
    reread();
}

void TForm37::CheckBox1Click() {
    // After a refusal, the reread puts the check box back to the stored setting.
    done(allowBuiltinCodes(connection_, CheckBox1->isChecked()));
    reread();
}

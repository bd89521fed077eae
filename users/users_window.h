#pragma once
#include <QDialog>

class Connection;
class Forms;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
struct Outcome;

// "Пользователи": the desks' users with their roles and personal access codes, and whether the
// built-in role codes still open the program. Administrators only.
class TForm37 : public QDialog {
    Q_OBJECT
public:
    explicit TForm37(Forms& forms);

    // The main menu's item: the users read, then shown modally.
    void openForBrowse();

private:
    void reread();
    // The chosen user's name and role go into the fields, the switch says what it will do.
    void rowChosen();
    int chosenId() const;
    bool chosenActive() const;
    // Says a refusal; true when the write was done.
    bool done(const Outcome& outcome);
    void Button1Click(); // add a user with the typed code
    void Button2Click(); // the chosen user's new name and role
    void Button3Click(); // the chosen user's new code
    void Button4Click(); // switch the chosen user off or on
    void CheckBox1Click();

    Forms& forms_;
    Connection& connection_;
    QLabel* Label1;        // what the database lacks, when it lacks the users
    QTableWidget* DBGrid1; // the users by name
    QLineEdit* Edit1;      // name
    QComboBox* ComboBox1;  // role
    QLineEdit* Edit2;      // access code (shown as stars)
    QPushButton* Button1;  // "Добавить"
    QPushButton* Button2;  // "Изменить"
    QPushButton* Button3;  // "Новый код"
    QPushButton* Button4;  // "Отключить" / "Включить"
    QCheckBox* CheckBox1;  // the built-in codes allowed
    QPushButton* Button5;  // "Выход"
};

#pragma once
#include <QDialog>
#include <QString>
#include <functional>

struct Change;
class Connection;
class Forms;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

// "Закрытие месяца": the months an administrator closed or reopened, and closing or reopening one.
class TForm32 : public QDialog {
    Q_OBJECT
public:
    explicit TForm32(Forms& forms);

    // The main menu's item: the previous month of today in the pickers, then shown modally.
    void openForBrowse();

    // Asked before a month is closed (the month's checks, for one); false leaves it open.
    // Empty: the month is closed at once.
    std::function<bool(int year, int month)> beforeClose;

private:
    void reread();
    void Button1Click(); // close the chosen month
    void Button2Click(); // reopen it, for a reason
    int chosenYear() const;
    int chosenMonth() const;
    // The reason typed into the small dialog; empty when it was cancelled or left empty.
    bool askReason(QString& reason);
    void rereadOn(const Change& change);

    Forms& forms_;
    Connection& connection_;
    QLabel* Label1;        // what the database lacks, when it lacks the month close
    QTableWidget* DBGrid1; // the months, newest first
    QComboBox* cb_year;
    QComboBox* ComboBox1; // month
    QPushButton* Button1; // "Закрыть"
    QPushButton* Button2; // "Открыть"
    QPushButton* Button3; // "Выход"
};

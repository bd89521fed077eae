#pragma once
#include "checks/month_checks.h"

#include <QDialog>
#include <vector>

class Forms;
class QComboBox;
class QLabel;
class QPushButton;
class QSpinBox;
class QTableWidget;

// "Проверка месяца": the month's checks, the findings in a grid; a finding leads to its record.
class TForm34 : public QDialog {
    Q_OBJECT
public:
    explicit TForm34(Forms& forms);

    // The main menu's "Проверка месяца": shown modally, the month before today's offered the first
    // time (the one about to be paid); later the month and findings last shown.
    void openChecks();

private:
    void Button1Click(); // "Проверить"
    void Button2Click(); // "Excel"
    void StringGrid1DblClick();
    void showFindings();

    Forms& forms_;
    QComboBox* ComboBox1; // month
    QSpinBox* SpinEdit1;  // year
    QTableWidget* StringGrid1;
    QLabel* Label1; // how many were found, or that nothing was
    QPushButton* Button1;
    QPushButton* Button2;
    QPushButton* Button3; // "Выход"

    std::vector<Finding> findings_;
    int month_ = 0; // of the findings shown; 0 before the first check
    int year_ = 0;
    bool offered_ = false;
};

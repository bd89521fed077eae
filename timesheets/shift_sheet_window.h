#pragma once
#include <QDialog>

struct Change;
class Dataset;
class DaySheetGrid;
class Forms;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTabWidget;

// "Табель по времени": the piece-work rows of a month on three tabs, one per shift, with the days
// off in red and the hours marked by size; rebuilds the month's piece-work rows, prints and exports
// the month with all shifts added up per worker.
class TForm19 : public QDialog {
    Q_OBJECT
public:
    explicit TForm19(Forms& forms);

    // The main menu's opening: the month and year of the given date (the main window's), shown
    // modally; the shift sheets are closed afterwards.
    void openForDate(const QDate& date);

protected:
    void showEvent(QShowEvent* e) override;

private:
    QComboBox* ComboBox1; // month
    QComboBox* ComboBox2; // year
    QTabWidget* PageControl1;
    DaySheetGrid* DBGrid1 = nullptr;
    DaySheetGrid* DBGrid2 = nullptr;
    DaySheetGrid* DBGrid3 = nullptr;
    QPushButton* Button1; // "Перестроить"
    QProgressBar* PB;
    QLabel* DoneLine;     // what the last rebuild did, and when
    QPushButton* Button2; // "Excel"
    QPushButton* Button5; // "Обновить"
    QPushButton* Button6; // "Печать"
    QPushButton* Button4; // "Выход"

    void ComboBox1Change();
    void Button1Click();
    void Button2Click();
    void Button5Click();
    void Button6Click();
    void FormActivate();

    int selectedMonth() const;
    int selectedYear() const;
    DaySheetGrid* grid(int shift) const;

    void openSheets();
    // Reads the three shifts' rows in one statement and gives each tab its shift's, keeping each
    // tab's place; onlyOpen leaves the tabs that are not open (nothing read when none is).
    void readSheets(bool onlyOpen);
    // Re-reads the open shift sheets when a committed write concerns the shown month.
    void reReadFor(const Change& change);
    Dataset& openMonthTotals();
    Forms& forms_;
};

#pragma once
#include "data/dataset.h"

#include <QDialog>

struct Change;
class Forms;
class GroupedGrid;
class QComboBox;
class QPushButton;

// The average-piecework time sheet of a month grouped by nomenclature group.
class TForm31 : public QDialog {
    Q_OBJECT
public:
    explicit TForm31(Forms& forms);

    Dataset H_Tabel; // the sheet's lines

    QComboBox* ComboBox1; // month
    QComboBox* cb_year;   // year: the time sheet's years and today's
    GroupedGrid* DBGridEh1;
    QPushButton* Button5; // "Обновить"
    QPushButton* Button2; // "Excel"
    QPushButton* Button1; // "Выход"

    // The year box's key value: the year the sheet is read for (kept when the list lacks it).
    int yearKey() const { return yearKey_; }
    void setYearKey(int year);

    // The main menu's "По номенклатуре": today's month and year, then shown modally.
    void openFromMenu();

    void ComboBox1Change(); // applies the month and year
    void Button5Click();    // reload
    void Button2Click();    // export

    // The month and year the grid shows.
    int shownMonth() const { return month_; }
    int shownYear() const { return year_; }

protected:
    void hideEvent(QHideEvent* e) override;

private:
    void fillYears();
    // Re-reads the open sheet when a committed write concerns the shown month.
    void reReadFor(const Change& change);
    Forms& forms_;
    bool exporting_ = false;
    int yearKey_ = 0;
    int month_ = 1;
    int year_ = 2000;
};

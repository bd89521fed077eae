#pragma once
#include "data/dataset.h"

#include <QDate>
#include <QDialog>

struct Change;
class Connection;
class Forms;
class GroupedGrid;
class QComboBox;
class QPushButton;

// The average-piecework time sheet of a month grouped by nomenclature group.
class TForm31 : public QDialog {
    Q_OBJECT
public:
    explicit TForm31(Forms& forms);

    // The main menu's "По номенклатуре": the month and year of the day given (today's), then
    // shown modally; the sheet is closed afterwards.
    void openForMonthOf(const QDate& day);

protected:
    void hideEvent(QHideEvent* e) override;

private:
    void fillYears();
    void ComboBox1Change(); // applies the month and year
    void Button5Click();    // reload
    void Button2Click();    // export
    // Re-reads the open sheet when a committed write concerns the shown month.
    void reReadFor(const Change& change);
    Forms& forms_;
    Connection& connection_;
    Dataset H_Tabel; // the sheet's lines

    QComboBox* ComboBox1; // month
    QComboBox* cb_year;   // year: the time sheet's years and today's
    GroupedGrid* DBGridEh1;
    QPushButton* Button5; // "Обновить"
    QPushButton* Button2; // "Excel"
    QPushButton* Button1; // "Выход"

    bool exporting_ = false;
    int yearKey_ = 0; // the year box's key: the year the sheet is read for (kept when the list lacks it)
    int month_ = 1;
    int year_ = 2000;
};

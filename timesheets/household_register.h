#pragma once
#include "data/dataset.h"

#include <QDialog>

struct Change;
class ClosedMonthLine;
class DBGrid;
class Forms;
class QCheckBox;
class QDateEdit;
class QLabel;
class QPushButton;

// The household works register: the household and average-piecework records of one day, with
// add, change and delete through the entry dialog, the day-off box, and the recomputation of the
// month's average-piecework prices.
class TForm25 : public QDialog {
    Q_OBJECT
public:
    explicit TForm25(Forms& forms);

    // The main window's "Ср.сд./хоз. работы": shows the register for a day.
    void openForDay(const QDate& day);

protected:
    void showEvent(QShowEvent* e) override;

private:
    // The shift written into new records; 1 every time the window is shown.
    int NewSmena = 1;

    // The day's records.
    Dataset fatigue;

    QDateEdit* DTPcker1;
    QCheckBox* CBox1; // "Выходной"
    DBGrid* DBGrid1;
    QPushButton* Button5;              // "Добавить"
    QPushButton* Button6;              // "Изменить"
    QPushButton* Button7;              // "Удалить"
    QPushButton* Button1;              // "Расчитать ср.сд."
    QPushButton* Button8;              // "Выход"
    ClosedMonthLine* LabelMonthClosed; // while the day falls into a closed month
    QLabel* DoneLine;                  // what the last recomputation did, and when
    QLabel* AverageWhy;                // how the average-piecework price of the current record comes about

    void FormActivate();
    void DTPcker1Change();
    void CBox1Click();
    void Button5Click(); // add
    void Button6Click(); // change
    void Button7Click(); // delete
    void Button1Click(); // recompute average piecework

    // Reopens the list and returns to the record number it stood on (when above 0).
    void reopenAt(int recNo);
    // A write on a day of a closed month is refused before any dialog opens (the message said).
    bool refusedInClosedMonth();

    // Explains the current record's price when it is average piecework; empty otherwise.
    void explainAverage();
    // Re-reads the list when a committed write changed the records of its day.
    void changed(const Change& change);

    Forms& forms_;
};

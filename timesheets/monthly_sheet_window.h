#pragma once
#include "timesheets/monthly_sheet.h"

#include <QDialog>
#include <memory>

struct Change;
class Dataset;
class DaySheetGrid;
class Forms;
class QComboBox;
class QLabel;
class QProgressBar;
class QPushButton;

// The monthly time sheet "Табель ..." in the mode its menu item gives it: one line per worker
// (per worker and day or night in the household modes), the hours of every day, and the month's
// hours and money; the plant's money totals of the month below.
class TForm27 : public QDialog {
    Q_OBJECT
public:
    explicit TForm27(Forms& forms);
    ~TForm27() override;

    // The menu's opening: mode, caption and columns, today's month and year, then shown modally;
    // afterwards the grid's columns are put back and the datasets closed.
    void openInMode(SheetMode mode);

protected:
    void showEvent(QShowEvent* e) override;
    void hideEvent(QHideEvent* e) override;

private:
    int Tag = 0;
    Dataset* CurTabel = nullptr;
    std::unique_ptr<Dataset> H_Tabel0, H_Tabel7777, H_Tabel7778, H_Tabel_all;
    std::unique_ptr<Dataset> price, price7, price8, all_price;

    QComboBox* ComboBox1; // month
    QComboBox* cb_year;   // year
    DaySheetGrid* DBGrid;
    QProgressBar* PB;
    QPushButton* Button5; // "Обновить"
    QPushButton* Button2; // "Excel"
    QPushButton* Button3; // "Перестроить"
    QPushButton* Button1; // "Выход"
    QLabel* DBText1;      // "Ср. сдел.:"
    QLabel* DBText2;      // "Хоз. работы:"
    QLabel* DBText3;      // "Сделка:"
    QLabel* DBText4;      // "Итого:"
    QLabel* DoneLine;     // what the last rebuild did, and when

    void ComboBox1Change();
    void Button5Click();
    void Button2Click();
    void Button3Click();
    void FormClose();

    SheetMode mode() const { return mode_; }
    int selectedMonth() const;
    int selectedYear() const;

    void fillYears();
    void readFooter();
    // Re-reads the open sheet and its totals when a committed write concerns the shown month.
    void reReadFor(const Change& change);
    void layoutColumns();
    void attachGrid();
    Dataset* modeDataset(SheetMode mode) const;
    Forms& forms_;
    SheetMode mode_ = SheetMode::Piecework;
    int modeNameWidth_ = 208;
    int hiddenDays_ = 0;
    bool nightShown_ = true;
    bool hourPriceShown_ = true;
};

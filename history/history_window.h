#pragma once
#include "history/change_history.h"

#include <QDialog>
#include <QString>
#include <functional>
#include <vector>

class Forms;
class QAbstractItemView;
class QComboBox;
class QDateEdit;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

// The change history: who changed what, from which desk, each field from what to what; of one
// record, or of a period narrowed to a worker, a table or a desk; exported to a workbook.
class TForm33 : public QDialog {
    Q_OBJECT
public:
    explicit TForm33(Forms& forms);

    // The main menu's "История изменений": this month up to today.
    void openForPeriod();
    // The history of one record (table as the history names it, e.g. "accounts_dep.smena").
    void openForRecord(const QString& table, qint64 row);

private:
    QDateEdit* DateFrom;
    QDateEdit* DateTo;
    QComboBox* WorkerBox; // "Все работники", then by name
    QComboBox* TableBox;  // "Все таблицы", then the books
    QLineEdit* DeskEdit;  // the desk's host
    QPushButton* ShowButton;
    QLabel* RecordLabel; // which record is shown, in the record's history
    QTableWidget* HistoryGrid;
    QLabel* StateLabel; // how many lines, or that the list was cut short
    QPushButton* ExcelButton;
    QPushButton* ExitButton;

    // False (and said) where the database lacks the history.
    bool available();
    void fillFilters();
    void ShowButtonClick();
    void ExcelButtonClick();
    void showEntries(const std::vector<HistoryEntry>& entries, bool cut);

    Forms& forms_;
    std::vector<HistoryLine> lines_;
    QString bookWhat_; // what the workbook's name says besides the title
    bool filled_ = false;
};

// Gives a grid the item "История изменений" (context menu, Ctrl+H) for the record it stands on:
// record() returns the record's id, 0 when it stands on none.
void offerRecordHistory(QAbstractItemView* grid, Forms& forms, const QString& table,
                        const std::function<qint64()>& record);

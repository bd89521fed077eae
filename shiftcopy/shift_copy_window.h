#pragma once
#include <QDate>
#include <QDialog>
#include <QList>
#include <optional>

class Forms;
class QCheckBox;
class QComboBox;
class QDateEdit;
class QLabel;
class QPushButton;
class QRadioButton;

// What the shift log hands over: its date and shift, how many records it shows, and the ids of
// those selected in it.
struct ShiftCopyFrom {
    QDate date;
    int shift = 1;
    int shown = 0;
    QList<int> selected;
};

// Where a copy went.
struct ShiftPlace {
    QDate date;
    int shift = 1;
};

// "Копирование смены": the records of the shift log's date and shift (all, or those selected in the
// log) entered again on another date and shift, priced for it, quantities and hours kept or not.
class TForm36 : public QDialog {
    Q_OBJECT
public:
    explicit TForm36(Forms& forms);

    // Shows the window modally for the log's shift: the next day and the same shift offered.
    // Gives the target when something was copied there.
    std::optional<ShiftPlace> openFor(const ShiftCopyFrom& from);

private:
    void Button1Click(); // copy
    void targetDateChanged();
    void showPriceRule();
    int targetShift() const;

    Forms& forms_;
    ShiftCopyFrom from_;
    std::optional<ShiftPlace> copiedTo_;
    QLabel* LabelFrom;           // the shift copied from
    QRadioButton* RadioAll;      // every record of the shift
    QRadioButton* RadioSelected; // the records selected in the log
    QDateEdit* DTimeP;           // the target date
    QComboBox* ComboShift;       // the target shift
    QCheckBox* CBoxDayOff;       // the target is a day off
    QCheckBox* CBoxQuantities;   // keep quantity and rejects
    QCheckBox* CBoxHours;        // keep the hours
    QLabel* LabelPrice;          // how the copies are priced
    QPushButton* Button1;        // "Копировать"
    QPushButton* Button2;        // "Отмена"
};

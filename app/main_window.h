#pragma once
#include "app/access.h"
#include "shift/shift_record_dialog.h"

#include <QByteArray>
#include <QDate>
#include <QDialog>
#include <QStringList>

class Forms;
class Dataset;
struct Change;
class ClosedMonthLine;
class DBGrid;
class QAction;
class QCheckBox;
class QDateEdit;
class QLabel;
class QMenuBar;
class QPushButton;
class QRadioButton;
class QTimer;

// The main window: the shift log of one date and shift.
class TForm1 : public QDialog {
    Q_OBJECT
public:
    explicit TForm1(Forms& forms);
    ~TForm1() override;

    // Current shift: 1, 2, 3, or 4 for overtime.
    int CurSmena = 1;

    QRadioButton* RadioButton1;
    QRadioButton* RadioButton2;
    QRadioButton* RadioButton3;
    QRadioButton* RadioButton4;
    QDateEdit* DateT;
    QCheckBox* CBox1;
    DBGrid* DBGrid2;
    QPushButton* Button1;
    QAction* N21;            // "Копия" in the context menu of Button1
    QPushButton* ButtonCrew; // "Бригада": one operation of a whole crew at once
    QPushButton* Button2;
    QPushButton* Button3;
    QPushButton* Button8;
    QPushButton* ButtonCopyShift; // "Копировать смену": the shown shift to another date and shift
    QPushButton* Button5;
    QPushButton* Button4;
    QMenuBar* MainMenu1 = nullptr;
    QAction* N2 = nullptr;
    QAction* N1 = nullptr;
    QAction* N3 = nullptr;
    QAction* N4 = nullptr;
    QAction* N6 = nullptr;
    QAction* N8 = nullptr;
    QAction* N11 = nullptr;
    QAction* N9 = nullptr;
    QAction* N13 = nullptr;
    QAction* N14 = nullptr;
    QAction* N15 = nullptr;
    QAction* N18 = nullptr;
    QAction* N19 = nullptr;
    QAction* N17 = nullptr;
    QAction* N32 = nullptr;      // "Закрытие месяца"
    QAction* NHistory = nullptr; // "История изменений" (administrators, as the rest of "Табель")
    QAction* N34 = nullptr;      // "Проверка месяца"
    QAction* N37 = nullptr;      // "Пользователи" (administrators)
    QAction* N7 = nullptr;
    QAction* N10 = nullptr;
    QAction* N5 = nullptr;
    QAction* N12 = nullptr;
    QAction* N16 = nullptr;
    QLabel* Label1; // progress of the legacy import
    // A line under the buttons for what the user should know but need not answer (hidden when empty).
    QLabel* LabelNotice;
    QTimer* Timer1;

    // Start-up, once the data module exists: wires this window to its datasets and starts the
    // build-stamp check.
    void FormCreate();

    void FormActivate();
    void DateTChange();
    void RadioButton1Click();
    void RadioButton2Click();
    void RadioButton3Click();
    void RadioButton4Click();
    void CBox1Click();
    void Button8Click();
    void Button1Click();    // add a record
    void Button2Click();    // change the current record
    void N21Click();        // copy the current record
    void ButtonCrewClick(); // enter a crew's records
    void ButtonCopyShiftClick();
    void Button3Click();
    void Button4Click();
    void DBGrid2DblClick();
    void Timer1Timer();
    void N5Click();
    void N10Click(); // Сводные отчеты

    // The restrictions of the role the login gave on this window and the menu; the person of a
    // personal code (empty with a built-in one) is who the history and the title name.
    void applyRole(Role role, const QString& person = {});
    // Shows a record in the log: its date and shift chosen, the record selected (0: none).
    void showRecord(const QDate& day, int shift, int recordId);
    // Shows a text in the notice line without stopping work (an empty text hides the line).
    void showNotice(const QString& text);
    // The shift dataset of a shift number (anything but 2..4 gives shift 1).
    Dataset& smenaQuery(int shift);

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    Role role_ = Role::None;
    void buildMenu();
    void shiftChosen(int shift);
    void reloadShiftDatasets();
    // A date typed into DateT but not confirmed yet is applied (the list reloads to it) before an
    // action takes its date from the list, so no record is written on a day the list does not show.
    // True when the list was reloaded: a record chosen on the old list is no longer in view, so
    // change, copy and delete stop there and let the user choose on the new one.
    bool applyTypedDate();
    // What the shift record dialog needs of the log: its shift, date, day-off box and, for a
    // change or a copy, the record the log stands on (0 when none).
    ShiftLogContext shiftLogContext(ShiftLogContext::Mode mode);
    // Re-reads the lists a committed write changed, each staying on its record number.
    void changed(const Change& change);
    void setWeekendBox(bool ticked);
    // A write on a day of a closed month is refused before any dialog opens (the message said).
    bool refusedInClosedMonth();

    Forms& forms_;
    // Shown while the log's day falls into a closed month.
    ClosedMonthLine* LabelMonthClosed = nullptr;
    // The shift logs have been read once (a closed one then means a failed read).
    bool activatedOnce_ = false;
    // The date the shift datasets were last loaded for.
    QDate loadedDate_;
};

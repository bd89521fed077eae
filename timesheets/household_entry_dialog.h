#pragma once
#include "data/dataset.h"
#include "data/decimal.h"
#include "data/row_as_read.h"

#include <QDate>
#include <QDialog>
#include <optional>

class Forms;
class QCheckBox;
class QComboBox;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

// What the register opens the entry dialog with: its day, day-off box and shift for a new record;
// for a change the record the register stands on, as it lists it.
struct HouseholdEntry {
    QDate day;
    bool dayOff = false;
    int shift = 1;
    int recordId = 0; // 0: a new record
    QString fio;
    QString caption; // the nomenclature group
    int hours = 0;
    int nomId = 0;
    int workerId = 0;
    int kind = 0;
    bool night = false;
    std::optional<Decimal> storedPrice; // the record's price per hour as stored
    RowAsRead asRead;                   // the record as the register listed it
};

// The household work entry dialog: one household or average-piecework record of the day shown in
// the register, or a change of the register's current record. The register prepares it and shows
// it modally; the worker and the nomenclature group come from their lists in pick mode.
class TForm24 : public QDialog {
    Q_OBJECT
public:
    explicit TForm24(Forms& forms);

    // The register's "Добавить" and "Изменить": shows the dialog for the entry.
    void openFor(const HouseholdEntry& entry);

private:
    // 0 add, 1 change, while shown.
    int Tag = 0;
    // The chosen nomenclature group and worker; 0 when none.
    int NomId = 0;
    int WorkerId = 0;

    // The work kinds with the hourly price of their norm (parameter cnt stays 0).
    Dataset type_work;

    QGroupBox* GroupBox1;    // "Закрыто мастером"
    QLineEdit* Edit1;        // worker
    QPushButton* Button3;    // "..." workers list
    QLineEdit* Edit2;        // nomenclature group
    QPushButton* Button4;    // "..." nomenclature groups list
    QComboBox* cb_type_work; // work kind, key = vid_oper id
    QLineEdit* Edit6;        // hours
    QLineEdit* DBEdit1;      // the price per hour the record is saved with
    QLineEdit* DBEdit2;      // that price times the hours typed
    QCheckBox* CBox1;        // "Ночные"
    QLabel* PriceWhy;        // how the hourly price saved and the sum come about
    QPushButton* Button1;    // "Записать"
    QPushButton* Button6;    // "Выход"

    // The key of the work-kind box (0 when none chosen) and choosing one by key.
    int workKind() const;
    void setWorkKind(int kind);
    // The chosen kind's norm price per hour; nothing while no kind is chosen.
    std::optional<Decimal> kindNorm() const;

    void Button1Click(); // save
    void Button3Click(); // choose the worker
    void Button4Click(); // choose the nomenclature group
    void cb_type_workChange();
    void Edit6Change();

    // Opens type_work and fills the work-kind box from it.
    void openWorkKinds();
    void closeWorkKinds();

    Forms& forms_;
    HouseholdEntry entry_;
};

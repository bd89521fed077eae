#pragma once
#include "data/decimal.h"
#include "shift/shift_record.h"
#include "shift/shift_record_dialog.h"

#include <QDialog>
#include <optional>

struct CrewMember;
class Forms;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;
class QTableWidget;

// "Бригада": one operation done by a whole crew in the shift log's date and shift. The operation
// is picked from the price list as in the shift record dialog and priced the same way; workers
// are taken from the workers list (several at once, found by a part of the name), each with his
// quantity, rejects, colour (painting) and hours; a total typed once can be split evenly.
// "Записать" saves every worker's record or none.
class TForm35 : public QDialog {
    Q_OBJECT
public:
    explicit TForm35(Forms& forms);
    ~TForm35() override;

    // The shift log's "Бригада": an empty crew for the log's date, shift and day off, shown
    // modally.
    void openFor(const ShiftLogContext& context);

    // The crew grid's columns.
    enum Column { Fio, Quantity, Rejects, Colour, Hours, Sum, ColumnCount };

protected:
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    void ButtonOperClick();   // pick the operation
    void ButtonAddClick();    // the chosen workers join the crew
    void ButtonRemoveClick(); // the chosen crew rows leave it
    void ButtonSplitClick();  // the total shared evenly
    void ButtonHoursClick();  // every worker gets the hours typed
    void ButtonSaveClick();   // save the crew
    void filterWorkers();
    void showSums();
    QList<CrewMember> members() const;

    QLabel* LabelDay;         // date, shift, day off
    QLineEdit* EditOper;      // the operation's description; a click picks
    QPushButton* ButtonOper;  // "..."
    QLineEdit* EditPrice;     // price per piece
    QLabel* PriceWhy;         // how the price and the crew's sum come about
    QLineEdit* EditSearch;    // a part of a name
    QListWidget* ListWorkers; // the workers list, several chosen at once
    QPushButton* ButtonAdd;   // "В бригаду"
    QTableWidget* GridCrew;   // the crew
    QPushButton* ButtonRemove;
    QLineEdit* EditTotal; // the crew's total quantity
    QPushButton* ButtonSplit;
    QLineEdit* EditHours; // hours for everyone
    QPushButton* ButtonHours;
    QLabel* LabelSum; // workers, pieces and the crew's sum
    QPushButton* ButtonSave;
    QPushButton* ButtonCancel;

    Forms& forms_;
    ShiftLogContext context_;
    int operId_ = 0;
    int productId_ = 0;
    Decimal price_;
    bool colourNeeded_ = false;
    std::optional<PriceNorms> norms_;
    // Set while the window writes the sums into the grid, so the edit it makes is not a user's.
    bool writingSums_ = false;
};

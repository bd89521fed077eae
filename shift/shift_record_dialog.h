#pragma once
#include "data/decimal.h"
#include "shift/shift_record.h"

#include <QDate>
#include <QDialog>
#include <memory>
#include <optional>

class Forms;
class QDateEdit;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;

// Where the shift record dialog is opened from: the shift log's shift, date and day-off box, and
// for a change or a copy the record chosen in it.
struct ShiftLogContext {
    enum class Mode { Add, Change, Copy };
    Mode mode = Mode::Add;
    int shift = 1;
    QDate date;
    bool dayOff = false;
    int recordId = 0;
};

// The shift record dialog: enters one production record of a shift, changes one, or enters a
// copy of one. The shift log opens it modally with its context; the worker and the operation
// come from the workers list and the operation price list in pick mode.
class TForm11 : public QDialog {
    Q_OBJECT
public:
    explicit TForm11(Forms& forms);
    ~TForm11() override;

    // The shift log's "Добавить", "Изменить" and "Копия": shows the dialog for the context. A
    // change or copy of a record that is gone shows nothing.
    void openFor(const ShiftLogContext& context);

protected:
    void showEvent(QShowEvent* e) override;
    bool eventFilter(QObject* watched, QEvent* e) override;

private:
    // Mode: 1 add, 2 change, 3 copy, while shown (0 after a copy).
    int Tag = 0;
    // The record's worker, operation price, product and price per piece. The pick lists (and the
    // change/copy preparation) write them; they keep their values from one showing to the next.
    int WorkerId = 0;
    int OperId = 0;
    int ProductId = 0;
    Decimal Price;

    QGroupBox* GroupBox1; // "Закрыто мастером"
    QLineEdit* Edit1;     // worker's name; a click opens the workers list
    QPushButton* Button3; // "..." workers list
    QLineEdit* Edit2;     // "<marka>; <vid>; <kind text>"; a click opens the price list
    QPushButton* Button4; // "..." price list
    QLineEdit* Edit3;     // quantity
    QLineEdit* Edit6;     // hours
    QLabel* Label6;       // "Цвет"
    QLineEdit* Edit5;     // colour (painting operations only)
    QDateEdit* DTimeP;    // record date
    QLineEdit* Edit4;     // rejects
    QLineEdit* Edit8;     // base price
    QLineEdit* Edit7;     // final price
    QLineEdit* Edit9;     // quantity x price
    QLabel* PriceWhy;     // how the price and the sum come about
    QPushButton* Button1; // "Запись"
    QPushButton* Button2; // "Отмена"
    void FormActivate();
    void Button1Click(); // save
    void Button3Click(); // choose the worker
    void Button4Click(); // choose the operation
    void Edit6Exit();    // recompute the price fields

    void prepareChange(const ShiftRecordView& view);
    void enableColour(bool painting);
    // "Сумма": the record's worth as the shift log counts it, (quantity - rejects) x Price; and
    // PriceWhy, how that price and sum come about.
    void showSum();

    Forms& forms_;
    ShiftLogContext context_;
    // Whether the operation now in Edit2 needs a colour, as decided when it was set.
    bool colourNeeded_ = false;
    // The base price of the operation now in Edit2 (none while no operation is chosen).
    std::optional<Decimal> basePrice_;
    // The norms of the operation now in Edit2, for PriceWhy (none while no operation is chosen).
    std::optional<PriceNorms> norms_;
    // A change or a copy: the record's stored price, while the operation is not picked again.
    std::optional<Decimal> storedPrice_;
    // A change: the record as read when the dialog opened, so another desk's change since is not
    // overwritten unseen.
    RowAsRead asRead_;
};

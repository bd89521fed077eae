#pragma once
// The summary reports window: a period and a product kind, four report buttons that preview the
// report layouts, and the spreadsheet export of the output by product.

#include "app/access.h"
#include "data/dataset.h"

#include <QDialog>
#include <memory>

class Forms;
class QDateEdit;
class QGroupBox;
class QLabel;
class QPushButton;
class QRadioButton;

// A radio group: a titled box of exclusive items with the index of the chosen one.
class RadioGroup : public QWidget {
    Q_OBJECT
public:
    RadioGroup(const QString& name, const QString& caption, const QStringList& items, QWidget* parent);
    int ItemIndex() const;
    void setItemIndex(int index);
    QRadioButton* item(int index) const { return items_.at(index); }

private:
    QList<QRadioButton*> items_;
};

class TForm18 : public QDialog {
    Q_OBJECT
public:
    explicit TForm18(Forms& forms);
    ~TForm18() override;

    // The role's restrictions, once the user has logged in.
    void applyRole(Role role);
    // The period of the menu item: the previous calendar month of today.
    void presetPreviousMonth(const QDate& today);

protected:
    void showEvent(QShowEvent* e) override;

private:
    RadioGroup* RadioGroup1;
    QGroupBox* GroupBox1;
    QLabel* Label1;
    QDateEdit* DTPicker1;
    QLabel* Label2;
    QDateEdit* DTPicker2;
    QPushButton* Button4;
    QPushButton* Button2;
    QPushButton* Button1;
    QPushButton* Button3;
    QPushButton* Button6;
    QPushButton* Button5;
    Dataset XLS_Rep;

    void Button4Click(); // summary by worker
    void Button2Click(); // summary by product
    void Button1Click(); // detailed by worker
    void Button3Click(); // detailed by product
    void Button6Click(); // Excel
    void Button5Click(); // Выход

    Forms& forms_;
};

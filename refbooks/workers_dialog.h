#pragma once
#include "data/rows.h"
#include "refbooks/workers_steps.h"

#include <QDialog>

class Forms;
class QComboBox;
class QLineEdit;
class QPushButton;

// The worker dialog: adds a worker or changes one.
class TForm2 : public QDialog {
    Q_OBJECT
public:
    explicit TForm2(Forms& forms);
    ~TForm2() override;

    // The openers: set the caption and the name, reload the lookups and show the dialog modally.
    // The lookup boxes keep the choice last made in them.
    int openForAdd();
    int openForChange(const Worker& worker);

protected:
    void showEvent(QShowEvent* e) override;
    void wheelEvent(QWheelEvent* e) override;

private:
    // Reads the three lookups' choices again; each box keeps its choice.
    void reloadLookups();
    // Change mode: chooses the position whose caption is the worker's text (none when no
    // position has it) and that position's department, and remembers the text, so a rename keeps
    // a text no position carries.
    void presetPosition(const QString& staffText);
    void Button1Click();
    void FormActivate();

    Forms& forms_;
    int workerId_ = 0;      // the worker being changed; 0 in add mode
    RowAsRead asRead_;      // the worker as the list showed it when opened for a change
    bool changing_ = false; // opened for change (on an empty list: no worker to change)
    QString currentStaffText_;
    Rows staffpos_; // the positions with their departments

    QLineEdit* Edit1;
    QComboBox* LCB_department;
    QComboBox* LCB_staffpos;
    QComboBox* LCB_roles;
    QPushButton* Button1;
    QPushButton* Button2;
};

#pragma once
#include "refbooks/operation_kinds_steps.h"

#include <QDialog>

class Forms;
class QLineEdit;
class QPushButton;

// The operation kind dialog: adds a kind or renames one; kind names are unique ignoring case.
class TForm9 : public QDialog {
    Q_OBJECT
public:
    explicit TForm9(Forms& forms);

    // The openers: set the caption and the name and show the dialog modally. The kind is saved
    // with its id (0: a new kind).
    int openForAdd();
    int openForChange(const OperationKind& kind);

protected:
    void showEvent(QShowEvent* e) override;

private:
    void Button1Click();
    void FormActivate();

    Forms& forms_;
    RowAsRead asRead_;      // the kind as the list showed it when opened for a change
    int kindId_ = 0;        // the kind being renamed; 0 in add mode
    bool changing_ = false; // opened for change (on an empty list: no kind to rename)
    QLineEdit* Edit1;
    QPushButton* Button1;
    QPushButton* Button2;
};

#pragma once
#include "refbooks/nomenclature_groups_steps.h"

#include <QDialog>

class Forms;
class QCheckBox;
class QLineEdit;
class QPushButton;

// The nomenclature group dialog "Ведение групп (29)": adds a group or changes its name and
// its not-in-use mark.
class TForm29 : public QDialog {
    Q_OBJECT
public:
    explicit TForm29(Forms& forms);
    ~TForm29() override;

    // The openers: set the fields and show the dialog modally. Adding keeps the not-in-use mark
    // as it was last.
    int openForAdd();
    int openForChange(const NomenclatureGroup& group);

private:
    void Button1Click();

    Forms& forms_;
    int groupId_ = 0;       // the group being changed; 0 in add mode
    RowAsRead asRead_;      // the group as the list showed it when opened for a change
    bool changing_ = false; // opened for change (on an empty list: no group to change)
    QLineEdit* Edit1;
    QCheckBox* CheckBox1;
    QPushButton* Button1;
    QPushButton* Button6;
};

#pragma once
#include "refbooks/nomenclature_groups_steps.h"

#include <QDialog>
#include <memory>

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

    // 1 add, 2 change.
    int Tag = 0;
    // The group being changed (0 in add mode).
    int GroupId = 0;
    QLineEdit* Edit1;
    QCheckBox* CheckBox1;
    QPushButton* Button1;
    QPushButton* Button6;

    // The openers: set the mode and the fields and show the dialog modally. Adding keeps the
    // not-in-use mark as it was last.
    int openForAdd();
    int openForChange(const NomenclatureGroup& group);

    void Button1Click();

private:
    Forms& forms_;
    std::unique_ptr<NomenclatureGroupsBook> book_;
};

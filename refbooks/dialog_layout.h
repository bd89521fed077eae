#pragma once
#include <QString>

class Messenger;
class QDialog;
class QPushButton;
class QWidget;
struct Outcome;

// The two buttons of an edit dialog: the default one that saves, and the one that leaves.
struct DialogButtons {
    QPushButton* save;
    QPushButton* leave;
};

// Lays out an edit dialog: its frame of fields above a right-aligned row with "Записать"
// (Button1, the default button) and the leaving button; the dialog keeps its fitted size.
DialogButtons layOutEditDialog(QDialog& dialog, QWidget* frame, const QString& leaveName, const QString& leaveCaption);

// What an edit dialog says when its book refused a save, in the book's own words ("Все поля должны
// быть заполнены!" is the same for every book).
struct SaveRefusals {
    QString duplicate;   // another row has the same key
    QString gone;        // the row being changed is not there (any other refusal too)
    QString badNumber{}; // the books with a number field
};

// Says in the error box why a save was refused; true when it was saved.
bool reportSave(Messenger& messenger, const Outcome& outcome, const SaveRefusals& refusals);

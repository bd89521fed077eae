#pragma once
#include <QString>

class Messenger;
class QLineEdit;

// What a one-line box takes besides its length.
enum class FieldText {
    Line,   // one line of text: no line break, tab or other control character
    Digits, // the digits 0-9 only
};

// Keeps what a user puts into a one-line box within what its column takes, without ever cutting
// it: a paste (or drop) that would make the text longer than `limit` characters, or that brings
// a character the box does not take, is refused as a whole and the user is told which field and
// why. A key press beyond the limit is refused without a word, as the character plainly does not
// appear. Characters are counted as the database counts them (an emoji is one). A line break at
// the very end of a paste (a copied spreadsheet cell ends with one) is dropped.
void guardField(QLineEdit& edit, Messenger& messenger, const QString& caption, int limit,
                FieldText kind = FieldText::Line);

// Characters of a text as the database counts them: one for a character outside the basic plane.
qsizetype characterCount(const QString& text);

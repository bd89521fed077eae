#pragma once

class QLineEdit;

// Lets a box take the digits 0-9 only: any other character, typed or pasted, is refused (numbers
// that go into a statement as typed, counts and hours).
void acceptDigitsOnly(QLineEdit* box);

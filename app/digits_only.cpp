/*
 * Attaches a validator that accepts only strings of the digits 0-9, including empty text.
 */
#include "app/digits_only.h"

#include <QLineEdit>
#include <QRegularExpression>
#include <QRegularExpressionValidator>

void acceptDigitsOnly(QLineEdit* box) {
    static const QRegularExpression digits(QStringLiteral("[0-9]*"));
    box->setValidator(new QRegularExpressionValidator(digits, box));
}

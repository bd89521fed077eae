#pragma once
// How the program writes amounts of money, wherever they are shown: in a grid, in a printout, and as
// the number format of a workbook's cell, so that one amount reads the same in all three.

#include "data/decimal.h"

#include <QLocale>
#include <QString>
#include <QVariant>

// Thousands apart ("777 455,65") only where the place has room for the separators; a narrow
// column keeps the digits together ("12951,60").
enum class Thousands { Together, Grouped };

// Two decimals (halves away from zero, as an accountant rounds), the locale's decimal separator,
// and the locale's group separator when grouped: 3555.2 -> "3555,20" or "3 555,20" in Russian.
QString moneyText(const Decimal& value, Thousands thousands = Thousands::Together, const QLocale& locale = QLocale());
// A database value: empty for NULL; a text that is no number is shown as it is.
QString moneyText(const QVariant& value, Thousands thousands = Thousands::Together, const QLocale& locale = QLocale());

// A mask such as "#0.00#": at least the zeros' decimals, at most all of them, trailing zeros
// beyond the required ones dropped; the locale's decimal separator (2.5 -> "2,50", 2.125 ->
// "2,125" in Russian).
QString maskedText(const Decimal& value, int requiredDecimals, int optionalDecimals, const QLocale& locale = QLocale());

// The price of one piece, as the norms show it ("#0.00#"): a piece may cost a tenth of a kopeck.
inline QString pieceRateText(const Decimal& value, const QLocale& locale = QLocale()) {
    return maskedText(value, 2, 1, locale);
}
QString pieceRateText(const QVariant& value, const QLocale& locale = QLocale());
inline const QString kPieceRateNumberFormat = QStringLiteral("0.00#");

// The group separator of the locale put between each three digits of the whole part of a number
// text that uses the locale's decimal separator.
QString groupThousands(const QString& text, const QLocale& locale = QLocale());

// The same appearance as a workbook's number format: the spreadsheet puts in the separators of
// the reader's locale. Hours and counts keep the spreadsheet's general format.
QString moneyNumberFormat(Thousands thousands);
inline const char* const kGeneralNumberFormat = "General";

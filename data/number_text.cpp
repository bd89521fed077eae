/*
 * Formats decimal amounts for display. Database values go through decimalOf to a Decimal.
 * moneyText and maskedText round that half up to a fixed number of decimals with localeFixed.
 * groupThousands then puts the locale's group separator into the whole part. A value that does not
 * parse as a number is shown as its own trimmed text.
 */
#include "data/number_text.h"

namespace {
// A value read from the database: an exact decimal text, or a double from a floating-point column.
std::optional<Decimal> decimalOf(const QVariant& value) {
    return value.typeId() == QMetaType::Double ? Decimal::fromDouble(value.toDouble())
                                               : Decimal::parse(value.toString());
}
} // namespace

QString groupThousands(const QString& text, const QLocale& locale) {
    const QString separator = locale.groupSeparator();
    if (separator.isEmpty())
        return text;
    const qsizetype sign = text.startsWith(u'-') ? 1 : 0;
    qsizetype end = text.indexOf(locale.decimalPoint());
    if (end < 0)
        end = text.size();
    QString out = text;
    // Inserting from the right keeps the earlier positions valid, and "at > sign" keeps a
    // separator from landing after a leading minus. For example, "-1234567,89" has its decimal
    // point at 8, so separators go in at 5 and then at 2, giving "-1 234 567,89".
    for (qsizetype at = end - 3; at > sign; at -= 3)
        out.insert(at, separator);
    return out;
}

QString moneyText(const Decimal& value, Thousands thousands, const QLocale& locale) {
    const QString text = localeFixed(value, 2, Decimal::Rounding::HalfUp, locale);
    return thousands == Thousands::Grouped ? groupThousands(text, locale) : text;
}

QString moneyText(const QVariant& value, Thousands thousands, const QLocale& locale) {
    if (!value.isValid() || value.isNull())
        return {};
    const std::optional<Decimal> d = decimalOf(value);
    if (!d)
        return value.toString().trimmed();
    return moneyText(*d, thousands, locale);
}

QString maskedText(const Decimal& value, int requiredDecimals, int optionalDecimals, const QLocale& locale) {
    QString text = localeFixed(value, requiredDecimals + optionalDecimals, Decimal::Rounding::HalfUp, locale);
    for (int i = 0; i < optionalDecimals && text.endsWith(u'0'); ++i)
        text.chop(1);
    return text;
}

QString pieceRateText(const QVariant& value, const QLocale& locale) {
    if (!value.isValid() || value.isNull())
        return {};
    const std::optional<Decimal> d = decimalOf(value);
    if (!d)
        return value.toString().trimmed();
    return pieceRateText(*d, locale);
}

QString moneyNumberFormat(Thousands thousands) {
    return thousands == Thousands::Grouped ? QStringLiteral("#,##0.00") : QStringLiteral("0.00");
}

/*
 * Multiplies a norm price by its factors and writes that product out as text, so one factor list
 * gives both the saved value and its explanation.
 */
#include "shift/price_why.h"

#include "data/number_text.h"

// Factors are applied in list order, and an empty list returns the price unchanged.
Decimal withFactors(const Decimal& price, const QList<PriceFactor>& factors) {
    Decimal result = price;
    for (const PriceFactor& f : factors)
        result = result * f.factor;
    return result;
}

QString priceWhyText(const Decimal& price, const QLocale& locale) {
    return maskedText(price.rounded(4, Decimal::Rounding::HalfEven), 2, 2, locale);
}

QString factorsWhy(const QString& start, const Decimal& result, const QList<PriceFactor>& factors, const QString& unit,
                   const QLocale& locale) {
    // With no factors the text has no "= result" part, so the result is never shown.
    if (factors.isEmpty())
        return start;
    QString text = start;
    for (const PriceFactor& f : factors)
        text += QStringLiteral(" × %1 (%2)").arg(localeGeneral(f.factor, locale), f.reason);
    text += QStringLiteral(" = ") + priceWhyText(result, locale);
    if (!unit.isEmpty())
        text += u' ' + unit;
    return text;
}

#pragma once
// How a price per piece or per hour comes about from its norm, told to the user in words and
// numbers: the steps that derive the price give their factors here, and the same factors both
// make the price and explain it, so the explanation cannot drift from what is saved.

#include "data/decimal.h"

#include <QList>
#include <QLocale>
#include <QString>
#include <optional>

// One factor applied to a norm price, with what it is for («выходной», «3-я смена»).
struct PriceFactor {
    Decimal factor;
    QString reason;
};

// The price with every factor applied in order, exact.
Decimal withFactors(const Decimal& price, const QList<PriceFactor>& factors);

// A price as the explanation writes it: two decimals at least, up to the four a record stores
// (10 -> "10,00", 0.125 -> "0,125" in Russian).
QString priceWhyText(const Decimal& price, const QLocale& locale = QLocale());

// "<start> × 2 (выходной) × 1,2 (3-я смена) = 24,00": the factors and the result (the price as it
// is saved); only start when no factor applies. unit follows the result ("за час"), empty for none.
QString factorsWhy(const QString& start, const Decimal& result, const QList<PriceFactor>& factors,
                   const QString& unit = {}, const QLocale& locale = QLocale());

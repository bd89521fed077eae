// Decimals are read from what users type and from the database's texts: parsing must never
// crash, and what is parsed must write back to a text that parses to the same number.
#include "data/decimal.h"

#include <cstdint>
#include <cstdlib>
#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > 256) // longer numbers only make the run slow; the parser's loops are linear
        return 0;
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const std::optional<Decimal> d = Decimal::parse(text);
    if (!d)
        return 0;
    const std::optional<Decimal> back = Decimal::parse(d->toString());
    if (!back || !(*back == *d))
        std::abort();
    for (int decimals : {0, 2, 4}) {
        for (auto mode : {Decimal::Rounding::HalfEven, Decimal::Rounding::HalfUp}) {
            const Decimal r = d->rounded(decimals, mode);
            if (r.decimals() > decimals)
                std::abort();
            const std::optional<Decimal> fixed = Decimal::parse(d->toFixed(decimals, mode));
            if (!fixed || !(*fixed == r))
                std::abort();
        }
    }
    const Decimal three = Decimal::fromInt(3);
    if (!((*d * three) - *d - *d == *d))
        std::abort();
    try {
        d->divided(three, 6);
        three.divided(*d, 6);
    } catch (const std::domain_error&) {
        if (!d->isZero())
            std::abort();
    }
    localeGeneral(*d, QLocale(QLocale::Russian));
    return 0;
}

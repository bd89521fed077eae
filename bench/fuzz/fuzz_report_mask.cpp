// Report items format database numbers through their display masks: never a crash, and the shown
// text reads back as the number rounded to the mask's decimals.
#include "data/decimal.h"
#include "reports/engine/engine.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > 128)
        return 0;
    static const QString masks[] = {QString(), QStringLiteral("#0"), QStringLiteral("#0.00"), QStringLiteral("#0.000")};
    const QString& mask = masks[data[0] % 4];
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data + 1), qsizetype(size - 1));
    const std::optional<Decimal> d = Decimal::parse(text);
    if (!d)
        return 0;
    static const QLocale russian(QLocale::Russian);
    static const QLocale c(QLocale::C);
    const QString shownC = report::formatNumber(*d, mask, c);
    const QString shownRu = report::formatNumber(*d, mask, russian);
    QString ru = shownRu;
    if (QString(ru).replace(u',', u'.') != shownC)
        std::abort(); // the locale only changes the separator
    if (!mask.isEmpty()) {
        const int decimals = mask.size() > 2 ? int(mask.size() - 3) : 0;
        const std::optional<Decimal> back = Decimal::parse(shownC);
        if (!back || !(*back == d->rounded(decimals, Decimal::Rounding::HalfUp)))
            std::abort();
    }
    return 0;
}

// Filter expressions come from the search boxes: whatever a user types is quoted into one, so the
// parser must never crash on any text, and a quoted text must always parse and match itself.
#include "data/db_error.h"
#include "data/filter_expr.h"

#include <cstdint>
#include <cstdlib>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const auto value = [&](const QString& field) -> QVariant {
        return field == QLatin1String("fio") ? QVariant(text) : QVariant(42);
    };
    try {
        FilterExpr::parse(text).matches(value);
    } catch (const DbError&) {
        // refusing a malformed expression is fine
    }
    // Searching for the text as typed: begins-with and contains, the way the lists build them
    // (a typed "%" or backslash escaped, so it stands for itself).
    if (text.isEmpty() || text.contains(QChar(0)))
        return 0;
    const QString literal = FilterExpr::likeLiteral(text);
    const FilterExpr begins = FilterExpr::parse(QStringLiteral("fio like ") + FilterExpr::quote(literal + u'%'));
    const FilterExpr contains =
        FilterExpr::parse(QStringLiteral("fio like ") + FilterExpr::quote(u'%' + literal + u'%'));
    const FilterExpr equals = FilterExpr::parse(QStringLiteral("fio=") + FilterExpr::quote(text));
    if (!begins.matches(value) || !contains.matches(value) || !equals.matches(value))
        std::abort();
    return 0;
}

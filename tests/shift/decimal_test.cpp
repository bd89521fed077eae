// The number formatter: rounding on decimal digits, point separator, locale display.
#include "data/decimal.h"
#include "data/number_text.h"
#include "tests/support/test_support.h"

#include <gtest/gtest.h>

using R = Decimal::Rounding;

// Each value is rounded on the shortest decimal digits that print the double, so 2.675, stored
// just below the half, still rounds as a half. HalfEven sends an exact half to the even neighbour
// and HalfUp sends it away from zero: 0.125 gives 0.12 and 0.13, and -0.005 gives "0" and -0.01.
// Results drop trailing zeros, so 1.005 half-even is "1", and never use an exponent, as 1e20
// shows.
TEST(Decimal, RoundsDoublesOnTheirDecimalDigits) {
    struct Case {
        double value;
        int decimals;
        const char* halfEven;
        const char* halfUp;
    } cases[] = {
        // binary 0.125 is exact: a true half
        {0.125, 2, "0.12", "0.13"},
        // 2.675 and 1.005 are stored just below the half; rounding on the digits still sees the half
        {2.675, 2, "2.68", "2.68"},
        {1.005, 2, "1", "1.01"},
        {-0.004, 2, "0", "0"},
        {-0.005, 2, "0", "-0.01"},
        {-2.675, 2, "-2.68", "-2.68"},
        {1.0 / 3.0, 4, "0.3333", "0.3333"},
        {2.0 / 3.0, 4, "0.6667", "0.6667"},
        {0.00005, 4, "0", "0.0001"},
        {0.00015, 4, "0.0002", "0.0002"},
        {24.000000000000004, 4, "24", "24"},
        {0.1 + 0.2, 4, "0.3", "0.3"},
        {9.99995, 4, "10", "10"},
        {123456789.5, 0, "123456790", "123456790"},
        {1e20, 4, "100000000000000000000", "100000000000000000000"},
        {1.5e-10, 4, "0", "0"},
    };
    // Both modes are checked for every case, and streaming c.value names the failing input in the
    // report.
    for (const Case& c : cases) {
        EXPECT_EQ(decimalText(c.value, c.decimals, R::HalfEven), c.halfEven) << c.value;
        EXPECT_EQ(decimalText(c.value, c.decimals, R::HalfUp), c.halfUp) << c.value;
    }
}

// Parsing takes a point or a comma, a sign, surrounding spaces, an exponent and a bare leading or
// trailing point. toString drops trailing zeros and the sign of zero, so "-0.000" reads "0".
// Empty, non-numeric, doubled-point, bare-exponent, inner-space and huge-exponent texts give an
// empty optional.
TEST(Decimal, ParsesServerAndUserTexts) {
    struct Case {
        const char* text;
        const char* value; // nullptr: refused
    } cases[] = {
        {"12.3400", "12.34"}, {"-0,5", "-0.5"},   {"+7", "7"},     {" 3 ", "3"},       {"1e-3", "0.001"},
        {"2.5E+2", "250"},    {"-0.000", "0"},    {".5", "0.5"},   {"5.", "5"},        {"", nullptr},
        {"abc", nullptr},     {"1.2.3", nullptr}, {"1e", nullptr}, {"12 34", nullptr}, {"1e99999", nullptr},
    };
    for (const Case& c : cases) {
        const auto d = Decimal::parse(QString::fromUtf8(c.text));
        if (c.value == nullptr) {
            EXPECT_FALSE(d.has_value()) << c.text;
        } else {
            // ASSERT ends the case before d is dereferenced when parsing failed.
            ASSERT_TRUE(d.has_value()) << c.text;
            EXPECT_EQ(d->toString(), c.value) << c.text;
        }
    }
}

// Sums and products are exact in decimal digits, so 0.1 + 0.2 is 0.3, and the 20-digit square,
// 10^40 − 2·10^20 + 1, keeps all 40 digits. divided rounds half to even unless a mode is passed:
// 1/8 = 0.125 gives 0.12, or 0.13 with HalfUp.
TEST(Decimal, ArithmeticIsExact) {
    auto d = [](const char* t) { return *Decimal::parse(QString::fromLatin1(t)); };
    EXPECT_EQ((d("0.1") + d("0.2")).toString(), "0.3");
    EXPECT_EQ((d("1") - d("1.0001")).toString(), "-0.0001");
    EXPECT_EQ((d("-2.5") + d("2.5")).toString(), "0");
    EXPECT_EQ((d("10") * d("2") * d("1.2")).toString(), "24");
    EXPECT_EQ((d("0.3333333333333333") * d("1000")).toString(), "333.3333333333333");
    EXPECT_EQ((d("-1.5") * d("2")).toString(), "-3");
    EXPECT_EQ((d("99999999999999999999") * d("99999999999999999999")).toString(),
              "9999999999999999999800000000000000000001");
    EXPECT_EQ(d("1").divided(d("3"), 4).toString(), "0.3333");
    EXPECT_EQ(d("2").divided(d("3"), 2).toString(), "0.67");
    EXPECT_EQ(d("1").divided(d("8"), 2).toString(), "0.12"); // exact half, to even
    EXPECT_EQ(d("1").divided(d("8"), 2, R::HalfUp).toString(), "0.13");
    EXPECT_EQ(d("-7").divided(d("0.5"), 2).toString(), "-14");
}

// A default Decimal is zero, as ComparesAndConverts shows, so this division throws
// std::domain_error instead of returning.
TEST(Decimal, DivisionByZeroThrows) { EXPECT_THROW(Decimal::fromInt(1).divided(Decimal(), 2), std::domain_error); }

// Equality goes by value, not by the digits written, so 1.10 equals 1.1 and -0 equals zero.
// toFixed always writes the given decimals, and a negative that rounds to zero loses its sign.
TEST(Decimal, ComparesAndConverts) {
    auto d = [](const char* t) { return *Decimal::parse(QString::fromLatin1(t)); };
    EXPECT_TRUE(d("1.10") == d("1.1"));
    EXPECT_TRUE(d("-2") < d("-1.5"));
    EXPECT_TRUE(d("0.001") < d("0.01"));
    EXPECT_TRUE(d("-0") == Decimal());
    // The smallest int64 is written as minus max minus one because 9223372036854775808 does not
    // fit a long long literal.
    EXPECT_EQ(Decimal::fromInt(-9223372036854775807LL - 1).toString(), "-9223372036854775808");
    EXPECT_DOUBLE_EQ(d("2.675").toDouble(), 2.675);
    EXPECT_EQ(Decimal::fromDouble(0.1).toString(), "0.1");
    EXPECT_EQ(d("2.5").toFixed(2), "2.50");
    EXPECT_EQ(d("-0.004").toFixed(2), "0.00");
    EXPECT_EQ(d("7").toFixed(0), "7");
}

// With russian constructed, localeGeneral on the default locale is expected to write a comma,
// while decimalText and toString keep the point. Passing QLocale::c() gives the point again.
TEST(Decimal, PointSeparatorWhateverTheLocale) {
    const RussianLocale russian;
    EXPECT_EQ(decimalText(1.0 / 3.0, 4), "0.3333");
    EXPECT_EQ(Decimal::fromDouble(1234567.25).toString(), "1234567.25");
    // the locale's general format: its decimal comma, no grouping of thousands
    EXPECT_EQ(localeGeneral(1.0 / 3.0, 4), "0,3333");
    EXPECT_EQ(localeGeneral(1234567.25, 4), "1234567,25");
    EXPECT_EQ(localeGeneral(24.000000000000004, 4), "24");
    EXPECT_EQ(localeGeneral(2.675, 4, QLocale::c()), "2.675");
}

// moneyText always writes two decimals and rounds a half away from zero, so 1234567.005 ends in
// ,01, and it drops the sign of a zero result. Grouped uses the locale's group separator, which is
// a comma in the C locale.
TEST(MoneyText, TwoDecimalsWithTheSeparatorsOfTheLocale) {
    const QLocale ru(QLocale::Russian, QLocale::Russia);
    const QLocale c = QLocale::c();
    const QString nbsp = ru.groupSeparator();
    const struct {
        const char* value;
        Thousands thousands;
        QString russian, plain;
    } cases[] = {
        {"3555.2", Thousands::Together, "3555,20", "3555.20"},
        {"12951.6", Thousands::Together, "12951,60", "12951.60"},
        {"777455.65", Thousands::Grouped, "777" + nbsp + "455,65", "777,455.65"},
        {"1234567.005", Thousands::Grouped, "1" + nbsp + "234" + nbsp + "567,01", "1,234,567.01"},
        {"-1234.5", Thousands::Grouped, "-1" + nbsp + "234,50", "-1,234.50"},
        {"999.994", Thousands::Grouped, "999,99", "999.99"},
        {"0.125", Thousands::Together, "0,13", "0.13"}, // halves away from zero, as in the printouts
        {"-0.001", Thousands::Together, "0,00", "0.00"},
        {"7", Thousands::Together, "7,00", "7.00"},
    };
    for (const auto& k : cases) {
        SCOPED_TRACE(k.value);
        const Decimal d = *Decimal::parse(QString::fromLatin1(k.value));
        EXPECT_EQ(moneyText(d, k.thousands, ru), k.russian);
        EXPECT_EQ(moneyText(d, k.thousands, c), k.plain);
    }
    // Database values: NULL is empty, a double reads as its shortest decimal, a text that is no
    // number stays as it is.
    EXPECT_EQ(moneyText(QVariant(), Thousands::Together, ru), "");
    // A text that parses is formatted like a Decimal. A double goes through its shortest digits,
    // so 2.675 rounds up to 2,68.
    EXPECT_EQ(moneyText(QVariant(QStringLiteral("22.5000")), Thousands::Together, ru), "22,50");
    EXPECT_EQ(moneyText(QVariant(2.675), Thousands::Together, ru), "2,68");
    EXPECT_EQ(moneyText(QVariant(QStringLiteral("н/д")), Thousands::Together, ru), "н/д");
    // pieceRateText pads to two decimals and rounds to three: 2.5 gives 2,50 and 2.1255 gives
    // 2,126.
    EXPECT_EQ(pieceRateText(*Decimal::parse(u"2.5"), ru), "2,50");
    EXPECT_EQ(pieceRateText(*Decimal::parse(u"2.1255"), ru), "2,126");
}

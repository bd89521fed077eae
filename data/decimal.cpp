/*
 * Implements exact decimal arithmetic on strings of decimal digits. A Decimal holds a sign, a
 * magnitude string and a scale (how many trailing digits are fraction digits), and every result is
 * built through make(), which normalizes it so each value has one form. Addition, subtraction and
 * comparison first pad both magnitudes with trailing zeros to a common scale, then work on the
 * bare digit strings with the helpers below. Rounding and division look only at decimal digits, so
 * no binary double takes part. The free functions at the end turn values into text and swap the
 * point for a locale separator.
 */
#include "data/decimal.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <stdexcept>
#include <vector>

namespace {
// Magnitudes are strings of decimal digits, most significant first.

std::string stripLeadingZeros(std::string s) {
    // An all-zero or empty string becomes "0", so every magnitude keeps at least one digit and the
    // helpers never see an empty string.
    const auto nz = s.find_first_not_of('0');
    if (nz == std::string::npos)
        return "0";
    s.erase(0, nz);
    return s;
}

// Needs inputs without leading zeros: a longer string is then the larger number, and equal lengths
// compare digit by digit ("99" < "100", "120" > "119").
int compareMag(const std::string& a, const std::string& b) {
    if (a.size() != b.size())
        return a.size() < b.size() ? -1 : 1;
    const int c = a.compare(b);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

std::string addMag(const std::string& a, const std::string& b) {
    std::string out;
    out.reserve(std::max(a.size(), b.size()) + 1);
    int carry = 0;
    // Walks from the least significant digit and runs one extra step while a carry is left: "95" +
    // "7" pushes '2' (carry 1), '0' (carry 1), then '1', and reversing gives "102".
    for (size_t i = 0; i < std::max(a.size(), b.size()) || carry; ++i) {
        int d = carry;
        if (i < a.size())
            d += a[a.size() - 1 - i] - '0';
        if (i < b.size())
            d += b[b.size() - 1 - i] - '0';
        out.push_back(char('0' + d % 10));
        carry = d / 10;
    }
    std::reverse(out.begin(), out.end());
    return stripLeadingZeros(out);
}

// a - b for a >= b.
std::string subMag(const std::string& a, const std::string& b) {
    std::string out;
    out.reserve(a.size());
    int borrow = 0;
    for (size_t i = 0; i < a.size(); ++i) {
        // A digit that goes below zero borrows from the next one: "100" - "1" pushes '9', '9',
        // '0', and "099" reverses and strips to "99".
        int d = (a[a.size() - 1 - i] - '0') - borrow;
        if (i < b.size())
            d -= b[b.size() - 1 - i] - '0';
        borrow = d < 0 ? 1 : 0;
        out.push_back(char('0' + d + 10 * borrow));
    }
    std::reverse(out.begin(), out.end());
    return stripLeadingZeros(out);
}

std::string mulMag(const std::string& a, const std::string& b) {
    // Products of a[i] and b[j] go into acc[i + j + 1], with the most significant place at index
    // 0; a result has at most a.size() + b.size() digits, so that many slots are enough.
    std::vector<int> acc(a.size() + b.size(), 0);
    for (size_t i = 0; i < a.size(); ++i)
        for (size_t j = 0; j < b.size(); ++j)
            acc[i + j + 1] += (a[i] - '0') * (b[j] - '0');
    // Carries move from the back to the front: "12" * "34" fills acc as [0, 3, 10, 8], which
    // becomes [0, 4, 0, 8], and stripping gives "408".
    for (size_t k = acc.size() - 1; k > 0; --k) {
        acc[k - 1] += acc[k] / 10;
        acc[k] %= 10;
    }
    std::string out;
    out.reserve(acc.size());
    for (int d : acc)
        out.push_back(char('0' + d));
    return stripLeadingZeros(out);
}

// Long division: quotient and remainder of n / d (d not zero).
std::pair<std::string, std::string> divMag(const std::string& n, const std::string& d) {
    std::string q;
    std::string r = "0";
    // Brings down one digit at a time and subtracts the divisor until the remainder is smaller,
    // which happens at most nine times: "125" / "4" gives quotient digits 0, 3, 1, so "31" with
    // remainder "1".
    for (char c : n) {
        r = stripLeadingZeros(r + c);
        int times = 0;
        while (compareMag(r, d) >= 0) {
            r = subMag(r, d);
            ++times;
        }
        q.push_back(char('0' + times));
    }
    return {stripLeadingZeros(q), r};
}

std::string incrementMag(const std::string& a) { return addMag(a, "1"); }

// Both magnitudes brought to the same number of fraction digits.
std::pair<std::string, std::string> aligned(const std::string& a, int sa, const std::string& b, int sb) {
    // Pads the one with fewer fraction digits with trailing zeros: 1.5 ("15", scale 1) and 2 ("2",
    // scale 0) become "15" and "20" at scale 1.
    const int s = std::max(sa, sb);
    return {a + std::string(size_t(s - sa), '0'), b + std::string(size_t(s - sb), '0')};
}

constexpr int kMaxExponent = 4000; // keeps texts like "1e999999999" from allocating without end
} // namespace

Decimal Decimal::make(bool negative, std::string digits, int scale) {
    Decimal d;
    d.negative_ = negative;
    d.digits_ = std::move(digits);
    d.scale_ = scale;
    // Every value built here goes through normalize, so equal numbers always share one digit
    // string and one scale.
    d.normalize();
    return d;
}

void Decimal::normalize() {
    digits_ = stripLeadingZeros(std::move(digits_));
    // Drops only fraction zeros: 1.200 ("1200", scale 3) becomes "12" at scale 1, while the
    // integer 100 keeps "100".
    while (scale_ > 0 && digits_.size() > 1 && digits_.back() == '0') {
        digits_.pop_back();
        --scale_;
    }
    // Zero always has scale 0 and no sign, which keeps "-0" and "0.00" out of later comparisons
    // and text.
    if (digits_ == "0") {
        scale_ = 0;
        negative_ = false;
    }
}

Decimal Decimal::fromInt(long long value) {
    const bool neg = value < 0;
    // Through unsigned so that the smallest long long has a magnitude too.
    unsigned long long mag =
        neg ? 0ULL - static_cast<unsigned long long>(value) : static_cast<unsigned long long>(value);
    return make(neg, std::to_string(mag), 0);
}

Decimal Decimal::fromDouble(double value) {
    if (!std::isfinite(value))
        return {};
    char buf[64];
    // Without a precision, std::to_chars writes the shortest text that reads back as the same
    // double, for example "1e-01" for 0.1, which parse then turns into digits "1" at scale 1.
    const auto res = std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific);
    const auto parsed = parse(QString::fromLatin1(buf, res.ptr - buf));
    return parsed ? *parsed : Decimal();
}

std::optional<Decimal> Decimal::parse(QStringView text) {
    text = text.trimmed();
    qsizetype i = 0;
    bool neg = false;
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
        neg = text[i] == u'-';
        ++i;
    }
    std::string digits;
    int fraction = 0;
    bool seenPoint = false;
    for (; i < text.size(); ++i) {
        const QChar c = text[i];
        if (c >= u'0' && c <= u'9') {
            digits.push_back(char(c.unicode()));
            if (seenPoint)
                ++fraction;
        } else if ((c == u'.' || c == u',') && !seenPoint) {
            seenPoint = true;
        } else {
            break;
        }
    }
    // Any run of digits is enough, so ".5" parses but a bare sign, a bare point or an empty text
    // gives nullopt.
    if (digits.empty())
        return std::nullopt;
    long exponent = 0;
    if (i < text.size() && (text[i] == u'e' || text[i] == u'E')) {
        ++i;
        bool expNeg = false;
        if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) {
            expNeg = text[i] == u'-';
            ++i;
        }
        const qsizetype start = i;
        for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
            exponent = exponent * 10 + (text[i].unicode() - '0');
            if (exponent > kMaxExponent)
                return std::nullopt;
        }
        // An 'e' must be followed by at least one digit after its optional sign.
        if (i == start)
            return std::nullopt;
        if (expNeg)
            exponent = -exponent;
    }
    // Anything left after the number or exponent, such as "12abc", rejects the whole text.
    if (i != text.size())
        return std::nullopt;
    // The exponent moves the point: "1.5e2" has digits "15", one fraction digit and exponent 2, so
    // scale -1 becomes "150" at scale 0; "1e-3" gives digits "1" at scale 3.
    long scale = fraction - exponent;
    if (scale < 0) {
        digits.append(size_t(-scale), '0');
        scale = 0;
    }
    return make(neg, std::move(digits), int(scale));
}

Decimal Decimal::rounded(int decimals, Rounding mode) const {
    decimals = std::max(decimals, 0);
    // No padding happens here: a value with fewer decimals than asked comes back as it is, and
    // toFixed adds the zeros.
    if (decimals >= scale_)
        return *this;
    const size_t cut = size_t(scale_ - decimals);
    std::string all = digits_;
    // Leading zeros make sure at least one digit is kept: 0.005 ("5", scale 3) rounded to 0
    // decimals becomes "0005", which splits into kept "0" and dropped "005".
    if (all.size() < cut + 1)
        all.insert(0, cut + 1 - all.size(), '0');
    std::string kept = all.substr(0, all.size() - cut);
    const std::string dropped = all.substr(all.size() - cut);
    const char first = dropped[0];
    const bool restNonZero = dropped.find_first_not_of('0', 1) != std::string::npos;
    bool up = false;
    // The sign plays no part because rounding works on the magnitude, so HalfUp moves away from
    // zero. For 0.125 to 2 decimals, kept is "12" and dropped is "5" with nothing after it;
    // HalfEven keeps 0.12 because 2 is even.
    if (first > '5')
        up = true;
    else if (first == '5')
        up = mode == Rounding::HalfUp || restNonZero || ((kept.back() - '0') % 2 == 1);
    if (up)
        kept = incrementMag(kept);
    return make(negative_, std::move(kept), decimals);
}

Decimal Decimal::operator-() const { return make(!negative_, digits_, scale_); }

Decimal Decimal::operator+(const Decimal& o) const {
    auto [a, b] = aligned(digits_, scale_, o.digits_, o.scale_);
    const int scale = std::max(scale_, o.scale_);
    if (negative_ == o.negative_)
        return make(negative_, addMag(a, b), scale);
    // Operands of opposite sign: the smaller magnitude is subtracted from the larger. Stripping is
    // needed because a padded zero such as "000" is not in the form compareMag expects.
    const int c = compareMag(stripLeadingZeros(a), stripLeadingZeros(b));
    // Equal magnitudes of opposite sign cancel to the default zero.
    if (c == 0)
        return {};
    if (c > 0)
        return make(negative_, subMag(stripLeadingZeros(a), stripLeadingZeros(b)), scale);
    // The result takes the sign of the larger operand: 1.5 + (-2) is "20" - "15" = "5" at scale 1,
    // negative, so -0.5.
    return make(o.negative_, subMag(stripLeadingZeros(b), stripLeadingZeros(a)), scale);
}

Decimal Decimal::operator-(const Decimal& o) const { return *this + (-o); }

Decimal Decimal::operator*(const Decimal& o) const {
    // Scales add: 1.5 * 0.2 is "15" * "2" = "30" at scale 2, which normalizes to 0.3.
    return make(negative_ != o.negative_, mulMag(digits_, o.digits_), scale_ + o.scale_);
}

Decimal Decimal::divided(const Decimal& divisor, int decimals, Rounding mode) const {
    if (divisor.isZero())
        throw std::domain_error("division by zero");
    decimals = std::max(decimals, 0);
    // this / divisor * 10^decimals = digits * 10^(divisor.scale - scale + decimals) / divisor.digits
    const int e = divisor.scale_ - scale_ + decimals;
    std::string n = digits_;
    std::string d = divisor.digits_;
    if (e >= 0)
        n.append(size_t(e), '0');
    else
        d.append(size_t(-e), '0');
    // For 1 / 3 with 4 decimals, e is 4, so n = "10000" and d = "3", giving q "3333" and r "1".
    auto [q, r] = divMag(n, d);
    // Twice the remainder compared with the divisor tells whether the dropped part is below, at or
    // above one half. For 1 / 8 with 2 decimals, q is "12" and r is "4", and 8 equals d, so it is
    // an exact half: HalfEven keeps 0.12 and HalfUp gives 0.13.
    const int half = compareMag(addMag(r, r), d);
    bool up = half > 0;
    if (half == 0)
        up = mode == Rounding::HalfUp || ((q.back() - '0') % 2 == 1);
    if (up)
        q = incrementMag(q);
    // A zero quotient loses its sign in normalize, so -1 / 3 with 0 decimals gives plain zero.
    return make(negative_ != divisor.negative_, std::move(q), decimals);
}

int Decimal::compare(const Decimal& o) const {
    const bool an = isNegative();
    const bool bn = o.isNegative();
    // isNegative() is used here rather than the raw flag so that zero counts as non-negative; for
    // two negatives the magnitude order is reversed.
    if (an != bn)
        return an ? -1 : 1;
    auto [a, b] = aligned(digits_, scale_, o.digits_, o.scale_);
    const int c = compareMag(stripLeadingZeros(a), stripLeadingZeros(b));
    return an ? -c : c;
}

bool Decimal::isZero() const { return digits_ == "0"; }

int Decimal::decimals() const { return scale_; }

QString Decimal::toString() const {
    std::string s = digits_;
    if (scale_ > 0) {
        // Leading zeros leave one digit before the point: "5" at scale 3 becomes "0005" and then
        // "0.005".
        if (s.size() < size_t(scale_) + 1)
            s.insert(0, size_t(scale_) + 1 - s.size(), '0');
        s.insert(s.size() - size_t(scale_), 1, '.');
    }
    if (isNegative())
        s.insert(0, 1, '-');
    return QString::fromLatin1(s.data(), qsizetype(s.size()));
}

QString Decimal::toFixed(int decimals, Rounding mode) const {
    decimals = std::max(decimals, 0);
    const Decimal r = rounded(decimals, mode);
    QString s = r.toString();
    if (decimals == 0)
        return s;
    const int have = r.scale_;
    if (have == 0)
        s += u'.';
    // Pads the rounded value out to the asked number of decimals: 2.5 with 2 decimals becomes
    // "2.5" and then "2.50"; 3 becomes "3." and then "3.00".
    s += QString(decimals - have, u'0');
    return s;
}

double Decimal::toDouble() const {
    const std::string s = toString().toStdString();
    double v = 0;
    // If from_chars fails to read the text, v keeps its starting value of 0.
    std::from_chars(s.data(), s.data() + s.size(), v);
    return v;
}

QString decimalText(double value, int decimals, Decimal::Rounding mode) {
    // The double first becomes its shortest decimal text, so 2.675 is rounded as the digits 2.675
    // and not as the binary value just below it.
    return Decimal::fromDouble(value).rounded(decimals, mode).toString();
}

QString generalText(const Decimal& value, QStringView separator) {
    QString s = value.toString();
    const qsizetype point = s.indexOf(u'.');
    // toString writes at most one point and never a grouping character, so replacing the first
    // point is the whole conversion.
    if (point >= 0)
        s.replace(point, 1, separator.data(), separator.size());
    return s;
}

QString localeGeneral(const Decimal& value, const QLocale& locale) { return generalText(value, locale.decimalPoint()); }

QString localeGeneral(double value, int decimals, const QLocale& locale) {
    return localeGeneral(Decimal::fromDouble(value).rounded(decimals), locale);
}

QString localeFixed(const Decimal& value, int decimals, Decimal::Rounding mode, const QLocale& locale) {
    QString s = value.toFixed(decimals, mode);
    // toFixed writes at most one '.', so this replaces only the decimal point and leaves the sign
    // alone.
    s.replace(u'.', locale.decimalPoint());
    return s;
}

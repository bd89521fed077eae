/*
 * Parses a small filter language into FilterExpr conditions and checks them against field values
 * supplied by a callback. A condition is a field name, a comparison or "like", and a quoted text
 * or bare number, and conditions may only be joined with "and". Parser is a one-pass scanner with
 * a single cursor over the text; any syntax error throws DbError quoting the whole expression. A
 * row matches only when every condition holds. A number literal makes the comparison numeric,
 * while a text literal compares as text without regard to case. quote and likeLiteral build
 * literals for code that writes such expressions.
 */
#include "data/filter_expr.h"

#include "data/db_error.h"

namespace {
class Parser {
public:
    explicit Parser(const QString& t) : s(t) {}

    std::vector<FilterExpr::Condition> parse() {
        std::vector<FilterExpr::Condition> out;
        skipSpace();
        // A blank expression gives no conditions, and matches() then accepts every row.
        if (atEnd())
            return out;
        for (;;) {
            out.push_back(condition());
            skipSpace();
            if (atEnd())
                break;
            // After a condition only the keyword "and" may follow; anything else, "or" included,
            // is a syntax error.
            if (!keyword(u"and"))
                fail();
        }
        return out;
    }

private:
    const QString& s;
    qsizetype i = 0;

    bool atEnd() const { return i >= s.size(); }
    void skipSpace() {
        while (!atEnd() && s.at(i).isSpace())
            ++i;
    }
    [[noreturn]] void fail() const { throw DbError(QStringLiteral("Неверное выражение фильтра: %1").arg(s)); }
    bool keyword(QStringView word) {
        skipSpace();
        if (s.size() - i < word.size() || QStringView(s).mid(i, word.size()).compare(word, Qt::CaseInsensitive) != 0)
            return false;
        const qsizetype end = i + word.size();
        // The word must end here: "andx" is not read as the keyword "and" followed by "x".
        if (end < s.size() && (s.at(end).isLetterOrNumber() || s.at(end) == u'_'))
            return false;
        i = end;
        return true;
    }
    QString identifier() {
        skipSpace();
        const qsizetype start = i;
        while (!atEnd() && (s.at(i).isLetterOrNumber() || s.at(i) == u'_' || s.at(i) == u'.'))
            ++i;
        if (i == start)
            fail();
        // Names may contain letters, digits, '_' and '.', and are lower-cased, so "Price" and
        // "price" name the same field in the conditions.
        return s.mid(start, i - start).toLower();
    }
    FilterExpr::Op op() {
        skipSpace();
        if (keyword(u"like"))
            return FilterExpr::Op::Like;
        auto take = [&](QStringView t) {
            if (QStringView(s).mid(i).startsWith(t)) {
                i += t.size();
                return true;
            }
            return false;
        };
        // Two-character operators are tried before one-character ones; otherwise "<=" would read
        // as "<" and leave "=" to be parsed as the value.
        if (take(u"<>") || take(u"!="))
            return FilterExpr::Op::Ne;
        if (take(u"<="))
            return FilterExpr::Op::Le;
        if (take(u">="))
            return FilterExpr::Op::Ge;
        if (take(u"="))
            return FilterExpr::Op::Eq;
        if (take(u"<"))
            return FilterExpr::Op::Lt;
        if (take(u">"))
            return FilterExpr::Op::Gt;
        fail();
    }
    QVariant value() {
        skipSpace();
        if (atEnd())
            fail();
        if (s.at(i) == u'\'') {
            QString text;
            ++i;
            for (;;) {
                if (atEnd())
                    fail();
                if (s.at(i) == u'\'') {
                    // Inside quotes a doubled quote stands for one quote character ('O''Brien'
                    // gives O'Brien); a text that ends before the closing quote fails.
                    if (i + 1 < s.size() && s.at(i + 1) == u'\'') {
                        text += u'\'';
                        i += 2;
                        continue;
                    }
                    ++i;
                    return text;
                }
                text += s.at(i++);
            }
        }
        const qsizetype start = i;
        while (!atEnd() && !s.at(i).isSpace())
            ++i;
        bool ok = false;
        // An unquoted value runs up to the next blank and must parse as a number with a point; it
        // is stored as a double, which later makes comparisons numeric.
        const double d = s.mid(start, i - start).toDouble(&ok);
        if (!ok)
            fail();
        return d;
    }
    FilterExpr::Condition condition() {
        FilterExpr::Condition c;
        c.field = identifier();
        c.op = op();
        c.value = value();
        // A number used with "like" becomes its text, so the pattern is always a string.
        if (c.op == FilterExpr::Op::Like && c.value.typeId() != QMetaType::QString)
            c.value = c.value.toString();
        return c;
    }
};

// A "%" counts as a wildcard only unescaped at the very start or end; the rest of the pattern,
// with its escapes taken away, is matched literally.
bool likeMatch(const QString& text, const QString& pattern) {
    QString literal;
    literal.reserve(pattern.size());
    bool anyStart = false, anyEnd = false;
    for (qsizetype k = 0; k < pattern.size(); ++k) {
        const QChar ch = pattern.at(k);
        // A backslash makes the next character literal, so "\%" is a percent sign in the text and
        // not a wildcard.
        if (ch == u'\\' && k + 1 < pattern.size()) {
            literal += pattern.at(++k);
            continue;
        }
        if (ch == u'%' && k == 0) {
            anyStart = true;
            continue;
        }
        // A '%' anywhere else is kept as an ordinary character: "a%b" matches only the text "a%b".
        if (ch == u'%' && k == pattern.size() - 1) {
            anyEnd = true;
            continue;
        }
        literal += ch;
    }
    // "%ab%" checks that the text contains "ab", "ab%" that it starts with it, and "%ab" that it
    // ends with it, all without regard to case.
    if (anyStart && anyEnd)
        return text.contains(literal, Qt::CaseInsensitive);
    if (anyEnd)
        return text.startsWith(literal, Qt::CaseInsensitive);
    if (anyStart)
        return text.endsWith(literal, Qt::CaseInsensitive);
    return text.compare(literal, Qt::CaseInsensitive) == 0;
}

int compareValues(const QVariant& field, const QVariant& value) {
    if (value.typeId() == QMetaType::Double) {
        bool ok = false;
        const double f = field.toString().trimmed().toDouble(&ok);
        // The comparison is numeric only against a number literal, and only when the field's
        // trimmed text is a number or the field is NULL, which counts as 0. A field such as "abc"
        // falls back to comparing the text "abc" with the number's text.
        if (ok || field.isNull()) {
            const double v = value.toDouble();
            const double a = ok ? f : 0.0;
            return a < v ? -1 : (a > v ? 1 : 0);
        }
    }
    return field.toString().compare(value.toString(), Qt::CaseInsensitive);
}
} // namespace

FilterExpr FilterExpr::parse(const QString& text) {
    FilterExpr e;
    e.conditions_ = Parser(text).parse();
    return e;
}

QString FilterExpr::quote(const QString& text) {
    QString q = text;
    // Doubles each quote so that value() reads the text back: it's becomes 'it''s'.
    q.replace(u'\'', QStringLiteral("''"));
    return u'\'' + q + u'\'';
}

QString FilterExpr::likeLiteral(const QString& text) {
    QString out;
    out.reserve(text.size());
    for (const QChar ch : text) {
        // Escapes '%' and '\' so a user's text is matched literally; for example 50% becomes 50\%,
        // and the caller adds any wildcards at the ends.
        if (ch == u'%' || ch == u'\\')
            out += u'\\';
        out += ch;
    }
    return out;
}

bool FilterExpr::matches(const std::function<QVariant(const QString&)>& valueOf) const {
    for (const Condition& c : conditions_) {
        // Conditions are checked in order and the first one that fails ends the check, so valueOf
        // is not called for the fields after it.
        const QVariant v = valueOf(c.field);
        bool ok = false;
        switch (c.op) {
        case Op::Like: ok = likeMatch(v.toString(), c.value.toString()); break;
        case Op::Eq: ok = compareValues(v, c.value) == 0; break;
        case Op::Ne: ok = compareValues(v, c.value) != 0; break;
        case Op::Lt: ok = compareValues(v, c.value) < 0; break;
        case Op::Gt: ok = compareValues(v, c.value) > 0; break;
        case Op::Le: ok = compareValues(v, c.value) <= 0; break;
        case Op::Ge: ok = compareValues(v, c.value) >= 0; break;
        }
        if (!ok)
            return false;
    }
    return true;
}

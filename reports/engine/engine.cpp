/*
 * Runs a banded report over a row source and builds a page model. Values are decimals or texts,
 * and fields and expressions read them through a Context bound to one row, one band and that
 * band's running sums. The Runner walks the rows once. It places the title and report headers,
 * group headers where keys change, a detail band per row, group footers where groups close, and
 * finally the report footer, starting a new page whenever a band would pass the limit above the
 * page footer. Texts are fitted to their item widths by a TextMeasurer: elided, shrunk or wrapped,
 * and wrapping may grow a band. With a sink each page is handed over as it finishes; without one
 * the whole model is returned.
 */
#include "reports/engine/engine.h"

#include "data/dataset.h"

#include <cmath>
#include <stdexcept>

namespace report {

// ---- values ---------------------------------------------------------------------------------

Decimal Value::number() const {
    switch (kind_) {
    case Kind::Number: return number_;
    // A text reads as a number through parseOrZero, so a non-numeric text counts as zero. A null
    // value falls through to a default Decimal.
    case Kind::Text: return Decimal::parseOrZero(text_);
    case Kind::Null: break;
    }
    return {};
}

QString Value::text() const {
    switch (kind_) {
    case Kind::Number: return number_.toString();
    case Kind::Text: return text_;
    case Kind::Null: break;
    }
    return {};
}

Value operator+(const Value& a, const Value& b) {
    // Two texts concatenate; any other pair adds as numbers. Example: "12" + 3 gives 15, while
    // "ab" + "c" gives "abc".
    if (a.isText() && b.isText())
        return Value(a.text() + b.text());
    return Value(a.number() + b.number());
}
Value operator-(const Value& a, const Value& b) { return Value(a.number() - b.number()); }
Value operator*(const Value& a, const Value& b) { return Value(a.number() * b.number()); }
Value operator/(const Value& a, const Value& b) {
    // The quotient is rounded half up to kQuotientDecimals places. divOrZero checks the divisor
    // first and returns zero instead of dividing by zero.
    return Value(a.number().divided(b.number(), kQuotientDecimals, Decimal::Rounding::HalfUp));
}
Value divOrZero(const Value& a, const Value& b) {
    if (b.number().isZero())
        return Value(Decimal());
    return a / b;
}

namespace {
// Rounds to at most 15 significant digits, as a general number format shows a number.
Decimal generalDigits(const Decimal& value) {
    const QString plain = value.toString();
    int point = static_cast<int>(plain.indexOf(u'.'));
    // A printed form without a decimal point is an integer, which is returned unchanged however
    // many digits it has.
    if (point < 0)
        return value;
    // Integer digits exclude the minus sign. Example: 1234.56789 has 4, so it is rounded to 11
    // decimals and keeps 15 significant digits.
    int intDigits = point - (plain.startsWith(u'-') ? 1 : 0);
    if (plain.startsWith(u'0') || plain.startsWith(QLatin1String("-0"))) {
        // 0.000123: leading fraction zeros are not significant
        int firstSignificant = point + 1;
        while (firstSignificant < plain.size() && plain[firstSignificant] == u'0')
            ++firstSignificant;
        // Example: in 0.000123…, firstSignificant is 5 and point is 1, so there are 3
        // non-significant zeros and the value is rounded to 18 decimals. The cap of 30 bounds very
        // small values.
        return value.rounded(std::min(firstSignificant - point - 1 + 15, 30), Decimal::Rounding::HalfUp);
    }
    // With 15 or more integer digits the value is rounded to a whole number.
    return value.rounded(std::max(0, 15 - intDigits), Decimal::Rounding::HalfUp);
}

int maskDecimals(const QString& mask) {
    const qsizetype point = mask.indexOf(u'.');
    // The decimals of a mask are the characters after its first point: "0.00" gives 2 and "#,##0"
    // gives 0.
    return point < 0 ? 0 : static_cast<int>(mask.size() - point - 1);
}
} // namespace

QString STR(const Value& number) { return generalDigits(number.number()).toString(); }

QString formatNumber(const Decimal& value, const QString& mask, const QLocale& locale) {
    // An empty mask shows up to 15 significant digits in the locale's general form. Any other mask
    // fixes the number of decimals, rounding half up.
    if (mask.isEmpty())
        return localeGeneral(generalDigits(value), locale);
    return localeFixed(value, maskDecimals(mask), Decimal::Rounding::HalfUp, locale);
}

// ---- rows -----------------------------------------------------------------------------------

int DatasetRows::rowCount() const { return ds_.isOpen() ? ds_.recordCount() : 0; }
int DatasetRows::columnOf(const QString& field) const { return ds_.fieldIndex(field); }
QVariant DatasetRows::value(int row, int column) const { return ds_.valueAt(row, column); }

TableRows::TableRows(const QStringList& fields) {
    // Field names are keyed in lower case.
    for (int i = 0; i < fields.size(); ++i)
        index_.insert(fields[i].toLower(), i);
}

TableRows& TableRows::add(const QVariantList& row) {
    rows_.push_back(row);
    return *this;
}

double FixedTextMeasurer::width(const QString& text, const Font& font) const {
    return static_cast<double>(text.size()) * font.pt * (font.bold ? 0.22 : 0.2);
}

double FixedTextMeasurer::lineHeight(const Font& font) const { return font.pt * 0.4; }

// ---- context --------------------------------------------------------------------------------

namespace {
Value fromVariant(const QVariant& v) {
    // Integer types become exact decimals, floating types go through fromDouble, and booleans
    // become 1 or 0. Every other type, dates included, becomes its string form. A null or invalid
    // variant gives a null Value.
    if (v.isNull() || !v.isValid())
        return {};
    switch (v.typeId()) {
    case QMetaType::Int:
    case QMetaType::Short:
    case QMetaType::LongLong:
    case QMetaType::UInt:
    case QMetaType::ULongLong: return Value(Decimal::fromInt(v.toLongLong()));
    case QMetaType::Double:
    case QMetaType::Float: return Value(Decimal::fromDouble(v.toDouble()));
    case QMetaType::Bool: return Value(v.toBool() ? 1 : 0);
    default: return Value(v.toString());
    }
}
} // namespace

Value Context::field(const QString& name) const {
    // With no rows or row -1 (bands placed with no record, such as the page header and footer),
    // every field reads null. A field name the rows lack throws, which stops the run.
    if (!rows_ || row_ < 0)
        return {};
    const int column = rows_->columnOf(name);
    if (column < 0)
        throw std::invalid_argument("report field not in the rows: " + name.toStdString());
    return fromVariant(rows_->value(row_, column));
}

long long Context::integer(const QString& name) const {
    // The value is rounded to 0 decimals and read back through its text.
    const Decimal d = num(name).rounded(0);
    return d.toString().toLongLong();
}

Value Context::sum(const QString& name) const {
    // Sums are matched by position: the band's i-th declared sum is the i-th running total the
    // Runner passed in. Outside a band with sums, or for a name the band does not declare, this
    // throws.
    if (band_ && sums_) {
        for (size_t i = 0; i < band_->sums.size(); ++i)
            if (band_->sums[i].name == name)
                return Value((*sums_)[i]);
    }
    throw std::invalid_argument("report sum not declared on the band: " + name.toStdString());
}

// ---- layout ---------------------------------------------------------------------------------

Item label(const QString& name, const QRectF& rect, const QString& caption) {
    Item i;
    i.kind = ItemKind::Label;
    i.name = name;
    i.rect = rect;
    i.text = caption;
    return i;
}

Item field(const QString& name, const QRectF& rect, const QString& fieldName) {
    Item i;
    i.kind = ItemKind::Field;
    i.name = name;
    i.rect = rect;
    // A field item keeps the field's name in text; build reads the value through Context::field.
    i.text = fieldName;
    return i;
}

Item expr(const QString& name, const QRectF& rect, Expr expression) {
    Item i;
    i.kind = ItemKind::Expr;
    i.name = name;
    i.rect = rect;
    i.expr = std::move(expression);
    return i;
}

Item box(const QString& name, const QRectF& rect, const QColor& fill, bool frame) {
    Item i;
    i.kind = ItemKind::Box;
    i.name = name;
    i.rect = rect;
    i.fill = fill;
    i.frame = frame;
    return i;
}

Item line(const QString& name, double x, double y, double width) {
    Item i;
    i.kind = ItemKind::Line;
    i.name = name;
    // A line is a rectangle of zero height starting at x, y, with the given width.
    i.rect = QRectF(x, y, width, 0);
    return i;
}

Band& Band::sumOf(const QString& fieldName) {
    // Declares a running sum that adds the field's numeric value for each record.
    return sum(fieldName, [fieldName](const Context& c) { return Value(c.num(fieldName)); });
}

QSizeF Layout::orientedPaper() const {
    // Landscape swaps the paper's sides; body() then subtracts the margin on each side.
    return orientation == Orientation::Portrait ? paper : QSizeF(paper.height(), paper.width());
}

QSizeF Layout::body() const {
    const QSizeF p = orientedPaper();
    return {p.width() - 2 * margin, p.height() - 2 * margin};
}

// ---- the run --------------------------------------------------------------------------------

class Runner {
public:
    Runner(const Layout& layout, const RowSource& rows, const TextMeasurer& measurer, const QLocale& locale,
           const PageSink* sink = nullptr)
        : l_(layout), rows_(rows), measurer_(measurer), locale_(locale), sink_(sink) {
        model_.fontFamily = layout.fontFamily;
        model_.orientation = layout.orientation;
        model_.paper = layout.orientedPaper();
        model_.margin = layout.margin;
        model_.body = layout.body();
        // limit_ is the lowest y in the body that bands may reach, which is above the page footer.
        // sumBands_ holds the group footers in group order and then the report footer. sums_ holds
        // their totals in the same order, so a group's level is its footer's sum index and the
        // last index belongs to the report footer.
        limit_ = model_.body.height() - layout.pageFooter.height;
        checkHeights();
        // Every band with sums keeps its own; the footers' sums restart after the footer.
        for (const Group& g : l_.groups)
            sumBands_.push_back(&g.footer);
        sumBands_.push_back(&l_.reportFooter);
        for (const Band* b : sumBands_)
            sums_.emplace_back(b->sums.size());
    }

    PageModel run() {
        const int levels = static_cast<int>(l_.groups.size());
        // For an empty source, any is false. The headers and the report footer are then placed
        // with row -1, so their fields read null, and the loop does not run.
        const bool any = rows_.reach(0);
        startPage();
        place(l_.title, any ? 0 : -1);
        place(l_.reportHeader, any ? 0 : -1);
        place(l_.reportHeaderChild, any ? 0 : -1);
        // The groups that open at a row are the ones the row before closed: from the outermost
        // level whose key changes (an outer change ends the inner groups even when their keys
        // repeat). The first row opens every group, the last closes them all.
        std::vector<QString> keys = any ? keysOf(0) : std::vector<QString>();
        // opens is the first level whose header goes before the current row. It starts at 0, so
        // the first row opens every group.
        int opens = 0;
        int row = 0;
        for (bool more = any; more; ++row) {
            // Example with two levels and keys (A,x), (A,y), (B,y). After row 0 only the inner key
            // changes, so closes is 1: the inner footer is placed and the inner header opens at
            // row 1. After row 1 the outer key changes, so closes is 0 and both footers and both
            // headers follow.
            if (opens < levels) {
                keepTogether(opens);
                for (int level = opens; level < levels; ++level)
                    place(l_.groups[static_cast<size_t>(level)].header, row);
            }
            place(l_.detail, row);
            // Sums accumulate after the detail band and before the footers, so each footer
            // includes its group's last row.
            accumulate(row);
            more = rows_.reach(row + 1);
            int closes = 0;
            if (more) {
                std::vector<QString> next = keysOf(row + 1);
                closes = levels;
                // The scan stops at the first changed level, which closes that level and every
                // level inside it.
                for (int level = 0; level < levels && closes == levels; ++level)
                    if (next[static_cast<size_t>(level)] != keys[static_cast<size_t>(level)])
                        closes = level;
                keys = std::move(next);
            }
            for (int level = levels - 1; level >= closes; --level) {
                place(l_.groups[static_cast<size_t>(level)].footer, row, static_cast<size_t>(level));
                // Each footer's totals restart once it is placed. The report footer's totals are
                // never reset.
                resetSums(static_cast<size_t>(level));
            }
            opens = closes;
        }
        // row ends one past the last row, so the report footer reads the last row, or -1 when
        // there were no rows, and takes the last sum slot.
        place(l_.reportFooter, row > 0 ? row - 1 : -1, sumBands_.size() - 1);
        finishPage();
        return std::move(model_);
    }

    int pageCount() const { return pageCount_; }

private:
    static constexpr double kEpsilon = 1e-6;
    static constexpr double kFitGap = 0.6; // millimetres

    void checkHeights() const {
        auto check = [this](const Band& b) {
            // Every band must fit between the page header and limit_, so that any band fits on a
            // fresh page before wrapping grows it.
            if (b.height > limit_ - std::max(0.0, l_.pageHeader.height) + kEpsilon)
                throw std::invalid_argument("report band taller than a page: " + b.name.toStdString());
        };
        check(l_.title);
        check(l_.reportHeader);
        check(l_.reportHeaderChild);
        check(l_.detail);
        check(l_.reportFooter);
        for (const Group& g : l_.groups) {
            check(g.header);
            check(g.footer);
        }
        if (limit_ <= 0)
            throw std::invalid_argument("report page footer leaves no room");
    }

    Context context(int row, const Band* band, const std::vector<Decimal>* sums) const {
        Context c;
        c.rows_ = &rows_;
        c.row_ = row;
        // page_ is the number of the page being filled. This is why place builds a band again
        // after moving it to a new page.
        c.page_ = pageCount_;
        c.band_ = band;
        c.sums_ = sums;
        return c;
    }

    std::vector<QString> keysOf(int row) const {
        const Context c = context(row, nullptr, nullptr);
        std::vector<QString> keys;
        keys.reserve(l_.groups.size());
        for (const Group& g : l_.groups)
            keys.push_back(g.key(c));
        return keys;
    }

    // The headers opening at a row go to a new page unless they fit together with the first record
    // and, for a linked innermost group, its footer. A block taller than a page is split instead.
    void keepTogether(int opens) {
        double need = l_.detail.height;
        for (size_t level = static_cast<size_t>(opens); level < l_.groups.size(); ++level)
            need += l_.groups[level].header.height;
        // With linkToFooter on the innermost group, its footer's height joins the block, so a
        // one-record group keeps header, record and footer together.
        if (!l_.groups.empty() && l_.groups.back().linkToFooter)
            need += l_.groups.back().footer.height;
        // A page still at its top never breaks here. There the block is placed band by band, and
        // place breaks pages as needed.
        if (y_ > pageTop() + kEpsilon && y_ + need > limit_ + kEpsilon)
            newPage();
    }

    void accumulate(int row) {
        for (size_t b = 0; b < sumBands_.size(); ++b) {
            const Band& band = *sumBands_[b];
            if (band.sums.empty())
                continue;
            // Each per-record expression sees the row with no band and no sums. Bands without sums
            // are skipped.
            const Context c = context(row, nullptr, nullptr);
            for (size_t i = 0; i < band.sums.size(); ++i)
                sums_[b][i] = sums_[b][i] + band.sums[i].perRecord(c).number();
        }
    }

    void resetSums(size_t bandIndex) {
        for (Decimal& d : sums_[bandIndex])
            d = Decimal();
    }

    // Where a page's own bands begin: under the page header.
    double pageTop() const { return std::max(0.0, l_.pageHeader.height); }

    void startPage() {
        Page p;
        // Pages are numbered from 1. The page header is produced at the top with row -1, and y_
        // then starts below it.
        p.number = ++pageCount_;
        model_.pages.push_back(std::move(p));
        y_ = 0;
        if (l_.pageHeader.height > 0) {
            produce(l_.pageHeader, 0, -1, nullptr);
            y_ = l_.pageHeader.height;
        }
    }

    void finishPage() {
        Page& p = model_.pages.back();
        // bodyBottom records where the page's bands ended. The page footer always sits at the
        // bottom of the body, however full the page is.
        p.bodyBottom = y_;
        const Band& footer = l_.pageFooter;
        if (footer.height > 0)
            produce(footer, model_.body.height() - footer.height, -1, nullptr);
        // With a sink, the finished page is moved out and the model's page list is emptied before
        // the sink receives both. Only the page being filled stays in the model.
        if (sink_) {
            const Page done = std::move(p);
            model_.pages.clear();
            (*sink_)(model_, done);
        }
    }

    void newPage() {
        finishPage();
        startPage();
    }

    void place(const Band& band, int row, size_t sumIndex = static_cast<size_t>(-1)) {
        // A band of zero height is never placed. A band that does not fit below y_ goes to a new
        // page unless the page is still at its top. There a band grown taller than the room is
        // placed anyway.
        if (band.height <= 0)
            return;
        // The default sumIndex is the largest size_t, which is never below the size, so such bands
        // get no sums.
        const std::vector<Decimal>* sums = sumIndex < sums_.size() ? &sums_[sumIndex] : nullptr;
        Produced p = build(band, row, sums);
        if (y_ > pageTop() + kEpsilon && y_ + p.height > limit_ + kEpsilon) {
            newPage();
            p = build(band, row, sums); // on the new page's number
        }
        const double height = p.height;
        put(std::move(p), y_);
        y_ += height;
    }

    void produce(const Band& band, double top, int row, const std::vector<Decimal>* sums) {
        put(build(band, row, sums), top);
    }

    // A band's items laid out from its top, and the height it takes once wrapped texts have grown it.
    struct Produced {
        std::vector<PageItem> items;
        double height = 0;
    };

    // Item rectangles are relative to the band's top, and put moves them to their page position.
    // The fill box spans the full body width.
    Produced build(const Band& band, int row, const std::vector<Decimal>* sums) const {
        Produced p;
        p.height = band.height;
        const double width = model_.body.width();
        if (band.fill.isValid()) {
            PageItem bg;
            bg.kind = PageItem::Kind::Box;
            bg.band = band.name;
            bg.rect = QRectF(0, 0, width, band.height);
            bg.fill = band.fill;
            p.items.push_back(std::move(bg));
        }
        const Context c = context(row, &band, sums);
        // The font falls back from the item to the band, then to the layout's base font.
        const Font bandFont = band.fontSet ? band.font : l_.baseFont;
        double grown = 0;
        for (const Item& item : band.items) {
            PageItem out;
            out.band = band.name;
            out.name = item.name;
            out.rect = item.rect;
            out.font = item.fontSet ? item.font : bandFont;
            out.align = item.align;
            bool number = false;
            switch (item.kind) {
            case ItemKind::Box:
                out.kind = PageItem::Kind::Box;
                out.fill = item.fill;
                out.frame = item.frame;
                break;
            case ItemKind::Line: out.kind = PageItem::Kind::Line; break;
            case ItemKind::Label: out.text = item.text; break;
            case ItemKind::Field: {
                const Value v = c.field(item.text);
                number = shownAsNumber(v, item);
                // Field texts lose their trailing blanks; expression texts are kept as they are.
                out.text = withoutTrailingBlanks(show(v, item));
                break;
            }
            case ItemKind::Expr: {
                const Value v = item.expr(c);
                number = shownAsNumber(v, item);
                out.text = show(v, item);
                break;
            }
            }
            // Boxes and lines, which set their own kind, are not fitted.
            if (out.kind == PageItem::Kind::Text) {
                fit(out, item, number);
                if (out.lines.size() > 1) {
                    const double extra = out.lines.back().top + measurer_.lineHeight(out.font) - out.rect.height();
                    if (extra > 0) {
                        out.rect.setHeight(out.rect.height() + extra);
                        grown = std::max(grown, out.rect.bottom() - band.height);
                    }
                }
            }
            p.items.push_back(std::move(out));
        }
        if (grown > 0) {
            p.height += grown;
            // The fill box is the first item and has no name, so it is stretched to the grown
            // height.
            if (!p.items.empty() && p.items.front().name.isEmpty() && band.fill.isValid())
                p.items.front().rect.setHeight(p.height);
        }
        return p;
    }

    void put(Produced p, double top) {
        Page& page = model_.pages.back();
        for (PageItem& i : p.items) {
            i.rect.translate(0, top);
            page.items.push_back(std::move(i));
        }
    }

    // An item marked numeric formats every value as a number, so a text in it shows its parsed
    // value.
    static bool shownAsNumber(const Value& v, const Item& item) { return item.numeric || v.isNumber(); }

    QString show(const Value& v, const Item& item) const {
        if (shownAsNumber(v, item))
            return formatNumber(v.number(), item.mask, locale_);
        return v.text();
    }

    // Fixed-width character columns come padded with blanks, which would push centred texts aside.
    static QString withoutTrailingBlanks(QString text) {
        qsizetype end = text.size();
        while (end > 0 && text[end - 1] == u' ')
            --end;
        text.truncate(end);
        return text;
    }

    bool fits(const QString& text, const Font& font, double room) const {
        return measurer_.width(text, font) <= room + kEpsilon;
    }

    // The longest beginning of the text that fits with an ellipsis after it (the ellipsis alone, or
    // nothing, in a box narrower still).
    QString elided(const QString& text, const Font& font, double room) const {
        if (fits(text, font, room))
            return text;
        const QString dots = QStringLiteral("\u2026");
        auto candidate = [&](qsizetype n) {
            // The cut never splits a surrogate pair, and blanks in front of the ellipsis are
            // dropped.
            if (n > 0 && text[n - 1].isHighSurrogate())
                --n;
            QString s = text.left(n);
            while (!s.isEmpty() && s.back().isSpace())
                s.chop(1);
            return s + dots;
        };
        // The binary search assumes a longer candidate is never narrower. hi starts one character
        // short of the whole text, because the whole text did not fit.
        qsizetype lo = 0, hi = text.size() - 1; // the longest n whose candidate fits, if any
        // When even the bare ellipsis does not fit, the text disappears.
        if (!fits(candidate(0), font, room))
            return {};
        while (lo < hi) {
            const qsizetype mid = (lo + hi + 1) / 2;
            if (fits(candidate(mid), font, room))
                lo = mid;
            else
                hi = mid - 1;
        }
        return candidate(lo);
    }

    // Lines of at most the room's width, broken at blanks (inside a word only where the word alone
    // is wider than the room); what does not fit in maxLines ends the last line cut short.
    std::vector<QString> wrapped(const QString& text, const Font& font, double room, int maxLines) const {
        std::vector<QString> lines;
        // Runs of blanks collapse because empty words are skipped. A blank text yields one empty
        // line.
        QStringList words = text.split(u' ', Qt::SkipEmptyParts);
        qsizetype i = 0;
        while (i < words.size()) {
            // Only the last permitted line receives the remaining words, elided.
            if (static_cast<int>(lines.size()) == maxLines - 1) {
                lines.push_back(elided(words.mid(i).join(u' '), font, room));
                return lines;
            }
            QString line = words[i];
            // A word wider than the room is cut at its longest fitting prefix, at least one
            // character. The remainder is then handled as the next word.
            if (!fits(line, font, room)) {
                qsizetype n = 1;
                while (n < line.size() && fits(line.left(n + 1), font, room))
                    ++n;
                // n > 1 keeps at least one character even when the cut would land inside a
                // surrogate pair.
                if (n > 1 && line[n - 1].isHighSurrogate())
                    --n;
                lines.push_back(line.left(n));
                words[i] = line.mid(n);
                continue;
            }
            ++i;
            while (i < words.size() && fits(line + u' ' + words[i], font, room))
                line += u' ' + words[i++];
            lines.push_back(line);
        }
        if (lines.empty())
            lines.emplace_back();
        return lines;
    }

    // Keeps the text inside its item's width, as the item's fit says.
    void fit(PageItem& out, const Item& item, bool number) const {
        // A text cut to fit keeps a hair's breadth from its neighbour, which its box may touch.
        const bool whole = fits(out.text, out.font, out.rect.width());
        // The gap applies only to texts that do not fit whole. Example: a 32 mm text in a 30 mm
        // item is fitted into 29.4 mm.
        const double room = whole ? out.rect.width() : out.rect.width() - kFitGap;
        // Auto becomes Shrink for numbers and Elide for texts; an item's own fit overrides it.
        const Fit how = item.fit != Fit::Auto ? item.fit : number ? Fit::Shrink : Fit::Elide;
        std::vector<QString> lines{out.text};
        if (!whole) {
            switch (how) {
            case Fit::Auto:
            case Fit::Elide: lines = {elided(out.text, out.font, room)}; break;
            case Fit::Shrink: lines = {shrunk(out, room)}; break;
            // A maxLines below 1 counts as one line.
            case Fit::Wrap: lines = wrapped(out.text, out.font, room, std::max(1, item.maxLines)); break;
            }
        }
        out.text = QStringList(lines.begin(), lines.end()).join(u'\n');
        const double lineHeight = measurer_.lineHeight(out.font);
        for (size_t i = 0; i < lines.size(); ++i) {
            TextLine line;
            line.text = lines[i];
            line.top = static_cast<double>(i) * lineHeight;
            line.width = measurer_.width(line.text, out.font);
            // Lines are aligned against the full rectangle width, and centred lines split the
            // spare width equally on both sides.
            const double spare = out.rect.width() - line.width;
            switch (out.align) {
            case Align::Left: line.left = out.rect.left(); break;
            case Align::Center: line.left = out.rect.left() + spare / 2; break;
            case Align::Right: line.left = out.rect.right() - line.width; break;
            }
            out.lines.push_back(std::move(line));
        }
        // textLeft and textWidth repeat the first line's values.
        out.textLeft = out.lines.front().left;
        out.textWidth = out.lines.front().width;
    }

    // A smaller font, in half points down to half the size; "###" when even that is too wide.
    QString shrunk(PageItem& out, double room) const {
        const double smallest = out.font.pt / 2;
        Font f = out.font;
        // Example: 10 pt tries 9.5, 9 and so on down to 5, and the first size that fits replaces
        // the item's font. If no size fits, the text becomes as many '#' as fit at the original
        // size, never more than the text's length.
        while (f.pt - 0.5 >= smallest - kEpsilon && !fits(out.text, f, room))
            f.pt -= 0.5;
        if (fits(out.text, f, room)) {
            out.font = f;
            return out.text;
        }
        QString hashes;
        while (fits(hashes + u'#', out.font, room) && hashes.size() < out.text.size())
            hashes += u'#';
        return hashes;
    }

    const Layout& l_;
    const RowSource& rows_;
    const TextMeasurer& measurer_;
    QLocale locale_;
    const PageSink* sink_ = nullptr;
    PageModel model_;
    int pageCount_ = 0;
    double limit_ = 0;
    // y_ is the next free position, measured from the body's top, on the page being filled.
    double y_ = 0;
    std::vector<const Band*> sumBands_;
    std::vector<std::vector<Decimal>> sums_;
};

PageModel run(const Layout& layout, const RowSource& rows, const TextMeasurer& measurer, const QLocale& locale) {
    // Without a sink the whole model comes back. With a sink only the page count is returned,
    // since pages go to the sink as they finish.
    return Runner(layout, rows, measurer, locale).run();
}

int run(const Layout& layout, const RowSource& rows, const TextMeasurer& measurer, const QLocale& locale,
        const PageSink& sink) {
    Runner runner(layout, rows, measurer, locale, &sink);
    runner.run();
    return runner.pageCount();
}

// ---- the page model -------------------------------------------------------------------------

std::vector<const PageItem*> Page::find(const QString& band, const QString& name) const {
    std::vector<const PageItem*> found;
    // Only text items are found, and an empty name matches every text of the band.
    for (const PageItem& i : items)
        if (i.kind == PageItem::Kind::Text && i.band == band && (name.isEmpty() || i.name == name))
            found.push_back(&i);
    return found;
}

std::vector<const PageItem*> PageModel::find(const QString& band, const QString& name) const {
    std::vector<const PageItem*> found;
    for (const Page& p : pages) {
        auto some = p.find(band, name);
        found.insert(found.end(), some.begin(), some.end());
    }
    return found;
}

QStringList PageModel::texts(const QString& band, const QString& name) const {
    QStringList out;
    for (const PageItem* i : find(band, name))
        out << i->text;
    return out;
}

// Lists the model for reading, with positions in millimetres to one decimal. Each item appears as
// band.name [left,top widthxheight] followed by its kind. Texts add the font size, b for bold, and
// each line's left position and text.
QString PageModel::dump() const {
    auto mm = [](double v) { return QString::number(std::round(v * 10) / 10, 'f', 1); };
    QString out;
    for (const Page& p : pages) {
        out += QStringLiteral("page %1\n").arg(p.number);
        for (const PageItem& i : p.items) {
            const QString where =
                mm(i.rect.left()) + u',' + mm(i.rect.top()) + u' ' + mm(i.rect.width()) + u'x' + mm(i.rect.height());
            QString what;
            switch (i.kind) {
            case PageItem::Kind::Text: {
                what = QStringLiteral("text %1%2")
                           .arg(QString::number(i.font.pt), i.font.bold ? QStringLiteral("b") : QString());
                if (i.lines.empty())
                    what += QStringLiteral(" @%1 \"%2\"").arg(mm(i.textLeft), i.text);
                for (const TextLine& l : i.lines)
                    what += QStringLiteral(" @%1 \"%2\"").arg(mm(l.left), l.text);
                break;
            }
            case PageItem::Kind::Box:
                what =
                    QStringLiteral("box%1%2").arg(i.fill.isValid() ? u' ' + i.fill.name().mid(1).toUpper() : QString(),
                                                  i.frame ? QStringLiteral(" framed") : QString());
                break;
            case PageItem::Kind::Line: what = QStringLiteral("line"); break;
            }
            out += QStringLiteral("  %1.%2 [%3] %4\n").arg(i.band, i.name, where, what);
        }
    }
    return out;
}

} // namespace report

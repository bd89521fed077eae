#include "reports/engine/engine.h"

#include "app/dataset.h"
#include "reports/engine/grouping.h"

#include <cmath>
#include <stdexcept>

namespace report {

// ---- values ---------------------------------------------------------------------------------

Decimal Value::number() const {
    switch (kind_) {
    case Kind::Number: return number_;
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
    if (a.isText() && b.isText())
        return Value(a.text() + b.text());
    return Value(a.number() + b.number());
}
Value operator-(const Value& a, const Value& b) { return Value(a.number() - b.number()); }
Value operator*(const Value& a, const Value& b) { return Value(a.number() * b.number()); }
Value operator/(const Value& a, const Value& b) {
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
    if (point < 0)
        return value;
    int intDigits = point - (plain.startsWith(u'-') ? 1 : 0);
    if (plain.startsWith(u'0') || plain.startsWith(QLatin1String("-0"))) {
        // 0.000123: leading fraction zeros are not significant
        int firstSignificant = point + 1;
        while (firstSignificant < plain.size() && plain[firstSignificant] == u'0')
            ++firstSignificant;
        return value.rounded(std::min(firstSignificant - point - 1 + 15, 30), Decimal::Rounding::HalfUp);
    }
    return value.rounded(std::max(0, 15 - intDigits), Decimal::Rounding::HalfUp);
}

int maskDecimals(const QString& mask) {
    const qsizetype point = mask.indexOf(u'.');
    return point < 0 ? 0 : static_cast<int>(mask.size() - point - 1);
}
} // namespace

QString STR(const Value& number) { return generalDigits(number.number()).toString(); }

QString formatNumber(const Decimal& value, const QString& mask, const QLocale& locale) {
    if (mask.isEmpty())
        return localeGeneral(generalDigits(value), locale);
    return localeFixed(value, maskDecimals(mask), Decimal::Rounding::HalfUp, locale);
}

// ---- rows -----------------------------------------------------------------------------------

int DatasetRows::rowCount() const { return ds_.isOpen() ? ds_.recordCount() : 0; }
int DatasetRows::columnOf(const QString& field) const { return ds_.fieldIndex(field); }
QVariant DatasetRows::value(int row, int column) const { return ds_.valueAt(row, column); }

TableRows::TableRows(const QStringList& fields) {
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

// ---- context --------------------------------------------------------------------------------

namespace {
Value fromVariant(const QVariant& v) {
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
    if (!rows_ || row_ < 0)
        return {};
    const int column = rows_->columnOf(name);
    if (column < 0)
        throw std::invalid_argument("report field not in the rows: " + name.toStdString());
    return fromVariant(rows_->value(row_, column));
}

long long Context::integer(const QString& name) const {
    const Decimal d = num(name).rounded(0);
    return d.toString().toLongLong();
}

Value Context::sum(const QString& name) const {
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
    i.rect = QRectF(x, y, width, 0);
    return i;
}

Band& Band::sumOf(const QString& fieldName) {
    return sum(fieldName, [fieldName](const Context& c) { return Value(c.num(fieldName)); });
}

QSizeF Layout::orientedPaper() const {
    return orientation == Orientation::Portrait ? paper : QSizeF(paper.height(), paper.width());
}

QSizeF Layout::body() const {
    const QSizeF p = orientedPaper();
    return {p.width() - 2 * margin, p.height() - 2 * margin};
}

// ---- the run --------------------------------------------------------------------------------

class Runner {
public:
    Runner(const Layout& layout, const RowSource& rows, const TextMeasurer& measurer, const QLocale& locale)
        : l_(layout), rows_(rows), measurer_(measurer), locale_(locale) {
        model_.fontFamily = layout.fontFamily;
        model_.orientation = layout.orientation;
        model_.paper = layout.orientedPaper();
        model_.margin = layout.margin;
        model_.body = layout.body();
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
        const int n = rows_.rowCount();
        const int levels = static_cast<int>(l_.groups.size());
        const std::vector<grouping::RowBreak> breaks = grouping::groupBreaks(n, levels, [this](int row, int level) {
            Context c = context(row, nullptr, nullptr);
            return l_.groups[static_cast<size_t>(level)].key(c);
        });
        startPage();
        const int first = n > 0 ? 0 : -1;
        place(l_.title, first);
        place(l_.reportHeader, first);
        place(l_.reportHeaderChild, first);
        for (int row = 0; row < n; ++row) {
            const grouping::RowBreak& b = breaks[static_cast<size_t>(row)];
            if (b.opens < levels) {
                keepTogether(b.opens);
                for (int level = b.opens; level < levels; ++level)
                    place(l_.groups[static_cast<size_t>(level)].header, row);
            }
            place(l_.detail, row);
            accumulate(row);
            for (int level = levels - 1; level >= b.closes; --level) {
                place(l_.groups[static_cast<size_t>(level)].footer, row, static_cast<size_t>(level));
                resetSums(static_cast<size_t>(level));
            }
        }
        place(l_.reportFooter, n > 0 ? n - 1 : -1, sumBands_.size() - 1);
        finishPage();
        return std::move(model_);
    }

private:
    static constexpr double kEpsilon = 1e-6;

    void checkHeights() const {
        auto check = [this](const Band& b) {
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
        c.page_ = static_cast<int>(model_.pages.size());
        c.band_ = band;
        c.sums_ = sums;
        return c;
    }

    // The headers opening at a row go to a new page unless they fit together with the first record
    // and, for a linked innermost group, its footer. A block taller than a page is split instead.
    void keepTogether(int opens) {
        double need = l_.detail.height;
        for (size_t level = static_cast<size_t>(opens); level < l_.groups.size(); ++level)
            need += l_.groups[level].header.height;
        if (!l_.groups.empty() && l_.groups.back().linkToFooter)
            need += l_.groups.back().footer.height;
        if (y_ > pageTop() + kEpsilon && y_ + need > limit_ + kEpsilon)
            newPage();
    }

    void accumulate(int row) {
        for (size_t b = 0; b < sumBands_.size(); ++b) {
            const Band& band = *sumBands_[b];
            if (band.sums.empty())
                continue;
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
        p.number = static_cast<int>(model_.pages.size()) + 1;
        model_.pages.push_back(std::move(p));
        y_ = 0;
        if (l_.pageHeader.height > 0) {
            produce(l_.pageHeader, 0, -1, nullptr);
            y_ = l_.pageHeader.height;
        }
    }

    void finishPage() {
        Page& p = model_.pages.back();
        p.bodyBottom = y_;
        const Band& footer = l_.pageFooter;
        if (footer.height > 0)
            produce(footer, model_.body.height() - footer.height, -1, nullptr);
    }

    void newPage() {
        finishPage();
        startPage();
    }

    void place(const Band& band, int row, size_t sumIndex = static_cast<size_t>(-1)) {
        if (band.height <= 0)
            return;
        if (y_ > pageTop() + kEpsilon && y_ + band.height > limit_ + kEpsilon)
            newPage();
        const std::vector<Decimal>* sums = sumIndex < sums_.size() ? &sums_[sumIndex] : nullptr;
        produce(band, y_, row, sums);
        y_ += band.height;
    }

    void produce(const Band& band, double top, int row, const std::vector<Decimal>* sums) {
        Page& page = model_.pages.back();
        const double width = model_.body.width();
        if (band.fill.isValid()) {
            PageItem bg;
            bg.kind = PageItem::Kind::Box;
            bg.band = band.name;
            bg.rect = QRectF(0, top, width, band.height);
            bg.fill = band.fill;
            page.items.push_back(std::move(bg));
        }
        const Context c = context(row, &band, sums);
        const Font bandFont = band.fontSet ? band.font : l_.baseFont;
        for (const Item& item : band.items) {
            PageItem out;
            out.band = band.name;
            out.name = item.name;
            out.rect = item.rect.translated(0, top);
            out.font = item.fontSet ? item.font : bandFont;
            out.align = item.align;
            switch (item.kind) {
            case ItemKind::Box:
                out.kind = PageItem::Kind::Box;
                out.fill = item.fill;
                out.frame = item.frame;
                break;
            case ItemKind::Line: out.kind = PageItem::Kind::Line; break;
            case ItemKind::Label: out.text = item.text; break;
            case ItemKind::Field: out.text = withoutTrailingBlanks(show(c.field(item.text), item)); break;
            case ItemKind::Expr: out.text = show(item.expr(c), item); break;
            }
            if (out.kind == PageItem::Kind::Text)
                alignText(out);
            page.items.push_back(std::move(out));
        }
    }

    QString show(const Value& v, const Item& item) const {
        if (item.numeric || v.isNumber())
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

    void alignText(PageItem& item) const {
        item.textWidth = measurer_.width(item.text, item.font);
        const double spare = item.rect.width() - item.textWidth;
        switch (item.align) {
        case Align::Left: item.textLeft = item.rect.left(); break;
        case Align::Center: item.textLeft = item.rect.left() + spare / 2; break;
        case Align::Right: item.textLeft = item.rect.right() - item.textWidth; break;
        }
    }

    const Layout& l_;
    const RowSource& rows_;
    const TextMeasurer& measurer_;
    QLocale locale_;
    PageModel model_;
    double limit_ = 0;
    double y_ = 0;
    std::vector<const Band*> sumBands_;
    std::vector<std::vector<Decimal>> sums_;
};

PageModel run(const Layout& layout, const RowSource& rows, const TextMeasurer& measurer, const QLocale& locale) {
    return Runner(layout, rows, measurer, locale).run();
}

// ---- the page model -------------------------------------------------------------------------

std::vector<const PageItem*> Page::find(const QString& band, const QString& name) const {
    std::vector<const PageItem*> found;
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
            case PageItem::Kind::Text:
                what = QStringLiteral("text %1%2 @%3 \"%4\"")
                           .arg(QString::number(i.font.pt), i.font.bold ? QStringLiteral("b") : QString(),
                                mm(i.textLeft), i.text);
                break;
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

#pragma once
// A banded report layout as plain data: bands of items placed in millimetres, computed fields as
// C++ callables over the current record. The engine (engine.h) runs a layout over rows into pages.

#include "data/decimal.h"

#include <QColor>
#include <QRectF>
#include <QString>
#include <QVariant>
#include <functional>
#include <vector>

namespace report {

class RowSource;
struct Band;

struct Font {
    double pt = 9;
    bool bold = false;
    bool operator==(const Font&) const = default;
};

enum class Align { Left, Center, Right };

// What a text does when it is wider than its item: no text ever runs into its neighbour.
// Auto: a number shrinks, anything else is cut short with an ellipsis.
// Elide: cut short with "…". Shrink: a smaller font, down to half the size; a number that fits
// not even so shows "###", as a spreadsheet does, rather than wrong digits.
// Wrap: broken into lines at blanks, at most maxLines, the last one cut short; the band grows by
// the extra lines (its other items keep their places).
enum class Fit { Auto, Elide, Shrink, Wrap };
enum class Orientation { Portrait, Landscape };

// A computed value: a number (exact decimal), a text, or nothing (a field of no record).
class Value {
public:
    Value() = default;
    Value(const Decimal& number) : kind_(Kind::Number), number_(number) {}
    Value(int number) : Value(Decimal::fromInt(number)) {}
    Value(long long number) : Value(Decimal::fromInt(number)) {}
    Value(double number) : Value(Decimal::fromDouble(number)) {}
    Value(const QString& text) : kind_(Kind::Text), text_(text) {}
    Value(const char* text) : Value(QString::fromUtf8(text)) {}

    bool isNull() const { return kind_ == Kind::Null; }
    bool isText() const { return kind_ == Kind::Text; }
    bool isNumber() const { return kind_ == Kind::Number; }
    // A text reads as the number it spells (0 when it spells none); nothing reads as 0.
    Decimal number() const;
    // A number reads in its plain form with a point.
    QString text() const;

private:
    enum class Kind { Null, Number, Text };
    Kind kind_ = Kind::Null;
    Decimal number_;
    QString text_;
};

// Decimals kept by a quotient before a mask rounds it for display.
inline constexpr int kQuotientDecimals = 12;

// '+' joins two texts and adds anything else as numbers; the others work on numbers.
Value operator+(const Value& a, const Value& b);
Value operator-(const Value& a, const Value& b);
Value operator*(const Value& a, const Value& b);
// A zero divisor throws std::domain_error; say divOrZero where a zero divisor is expected.
Value operator/(const Value& a, const Value& b);
Value divOrZero(const Value& a, const Value& b);
// The number as text in the engine's general format (STR of a report expression).
QString STR(const Value& number);

// What a computed item sees while its band is produced.
class Context {
public:
    // The current record's field (NULL and a missing record read as nothing, i.e. 0 or "").
    Value field(const QString& name) const;
    Decimal num(const QString& name) const { return field(name).number(); }
    QString text(const QString& name) const { return field(name).text(); }
    long long integer(const QString& name) const;
    // A running sum declared on the band being produced (see Band::sum).
    Value sum(const QString& name) const;
    int page() const { return page_; }
    bool hasRecord() const { return row_ >= 0; }
    int row() const { return row_; }

private:
    friend class Runner;
    const RowSource* rows_ = nullptr;
    int row_ = -1;
    int page_ = 1;
    const Band* band_ = nullptr;
    const std::vector<Decimal>* sums_ = nullptr;
};

using Expr = std::function<Value(const Context&)>;

enum class ItemKind { Label, Field, Expr, Box, Line };

// One thing on a band. The rectangle is relative to the band's top-left corner, in millimetres;
// a line runs along its rectangle's top edge.
struct Item {
    ItemKind kind = ItemKind::Label;
    QString name;
    QRectF rect;
    QString text;         // a label's caption, a field's name
    Expr expr;            // a computed item's expression
    bool numeric = false; // a field shown as a number (masks imply it)
    QString mask;         // "#0", "#0.00", "#0.000"; empty: the general number format
    Align align = Align::Left;
    Font font;
    bool fontSet = false; // otherwise the band's font
    QColor fill;          // a box's fill; invalid: none
    bool frame = false;   // a box's frame
    Fit fit = Fit::Auto;
    int maxLines = 1; // with Fit::Wrap

    Item& left() {
        align = Align::Left;
        return *this;
    }
    Item& center() {
        align = Align::Center;
        return *this;
    }
    Item& right() {
        align = Align::Right;
        return *this;
    }
    Item& withMask(const QString& m) {
        mask = m;
        numeric = true;
        return *this;
    }
    Item& number() {
        numeric = true;
        return *this;
    }
    Item& size(double pt) {
        font.pt = pt;
        fontSet = true;
        return *this;
    }
    Item& bold(bool on = true) {
        font.bold = on;
        fontSet = true;
        return *this;
    }
    Item& wrap(int lines) {
        fit = Fit::Wrap;
        maxLines = lines;
        return *this;
    }
};

Item label(const QString& name, const QRectF& rect, const QString& caption);
Item field(const QString& name, const QRectF& rect, const QString& fieldName);
Item expr(const QString& name, const QRectF& rect, Expr expression);
Item box(const QString& name, const QRectF& rect, const QColor& fill, bool frame);
Item line(const QString& name, double x, double y, double width);

// A running sum: the per-record value, added for every detail record produced since the band's
// last reset.
struct Sum {
    QString name;
    Expr perRecord;
};

struct Band {
    QString name;
    double height = 0; // millimetres; a band of height 0 is not produced
    QColor fill;       // the band's background over the full width; invalid: none
    Font font;         // font of items that set none
    bool fontSet = false;
    std::vector<Item> items;
    std::vector<Sum> sums;

    Band() = default;
    Band(const QString& n, double h) : name(n), height(h) {}
    Band& add(Item item) {
        items.push_back(std::move(item));
        return *this;
    }
    Band& sum(const QString& sumName, Expr perRecord) {
        sums.push_back({sumName, std::move(perRecord)});
        return *this;
    }
    // sum(field): the sum of a numeric field, named after the field.
    Band& sumOf(const QString& fieldName);
    Band& withFill(const QColor& c) {
        fill = c;
        return *this;
    }
    Band& withFont(double pt, bool bold = false) {
        font = {pt, bold};
        fontSet = true;
        return *this;
    }
};

// A group band pair on a key. The header is produced when the key (or an outer group's key) changes;
// the footer after the group's last record, and its sums restart after it.
struct Group {
    QString name;
    std::function<QString(const Context&)> key;
    Band header;
    Band footer;
    // Keep the header with its first record and its footer: when they would not fit in the space left
    // on the page, the header moves to the next page.
    bool linkToFooter = false;
};

// Bands in print order: title (first page), report header and its child (once, at the start), group
// headers outer first, detail, group footers inner first, report footer (the report header's footer,
// once at the end; its sums never restart), and the page footer at the bottom of every page.
struct Layout {
    QString name;
    // What the user calls the report, its period included ("Отчет по работникам с ... по ...");
    // the preview window's title and the name proposed for a saved PDF. Empty: the name.
    QString documentTitle;
    Orientation orientation = Orientation::Portrait;
    QSizeF paper{210, 297}; // portrait A4 in millimetres; landscape swaps it
    double margin = 10;     // on all four sides
    QString fontFamily = QStringLiteral("Arial");
    Font baseFont;
    Band title;
    Band reportHeader;
    Band reportHeaderChild;
    std::vector<Group> groups;
    Band detail;
    Band reportFooter;
    // Produced at the top of every page, above everything else (column titles that repeat).
    Band pageHeader;
    Band pageFooter;

    // Paper size as oriented, and the printable body inside the margins.
    QSizeF orientedPaper() const;
    QSizeF body() const;
};

// 2 screen pixels at 96 dpi, the spacer band under a report header.
inline constexpr double kTwoPixels = 2 * 25.4 / 96;

} // namespace report

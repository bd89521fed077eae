#pragma once
// Runs a layout over rows into a page model. Group keys, running sums and their resets, masks and
// page breaks are all decided here; the painter only draws what this produced.

#include "reports/engine/layout.h"
#include "reports/engine/page_model.h"

#include <QHash>
#include <QLocale>
#include <QStringList>
#include <QVariant>
#include <functional>
#include <vector>

class Dataset;

namespace report {

// The rows a report runs over, in order.
class RowSource {
public:
    virtual ~RowSource() = default;
    virtual int rowCount() const = 0;
    // Whether the row exists. The run asks for the rows in order and reads only the row it stands
    // on and the one after, so a source reading as it goes may forget the rows before.
    virtual bool reach(int row) const { return row < rowCount(); }
    // Column of a field (case-insensitive); -1 when there is none.
    virtual int columnOf(const QString& field) const = 0;
    virtual QVariant value(int row, int column) const = 0;
};

// The visible rows of an open dataset (its client filter applies).
class DatasetRows : public RowSource {
public:
    explicit DatasetRows(const Dataset& dataset) : ds_(dataset) {}
    int rowCount() const override;
    int columnOf(const QString& field) const override;
    QVariant value(int row, int column) const override;

private:
    const Dataset& ds_;
};

// Rows held in memory (tests, and reports built from computed rows).
class TableRows : public RowSource {
public:
    explicit TableRows(const QStringList& fields);
    TableRows& add(const QVariantList& row);
    int rowCount() const override { return static_cast<int>(rows_.size()); }
    int columnOf(const QString& field) const override { return index_.value(field.toLower(), -1); }
    QVariant value(int row, int column) const override { return rows_[static_cast<size_t>(row)].value(column); }

private:
    QHash<QString, int> index_;
    std::vector<QVariantList> rows_;
};

// Text widths on the output device, in millimetres.
class TextMeasurer {
public:
    virtual ~TextMeasurer() = default;
    virtual double width(const QString& text, const Font& font) const = 0;
    // Distance between the lines of a wrapped text.
    virtual double lineHeight(const Font& font) const = 0;
};

// A measurer independent of fonts and devices, for tests: every character is 0.2 mm per point wide
// (0.22 in bold); lines are 0.4 mm per point apart.
class FixedTextMeasurer : public TextMeasurer {
public:
    double width(const QString& text, const Font& font) const override;
    double lineHeight(const Font& font) const override;
};

// Runs the layout. The locale gives the decimal separator of the numbers shown. Throws
// std::invalid_argument for a layout whose bands cannot fit on a page.
PageModel run(const Layout& layout, const RowSource& rows, const TextMeasurer& measurer,
              const QLocale& locale = QLocale());

// Receives each page as soon as it is complete, with the model's geometry (its pages stay empty).
using PageSink = std::function<void(const PageModel& model, const Page& page)>;
// The same run, handing every page to the sink instead of keeping it, so a report of thousands of
// pages holds one page at a time. Returns the number of pages produced.
int run(const Layout& layout, const RowSource& rows, const TextMeasurer& measurer, const QLocale& locale,
        const PageSink& sink);

// A number as a report item shows it: with a mask "#0", "#0.00", "#0.000" (halves away from zero,
// as the database rounds), or without one in the general format (up to 15 significant digits, no
// trailing zeros); the locale's decimal separator, no grouping.
QString formatNumber(const Decimal& value, const QString& mask, const QLocale& locale = QLocale());

} // namespace report

#pragma once
// The pages a report run produces: positioned texts, boxes and lines, in millimetres from the
// top-left corner of the printable body (inside the margins). Tests read them; the painter draws them.

#include "reports/engine/layout.h"

#include <QColor>
#include <QRectF>
#include <QSizeF>
#include <QString>
#include <vector>

namespace report {

// One line of a text item: its offset from the item's top and where it begins, in millimetres.
struct TextLine {
    QString text;
    double top = 0;
    double left = 0;
    double width = 0;
};

struct PageItem {
    enum class Kind { Text, Box, Line };
    Kind kind = Kind::Text;
    QString band; // the band's name
    QString name; // the item's name ("" for a band's background)
    QRectF rect;  // where the item was placed
    QString text; // as shown: cut short where it did not fit, its lines joined by '\n'
    Font font;    // as shown: smaller than the item's where a number was shrunk to fit
    Align align = Align::Left;
    double textLeft = 0; // where the (first line of the) text begins, aligned on the device's widths
    double textWidth = 0;
    std::vector<TextLine> lines; // every line of a text, the first one included
    QColor fill;                 // a box's fill; invalid: none
    bool frame = false;
};

struct Page {
    int number = 1;
    std::vector<PageItem> items;
    // Texts of a band's item on this page, in order.
    std::vector<const PageItem*> find(const QString& band, const QString& name = {}) const;
    // Bottom edge of the lowest band placed above the page footer.
    double bodyBottom = 0;
};

struct PageModel {
    QString fontFamily;
    Orientation orientation = Orientation::Portrait;
    QSizeF paper; // oriented, millimetres
    double margin = 10;
    QSizeF body; // inside the margins
    std::vector<Page> pages;

    // Every text of a band's item (all items of the band when name is empty), page by page.
    std::vector<const PageItem*> find(const QString& band, const QString& name = {}) const;
    // Texts of find(), in order.
    QStringList texts(const QString& band, const QString& name = {}) const;
    // One line per item: page, band, item, position and size to 0.1 mm, font, text or fill. This is
    // the form reviewed reference files of whole reports take.
    QString dump() const;
};

} // namespace report

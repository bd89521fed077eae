#pragma once
// Draws page models: the one painter behind the print preview and the PDF files.

#include "reports/engine/engine.h"

#include <QFontMetricsF>
#include <QHash>
#include <QPageLayout>
#include <QString>
#include <functional>
#include <memory>
#include <vector>

class QPainter;
class QPagedPaintDevice;
class QPaintDevice;

namespace report {

// Text widths on a paint device (a printer, a PDF writer), so pages are laid out on the metrics of
// the device they are drawn on, not the screen's.
class DeviceTextMeasurer : public TextMeasurer {
public:
    DeviceTextMeasurer(QPaintDevice& device, const QString& family);
    double width(const QString& text, const Font& font) const override;
    double lineHeight(const Font& font) const override;

private:
    struct Measured {
        Font font;
        std::unique_ptr<QFontMetricsF> metrics;
        // A report measures the same names and numbers over and over, each several times while
        // fitting it: widths already measured in this font.
        QHash<QString, double> widths;
    };
    Measured& metricsOf(const Font& font) const;
    QPaintDevice& device_;
    QString family_;
    // Each font used so far: a report measures many thousands of texts in few fonts.
    mutable std::vector<std::unique_ptr<Measured>> metrics_;
};

// A4 in the layout's orientation with its margins.
QPageLayout pageLayoutOf(const Layout& layout);
QPageLayout pageLayoutOf(const PageModel& model);

// Draws pages one after another on one painter, keeping for the whole document what is costly to
// make again for every text: the fonts resolved on the device and, on a PDF, the glyphs of each
// distinct text (a report shows the same names and numbers thousands of times).
class PagePainter {
public:
    explicit PagePainter(QPainter& painter);
    ~PagePainter();
    PagePainter(const PagePainter&) = delete;
    PagePainter& operator=(const PagePainter&) = delete;
    // The painter is open on a paged device whose page layout is pageLayoutOf(model), its origin
    // at the top-left corner inside the margins.
    void paint(const PageModel& model, const Page& page);

private:
    struct DeviceFont;
    DeviceFont& fontOf(const QString& family, const Font& font);
    void drawLine(DeviceFont& font, const QPointF& baseline, const QString& text);
    QPainter& painter_;
    bool glyphRuns_ = false;
    std::vector<std::unique_ptr<DeviceFont>> fonts_;
};

// Draws one page; the painter is open on a paged device whose page layout is pageLayoutOf(model),
// its origin at the top-left corner inside the margins.
void paintPage(QPainter& painter, const PageModel& model, int pageIndex);
void paintPage(QPainter& painter, const PageModel& model, const Page& page);
// Draws every page, starting a new device page between them.
void paintPages(QPainter& painter, QPagedPaintDevice& device, const PageModel& model);

// Lays the report out on a PDF writer's metrics and writes it to the file. Returns the page model
// drawn; throws std::runtime_error when the file cannot be written.
PageModel writePdf(const QString& path, const Layout& layout,
                   const std::function<PageModel(const TextMeasurer&)>& prepare);

// The same file, each page drawn as soon as the run hands it over and then dropped, so a report of
// thousands of pages does not hold them all (what the commands without windows write). The run
// gets the measurer and the sink to pass on to report::run; returns the number of pages written.
int streamPdf(const QString& path, const Layout& layout,
              const std::function<int(const TextMeasurer&, const PageSink&)>& run);

} // namespace report

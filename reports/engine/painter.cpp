/*
 * Measures and draws report pages on a paint device. DeviceTextMeasurer gives text widths and line
 * heights in millimetres, taken from the metrics of the same device the pages are later drawn on;
 * it keeps metrics per font and widths per text. PagePainter walks a page's items in order and
 * draws boxes, rules and text lines, turning millimetres into device units through the logical
 * DPI. writePdf lays the whole model out with the measurer before the painter is opened. streamPdf
 * opens the painter first and paints each page as soon as the run's sink receives it. Both start a
 * new device page before every page except the first, and both throw std::runtime_error when
 * painting cannot begin or the file is missing afterwards.
 */
#include "reports/engine/painter.h"

#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QGlyphRun>
#include <QPagedPaintDevice>
#include <QPaintEngine>
#include <QPainter>
#include <QPdfWriter>
#include <QTextLayout>
#include <stdexcept>

namespace report {

namespace {
// The point size and weight come from the report font and the family from the layout; the
// sans-serif hint guides substitution when that family is not installed.
QFont qtFont(const QString& family, const Font& f) {
    QFont font(family);
    font.setPointSizeF(f.pt);
    font.setBold(f.bold);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

// Pen width for frames and rules; paint scales it to device units with the horizontal DPI.
constexpr double kLineWidthMm = 0.2;

// Texts remembered per font. Names and round numbers repeat page after page; a year's report also
// holds tens of thousands of amounts seen once, so past this many a font's texts start over rather
// than growing with the report.
constexpr qsizetype kRememberedTexts = 512;
} // namespace

DeviceTextMeasurer::DeviceTextMeasurer(QPaintDevice& device, const QString& family)
    : device_(device), family_(family) {}

// A linear search over the fonts met so far, which stays short because a report uses few fonts.
// Each entry is held through unique_ptr, so a returned reference stays valid when the vector
// grows.
DeviceTextMeasurer::Measured& DeviceTextMeasurer::metricsOf(const Font& font) const {
    for (const auto& m : metrics_)
        if (m->font == font)
            return *m;
    auto m = std::make_unique<Measured>();
    m->font = font;
    // The metrics are bound to the device, so they follow its logical DPI and not the screen's.
    m->metrics = std::make_unique<QFontMetricsF>(qtFont(family_, font), &device_);
    metrics_.push_back(std::move(m));
    return *metrics_.back();
}

double DeviceTextMeasurer::width(const QString& text, const Font& font) const {
    Measured& m = metricsOf(font);
    if (const auto known = m.widths.constFind(text); known != m.widths.cend())
        return *known;
    // When the limit is reached the whole table is emptied rather than trimmed, and the texts that
    // follow fill it again from nothing.
    if (m.widths.size() >= kRememberedTexts)
        m.widths.clear();
    // The advance in device units is converted to millimetres: at 1200 dpi an advance of 600 units
    // gives 600 × 25.4 / 1200 = 12.7 mm.
    const double w = m.metrics->horizontalAdvance(text) * 25.4 / device_.logicalDpiX();
    m.widths.insert(text, w);
    return w;
}

// The font's line spacing is converted with the vertical DPI, unlike widths, which use the
// horizontal one.
double DeviceTextMeasurer::lineHeight(const Font& font) const {
    return metricsOf(font).metrics->lineSpacing() * 25.4 / device_.logicalDpiY();
}

// Always A4, with the same margin in millimetres on all four sides.
static QPageLayout pageLayout(Orientation o, double margin) {
    return QPageLayout(QPageSize(QPageSize::A4),
                       o == Orientation::Portrait ? QPageLayout::Portrait : QPageLayout::Landscape,
                       QMarginsF(margin, margin, margin, margin), QPageLayout::Millimeter);
}

QPageLayout pageLayoutOf(const Layout& layout) { return pageLayout(layout.orientation, layout.margin); }
QPageLayout pageLayoutOf(const PageModel& model) { return pageLayout(model.orientation, model.margin); }

// The index is not checked; it must lie within model.pages.
void paintPage(QPainter& painter, const PageModel& model, int pageIndex) {
    paintPage(painter, model, model.pages[static_cast<size_t>(pageIndex)]);
}

// A font as the painter draws it on its device, and on a PDF the glyphs of the texts drawn in it
// so far, each run placed from the text's baseline.
struct PagePainter::DeviceFont {
    QString family;
    Font font;
    QFont qfont;
    double ascent = 0;
    QHash<QString, QList<QGlyphRun>> runs;
};

// glyphRuns_ stays false when the painter has no paint engine.
PagePainter::PagePainter(QPainter& painter)
    : painter_(painter),
      // A PDF takes glyphs as they are given; other devices (the print preview records what is
      // drawn to replay it) are handed the texts themselves.
      glyphRuns_(painter.paintEngine() && painter.paintEngine()->type() == QPaintEngine::Pdf) {}

PagePainter::~PagePainter() = default;

// Fonts are keyed on both family and font, because a painter can be handed models with different
// families.
PagePainter::DeviceFont& PagePainter::fontOf(const QString& family, const Font& font) {
    for (const auto& f : fonts_)
        if (f->font == font && f->family == family)
            return *f;
    auto f = std::make_unique<DeviceFont>();
    f->family = family;
    f->font = font;
    const QFont requested = qtFont(family, font);
    // As the painter resolves it for its device, so that texts are shaped as it would shape them.
    painter_.setFont(requested);
    f->qfont = painter_.font();
    // The ascent is taken from the requested font on the device; paint adds it to each line's top
    // to get its baseline.
    f->ascent = QFontMetricsF(requested, painter_.device()).ascent();
    fonts_.push_back(std::move(f));
    return *fonts_.back();
}

void PagePainter::drawLine(DeviceFont& font, const QPointF& baseline, const QString& text) {
    if (!glyphRuns_) {
        painter_.setFont(font.qfont);
        painter_.drawText(baseline, text);
        return;
    }
    // Glyph runs are shaped once for each distinct text in this font and then reused every time
    // that text is drawn again.
    auto known = font.runs.constFind(text);
    if (known == font.runs.cend()) {
        if (font.runs.size() >= kRememberedTexts)
            font.runs.clear();
        // The text is shaped on a single line without wrapping, in the painter's layout direction
        // and on the device's metrics.
        QTextLayout layout(text, font.qfont, painter_.device());
        QTextOption option;
        option.setWrapMode(QTextOption::NoWrap);
        option.setTextDirection(painter_.layoutDirection());
        layout.setTextOption(option);
        layout.beginLayout();
        QTextLine line = layout.createLine();
        layout.endLayout();
        // When no valid line is produced, an empty list is stored and nothing is drawn for this
        // text.
        QList<QGlyphRun> runs = line.isValid() ? line.glyphRuns() : QList<QGlyphRun>();
        for (QGlyphRun& run : runs) {
            QList<QPointF> positions = run.positions();
            // The layout places glyphs from the line's top; moving them up by the line's ascent
            // makes them relative to the baseline, so a stored run can be drawn at any baseline.
            for (QPointF& p : positions)
                p.ry() -= line.ascent();
            run.setPositions(positions);
        }
        known = font.runs.insert(text, runs);
    }
    // Glyphs are placed on a grid of 1/64 device units: the origin is cut down to it first, as
    // drawing the text does, so that every glyph lands exactly where drawing the text puts it.
    auto onGrid = [](double v) { return static_cast<int>(v * 64) / 64.0; };
    // For example, 10.3 device units becomes 10.3 × 64 = 659.2, cut to 659, which is 10.296875.
    const QPointF origin(onGrid(baseline.x()), onGrid(baseline.y()));
    for (const QGlyphRun& run : *known)
        painter_.drawGlyphRun(origin, run);
}

// Items are drawn in their order on the page, so a later item covers an earlier one.
void PagePainter::paint(const PageModel& model, const Page& page) {
    QPainter& painter = painter_;
    QPaintDevice* device = painter.device();
    const double sx = device->logicalDpiX() / 25.4;
    const double sy = device->logicalDpiY() / 25.4;
    // The rectangle is scaled from the painter's own origin; the caller must already have moved
    // that origin inside the margins.
    auto dev = [&](const QRectF& r) { return QRectF(r.left() * sx, r.top() * sy, r.width() * sx, r.height() * sy); };
    QPen pen(Qt::black);
    pen.setWidthF(kLineWidthMm * sx);
    // save and restore keep the caller's pen, brush and font unchanged across the page.
    painter.save();
    for (const PageItem& item : page.items) {
        switch (item.kind) {
        case PageItem::Kind::Box:
            painter.setPen(item.frame ? pen : QPen(Qt::NoPen));
            painter.setBrush(item.fill.isValid() ? QBrush(item.fill) : QBrush(Qt::NoBrush));
            // The frame and the fill are independent, so a box can have one, both or neither.
            painter.drawRect(dev(item.rect));
            break;
        case PageItem::Kind::Line:
            painter.setPen(pen);
            // A line is always horizontal along the top edge of its rect, from left to right; the
            // rect's height is ignored.
            painter.drawLine(QPointF(item.rect.left() * sx, item.rect.top() * sy),
                             QPointF(item.rect.right() * sx, item.rect.top() * sy));
            break;
        case PageItem::Kind::Text: {
            // An empty text is skipped before its font is resolved, so it adds no entry to fonts_.
            if (item.text.isEmpty())
                break;
            DeviceFont& font = fontOf(model.fontFamily, item.font);
            painter.setPen(Qt::black);
            for (const TextLine& line : item.lines)
                drawLine(font, QPointF(line.left * sx, (item.rect.top() + line.top) * sy + font.ascent), line.text);
            break;
        }
        }
    }
    painter.restore();
}

// A new PagePainter is made for each call, so no fonts or glyph runs carry over between pages
// drawn this way.
void paintPage(QPainter& painter, const PageModel& model, const Page& page) { PagePainter(painter).paint(model, page); }

// A single PagePainter keeps its fonts and glyph runs across every page of the document.
void paintPages(QPainter& painter, QPagedPaintDevice& device, const PageModel& model) {
    PagePainter pages(painter);
    for (size_t i = 0; i < model.pages.size(); ++i) {
        if (i > 0)
            device.newPage();
        pages.paint(model, model.pages[i]);
    }
}

PageModel writePdf(const QString& path, const Layout& layout,
                   const std::function<PageModel(const TextMeasurer&)>& prepare) {
    QPdfWriter writer(path);
    writer.setPageLayout(pageLayoutOf(layout));
    writer.setCreator(QStringLiteral("Tabel"));
    writer.setTitle(layout.name);
    const DeviceTextMeasurer measurer(writer, layout.fontFamily);
    // The model is laid out before the painter begins, using the writer's metrics through the
    // measurer.
    PageModel model = prepare(measurer);
    QPainter painter;
    if (!painter.begin(&writer))
        throw std::runtime_error("не удалось записать файл PDF " + path.toStdString());
    paintPages(painter, writer, model);
    painter.end();
    // The file's existence afterwards is the only sign taken that the PDF was written.
    if (!QFile::exists(path))
        throw std::runtime_error("не удалось записать файл PDF " + path.toStdString());
    return model;
}

int streamPdf(const QString& path, const Layout& layout,
              const std::function<int(const TextMeasurer&, const PageSink&)>& run) {
    QPdfWriter writer(path);
    writer.setPageLayout(pageLayoutOf(layout));
    writer.setCreator(QStringLiteral("Tabel"));
    writer.setTitle(layout.name);
    const DeviceTextMeasurer measurer(writer, layout.fontFamily);
    QPainter painter;
    if (!painter.begin(&writer))
        throw std::runtime_error("не удалось записать файл PDF " + path.toStdString());
    PagePainter pagePainter(painter);
    int painted = 0;
    // The sink counts pages as it paints them and starts a new device page before every page
    // except the first.
    const int pages = run(measurer, [&](const PageModel& model, const Page& page) {
        if (painted++ > 0)
            writer.newPage();
        pagePainter.paint(model, page);
    });
    painter.end();
    // A run whose returned page count differs from the number of pages it handed to the sink is
    // treated as a failed write.
    if (!QFile::exists(path) || pages != painted)
        throw std::runtime_error("не удалось записать файл PDF " + path.toStdString());
    return pages;
}

} // namespace report

#include "reports/engine/painter.h"

#include <QFile>
#include <QFont>
#include <QFontMetricsF>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPdfWriter>
#include <stdexcept>

namespace report {

namespace {
QFont qtFont(const QString& family, const Font& f) {
    QFont font(family);
    font.setPointSizeF(f.pt);
    font.setBold(f.bold);
    font.setStyleHint(QFont::SansSerif);
    return font;
}

constexpr double kLineWidthMm = 0.2;
} // namespace

DeviceTextMeasurer::DeviceTextMeasurer(QPaintDevice& device, const QString& family)
    : device_(device), family_(family) {}

const QFontMetricsF& DeviceTextMeasurer::metricsOf(const Font& font) const {
    for (const auto& [f, m] : metrics_)
        if (f == font)
            return *m;
    metrics_.emplace_back(font, std::make_unique<QFontMetricsF>(qtFont(family_, font), &device_));
    return *metrics_.back().second;
}

double DeviceTextMeasurer::width(const QString& text, const Font& font) const {
    return metricsOf(font).horizontalAdvance(text) * 25.4 / device_.logicalDpiX();
}

double DeviceTextMeasurer::lineHeight(const Font& font) const {
    return metricsOf(font).lineSpacing() * 25.4 / device_.logicalDpiY();
}

static QPageLayout pageLayout(Orientation o, double margin) {
    return QPageLayout(QPageSize(QPageSize::A4),
                       o == Orientation::Portrait ? QPageLayout::Portrait : QPageLayout::Landscape,
                       QMarginsF(margin, margin, margin, margin), QPageLayout::Millimeter);
}

QPageLayout pageLayoutOf(const Layout& layout) { return pageLayout(layout.orientation, layout.margin); }
QPageLayout pageLayoutOf(const PageModel& model) { return pageLayout(model.orientation, model.margin); }

void paintPage(QPainter& painter, const PageModel& model, int pageIndex) {
    paintPage(painter, model, model.pages[static_cast<size_t>(pageIndex)]);
}

void paintPage(QPainter& painter, const PageModel& model, const Page& page) {
    QPaintDevice* device = painter.device();
    const double sx = device->logicalDpiX() / 25.4;
    const double sy = device->logicalDpiY() / 25.4;
    auto dev = [&](const QRectF& r) { return QRectF(r.left() * sx, r.top() * sy, r.width() * sx, r.height() * sy); };
    QPen pen(Qt::black);
    pen.setWidthF(kLineWidthMm * sx);
    painter.save();
    for (const PageItem& item : page.items) {
        switch (item.kind) {
        case PageItem::Kind::Box:
            painter.setPen(item.frame ? pen : QPen(Qt::NoPen));
            painter.setBrush(item.fill.isValid() ? QBrush(item.fill) : QBrush(Qt::NoBrush));
            painter.drawRect(dev(item.rect));
            break;
        case PageItem::Kind::Line:
            painter.setPen(pen);
            painter.drawLine(QPointF(item.rect.left() * sx, item.rect.top() * sy),
                             QPointF(item.rect.right() * sx, item.rect.top() * sy));
            break;
        case PageItem::Kind::Text: {
            if (item.text.isEmpty())
                break;
            const QFont font = qtFont(model.fontFamily, item.font);
            painter.setFont(font);
            painter.setPen(Qt::black);
            const QFontMetricsF metrics(font, device);
            for (const TextLine& line : item.lines)
                painter.drawText(QPointF(line.left * sx, (item.rect.top() + line.top) * sy + metrics.ascent()),
                                 line.text);
            break;
        }
        }
    }
    painter.restore();
}

void paintPages(QPainter& painter, QPagedPaintDevice& device, const PageModel& model) {
    for (int i = 0; i < static_cast<int>(model.pages.size()); ++i) {
        if (i > 0)
            device.newPage();
        paintPage(painter, model, i);
    }
}

PageModel writePdf(const QString& path, const Layout& layout,
                   const std::function<PageModel(const TextMeasurer&)>& prepare) {
    QPdfWriter writer(path);
    writer.setPageLayout(pageLayoutOf(layout));
    writer.setCreator(QStringLiteral("Tabel"));
    writer.setTitle(layout.name);
    const DeviceTextMeasurer measurer(writer, layout.fontFamily);
    PageModel model = prepare(measurer);
    QPainter painter;
    if (!painter.begin(&writer))
        throw std::runtime_error("не удалось записать файл PDF " + path.toStdString());
    paintPages(painter, writer, model);
    painter.end();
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
    int painted = 0;
    const int pages = run(measurer, [&](const PageModel& model, const Page& page) {
        if (painted++ > 0)
            writer.newPage();
        paintPage(painter, model, page);
    });
    painter.end();
    if (!QFile::exists(path) || pages != painted)
        throw std::runtime_error("не удалось записать файл PDF " + path.toStdString());
    return pages;
}

} // namespace report

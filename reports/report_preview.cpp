#include "reports/report_preview.h"

#include "reports/engine/painter.h"

#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTimer>

ReportPreview::~ReportPreview() = default;

void QtReportPreview::show(const report::Layout& layout,
                           const std::function<report::PageModel(const report::TextMeasurer&)>& prepare) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(report::pageLayoutOf(layout));
    printer.setDocName(layout.name);
    QPrintPreviewDialog dialog(&printer, parent_);
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&](QPrinter* target) {
        // Pages are laid out on the metrics of the device they go to: the preview's printer, or the
        // one the user chose to print on.
        const report::DeviceTextMeasurer measurer(*target, layout.fontFamily);
        const report::PageModel model = prepare(measurer);
        QPainter painter(target);
        report::paintPages(painter, *target, model);
    });
    dialog.setWindowState(Qt::WindowMaximized);
    auto fitWidth = [&dialog] {
        if (auto* preview = dialog.findChild<QPrintPreviewWidget*>())
            preview->fitToWidth();
    };
    fitWidth();
    QTimer::singleShot(0, &dialog, fitWidth);
    dialog.exec();
}

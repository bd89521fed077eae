#include "reports/report_preview.h"

#include "reports/engine/painter.h"

#include <QPainter>
#include <QPrintPreviewDialog>
#include <QPrintPreviewWidget>
#include <QPrinter>
#include <QTimer>

ReportPreview::~ReportPreview() = default;

QString pdfFileNameOf(const QString& title) {
    QString name = title;
    // Characters a file name cannot hold, or that desktops read as folders or drives.
    for (QChar c : {u'/', u'\\', u':', u'*', u'?', u'"', u'<', u'>', u'|'})
        name.replace(c, u'-');
    while (name.endsWith(u'.') || name.endsWith(u' '))
        name.chop(1);
    // The print dialog proposes the document's name as the file name, taking what follows its
    // last dot as an extension to replace: the name keeps its own ".pdf" so that the dates in it
    // stay whole.
    return (name.isEmpty() ? QStringLiteral("report") : name) + QStringLiteral(".pdf");
}

void QtReportPreview::show(const report::Layout& layout,
                           const std::function<report::PageModel(const report::TextMeasurer&)>& prepare) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setPageLayout(report::pageLayoutOf(layout));
    const QString title = layout.documentTitle.isEmpty() ? layout.name : layout.documentTitle;
    printer.setDocName(pdfFileNameOf(title));
    QPrintPreviewDialog dialog(&printer, parent_);
    dialog.setWindowTitle(title);
    QObject::connect(&dialog, &QPrintPreviewDialog::paintRequested, &dialog, [&](QPrinter* target) {
        // Pages are laid out on the metrics of the device they go to: the preview's printer, or the
        // one the user chose to print on.
        const report::DeviceTextMeasurer measurer(*target, layout.fontFamily);
        const report::PageModel model = prepare(measurer);
        QPainter painter(target);
        report::paintPages(painter, *target, model);
    });
    dialog.setWindowState(Qt::WindowMaximized);
    // The whole first page, from its top, whatever the screen's size.
    auto fitPage = [&dialog] {
        if (auto* preview = dialog.findChild<QPrintPreviewWidget*>()) {
            preview->fitInView();
            preview->setCurrentPage(1);
        }
    };
    fitPage();
    QTimer::singleShot(0, &dialog, fitPage);
    dialog.exec();
}

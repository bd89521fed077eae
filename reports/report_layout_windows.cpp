/*
 * Ties each report kind to a hidden widget that builds its ReportLayout on the DataModule6
 * connection and shows it in a print preview. previewPeriod runs the steps in a fixed order: close
 * the dataset, bind the period, set the product-kind filter, reopen it, set the title, preview,
 * and close it again.
 */
#include "reports/report_layout_windows.h"

#include "app/data_module.h"
#include "app/forms.h"
#include "reports/report_preview.h"

#include <QScopeGuard>

ReportLayoutWindow::ReportLayoutWindow(Forms& forms, const QString& name, ReportKind kind)
    : forms_(forms), layout_(forms.DataModule6->ADO_DB, kind) {
    setObjectName(name);
}

void ReportLayoutWindow::Preview() {
    QtReportPreview dialogPreview(window());
    // A preview set in the shared services takes the place of the local dialog, which is then
    // built but never shown.
    ReportPreview& preview = forms_.services.reportPreview ? *forms_.services.reportPreview : dialogPreview;
    preview.show(layout_.layout(), [this](const report::TextMeasurer& measurer) { return layout_.prepare(measurer); });
}

void ReportLayoutWindow::previewPeriod(const QDate& from, const QDate& to, int kindIndex) {
    Dataset& ds = dataset();
    ds.close();
    setPeriodParams(ds, from, to);
    applyProductKindFilter(ds, kindIndex);
    ds.open();
    QRLabel1 = reportTitle(layout_.kind(), from, to);
    // The guard closes the dataset after the preview, even when the preview throws.
    const auto closeAfter = qScopeGuard([&ds] { ds.close(); });
    Preview();
}

TForm16::TForm16(Forms& forms)
    : ReportLayoutWindow(forms, QStringLiteral("TForm16"), ReportKind::WorkerSummary), t_Report(dataset()) {}
TForm17::TForm17(Forms& forms)
    : ReportLayoutWindow(forms, QStringLiteral("TForm17"), ReportKind::ProductSummary), t_Report(dataset()) {}
TForm20::TForm20(Forms& forms)
    : ReportLayoutWindow(forms, QStringLiteral("TForm20"), ReportKind::WorkerDetail), w_Report(dataset()) {}
TForm21::TForm21(Forms& forms)
    : ReportLayoutWindow(forms, QStringLiteral("TForm21"), ReportKind::ProductDetail), i_Report(dataset()) {}

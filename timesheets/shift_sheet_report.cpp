/*
 * Holds the month totals dataset for the time sheet by shifts and prints it through a preview
 * built from shiftSheetLayout.
 */
#include "timesheets/shift_sheet_report.h"

#include "app/data_module.h"
#include "app/forms.h"
#include "data/dataset.h"
#include "reports/engine/engine.h"
#include "reports/engine/layout.h"
#include "reports/report_preview.h"
#include "timesheets/shift_sheet.h"

TForm15::TForm15(Forms& forms) : forms_(forms) {
    setObjectName(QStringLiteral("TForm15"));
    // The dataset is only created here; callers set its parameters and open it before a print or
    // an export.
    H_Tabel = std::make_unique<Dataset>(forms.DataModule6->ADO_DB, QStringLiteral("H_Tabel"), monthTotalsSql());
}

TForm15::~TForm15() = default;

void TForm15::Preview() {
    const report::Layout layout = shiftSheetLayout(QRLabel33);
    const report::DatasetRows rows(*H_Tabel);
    QtReportPreview dialog(this);
    // A preview service set on the forms takes precedence, else the local dialog is used. The
    // layout and rows are captured by reference, so the run must happen before Preview returns.
    ReportPreview& preview = forms_.services.reportPreview ? *forms_.services.reportPreview : dialog;
    preview.show(layout, [&](const report::TextMeasurer& m) { return report::run(layout, rows, m); });
}

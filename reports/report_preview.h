#pragma once
// Showing a report's print preview. The window asks for it through this interface, so tests take
// the prepared pages instead of a preview that waits for the user.

#include "reports/engine/engine.h"

#include <functional>

class QString;
class QWidget;

// The file name a saved PDF of a report is proposed under: its title (with its period), ".pdf".
QString pdfFileNameOf(const QString& title);

class ReportPreview {
public:
    virtual ~ReportPreview();
    // Lays the report out on the preview's output device (prepare runs again when the user prints
    // from the preview, on the printer's metrics) and shows it until the user closes the preview.
    virtual void show(const report::Layout& layout,
                      const std::function<report::PageModel(const report::TextMeasurer&)>& prepare) = 0;
};

// The print preview dialog, maximised, titled with the report's title and showing the whole first
// page; the user prints or saves a PDF from it (the file named after the report).
class QtReportPreview : public ReportPreview {
public:
    explicit QtReportPreview(QWidget* parent = nullptr) : parent_(parent) {}
    void show(const report::Layout& layout,
              const std::function<report::PageModel(const report::TextMeasurer&)>& prepare) override;

private:
    QWidget* parent_;
};

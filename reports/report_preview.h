#pragma once
// Showing a report's print preview. The window asks for it through this interface, so tests take
// the prepared pages instead of a preview that waits for the user.

#include "reports/engine/engine.h"

#include <functional>

class QWidget;

class ReportPreview {
public:
    virtual ~ReportPreview();
    // Lays the report out on the preview's output device (prepare runs again when the user prints
    // from the preview, on the printer's metrics) and shows it until the user closes the preview.
    virtual void show(const report::Layout& layout,
                      const std::function<report::PageModel(const report::TextMeasurer&)>& prepare) = 0;
};

// The print preview dialog, maximised and zoomed to the page width; the user prints or saves a PDF
// from it.
class QtReportPreview : public ReportPreview {
public:
    explicit QtReportPreview(QWidget* parent = nullptr) : parent_(parent) {}
    void show(const report::Layout& layout,
              const std::function<report::PageModel(const report::TextMeasurer&)>& prepare) override;

private:
    QWidget* parent_;
};

#pragma once
// The four period report layouts of the summary reports window, each with the dataset it owns:
// by worker (summary TForm16, detailed TForm20) and by product (summary TForm17, detailed TForm21).

#include "data/dataset.h"
#include "reports/engine/engine.h"

#include <QDate>
#include <QString>
#include <memory>

class Connection;

extern const char* const kWorkerSummarySql;  // t_Report of TForm16, data1, data2
extern const char* const kWorkerDetailSql;   // w_Report of TForm20, data1, data2
extern const char* const kProductSummarySql; // t_Report of TForm17, data1, data2
extern const char* const kProductDetailSql;  // i_Report of TForm21, data1, data2

// The layouts, with the caption of the title label QRLabel1.
report::Layout workerSummaryLayout(const QString& title);
report::Layout workerDetailLayout(const QString& title);
report::Layout productSummaryLayout(const QString& title);
report::Layout productDetailLayout(const QString& title);

// The colour column of the summaries: " (грунт)" for 1, " (RAL: N)" above 1, a single space otherwise.
QString printedColourSuffix(long long color);
// The product-kind text: "Готовая продукция" for 0, "Заготовки" otherwise.
QString productKindText(long long naimen);

// Which of the four reports.
enum class ReportKind { WorkerSummary, ProductSummary, WorkerDetail, ProductDetail };

// A report layout with its dataset: the caller sets the period and the filter, the title caption,
// opens the dataset, prepares and shows the pages, and closes the dataset.
class ReportLayout {
public:
    ReportLayout(Connection& connection, ReportKind kind);
    ReportKind kind() const { return kind_; }
    Dataset& dataset() { return *dataset_; }
    // The title label's caption.
    QString QRLabel1;
    report::Layout layout() const;
    // Runs the layout over the dataset's visible rows.
    report::PageModel prepare(const report::TextMeasurer& measurer, const QLocale& locale = QLocale()) const;
    // The same pages handed to the sink one at a time, over the rows of the dataset's statement
    // (its parameters as set, the product-kind choice as applyProductKindFilter takes it) read as
    // the pages are laid out: neither the rows nor the pages are kept, and the dataset stays closed.
    struct Streamed {
        int pages = 0;
        int records = 0;
    };
    Streamed stream(const report::TextMeasurer& measurer, const report::PageSink& sink, int kindIndex,
                    const QLocale& locale = QLocale());

private:
    ReportKind kind_;
    std::unique_ptr<Dataset> dataset_;
};

// Every parameter dataN of the statement: odd numbers get the first day, even ones the day after
// the period, as calendar dates.
void setPeriodParams(Dataset& dataset, const QDate& from, const QDate& to);
// The product-kind choice: 0 all (filter off), 1 finished products "naimen=0", 2 blanks "naimen=1".
void applyProductKindFilter(Dataset& dataset, int kindIndex);
// The title: prefix + the dates in the short date format of the locale.
QString reportTitle(ReportKind kind, const QDate& from, const QDate& to, const QLocale& locale = QLocale());

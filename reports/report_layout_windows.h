#pragma once
// The four report layout windows. Each owns its layout and dataset (the core ReportLayout) and is
// never shown itself: the summary reports window fills it and asks it for a print preview.

#include "reports/report_layouts.h"

#include <QWidget>

class Forms;

class ReportLayoutWindow : public QWidget {
    Q_OBJECT
public:
    ReportLayoutWindow(Forms& forms, const QString& name, ReportKind kind);
    ReportLayout& layout() { return layout_; }
    Dataset& dataset() { return layout_.dataset(); }
    // The title label's caption.
    QString& QRLabel1 = layout_.QRLabel1;
    // Prepares the pages on the preview's device and shows the print preview until it is closed.
    void Preview();
    // The summary reports window's opening: the report of the period (from inclusive, to the day
    // after) and product-kind choice (0 all, 1 finished products, 2 blanks), read afresh, titled,
    // previewed; the dataset is closed again afterwards.
    void previewPeriod(const QDate& from, const QDate& to, int kindIndex);

private:
    Forms& forms_;
    ReportLayout layout_;
};

class TForm16 : public ReportLayoutWindow {
    Q_OBJECT
public:
    explicit TForm16(Forms& forms);
    Dataset& t_Report;
};

class TForm17 : public ReportLayoutWindow {
    Q_OBJECT
public:
    explicit TForm17(Forms& forms);
    Dataset& t_Report;
};

class TForm20 : public ReportLayoutWindow {
    Q_OBJECT
public:
    explicit TForm20(Forms& forms);
    Dataset& w_Report;
};

class TForm21 : public ReportLayoutWindow {
    Q_OBJECT
public:
    explicit TForm21(Forms& forms);
    Dataset& i_Report;
};

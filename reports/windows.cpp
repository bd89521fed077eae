/*
 * Creates the reports window with the given form number, stores it in the matching Forms member
 * and returns it. Any other number gives nullptr.
 */
#include "app/forms.h"
#include "app/window_creators.h"
#include "reports/report_layout_windows.h"
#include "reports/summary_reports_window.h"

QWidget* createReportsWindow(Forms& f, int number) {
    switch (number) {
    case 16: return f.Form16 = new TForm16(f);
    case 17: return f.Form17 = new TForm17(f);
    case 18: return f.Form18 = new TForm18(f);
    case 20: return f.Form20 = new TForm20(f);
    case 21: return f.Form21 = new TForm21(f);
    default: return nullptr;
    }
}

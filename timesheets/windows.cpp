#include "app/forms.h"
#include "app/window_creators.h"
#include "timesheets/monthly_sheet_window.h"

QWidget* createTimesheetsWindow(Forms& f, int number) {
    switch (number) {
    case 27: return f.Form27 = new TForm27(f);
    default: return nullptr;
    }
}

/*
 * Builds the time-sheet module's windows by number. Each known number makes its window, stores it
 * in the matching Forms slot and returns it. Any other number returns nullptr and leaves Forms
 * unchanged.
 */
#include "app/forms.h"
#include "app/window_creators.h"
#include "timesheets/household_entry_dialog.h"
#include "timesheets/household_register.h"
#include "timesheets/monthly_sheet_window.h"
#include "timesheets/nomenclature_sheet_window.h"
#include "timesheets/shift_sheet_report.h"
#include "timesheets/shift_sheet_window.h"

QWidget* createTimesheetsWindow(Forms& f, int number) {
    switch (number) {
    case 15: return f.Form15 = new TForm15(f);
    case 19: return f.Form19 = new TForm19(f);
    case 24: return f.Form24 = new TForm24(f);
    case 25: return f.Form25 = new TForm25(f);
    case 27: return f.Form27 = new TForm27(f);
    case 31: return f.Form31 = new TForm31(f);
    default: return nullptr;
    }
}

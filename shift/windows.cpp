/*
 * Creates the shift record dialog for window number 11 and keeps it in Forms; any other number
 * gives null.
 */
#include "app/forms.h"
#include "app/window_creators.h"
#include "shift/shift_record_dialog.h"

QWidget* createShiftWindow(Forms& f, int number) {
    switch (number) {
    case 11: return f.Form11 = new TForm11(f);
    default: return nullptr;
    }
}

/*
 * Builds window 36, the shift copy dialog, and stores it in Form36. Any other number gives null.
 */
#include "app/forms.h"
#include "app/window_creators.h"
#include "shiftcopy/shift_copy_window.h"

QWidget* createShiftCopyWindow(Forms& f, int number) {
    switch (number) {
    case 36: return f.Form36 = new TForm36(f);
    default: return nullptr;
    }
}

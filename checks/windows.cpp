/*
 * Builds the checks window for number 34 and keeps it in Forms; any other number gets null.
 */
#include "app/forms.h"
#include "app/window_creators.h"
#include "checks/check_window.h"

QWidget* createChecksWindow(Forms& f, int number) {
    switch (number) {
    case 34: return f.Form34 = new TForm34(f);
    default: return nullptr;
    }
}

/*
 * Creates the change history window for number 33, nothing for others.
 */
#include "app/forms.h"
#include "app/window_creators.h"
#include "history/history_window.h"

QWidget* createHistoryWindow(Forms& f, int number) {
    switch (number) {
    case 33: return f.Form33 = new TForm33(f);
    default: return nullptr;
    }
}

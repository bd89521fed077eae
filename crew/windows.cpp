/*
 * Creates the crew dialog for window number 35 and records it in Forms.
 */
#include "app/forms.h"
#include "app/window_creators.h"
#include "crew/crew_window.h"

QWidget* createCrewWindow(Forms& f, int number) {
    switch (number) {
    case 35: return f.Form35 = new TForm35(f);
    default: return nullptr;
    }
}

#include "app/forms.h"
#include "app/window_creators.h"

QWidget* createReportsWindow(Forms& f, int number) {
    (void)f;
    switch (number) {
    default: return nullptr;
    }
}

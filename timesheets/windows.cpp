#include "app/forms.h"
#include "app/window_creators.h"

QWidget* createTimesheetsWindow(Forms& f, int number) {
    (void)f;
    switch (number) {
    default: return nullptr;
    }
}

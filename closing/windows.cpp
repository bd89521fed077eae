#include "app/forms.h"
#include "app/window_creators.h"
#include "closing/month_close_window.h"

QWidget* createClosingWindow(Forms& f, int number) {
    switch (number) {
    case 32: return f.Form32 = new TForm32(f);
    default: return nullptr;
    }
}

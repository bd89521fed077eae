/*
 * Creates the users window for number 37 and records it in Forms.
 */
#include "app/forms.h"
#include "app/window_creators.h"
#include "users/users_window.h"

QWidget* createUsersWindow(Forms& f, int number) {
    switch (number) {
    case 37: return f.Form37 = new TForm37(f);
    // Any other number creates nothing and returns null.
    default: return nullptr;
    }
}

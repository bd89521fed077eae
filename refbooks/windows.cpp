/*
 * Creates a reference-book window by its number. The new window is stored in the forms registry
 * member with the same number, where other code reaches it (the workers list opens the worker
 * dialog through forms_.Form2), and is then returned.
 */
#include "app/forms.h"
#include "app/window_creators.h"
#include "refbooks/nomenclature_groups_dialog.h"
#include "refbooks/nomenclature_groups_list.h"
#include "refbooks/norms_window.h"
#include "refbooks/operation_kinds_dialog.h"
#include "refbooks/operation_kinds_list.h"
#include "refbooks/operation_prices_dialog.h"
#include "refbooks/operation_prices_list.h"
#include "refbooks/products_dialog.h"
#include "refbooks/products_list.h"
#include "refbooks/workers_dialog.h"
#include "refbooks/workers_list.h"

QWidget* createRefbooksWindow(Forms& f, int number) {
    switch (number) {
    case 2: return f.Form2 = new TForm2(f);
    case 3: return f.Form3 = new TForm3(f);
    case 4: return f.Form4 = new TForm4(f);
    case 5: return f.Form5 = new TForm5(f);
    case 7: return f.Form7 = new TForm7(f);
    case 8: return f.Form8 = new TForm8(f);
    case 9: return f.Form9 = new TForm9(f);
    case 10: return f.Form10 = new TForm10(f);
    case 22: return f.Form22 = new TForm22(f);
    case 26: return f.Form26 = new TForm26(f);
    case 29: return f.Form29 = new TForm29(f);
    // A number that is not listed, such as 1 or 6, creates nothing and yields null.
    default: return nullptr;
    }
}

// The main window's two maintainer items, hidden unless the program runs with --maintenance.
#include "data/connection.h"
#include "app/data_module.h"
#include "app/forms.h"
#include "app/main_window.h"
#include "maintenance/db_structure.h"
#include "maintenance/legacy_import.h"

#include <QAction>
#include <QApplication>
#include <QCoreApplication>
#include <QLabel>

namespace {
// Keeps the menu item off while it runs: the import lets the window repaint between rows, and
// a second import started from there would clear the tables under the first.
struct ItemBusy {
    explicit ItemBusy(QAction* a) : action(a) {
        action->setEnabled(false);
        QApplication::setOverrideCursor(Qt::WaitCursor);
    }
    ~ItemBusy() {
        QApplication::restoreOverrideCursor();
        action->setEnabled(true);
    }
    ItemBusy(const ItemBusy&) = delete;
    ItemBusy& operator=(const ItemBusy&) = delete;
    QAction* action;
};
} // namespace

void TForm1::N12Click() {
    ItemBusy busy(N12);
    ImportDataSources sources;
    LegacyImport legacyImport(sources.MSA, sources.PGSQL, forms_.DataModule6->ADO_DB);
    legacyImport.progress = [this](const QString& text) {
        Label1->setText(text);
        // Repaint only: a click into another window meanwhile could write the tables being
        // refilled through the program's own connection and wait on the import for ever.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    legacyImport.run();
}

void TForm1::N16Click() { runDbStructure(forms_.DataModule6->ADO_DB); }

#include "maintenance/maintenance_menu.h"

#include "app/gui_services.h"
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

MaintenanceMenu::MaintenanceMenu(QAction* importItem, QAction* structureItem, QLabel* progress, Connection& connection,
                                 Messenger& messenger, bool shown)
    : QObject(importItem), importItem_(importItem), structureItem_(structureItem), progress_(progress),
      connection_(connection), messenger_(messenger) {
    importItem_->setVisible(shown);
    structureItem_->setVisible(shown);
    connectGuarded(messenger, importItem_, &QAction::triggered, this, [this] { N12Click(); });
    connectGuarded(messenger, structureItem_, &QAction::triggered, this, [this] { N16Click(); });
}

void MaintenanceMenu::N12Click() {
    ItemBusy busy(importItem_);
    ImportDataSources sources;
    LegacyImport legacyImport(sources.MSA, sources.PGSQL, connection_);
    legacyImport.progress = [this](const QString& text) {
        progress_->setText(text);
        // Repaint only: a click into another window meanwhile could write the tables being
        // refilled through the program's own connection and wait on the import for ever.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    };
    legacyImport.run();
}

void MaintenanceMenu::N16Click() {
    QString done;
    {
        ItemBusy busy(structureItem_);
        done = runDbStructure(connection_);
    }
    messenger_.information(done, QStringLiteral("Структура БД"));
}

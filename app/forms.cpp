#include "app/forms.h"

#include "app/data_module.h"
#include "app/gui_services.h"
#include "app/keys.h"
#include "app/login_window.h"
#include "app/main_window.h"
#include "app/window_creators.h"
#include "app/window_fit.h"
#include "data/connection.h"
#include "data/db_error.h"
#include "maintenance/db_structure.h"
#include "maintenance/maintenance_menu.h"
#include "reports/excel_export.h"

#include <QWidget>
#include <vector>

struct Forms::Owned {
    // Destroyed in reverse creation order.
    std::vector<std::unique_ptr<QWidget>> windows;
    ~Owned() {
        while (!windows.empty())
            windows.pop_back();
    }
};

Forms::Forms(Services s)
    : services(std::move(s)), excelHandles_(std::make_unique<ExcelHandles>()), owned_(std::make_unique<Owned>()) {}

Forms::~Forms() {
    owned_.reset(); // windows before the data module they use
}

void Forms::terminate() {
    terminateRequested = true;
    if (services.terminate)
        services.terminate();
}

namespace {
template <typename T> T* adopt(std::vector<std::unique_ptr<QWidget>>& owner, QStringList& order, T* w) {
    owner.emplace_back(w);
    order << w->objectName();
    return w;
}
} // namespace

void Forms::createDataModule() {
    dataModule = std::make_unique<TDataModule6>();
    DataModule6 = dataModule.get();
    creationOrder << QStringLiteral("DataModule6");
}

void Forms::createLogin() {
    // The login gives the role; the main window applies it and is shown until it closes.
    Form23 = adopt(owned_->windows, creationOrder, new TForm23(*this, [this](Role role, const QString& person) {
                       Form1->applyRole(role, person);
                       if (role == Role::Administrator)
                           Form1->showNotice(optionalIndexNotice(DataModule6->ADO_DB));
                       services.modal.showModal(*Form1);
                   }));
}

bool Forms::connect(const QStringList& positionalArgs) {
    Connection& db = DataModule6->ADO_DB;
    try {
        db.close();
        db.setParams(connectionParams(positionalArgs));
        db.open();
        return true;
    } catch (const std::exception& e) {
        // A refused login (password, TLS) is the plant's to fix: say what to fix.
        const auto* refused = dynamic_cast<const DbError*>(&e);
        QString text = QStringLiteral("Подключение к БД отсутсвует!!!");
        if (refused && refused->kind() == DbError::Kind::LoginRefused)
            text += QStringLiteral("\n\n") + refused->text();
        services.messenger.error(text, QStringLiteral("Ошибка!"));
        terminate();
        Form1->close();
        return false;
    }
}

bool Forms::createAll(const QStringList& positionalArgs) {
    auto& w = owned_->windows;
    Form1 = adopt(w, creationOrder, new TForm1(*this));
    createDataModule();
    Form1->FormCreate();
    new MaintenanceMenu(Form1->N12, Form1->N16, Form1->Label1, DataModule6->ADO_DB, services.messenger,
                        services.maintenance);
    const bool connected = connect(positionalArgs);
    if (connected)
        createLogin();
    // The other windows come into being in this fixed order; each folder creates its own
    // (a number no folder builds yet is skipped).
    static constexpr int kOrder[] = {2,  3,  4,  5,  7,  8,  9,  10, 11, 18, 19, 21, 15, 16, 17,
                                     20, 22, 24, 25, 26, 27, 29, 31, 32, 33, 34, 35, 36, 37};
    try {
        for (const int number : kOrder) {
            for (const WindowCreator create : windowCreators()) {
                if (QWidget* window = create(*this, number)) {
                    adopt(w, creationOrder, window);
                    break;
                }
            }
        }
    } catch (const std::exception& e) {
        // A statement a window runs while it is made failed (a host-ERP table missing, no
        // permission): the program cannot work on this database. Say why and end cleanly.
        const auto* db = dynamic_cast<const DbError*>(&e);
        services.messenger.error(db ? db->text() : QString::fromUtf8(e.what()), QStringLiteral("Ошибка"));
        terminate();
        return false;
    }
    // Every button a key of its own, beside the keys the windows chose themselves.
    for (const auto& window : w)
        giveButtonsKeys(window.get());
    // Every window can be enlarged and opens no larger than the screen.
    for (const auto& window : w)
        fitToScreen(*window);
    return connected;
}

/*
 * Adds or changes one worker in a modal dialog with a name box and three lookup boxes: department,
 * position and role. Each opener sets the mode, the worker's id and its as-read snapshot, and
 * reloads the lookups from the connection. For a change, the opener also preselects the position
 * whose caption is the worker's stored text. The save button builds a Worker from the name and the
 * chosen position's caption and passes it to saveWorker. The outcome either accepts the dialog or
 * shows an error and leaves it open for correction or cancel.
 */
#include "refbooks/workers_dialog.h"

#include "app/data_module.h"
#include "app/db_grid.h"
#include "app/field_guard.h"
#include "app/forms.h"
#include "app/gui_services.h"
#include "app/named_control.h"
#include "data/connection.h"
#include "refbooks/dialog_layout.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>
#include <QWheelEvent>

namespace {
QComboBox* makeLookup(QWidget* parent, const char* name) {
    auto* box = new QComboBox(parent);
    box->setObjectName(QString::fromLatin1(name));
    box->setMaxVisibleItems(10);
    box->setMinimumWidth(260);
    return box;
}

// Gives a lookup box new choices (key id, shown s_caption), keeping the chosen key.
void fillLookup(QComboBox* box, const Rows& choices) {
    // The box gets its ChoicesModel (keyed on id, showing s_caption) on the first fill and reuses
    // it on every later fill.
    auto* model = qobject_cast<ChoicesModel*>(box->model());
    if (model == nullptr) {
        model = new ChoicesModel(QStringLiteral("id"), QStringLiteral("s_caption"), box);
        box->setModel(model);
    }
    // The chosen key is read before the model changes so it can be looked up among the new
    // choices. The signal blocker keeps the reset and the reselection from firing change handlers.
    // A key that is no longer offered gives findData -1, which empties the box, and so does a box
    // that had no choice.
    const QVariant chosen = box->currentData();
    const QSignalBlocker quiet(box);
    model->setChoices(choices);
    box->setCurrentIndex(chosen.isValid() ? box->findData(chosen) : -1);
}
} // namespace

TForm2::TForm2(Forms& forms) : forms_(forms) {
    setObjectName(QStringLiteral("TForm2"));
    setWindowTitle(QStringLiteral("Работники"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    auto* frame = new QGroupBox(QStringLiteral("Данные о работнике"), this);
    Edit1 = makeNamed<QLineEdit>(frame, QStringLiteral("Edit1"));
    // guardField receives the messenger, the caption and kWorkerTextLength, the longest text the
    // workers view takes.
    guardField(*Edit1, forms_.services.messenger, QStringLiteral("ФИО"), kWorkerTextLength);
    LCB_department = makeLookup(frame, "LCB_department");
    LCB_staffpos = makeLookup(frame, "LCB_staffpos");
    LCB_roles = makeLookup(frame, "LCB_roles");
    auto* fields = new QFormLayout(frame);
    fields->addRow(QStringLiteral("ФИО"), Edit1);
    fields->addRow(QStringLiteral("Подразделение"), LCB_department);
    fields->addRow(QStringLiteral("Должность"), LCB_staffpos);
    fields->addRow(QStringLiteral("Роль"), LCB_roles);

    const DialogButtons buttons = layOutEditDialog(*this, frame, QStringLiteral("Button2"), QStringLiteral("Отмена"));
    Button1 = buttons.save;
    Button2 = buttons.leave;

    Messenger& m = forms_.services.messenger;
    // The save click goes through connectGuarded with the messenger. Cancel only rejects and
    // writes nothing.
    connectGuarded(m, Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connect(Button2, &QPushButton::clicked, this, &QDialog::reject);
}

TForm2::~TForm2() = default;

void TForm2::reloadLookups() {
    Connection& connection = forms_.DataModule6->ADO_DB;
    // staffpos_ keeps the positions' full rows, including id_department, because presetPosition
    // needs each position's department and the box model does not hold it.
    staffpos_ = staffPositions(connection);
    fillLookup(LCB_department, departments(connection));
    fillLookup(LCB_staffpos, staffpos_);
    fillLookup(LCB_roles, roles(connection));
    // Drops the previous worker's text; openForChange sets it again through presetPosition.
    currentStaffText_.clear();
}

void TForm2::presetPosition(const QString& staffText) {
    currentStaffText_ = staffText.trimmed();
    // An empty text chooses no position instead of searching for an empty caption. A text that
    // matches no caption also gives -1.
    LCB_staffpos->setCurrentIndex(currentStaffText_.isEmpty() ? -1 : LCB_staffpos->findText(currentStaffText_));
    // The department is the position's own; a worker whose text names a department rather than a
    // position (as older entries store it) shows that department. Never the previous worker's.
    int department = -1;
    // Example: the worker's text is the caption of a position whose row has id_department 7. The
    // loop finds that row in staffpos_ and then the department item whose key is 7. A null
    // id_department, or one the box does not offer, leaves the department empty.
    if (LCB_staffpos->currentIndex() >= 0) {
        const qlonglong position = LCB_staffpos->currentData().toLongLong();
        for (int r = 0; r < staffpos_.size(); ++r) {
            if (staffpos_[r].value(QStringLiteral("id")).toLongLong() != position)
                continue;
            const QVariant owner = staffpos_[r].value(QStringLiteral("id_department"));
            // The scan runs to the end of the box, so when two items share a key the last one
            // wins.
            for (int i = 0; !owner.isNull() && i < LCB_department->count(); ++i)
                if (LCB_department->itemData(i).toLongLong() == owner.toLongLong())
                    department = i;
            break;
        }
    } else if (!currentStaffText_.isEmpty()) {
        // No position matched, so the text is tried as a department caption.
        department = LCB_department->findText(currentStaffText_);
    }
    LCB_department->setCurrentIndex(department);
}

int TForm2::openForAdd() {
    Edit1->clear();
    setWindowTitle(QStringLiteral("Заведение данных нового работника"));
    // Add mode uses id 0 and an empty snapshot, so saveWorker inserts and compares nothing.
    workerId_ = 0;
    asRead_ = {};
    changing_ = false;
    reloadLookups();
    return forms_.services.modal.showModal(*this);
}

int TForm2::openForChange(const Worker& worker) {
    setWindowTitle(QStringLiteral("Изменение данных работника"));
    changing_ = true;
    // The lookups are reloaded before presetPosition so that the preselection searches the current
    // choices. A default Worker (id 0, which the list passes when it is empty) opens change mode
    // with no worker behind it.
    reloadLookups();
    Edit1->setText(worker.fio);
    workerId_ = worker.id;
    asRead_ = worker.asRead;
    presetPosition(worker.staffText);
    return forms_.services.modal.showModal(*this);
}

void TForm2::Button1Click() {
    // The worker's text shown under "Должность" is the caption of the chosen position; a worker
    // changed without a position chosen keeps the text it had.
    const QString staffText = LCB_staffpos->currentIndex() >= 0 ? LCB_staffpos->currentText()
                              : !changing_                      ? QString()
                                                                : currentStaffText_;
    // Opened for change on an empty list there is no worker to change: saving must not add one.
    const bool noWorker = changing_ && workerId_ == 0 && !Edit1->text().trimmed().isEmpty();
    Messenger& m = forms_.services.messenger;
    // The noWorker case never reaches saveWorker and ends in the not-found message. Example:
    // opened for change on an empty list with "X" typed gives changing_ true, id 0 and a non-blank
    // name, so the result is NotFound. With a blank name noWorker is false, and saveWorker answers
    // Empty.
    const Outcome saved = noWorker
                              ? Outcome::NotFound
                              : saveWorker(forms_.DataModule6->ADO_DB, {workerId_, Edit1->text(), staffText, asRead_});
    // Only Saved closes the dialog. Every other outcome keeps the entries and the dialog open; the
    // default branch covers NotFound and any other kind.
    switch (saved.kind) {
    case Outcome::Saved: accept(); return;
    case Outcome::ChangedElsewhere: m.error(saved.message, QStringLiteral("Ошибка")); return;
    case Outcome::Empty: m.error(QStringLiteral("ФИО нужно заполнить!"), QStringLiteral("Ошибка")); return;
    default:
        m.error(QStringLiteral("Работник не найден: его удалили. Ничего не записано."), QStringLiteral("Ошибка"));
        return;
    }
}

void TForm2::FormActivate() { Edit1->setFocus(Qt::ActiveWindowFocusReason); }

void TForm2::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Only shows the program makes itself, such as the modal openers, move the focus to the name.
    // A show coming from the window system leaves the focus where it was.
    if (!e->spontaneous())
        FormActivate();
}

void TForm2::wheelEvent(QWheelEvent* e) {
    // The wheel steps through whichever lookup box has the focus.
    QWidget* focused = focusWidget();
    for (QComboBox* box : {LCB_department, LCB_staffpos, LCB_roles}) {
        if (focused != box || box->count() == 0)
            continue;
        // Example: turning the wheel toward the user (negative y) on a five-item position box at
        // index 2 moves it to 3. qBound holds the last index at 4, and a box with no choice (-1)
        // lands on index 0 in either direction. An empty box, or focus outside the lookups, passes
        // the event on to QDialog.
        const int step = e->angleDelta().y() < 0 ? 1 : -1;
        box->setCurrentIndex(qBound(0, box->currentIndex() + step, box->count() - 1));
        e->accept();
        return;
    }
    QDialog::wheelEvent(e);
}

/*
 * Runs a dialog for picking a period and a product kind. Each report button hands the two picker
 * dates and the chosen kind index to one of the four layout windows' previewPeriod. The Excel
 * button runs exportSummaryExcel over the dialog's own XLS_Rep dataset and shows progress in its
 * own caption. applyRole disables buttons and can fix the kind choice. RadioGroup wraps radio
 * buttons in a QButtonGroup so that only one is checked, and its index is the button's position.
 */
#include "reports/summary_reports_window.h"

#include "app/data_module.h"
#include "app/forms.h"
#include "app/gui_services.h"
#include "app/main_window.h"
#include "app/named_control.h"
#include "reports/excel_export.h"
#include "reports/report_layout_windows.h"
#include "reports/summary_excel.h"

#include <QApplication>
#include <QButtonGroup>
#include <QDateEdit>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QShowEvent>
#include <QVBoxLayout>

// Items are named name + "Item" + position. The button group gives each button its position as its
// id.
RadioGroup::RadioGroup(const QString& name, const QString& caption, const QStringList& items, QWidget* parent)
    : QWidget(parent) {
    setObjectName(name);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* box = new QGroupBox(caption, this);
    outer->addWidget(box);
    auto* inner = new QVBoxLayout(box);
    auto* group = new QButtonGroup(this);
    for (int i = 0; i < items.size(); ++i) {
        auto* b = new QRadioButton(items[i], box);
        b->setObjectName(name + QStringLiteral("Item") + QString::number(i));
        group->addButton(b, i);
        inner->addWidget(b);
        items_ << b;
    }
}

// Returns -1 when no item is checked, which can happen before setItemIndex is called.
int RadioGroup::ItemIndex() const {
    for (int i = 0; i < items_.size(); ++i)
        if (items_[i]->isChecked())
            return i;
    return -1;
}

// An index outside the items is ignored, and the current choice stays.
void RadioGroup::setItemIndex(int index) {
    if (index >= 0 && index < items_.size())
        items_[index]->setChecked(true);
}

// XLS_Rep runs the export statement on the data module's connection and lives as long as the
// dialog.
TForm18::TForm18(Forms& forms)
    : XLS_Rep(forms.DataModule6->ADO_DB, QStringLiteral("XLS_Rep"), QString::fromUtf8(kSummaryExcelSql)),
      forms_(forms) {
    setObjectName(QStringLiteral("TForm18"));
    setWindowTitle(QStringLiteral("Отчеты (8)"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);

    RadioGroup1 =
        new RadioGroup(QStringLiteral("RadioGroup1"), QStringLiteral("Вид продукции"),
                       {QStringLiteral("Все"), QStringLiteral("Готовая продукция"), QStringLiteral("Заготовки")}, this);
    // "Все" is index 0, which turns the product-kind filter off, unless applyRole changes it.
    RadioGroup1->setItemIndex(0);

    GroupBox1 = new QGroupBox(QStringLiteral("Период отбора"), this);
    GroupBox1->setObjectName(QStringLiteral("GroupBox1"));
    auto picker = [this](const char* name) {
        auto* d = new QDateEdit(GroupBox1);
        d->setObjectName(QString::fromLatin1(name));
        d->setCalendarPopup(true);
        d->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
        return d;
    };
    Label1 = new QLabel(QStringLiteral("с"), GroupBox1);
    Label1->setObjectName(QStringLiteral("Label1"));
    DTPicker1 = picker("DTPicker1");
    Label2 = new QLabel(QStringLiteral("по"), GroupBox1);
    Label2->setObjectName(QStringLiteral("Label2"));
    DTPicker2 = picker("DTPicker2");
    auto* period = new QGridLayout(GroupBox1);
    period->addWidget(Label1, 0, 0);
    period->addWidget(DTPicker1, 0, 1);
    period->addWidget(Label2, 1, 0);
    period->addWidget(DTPicker2, 1, 1);

    Button4 = makeNamedButton(this, QStringLiteral("Button4"), QStringLiteral("Отчет по рабочим"));
    Button2 = makeNamedButton(this, QStringLiteral("Button2"), QStringLiteral("Отчет по продукции"));
    Button1 = makeNamedButton(this, QStringLiteral("Button1"), QStringLiteral("Детальный отчет по рабочим"));
    Button3 = makeNamedButton(this, QStringLiteral("Button3"), QStringLiteral("Детальный отчет по продукции"));
    // This starting caption is overwritten by the progress callback in Button6Click and keeps its
    // last count after an export.
    Button6 = makeNamedButton(this, QStringLiteral("Button6"), QStringLiteral("Excel (0 из 0)"));
    Button5 = makeNamedButton(this, QStringLiteral("Button5"), QStringLiteral("Выход"));

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(RadioGroup1);
    layout->addWidget(GroupBox1);
    for (QPushButton* b : {Button4, Button2, Button1, Button3, Button6, Button5})
        layout->addWidget(b);
    // SetFixedSize pins the dialog to its layout's size hint, so the user cannot resize it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    Messenger& m = forms_.services.messenger;
    connectGuarded(m, Button4, &QPushButton::clicked, this, [this] { Button4Click(); });
    connectGuarded(m, Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    connectGuarded(m, Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connectGuarded(m, Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
    connectGuarded(m, Button6, &QPushButton::clicked, this, [this] { Button6Click(); });
    connectGuarded(m, Button5, &QPushButton::clicked, this, [this] { Button5Click(); });
}

TForm18::~TForm18() = default;

// The dialog moves only when the main window is visible and the show comes from the application,
// not from the window system. Its frame centre is placed on the main window's frame centre.
void TForm18::showEvent(QShowEvent* e) {
    // A fixed dialog centred on the main window.
    if (QWidget* main = forms_.Form1; main && main->isVisible() && !e->spontaneous())
        move(main->frameGeometry().center() - QPoint(frameGeometry().width() / 2, frameGeometry().height() / 2));
    QDialog::showEvent(e);
}

// For any day of month M this gives the 1st of M-1 to the 1st of M. addMonths crosses years, so
// January gives December of the previous year.
void TForm18::presetPreviousMonth(const QDate& today) {
    const QDate to(today.year(), today.month(), 1);
    DTPicker1->setDate(to.addMonths(-1));
    DTPicker2->setDate(to);
}

// Only Foreman and Warehouse are restricted. They keep just Button3 (detailed by product) and the
// exit button. Warehouse is also fixed to finished products (index 1).
void TForm18::applyRole(Role role) {
    if (role != Role::Foreman && role != Role::Warehouse)
        return;
    for (QPushButton* b : {Button1, Button2, Button4, Button6})
        b->setEnabled(false);
    if (role == Role::Warehouse) {
        RadioGroup1->setItemIndex(1);
        RadioGroup1->setEnabled(false);
    }
}

// The target window must already exist, because its Forms pointer is dereferenced without a check.
void TForm18::Button4Click() {
    forms_.Form16->previewPeriod(DTPicker1->date(), DTPicker2->date(), RadioGroup1->ItemIndex());
}
void TForm18::Button2Click() {
    forms_.Form17->previewPeriod(DTPicker1->date(), DTPicker2->date(), RadioGroup1->ItemIndex());
}
void TForm18::Button1Click() {
    forms_.Form20->previewPeriod(DTPicker1->date(), DTPicker2->date(), RadioGroup1->ItemIndex());
}
void TForm18::Button3Click() {
    forms_.Form21->previewPeriod(DTPicker1->date(), DTPicker2->date(), RadioGroup1->ItemIndex());
}

// Restore's destructor puts the cursor back on every exit, including an exception thrown by the
// export.
void TForm18::Button6Click() {
    QApplication::setOverrideCursor(Qt::WaitCursor);
    struct Restore {
        ~Restore() { QApplication::restoreOverrideCursor(); }
    } restore;
    PlainExcel excel(forms_.services.messenger, forms_.services.spreadsheet, forms_.excelHandles());
    exportSummaryExcel(XLS_Rep, DTPicker1->date(), DTPicker2->date(), RadioGroup1->ItemIndex(), excel,
                       [this](int written, int total) {
                           Button6->setText(QStringLiteral("Excel (") + QString::number(written) +
                                            QStringLiteral(" из ") + QString::number(total) + u')');
                       });
}

void TForm18::Button5Click() { close(); }

/*
 * The shift log's main window: four radio buttons choose one of four shift datasets (1 to 4), all
 * loaded for the date in DateT, and the grid shows the chosen one with its accept mark coloured.
 * FormCreate binds the grid, adds the closed-month line and starts the version timer; the reload
 * and edit paths use that line, so FormCreate has to run before the window is shown. Each
 * non-spontaneous show resets the date to today and reloads all four logs. Add, change, copy, crew
 * and shift copy hand a ShiftLogContext or a selection to other windows held in Forms; delete and
 * the accept toggle write to the database, and its change notices reopen the affected logs.
 * applyRole, called with the login's result, disables controls and menu items by role.
 */
#include "app/main_window.h"

#include "app/data_module.h"
#include "app/db_grid.h"
#include "app/forms.h"
#include "app/gui_services.h"
#include "app/keys.h"
#include "app/login_window.h"
#include "app/named_control.h"
#include "checks/check_window.h"
#include "closing/closed_month_line.h"
#include "closing/month_close_window.h"
#include "crew/crew_window.h"
#include "data/connection.h"
#include "data/db_error.h"
#include "data/number_text.h"
#include "history/history_window.h"
#include "refbooks/nomenclature_groups_list.h"
#include "refbooks/operation_kinds_list.h"
#include "refbooks/operation_prices_list.h"
#include "refbooks/products_list.h"
#include "refbooks/workers_list.h"
#include "reports/summary_reports_window.h"
#include "shift/shift_record.h"
#include "shift/shift_record_dialog.h"
#include "shiftcopy/shift_copy_window.h"
#include "timesheets/household_register.h"
#include "timesheets/monthly_sheet_window.h"
#include "timesheets/nomenclature_sheet_window.h"
#include "timesheets/shift_sheet_window.h"
#include "users/users_window.h"

#include <QApplication>
#include <QCalendarWidget>
#include <QCheckBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QItemSelectionModel>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QRadioButton>
#include <QShortcut>
#include <QTimer>
#include <QVBoxLayout>

namespace {
// Green marks the chosen shift's radio button and accepted records; red marks a ticked day-off box
// and records not accepted.
const QColor kGreen(0, 128, 0);
const QColor kRed(255, 0, 0);

// A record counts as accepted when its trimmed mark is "ok" or "да": " ok " passes, while "no", an
// empty mark or any other text does not.
bool isAccepted(const QString& ok) {
    const QString t = ok.trimmed();
    return t == u"ok" || t == u"да";
}

// Background colour and bold font on a button-like control, or back to normal.
void markControl(QWidget* w, bool marked, const QColor& colour) {
    // Bold is set or cleared on every call, so unmarking also undoes the bold.
    QFont f = w->font();
    f.setBold(marked);
    w->setFont(f);
    // Without an auto-filled background the Window colour would not be painted behind a radio
    // button or check box.
    w->setAutoFillBackground(marked);
    // The palette starts from the application's palette for this widget on every call, so
    // unmarking drops the old colour rather than keeping it.
    QPalette p = QApplication::palette(w);
    if (marked) {
        p.setColor(QPalette::Window, colour);
        p.setColor(QPalette::Button, colour);
    }
    w->setPalette(p);
}

// Holds the busy cursor for a scope and restores it on every exit from that scope, an exception
// included.
struct WaitCursor {
    WaitCursor() { QApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QApplication::restoreOverrideCursor(); }
};
} // namespace

TForm1::TForm1(Forms& forms) : forms_(forms) {
    setObjectName(QStringLiteral("TForm1"));
    setWindowTitle(QStringLiteral("Табель"));
    setWindowFlags(Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint |
                   Qt::WindowMinimizeButtonHint);

    RadioButton1 = makeNamed<QRadioButton>(this, QStringLiteral("RadioButton1"), QStringLiteral("Смена №1"));
    RadioButton2 = makeNamed<QRadioButton>(this, QStringLiteral("RadioButton2"), QStringLiteral("Смена №2"));
    RadioButton3 = makeNamed<QRadioButton>(this, QStringLiteral("RadioButton3"), QStringLiteral("Смена №3"));
    RadioButton4 = makeNamed<QRadioButton>(this, QStringLiteral("RadioButton4"), QStringLiteral("Переработка"));
    // The first shift starts checked and green, the same as the list the grid shows first.
    RadioButton1->setChecked(true);
    markControl(RadioButton1, true, kGreen);

    DateT = new QDateEdit(this);
    DateT->setObjectName(QStringLiteral("DateT"));
    DateT->setCalendarPopup(true);
    DateT->setDisplayFormat(QStringLiteral("dd.MM.yyyy"));
    // Lets eventFilter catch Enter and Return typed in the date box.
    DateT->installEventFilter(this);
    DateT->calendarWidget()->setObjectName(QStringLiteral("DateTCalendar"));

    CBox1 = new QCheckBox(QStringLiteral("Выходной"), this);
    CBox1->setObjectName(QStringLiteral("CBox1"));

    DBGrid2 = new DBGrid(QStringLiteral("DBGrid2"), this);
    DBGrid2->setMinimumSize(1345, 420);
    const auto centred = Qt::AlignCenter;
    DBGrid2->setColumns({
        {QStringLiteral("fio"), QStringLiteral("Фамилия И.О."), 250},
        {QStringLiteral("marka"), QStringLiteral("Марка изделия"), 260},
        {QStringLiteral("vid"), QStringLiteral("Операция"), 155},
        {QStringLiteral("nmn"), QStringLiteral("Вид"), 157},
        {QStringLiteral("color"), QStringLiteral("Цвет"), -1, centred},
        {QStringLiteral("time"), QStringLiteral("Часы")},
        {QStringLiteral("kol_vo"), QStringLiteral("Кол-во"), 57},
        {QStringLiteral("brak"), QStringLiteral("Брак"), 49},
        {QStringLiteral("summa"), QStringLiteral("Итого (р.)"), 78, Qt::AlignLeft | Qt::AlignVCenter, true,
         [](const QVariant& v) { return moneyText(v); }},
        {QStringLiteral("prize"), QStringLiteral("Премия (%)"), -1, Qt::AlignLeft | Qt::AlignVCenter, false},
        {QStringLiteral("ok"), QStringLiteral("OK"), 37, centred},
        {QStringLiteral("vvod"), QStringLiteral("Заведен"), 72, centred},
    });
    // Only the "ok" column is styled: a bold mark, green when accepted and red otherwise; every
    // other cell gets a default CellStyle.
    DBGrid2->setCellStyler([](const Dataset& ds, int row, const QString& field) {
        CellStyle st;
        if (field == u"ok") {
            QFont f;
            f.setBold(true);
            st.font = f;
            st.foreground = isAccepted(ds.valueAt(row, field).toString()) ? kGreen : kRed;
        }
        return st;
    });

    Button1 = makeNamedButton(this, QStringLiteral("Button1"), QStringLiteral("Добавить"));
    ButtonCrew = makeNamedButton(this, QStringLiteral("ButtonCrew"), QStringLiteral("Бригада"));
    Button2 = makeNamedButton(this, QStringLiteral("Button2"), QStringLiteral("Изменить"));
    Button3 = makeNamedButton(this, QStringLiteral("Button3"), QStringLiteral("Удалить"));
    Button8 = makeNamedButton(this, QStringLiteral("Button8"), QStringLiteral("Обновить"));
    ButtonCopyShift = makeNamedButton(this, QStringLiteral("ButtonCopyShift"), QStringLiteral("Копировать смену"));
    // Several records can be chosen (Ctrl, Shift) for copying the shift.
    DBGrid2->setSelectionMode(QAbstractItemView::ExtendedSelection);
    Button5 = makeNamedButton(this, QStringLiteral("Button5"), QStringLiteral("Ср.сд./хоз. работы"));
    Button4 = makeNamedButton(this, QStringLiteral("Button4"), QStringLiteral("Выход"));

    // The "Копия" menu opens on a right-click on "Добавить"; N21 copies the current record.
    auto* copyMenu = new QMenu(Button1);
    copyMenu->setObjectName(QStringLiteral("PopupMenu1"));
    N21 = copyMenu->addAction(QStringLiteral("Копия"));
    N21->setObjectName(QStringLiteral("N21"));
    Button1->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(Button1, &QWidget::customContextMenuRequested, this,
            [this, copyMenu](const QPoint& p) { copyMenu->popup(Button1->mapToGlobal(p)); });

    Timer1 = new QTimer(this);
    Timer1->setObjectName(QStringLiteral("Timer1"));
    // Thirty seconds between build-stamp checks; FormCreate starts the timer, not the constructor.
    Timer1->setInterval(30000);

    // Has to come before setMenuBar below and before the connections to the N* items, since
    // buildMenu creates MainMenu1 and all those actions.
    buildMenu();
    Label1 = new QLabel(this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setMinimumWidth(320);
    LabelNotice = new QLabel(this);
    LabelNotice->setObjectName(QStringLiteral("LabelNotice"));
    LabelNotice->setWordWrap(true);
    // Hidden until showNotice gets non-empty text.
    LabelNotice->setVisible(false);

    auto* top = new QHBoxLayout;
    for (QWidget* w : {static_cast<QWidget*>(RadioButton1), static_cast<QWidget*>(RadioButton2),
                       static_cast<QWidget*>(RadioButton3), static_cast<QWidget*>(RadioButton4)})
        top->addWidget(w);
    top->addSpacing(20);
    top->addWidget(DateT);
    top->addWidget(CBox1);
    top->addStretch();
    auto* bottom = new QHBoxLayout;
    for (QPushButton* b : {Button1, ButtonCrew, Button2, Button3, Button8, ButtonCopyShift})
        bottom->addWidget(b);
    bottom->addSpacing(20);
    bottom->addWidget(Label1);
    bottom->addStretch();
    bottom->addWidget(Button5);
    bottom->addWidget(Button4);
    auto* layout = new QVBoxLayout(this);
    layout->setMenuBar(MainMenu1);
    layout->addLayout(top);
    layout->addWidget(DBGrid2);
    layout->addLayout(bottom);
    layout->addWidget(LabelNotice);
    // The window takes exactly the layout's size, so it can be neither resized nor shrunk below
    // the grid's minimum.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    Messenger& m = forms_.services.messenger;
    connectGuarded(m, RadioButton1, &QRadioButton::clicked, this, [this] { RadioButton1Click(); });
    connectGuarded(m, RadioButton2, &QRadioButton::clicked, this, [this] { RadioButton2Click(); });
    connectGuarded(m, RadioButton3, &QRadioButton::clicked, this, [this] { RadioButton3Click(); });
    connectGuarded(m, RadioButton4, &QRadioButton::clicked, this, [this] { RadioButton4Click(); });
    connectGuarded(m, CBox1, &QCheckBox::toggled, this, [this] { CBox1Click(); });
    // The list is reloaded when the calendar closes with a date (Enter: eventFilter).
    // The calendar closes with a date on a click or on Enter on a day (activated); either way the
    // list follows the date new records take.
    for (auto signal : {&QCalendarWidget::clicked, &QCalendarWidget::activated})
        connectGuarded(m, DateT->calendarWidget(), signal, this, [this] {
            // Deferred to the next pass of the event loop, so the date box has taken the chosen
            // day and the popup has closed before the lists reload; the inner call has its own
            // guard because it runs outside connectGuarded.
            QTimer::singleShot(0, this, [this] { guarded(forms_.services.messenger, [this] { DateTChange(); }); });
        });
    connectGuarded(m, Button1, &QPushButton::clicked, this, [this] { Button1Click(); });
    connectGuarded(m, Button2, &QPushButton::clicked, this, [this] { Button2Click(); });
    connectGuarded(m, N21, &QAction::triggered, this, [this] { N21Click(); });
    connectGuarded(m, ButtonCrew, &QPushButton::clicked, this, [this] { ButtonCrewClick(); });
    connectGuarded(m, Button3, &QPushButton::clicked, this, [this] { Button3Click(); });
    connectGuarded(m, Button8, &QPushButton::clicked, this, [this] { Button8Click(); });
    connectGuarded(m, ButtonCopyShift, &QPushButton::clicked, this, [this] { ButtonCopyShiftClick(); });
    connectGuarded(m, Button4, &QPushButton::clicked, this, [this] { Button4Click(); });
    // A double-click toggles the accept mark of the current record (DBGrid2DblClick).
    connectGuarded(m, DBGrid2, &QAbstractItemView::doubleClicked, this, [this] { DBGrid2DblClick(); });
    connectGuarded(m, Timer1, &QTimer::timeout, this, [this] { Timer1Timer(); });
    connectGuarded(m, N5, &QAction::triggered, this, [this] { N5Click(); });
    connectGuarded(m, N1, &QAction::triggered, this, [this] { forms_.Form5->openForBrowse(); });
    connectGuarded(m, N3, &QAction::triggered, this, [this] { forms_.Form3->openForBrowse(); });
    connectGuarded(m, N4, &QAction::triggered, this, [this] { forms_.Form4->openForBrowse(); });
    connectGuarded(m, N6, &QAction::triggered, this, [this] { forms_.Form8->openForBrowse(); });
    connectGuarded(m, N8, &QAction::triggered, this, [this] { forms_.Form26->openForBrowse(); });
    connectGuarded(m, N10, &QAction::triggered, this, [this] { N10Click(); });
    connectGuarded(m, N9, &QAction::triggered, this, [this] { forms_.Form27->openInMode(SheetMode::Piecework); });
    connectGuarded(m, N14, &QAction::triggered, this, [this] { forms_.Form27->openInMode(SheetMode::Household); });
    connectGuarded(m, N18, &QAction::triggered, this,
                   [this] { forms_.Form27->openInMode(SheetMode::AveragePiecework); });
    connectGuarded(m, N17, &QAction::triggered, this, [this] { forms_.Form27->openInMode(SheetMode::General); });
    connectGuarded(m, N13, &QAction::triggered, this, [this] { forms_.Form19->openForDate(DateT->date()); });
    connectGuarded(m, Button5, &QPushButton::clicked, this, [this] { forms_.Form25->openForDay(DateT->date()); });
    connectGuarded(m, N32, &QAction::triggered, this, [this] { forms_.Form32->openForBrowse(); });
    connectGuarded(m, N19, &QAction::triggered, this,
                   [this] { forms_.Form31->openForMonthOf(forms_.services.clock.today()); });
    connectGuarded(m, NHistory, &QAction::triggered, this, [this] { forms_.Form33->openForPeriod(); });
    // The history offer asks for the current record's id each time; 0 when the current shift's log
    // is closed or empty.
    offerRecordHistory(DBGrid2, forms_, QString::fromLatin1(HistoryTable::kShiftRecords), [this]() -> qint64 {
        const Dataset& q = smenaQuery(CurSmena);
        return q.isOpen() && !q.isEmpty() ? q.asInt(QStringLiteral("id")) : 0;
    });
    connectGuarded(m, N34, &QAction::triggered, this, [this] { forms_.Form34->openChecks(); });
    connectGuarded(m, N37, &QAction::triggered, this, [this] { forms_.Form37->openForBrowse(); });

    // The keyboard: Insert adds, Enter in the list changes, Ctrl+Insert copies, Delete deletes,
    // F5 reads the list again; Tab goes on from the list to the buttons. Esc stays the window's
    // own (it closes the window, as "Выход" does).
    const auto key = [](const char* text) { return QKeySequence(QString::fromUtf8(text)); };
    // Tab moves from the grid to the next control, and the arrows walk the cells.
    tabLeavesGrid(DBGrid2);
    pressOnKeys(Button1, {key("Ins"), key("Alt+Д")});
    pressOnKeys(ButtonCrew, {key("Shift+Ins"), key("F7")}); // every letter of "Бригада" has its owner
    pressOnKeys(Button2, {key("Alt+И")});
    // With DBGrid2 as scope, Enter presses "Изменить" only while the focus is in the grid, so
    // Enter elsewhere keeps its usual meaning.
    pressOnKeys(Button2, {key("Enter"), key("Return")}, DBGrid2);
    triggerOnKeys(N21, {key("Ctrl+Ins"), key("Alt+К")});
    addAction(N21); // its keys act while the button's menu is closed
    pressOnKeys(Button3, {key("Del"), key("Alt+У")});
    pressOnKeys(Button8, {key("F5"), key("Alt+О")});
    pressOnKeys(ButtonCopyShift, {key("Alt+Ь"), key("Ctrl+Shift+Ins")});
    pressOnKeys(Button5, {key("Alt+С")});
    showKeysOf(Button4, {key("Esc"), key("Alt+В")}); // Alt+В: the menu's "Выход", which does the same
    // The shift radio buttons get Alt+1 to Alt+4 in order: Alt+1 chooses shift 1 and Alt+4 chooses
    // "Переработка".
    int shiftKey = 1;
    for (QRadioButton* b : {RadioButton1, RadioButton2, RadioButton3, RadioButton4})
        pressOnKeys(b, {QKeySequence(QStringLiteral("Alt+%1").arg(shiftKey++))});
    pressOnKeys(CBox1, {key("Alt+Ы")});
    const struct {
        QAction* item;
        const char* key;
    } items[] = {{N1, "Alt+Р"},  {N3, "Alt+З"},       {N4, "Alt+Ц"},  {N6, "Alt+П"},  {N8, "Alt+Г"},
                 {N9, "Alt+Т"},  {N13, "Alt+М"},      {N14, "Alt+Х"}, {N18, "Alt+Л"}, {N19, "Alt+Н"},
                 {N17, "Alt+Б"}, {NHistory, "Alt+Я"}, {N34, "Alt+А"}, {N32, "Alt+Е"}, {N10, "Alt+Ч"},
                 {N5, "Alt+В"},  {N12, "F11"},        {N16, "F12"},   {N37, "Alt+Ь"}};
    // Each menu item gets exactly one key through triggerOnKeys, and its menu shows that key.
    for (const auto& i : items)
        triggerOnKeys(i.item, {key(i.key)});
    // F10 opens the menu bar, the arrows walk it.
    auto* menuKey = new QShortcut(key("F10"), this);
    // The focus goes to the menu bar, with "Справочники" (N2) as its active entry.
    connect(menuKey, &QShortcut::activated, this, [this] {
        MainMenu1->setFocus(Qt::ShortcutFocusReason);
        MainMenu1->setActiveAction(N2);
    });
}

TForm1::~TForm1() = default;

// Every submenu and item gets an object name: a submenu named "N2" becomes the QMenu "N2Menu", and
// its menu action is "N2".
void TForm1::buildMenu() {
    MainMenu1 = new QMenuBar(this);
    MainMenu1->setObjectName(QStringLiteral("MainMenu1"));
    auto submenu = [](QWidget* parent, const char* name, const QString& caption) {
        auto* menu = new QMenu(caption, parent);
        menu->setObjectName(QString::fromLatin1(name) + QStringLiteral("Menu"));
        menu->menuAction()->setObjectName(QString::fromLatin1(name));
        return menu;
    };
    auto item = [](QMenu* menu, const char* name, const QString& caption) {
        QAction* a = menu->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    QMenu* refs = submenu(MainMenu1, "N2", QStringLiteral("Справочники"));
    N2 = refs->menuAction();
    N1 = item(refs, "N1", QStringLiteral("Рабочие"));
    N3 = item(refs, "N3", QStringLiteral("Изделия"));
    N4 = item(refs, "N4", QStringLiteral("Цены"));
    N6 = item(refs, "N6", QStringLiteral("Операции"));
    N8 = item(refs, "N8", QStringLiteral("Ном. группы"));
    QMenu* sheets = submenu(MainMenu1, "N11", QStringLiteral("Табель"));
    N11 = sheets->menuAction();
    N9 = item(sheets, "N9", QStringLiteral("Табель сделка"));
    N13 = item(sheets, "N13", QStringLiteral("Табель по сменам"));
    N14 = item(sheets, "N14", QStringLiteral("Табель хоз. работ"));
    // "Табель ср. сдельная" is a submenu inside "Табель", placed after "Табель хоз. работ" and
    // holding N18 and N19.
    QMenu* avg = submenu(sheets, "N15", QStringLiteral("Табель ср. сдельная"));
    N15 = avg->menuAction();
    sheets->addMenu(avg);
    N18 = item(avg, "N18", QStringLiteral("По людям"));
    N19 = item(avg, "N19", QStringLiteral("По номенклатуре"));
    N17 = item(sheets, "N17", QStringLiteral("Общий табель"));
    sheets->addSeparator();
    NHistory = item(sheets, "NHistory", QStringLiteral("История изменений"));
    N34 = item(sheets, "N34", QStringLiteral("Проверка месяца"));
    N32 = item(sheets, "N32", QStringLiteral("Закрытие месяца"));
    N37 = item(sheets, "N37", QStringLiteral("Пользователи"));
    QMenu* reports = submenu(MainMenu1, "N7", QStringLiteral("Отчеты"));
    N7 = reports->menuAction();
    N10 = item(reports, "N10", QStringLiteral("Сводные отчеты"));
    MainMenu1->addMenu(refs);
    MainMenu1->addMenu(sheets);
    MainMenu1->addMenu(reports);
    auto topItem = [this](const char* name, const QString& caption) {
        QAction* a = MainMenu1->addAction(caption);
        a->setObjectName(QString::fromLatin1(name));
        return a;
    };
    N5 = topItem("N5", QStringLiteral("Выход"));
    N12 = topItem("N12", QStringLiteral("Импорт"));
    N16 = topItem("N16", QStringLiteral("Структура БД"));
    // "Импорт" and "Структура БД" start hidden; nothing in this file makes them visible.
    N12->setVisible(false);
    N16->setVisible(false);
}

void TForm1::FormCreate() {
    TDataModule6& dm = *forms_.DataModule6;
    DBGrid2->setDataset(&dm.Smena1);
    // Above the list, so it is read before a record is typed.
    LabelMonthClosed = new ClosedMonthLine(dm.ADO_DB, this);
    // At index 1 of the vertical layout, between the shift and date row and the grid (the menu bar
    // is not a layout item).
    if (auto* box = qobject_cast<QVBoxLayout*>(layout()))
        box->insertWidget(1, LabelMonthClosed);
    // Every database change notice goes to changed() under the messenger's guard.
    connect(&dm.ADO_DB.notices(), &Notices::changed, this,
            [this](const Change& change) { guarded(forms_.services.messenger, [&] { changed(change); }); });
    // The version checks start here, once the data module is bound.
    Timer1->start();
}

void TForm1::showEvent(QShowEvent* e) {
    QDialog::showEvent(e);
    // Only shows the program itself asks for run FormActivate; a window-system show, such as
    // restoring from minimized, keeps the date and lists as they are.
    if (!e->spontaneous())
        guarded(forms_.services.messenger, [this] { FormActivate(); });
}

bool TForm1::eventFilter(QObject* watched, QEvent* e) {
    // Enter or Return in the date box reloads the lists, and the key is consumed, so it presses no
    // button of the dialog.
    if (watched == DateT && e->type() == QEvent::KeyPress) {
        auto* k = static_cast<QKeyEvent*>(e);
        if (k->key() == Qt::Key_Return || k->key() == Qt::Key_Enter) {
            guarded(forms_.services.messenger, [this] { DateTChange(); });
            return true;
        }
    }
    return QDialog::eventFilter(watched, e);
}

// Shifts are numbered 1 to 4 here, the same as the radio buttons and CurSmena.
Dataset& TForm1::smenaQuery(int shift) { return forms_.DataModule6->smena(shift); }

// Signals are blocked, so toggled does not call CBox1Click a second time; it is called directly to
// update the colour.
void TForm1::setWeekendBox(bool ticked) {
    const QSignalBlocker block(CBox1);
    CBox1->setChecked(ticked);
    CBox1Click();
}

// All four logs are closed before any is opened, then each is opened with the box's date.
void TForm1::reloadShiftDatasets() {
    TDataModule6& dm = *forms_.DataModule6;
    for (int s = 1; s <= 4; ++s)
        dm.smena(s).close();
    for (int s = 1; s <= 4; ++s) {
        dm.smena(s).setParam(QStringLiteral("data"), DateT->date());
        dm.smena(s).open();
    }
    // loadedDate_ records the date the lists hold; applyTypedDate, changed and the month check
    // compare against it, not against the box.
    loadedDate_ = DateT->date();
    LabelMonthClosed->follow(loadedDate_);
}

// True when the box shows a date other than the loaded one and the lists were just reloaded;
// callers that act on the current record stop then, since the selection belonged to the old list.
bool TForm1::applyTypedDate() {
    if (DateT->date() == loadedDate_)
        return false;
    DateTChange();
    return true;
}

void TForm1::FormActivate() {
    activatedOnce_ = true;
    const QDate today = forms_.services.clock.today();
    DateT->setDate(today);
    // The day-off box is ticked only on Saturday or Sunday (day 6 or 7); on a weekday it is left
    // as it is.
    if (today.dayOfWeek() >= 6)
        setWeekendBox(true);
    TDataModule6& dm = *forms_.DataModule6;
    for (int s = 1; s <= 4; ++s)
        dm.smena(s).close();
    // activatedOnce_ is already set here, so shiftChosen may open a log that failed to load.
    reloadShiftDatasets();
}

void TForm1::DateTChange() {
    {
        // The busy cursor covers only the reload and the day-off update; the focus moves to the
        // grid after it.
        WaitCursor wait;
        reloadShiftDatasets();
        // Unlike FormActivate, this both ticks and clears the box: a Tuesday clears it, and a
        // Sunday ticks it.
        setWeekendBox(DateT->date().dayOfWeek() >= 6);
    }
    DBGrid2->setFocus();
}

void TForm1::shiftChosen(int shift) {
    QRadioButton* buttons[] = {RadioButton1, RadioButton2, RadioButton3, RadioButton4};
    // A click that leaves this button unchecked does nothing; buttons[shift - 1] maps shift 3 to
    // RadioButton3.
    if (!buttons[shift - 1]->isChecked())
        return;
    Dataset& log = smenaQuery(shift);
    DBGrid2->setDataset(&log);
    // Only the chosen shift's button stays green; the other three are set back to normal.
    for (int i = 0; i < 4; ++i)
        markControl(buttons[i], i == shift - 1, kGreen);
    CurSmena = shift;
    // A log that could not be read (the connection was away) is read now, or the failure is said:
    // an empty list would read as "no records".
    if (!log.isOpen() && activatedOnce_) {
        log.setParam(QStringLiteral("data"), DateT->date());
        log.open();
    }
}

void TForm1::RadioButton1Click() { shiftChosen(1); }
void TForm1::RadioButton2Click() { shiftChosen(2); }
void TForm1::RadioButton3Click() { shiftChosen(3); }
void TForm1::RadioButton4Click() { shiftChosen(4); }

// Only the colour follows the box here; its state is read later by shiftLogContext as the day-off
// flag.
void TForm1::CBox1Click() { markControl(CBox1, CBox1->isChecked(), kRed); }

void TForm1::Button8Click() {
    WaitCursor wait;
    TDataModule6& dm = *forms_.DataModule6;
    // The logs are reopened with the parameters they already have, so the date box is not read
    // here.
    for (int s = 1; s <= 4; ++s)
        dm.smena(s).close();
    for (int s = 1; s <= 4; ++s)
        dm.smena(s).open();
}

void TForm1::changed(const Change& change) {
    TDataModule6& dm = *forms_.DataModule6;
    // Only a shift-record change for the loaded day matters; a change with shift 0 reopens all
    // four logs, and any other number reopens just that shift.
    if (change.kind == Change::ShiftRecords && change.day == loadedDate_) {
        for (int s = 1; s <= 4; ++s) {
            Dataset& log = dm.smena(s);
            if ((change.shift != 0 && change.shift != s) || !log.isOpen())
                continue;
            // The row number is kept and restored after the reopen, so the grid stays near the row
            // it was on; an emptied log keeps no position.
            const int recNo = log.recNo();
            log.reopen();
            if (!log.isEmpty() && recNo >= 1)
                log.setRecNo(recNo);
        }
    }
    // A month close or reopen inside the loaded month updates the closed-month line.
    if (change.kind == Change::MonthClose && change.inMonth(loadedDate_.month(), loadedDate_.year()))
        LabelMonthClosed->follow(loadedDate_);
    // The shift sheets are read again the next time they are shown.
    if (change.kind == Change::Timesheet) {
        dm.H_Tabel_1.close();
        dm.H_Tabel_2.close();
        dm.H_Tabel_3.close();
    }
}

// For Add, recordId is left at its default (callers test it against 0); for Change and Copy it is
// the current record's id when the log is open and not empty.
ShiftLogContext TForm1::shiftLogContext(ShiftLogContext::Mode mode) {
    ShiftLogContext context;
    context.mode = mode;
    context.shift = CurSmena;
    context.date = DateT->date();
    context.dayOff = CBox1->isChecked();
    const Dataset& q = smenaQuery(CurSmena);
    if (mode != ShiftLogContext::Mode::Add && q.isOpen() && !q.isEmpty())
        context.recordId = q.asInt(QStringLiteral("id"));
    return context;
}

// The closed-month rule is tested against the loaded date, the date of the records on screen.
bool TForm1::refusedInClosedMonth() { return LabelMonthClosed->refuses(loadedDate_, forms_.services.messenger); }

void TForm1::Button3Click() {
    if (applyTypedDate())
        return;
    Dataset& q = smenaQuery(CurSmena);
    // 0 when there is no current record, and then nothing is deleted or asked.
    const int id = q.isOpen() && !q.isEmpty() ? q.asInt(QStringLiteral("id")) : 0;
    if (id == 0 || refusedInClosedMonth())
        return;
    const bool yes =
        forms_.services.messenger.question(QStringLiteral("Удалить позицию из списка?"), QStringLiteral("Удаление"));
    // The record and its day in the time sheet go together; the day is the record's own shift and
    // date, which the date box may no longer show. The log re-reads on the notice of the delete.
    if (!yes) {
        // On "no" the log is read again, so the list shows what the database holds now.
        q.reopen();
        return;
    }
    // Refused when another desk changed or deleted the record since the list was read.
    const Outcome outcome =
        deleteShiftRecord(forms_.DataModule6->ADO_DB, id,
                          shiftRecordAsListed(id, [&](const QString& column) { return q.asString(column); }));
    // On success nothing more is done here; the delete notice reopens the log.
    if (outcome == Outcome::Deleted)
        return;
    // Only a record changed elsewhere is reported; any other refusal just reads the log again.
    if (outcome == Outcome::ChangedElsewhere)
        forms_.services.messenger.error(outcome.message, QStringLiteral("Удаление"));
    q.reopen();
}

void TForm1::Button1Click() {
    // The result is ignored: a new record takes the date now in the box, whether or not the lists
    // were just reloaded for it.
    applyTypedDate();
    if (refusedInClosedMonth())
        return;
    forms_.Form11->openFor(shiftLogContext(ShiftLogContext::Mode::Add));
}

void TForm1::Button2Click() {
    if (applyTypedDate())
        return;
    const ShiftLogContext context = shiftLogContext(ShiftLogContext::Mode::Change);
    if (context.recordId == 0 || refusedInClosedMonth())
        return;
    forms_.Form11->openFor(context);
}

void TForm1::N21Click() {
    if (applyTypedDate())
        return;
    const ShiftLogContext context = shiftLogContext(ShiftLogContext::Mode::Copy);
    if (context.recordId == 0 || refusedInClosedMonth())
        return;
    forms_.Form11->openFor(context);
}

// The copy source is the loaded date and current shift, its record count, and the ids of the
// selected rows.
void TForm1::ButtonCopyShiftClick() {
    // A date typed but not shown yet: the selection belongs to the old list, so choose again.
    if (applyTypedDate())
        return;
    const Dataset& q = smenaQuery(CurSmena);
    ShiftCopyFrom from{loadedDate_, CurSmena, q.isOpen() ? q.recordCount() : 0, {}};
    // Grid row numbers are used directly as dataset rows; with the log closed the count is 0 and
    // nothing is selected.
    if (q.isOpen())
        for (const QModelIndex& row : DBGrid2->selectionModel()->selectedRows())
            from.selected << q.valueAt(row.row(), QStringLiteral("id")).toInt();
    // The log goes to where the copies are, for their quantities to be entered.
    if (const std::optional<ShiftPlace> to = forms_.Form36->openFor(from))
        showRecord(to->date, to->shift, 0);
}

// Like Add, the crew entry takes the box's date even when it was just applied.
void TForm1::ButtonCrewClick() {
    applyTypedDate();
    if (refusedInClosedMonth())
        return;
    forms_.Form35->openFor(shiftLogContext(ShiftLogContext::Mode::Add));
}

void TForm1::DBGrid2DblClick() {
    // A foreman cannot toggle the accept mark.
    if (role_ == Role::Foreman)
        return;
    Dataset& q = smenaQuery(CurSmena);
    if (!q.isOpen() || q.isEmpty() || refusedInClosedMonth())
        return;
    // The mark flips: an accepted record gets "no", and anything else, an empty mark included,
    // gets "ok".
    const QString mark = isAccepted(q.asString(QStringLiteral("ok"))) ? QStringLiteral("no") : QStringLiteral("ok");
    // The log re-reads on the notice and stays on the record.
    if (setAcceptMark(forms_.DataModule6->ADO_DB, q.asInt(QStringLiteral("id")), mark) == Outcome::NotFound)
        q.reopen();
}

void TForm1::Timer1Timer() {
    // Skipped while the login window is gone or the connection is closed.
    if (!forms_.Form23 || !forms_.DataModule6->ADO_DB.isOpen())
        return;
    try {
        forms_.Form23->CheckVersion();
    } catch (const DbError& e) {
        // The loss itself is said once; while the server stays away the check tries again
        // quietly every time and goes on once it is back.
        if (e.kind() != DbError::Kind::ServerAway)
            throw;
    }
}

void TForm1::Button4Click() { close(); }
void TForm1::N5Click() { close(); }

// The summary reports open modally, preset to the month before today.
void TForm1::N10Click() {
    forms_.Form18->presetPreviousMonth(forms_.services.clock.today());
    forms_.services.modal.showModal(*forms_.Form18);
}

void TForm1::showRecord(const QDate& day, int shift, int recordId) {
    DateT->setDate(day);
    DateTChange();
    QRadioButton* buttons[] = {RadioButton1, RadioButton2, RadioButton3, RadioButton4};
    // A shift outside 1 to 4 falls back to 1, e.g. 0 or 5 shows the first shift.
    const int s = shift >= 1 && shift <= 4 ? shift : 1;
    // setChecked emits no clicked signal, so shiftChosen is called directly below.
    buttons[s - 1]->setChecked(true);
    shiftChosen(s);
    Dataset& log = smenaQuery(s);
    // With recordId 0, or with the log closed, the log stays on whatever row the reload left it.
    if (recordId != 0 && log.isOpen())
        log.locate(QStringLiteral("id"), recordId);
    DBGrid2->setFocus();
}

void TForm1::showNotice(const QString& text) {
    // An empty text hides the notice line again.
    LabelNotice->setText(text);
    LabelNotice->setVisible(!text.isEmpty());
}

void TForm1::applyRole(Role role, const QString& person) {
    role_ = role;
    SessionIdentity who = forms_.DataModule6->ADO_DB.identity();
    who.role = roleCaption(role);
    who.person = person;
    // The role caption and person are stored in the connection's identity, which keeps its other
    // fields.
    forms_.DataModule6->ADO_DB.setIdentity(who);
    // Whoever glances at the desk sees who works at it.
    setWindowTitle(person.isEmpty() ? QStringLiteral("Табель — %1").arg(who.role)
                                    : QStringLiteral("Табель — %1 (%2)").arg(person, who.role));
    // "Табель" starts enabled only for an administrator; the planner case below enables it again.
    N11->setEnabled(role == Role::Administrator);
    // The month's checks are a planner's too (the menu opens for them, the sheets stay closed).
    N34->setEnabled(role == Role::Administrator || role == Role::Planner);
    // A planner's "Табель" menu then leaves only "Проверка месяца" usable: the sheet items are
    // disabled, and "Закрытие месяца" and "Пользователи" are hidden.
    for (QAction* sheet : {N9, N13, N14, N15, N17, NHistory})
        sheet->setEnabled(role != Role::Planner);
    N32->setVisible(role == Role::Administrator);
    N37->setVisible(role == Role::Administrator);
    auto disable = [](std::initializer_list<QWidget*> ws) {
        for (QWidget* w : ws)
            w->setEnabled(false);
    };
    // Only disabling happens here, so an administrator or no role keeps every control as it was
    // built.
    switch (role) {
    case Role::Planner:
        disable({Button1, ButtonCrew, Button2, Button3, RadioButton1, RadioButton2, RadioButton3, RadioButton4, CBox1,
                 Button8, DBGrid2, DateT, ButtonCopyShift});
        N2->setEnabled(false);
        N11->setEnabled(true);
        break;
    case Role::Foreman:
        // A foreman may still add and use crew entry, but may not change or delete records.
        disable({Button2, Button3});
        N2->setEnabled(false);
        N11->setEnabled(false);
        break;
    case Role::Warehouse:
        disable({Button1, ButtonCrew, Button2, Button3, ButtonCopyShift});
        N2->setEnabled(false);
        N11->setEnabled(false);
        break;
    case Role::Administrator:
    case Role::None: break;
    }
    // The summary reports window gets the role only once it exists.
    if (forms_.Form18)
        forms_.Form18->applyRole(role);
}

// Every window on the smallest desk screen (1366 x 768, the test programs' screen): it can be
// maximised, opens at the size it is laid out for (its grid at the grid's size) unless that would
// not fit, fits the screen with its frame, and a maximised window gives its grid the room.
#include "app/main_window.h"
#include "app/window_fit.h"
#include "tests/support/test_support.h"
#include "timesheets/monthly_sheet_window.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QScreen>
#include <QTest>
#include <QWidget>
#include <gtest/gtest.h>

namespace {
QList<QWidget*> registryWindows(const Forms& forms) {
    QList<QWidget*> out;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (forms.creationOrder.contains(w->objectName()))
            out << w;
    return out;
}

void showAndSettle(QWidget& w) {
    w.show();
    QApplication::processEvents();
}
} // namespace

TEST(WindowFit, EveryWindowCanBeMaximisedOpensAtItsSizeAndFitsTheDeskScreen) {
    AppHarness h;
    ASSERT_TRUE(h.connected);
    const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
    ASSERT_EQ(screen.size(), QSize(1366, 768)) << "the test programs run on the desk screen";
    const QList<QWidget*> windows = registryWindows(*h.forms);
    // every window the registry makes (the data module is not one)
    EXPECT_EQ(windows.size(), h.forms->creationOrder.size() - 1);

    // The grids' sizes the windows are laid out for; a window too wide for the screen opens at the
    // screen's width instead, its grid narrower by as much.
    struct Grid {
        const char* window = nullptr;
        const char* grid = nullptr;
        QSize size;
        bool widerThanTheScreen = false;
    } grids[] = {
        {"TForm1", "DBGrid2", {1345, 420}, true}, {"TForm5", "DBGrid1", {640, 420}},
        {"TForm3", "DBGrid1", {680, 420}},        {"TForm4", "DBGrid1", {800, 420}},
        {"TForm8", "DBGrid1", {400, 380}},        {"TForm22", "DBGrid1", {360, 220}},
        {"TForm25", "DBGrid1", {760, 360}},       {"TForm27", "DBGrid", {1100, 420}},
        {"TForm19", "DBGrid1", {1000, 400}},      {"TForm31", "DBGridEh1", {1180, 420}},
    };
    for (QWidget* w : windows) {
        SCOPED_TRACE(w->objectName().toStdString());
        EXPECT_TRUE(w->windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
        EXPECT_FALSE(w->windowFlags().testFlag(Qt::MSWindowsFixedSizeDialogHint));
        const QSize before = w->size();
        showAndSettle(*w);
        EXPECT_EQ(w->size(), before) << "showing does not change the size it opens with";
        const QSize framed = w->size().grownBy(kWindowFrameAllowance);
        EXPECT_LE(framed.width(), screen.width());
        EXPECT_LE(framed.height(), screen.height());
        EXPECT_TRUE(screen.contains(w->frameGeometry())) << "placed on the screen";
        EXPECT_LT(w->minimumSize().width(), screen.width());
        EXPECT_GE(w->maximumSize().width(), screen.width()) << "can be made as large as the screen";
        for (const Grid& g : grids) {
            if (w->objectName() != QLatin1String(g.window))
                continue;
            const auto* grid = w->findChild<QAbstractScrollArea*>(QString::fromLatin1(g.grid));
            ASSERT_NE(grid, nullptr);
            // the grid's size, give or take the layout's rounding
            EXPECT_GE(grid->height(), g.size.height());
            EXPECT_LE(grid->height(), g.size.height() + 4);
            if (g.widerThanTheScreen) {
                EXPECT_EQ(framed.width(), screen.width());
                EXPECT_LT(grid->width(), g.size.width());
                EXPECT_GT(grid->width(), g.size.width() - 40);
            } else {
                EXPECT_GE(grid->width(), g.size.width());
                EXPECT_LE(grid->width(), g.size.width() + 4);
            }
        }
        w->hide();
    }
    // The list of nomenclature groups keeps the width it gives itself.
    QWidget* groups = nullptr;
    for (QWidget* w : windows)
        if (w->objectName() == u"TForm26")
            groups = w;
    ASSERT_NE(groups, nullptr);
    EXPECT_EQ(groups->size(), QSize(585, 480));
}

TEST(WindowFit, AMaximisedSheetGivesItsGridTheScreen) {
    AppHarness h;
    ASSERT_TRUE(h.connected);
    h.modal.actions.push_back([](QDialog& window) {
        auto* grid = window.findChild<QAbstractScrollArea*>(QStringLiteral("DBGrid"));
        EXPECT_EQ(grid->size(), QSize(1100, 420));
        window.showMaximized();
        QApplication::processEvents();
        EXPECT_TRUE(window.isMaximized());
        EXPECT_GT(grid->width(), 1300);
        EXPECT_GT(grid->height(), 600);
        return 0;
    });
    h.forms->Form1->N9->trigger();
    EXPECT_TRUE(h.modal.actions.empty());
}

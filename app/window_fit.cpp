#include "app/window_fit.h"

#include <QAbstractScrollArea>
#include <QGuiApplication>
#include <QLayout>
#include <QScreen>
#include <QWidget>
#include <algorithm>

namespace {
// What a grid can be shrunk to when the window is made smaller than it opens.
constexpr QSize kSmallestGrid(160, 100);

const QScreen* screenOf(const QWidget& window) {
    if (const QScreen* s = window.screen())
        return s;
    return QGuiApplication::primaryScreen();
}
} // namespace

QSize largestFittingSize(const QWidget& window) {
    const QScreen* screen = screenOf(window);
    if (!screen)
        return {QWIDGETSIZE_MAX, QWIDGETSIZE_MAX};
    const QMargins& f = kWindowFrameAllowance;
    const QSize available = screen->availableGeometry().size();
    return {available.width() - f.left() - f.right(), available.height() - f.top() - f.bottom()};
}

void fitToScreen(QWidget& window) {
    if (!window.isWindow())
        return;
    // The size the window was laid out for: set by its code, or what its layout asks for (the
    // grids at their minimum sizes).
    QSize initial =
        window.testAttribute(Qt::WA_Resized) ? window.size().expandedTo(window.minimumSizeHint()) : window.sizeHint();
    const QPoint centre = window.geometry().center();
    if (QLayout* layout = window.layout()) {
        if (layout->sizeConstraint() == QLayout::SetFixedSize)
            layout->setSizeConstraint(QLayout::SetMinimumSize);
    }
    window.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    // A grid's minimum size was the size it is meant to be seen at; it stays so when the window
    // opens, and may shrink when the window is made smaller.
    for (QAbstractScrollArea* grid : window.findChildren<QAbstractScrollArea*>()) {
        const QSize min = grid->minimumSize();
        if (min.isEmpty())
            continue;
        grid->setMinimumSize(min.boundedTo(kSmallestGrid));
    }
    Qt::WindowFlags flags = window.windowFlags();
    flags &= ~Qt::MSWindowsFixedSizeDialogHint;
    flags |= Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint;
    if (flags != window.windowFlags())
        window.setWindowFlags(flags);
    if (!initial.isValid())
        initial = window.size();
    initial = initial.boundedTo(largestFittingSize(window)).expandedTo(window.minimumSizeHint());
    window.resize(initial);
    // A window placed by its own code stays centred where it was placed, its frame inside the screen.
    if (window.testAttribute(Qt::WA_Moved)) {
        QRect client(QPoint(), initial);
        client.moveCenter(centre);
        QRect frame = client.marginsAdded(kWindowFrameAllowance);
        if (const QScreen* screen = screenOf(window)) {
            const QRect avail = screen->availableGeometry();
            frame.moveLeft(std::max(avail.left(), std::min(frame.left(), avail.right() - frame.width() + 1)));
            frame.moveTop(std::max(avail.top(), std::min(frame.top(), avail.bottom() - frame.height() + 1)));
        }
        window.move(frame.topLeft());
    }
}

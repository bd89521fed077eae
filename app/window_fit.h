#pragma once
#include <QMargins>
#include <QSize>

class QWidget;

// Room kept around a window for the frame the window manager adds (borders and title bar) while
// the real frame is not known yet, i.e. before the window is first shown.
inline constexpr QMargins kWindowFrameAllowance{4, 30, 4, 4};

// Lets a window be maximised and enlarged with its grids growing with it, while its laid-out
// size stays the size it opens with: the grids' minimum sizes become their initial sizes, and the
// window opens at that size, or at the largest size whose frame fits the available part of its
// screen when that is smaller. Call once, after the window's controls and layout are made.
void fitToScreen(QWidget& window);

// The largest window size whose frame fits the available geometry of the window's screen.
QSize largestFittingSize(const QWidget& window);

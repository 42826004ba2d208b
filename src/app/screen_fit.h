// Where the main window goes on the screen: its own place where it fits, and
// onto the screen where that place would put it partly off it (a small screen,
// a scale factor).
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

class QWidget;

namespace kalvaro {

// The top-left corner for a window whose outer frame has the size `frame` and
// whose own place is `wanted`: `wanted` when the frame lies inside `available`
// there; otherwise moved the least so that it does, and on an axis where the
// frame is larger than `available`, to the start of `available`.
QPoint FitOnScreen(QPoint wanted, QSize frame, const QRect& available);

// Moves the top-level `window` to FitOnScreen(wanted, ...) on the available
// geometry of the screen at `wanted` (the primary screen when there is none).
// Before the window is shown its frame is not known: a frame of the style's
// title bar and a border of 4 pixels a side is assumed.
void MoveOntoScreen(QWidget& window, QPoint wanted);

}  // namespace kalvaro

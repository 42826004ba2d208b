#include "app/screen_fit.h"

#include <QGuiApplication>
#include <QScreen>
#include <QStyle>
#include <QWidget>
#include <algorithm>

namespace kalvaro {
namespace {

// The start on one axis: `wanted` if [wanted, wanted + size) lies in
// [begin, end), else the nearest start that does, else `begin`.
int FitAxis(int wanted, int size, int begin, int end) {
  return std::max(begin, std::min(wanted, end - size));
}

}  // namespace

QPoint FitOnScreen(QPoint wanted, QSize frame, const QRect& available) {
  return {
      FitAxis(wanted.x(), frame.width(), available.left(), available.left() + available.width()),
      FitAxis(wanted.y(), frame.height(), available.top(), available.top() + available.height())};
}

void MoveOntoScreen(QWidget& window, QPoint wanted) {
  const QScreen* screen = QGuiApplication::screenAt(wanted);
  if (screen == nullptr) screen = QGuiApplication::primaryScreen();
  if (screen == nullptr) {
    window.move(wanted);
    return;
  }
  constexpr int Border = 4;
  const int title = window.style()->pixelMetric(QStyle::PM_TitleBarHeight, nullptr, &window);
  const QSize frame = window.size() + QSize(2 * Border, 2 * Border + title);
  window.move(FitOnScreen(wanted, frame, screen->availableGeometry()));
}

}  // namespace kalvaro

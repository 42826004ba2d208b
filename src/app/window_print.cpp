#include "app/window_print.h"

#include <QImage>
#include <QPagedPaintDevice>
#include <QPainter>
#include <cstdint>

namespace kalvaro {
namespace {

constexpr int ScreenDpi = 96;

int ScaleToDevice(int pixels, int dpi) {
  const std::int64_t product = std::int64_t{pixels} * dpi;
  return static_cast<int>((product + ScreenDpi / 2) / ScreenDpi);
}

}  // namespace

QSize PrintedSize(QSize image, int dpiX, int dpiY) {
  return {ScaleToDevice(image.width(), dpiX), ScaleToDevice(image.height(), dpiY)};
}

bool PrintImage(QPagedPaintDevice& device, const QImage& image) {
  QPainter painter;
  if (!painter.begin(&device)) return false;
  // The image's size on the screen, in pixels of 1/96 inch: a grab on a
  // screen scaled by 2 holds twice as many pixels for the same window.
  const QSizeF onScreen = image.deviceIndependentSize();
  const QSize size = PrintedSize(QSize(qRound(onScreen.width()), qRound(onScreen.height())),
                                 device.logicalDpiX(), device.logicalDpiY());
  painter.drawImage(QRect(QPoint(0, 0), size), image);
  return painter.end();
}

}  // namespace kalvaro

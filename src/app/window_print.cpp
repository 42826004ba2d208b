#include "app/window_print.h"

#include <QImage>
#include <QPagedPaintDevice>
#include <QPainter>
#include <algorithm>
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
  // A window wider or higher than the page (the measurements panel shown) is
  // scaled down to fit, keeping its proportions, rather than cut off.
  const double fit = std::min({1.0, double(device.width()) / std::max(1, size.width()),
                               double(device.height()) / std::max(1, size.height())});
  const QSize placed = fit < 1.0 ? QSize(static_cast<int>(size.width() * fit),
                                         static_cast<int>(size.height() * fit))
                                 : size;
  painter.drawImage(QRect(QPoint(0, 0), placed), image);
  return painter.end();
}

}  // namespace kalvaro

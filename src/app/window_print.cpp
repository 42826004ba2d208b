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
  const QSize size = PrintedSize(image.size(), device.logicalDpiX(), device.logicalDpiY());
  painter.drawImage(QRect(QPoint(0, 0), size), image);
  return painter.end();
}

}  // namespace kalvaro

// Printing of the window: one page with an image at its physical size, the
// size it has on a 96 pixels-per-inch screen.
#pragma once

#include <QSize>

class QImage;
class QPagedPaintDevice;

namespace kalvaro {

// The printed size in device dots: width x dpiX / 96 and height x dpiY / 96,
// each multiplied first, then divided, rounded to the nearest integer.
QSize PrintedSize(QSize image, int dpiX, int dpiY);

// Draws `image` at the printed size of its size on the screen (its pixels
// divided by its device pixel ratio) from the top-left corner of the page,
// scaled down to fit where that size is larger than the page's printable
// area; false when the device could not be printed to.
bool PrintImage(QPagedPaintDevice& device, const QImage& image);

}  // namespace kalvaro

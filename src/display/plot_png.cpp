#include "display/plot_png.h"

#include <QBuffer>
#include <QList>

namespace kalvaro {
namespace {

// The zlib level follows from Qt's PNG quality as (100 - quality) * 9 / 91:
// 80 gives level 1, which packs a plot about as well as the default level at
// a fifth of the time.
constexpr int PngQuality = 80;

}  // namespace

bool PlotPngEncoder::ToPalette(const QImage& image) {
  if (indexed_.size() != image.size() || indexed_.format() != QImage::Format_Indexed8) {
    indexed_ = QImage(image.size(), QImage::Format_Indexed8);
  }
  QList<QRgb> table;
  QRgb last = 0;
  int lastIndex = -1;
  // The sizes and rows are taken once: QImage's accessors are calls into the
  // library, which cost more than the look-up they would be made for.
  const int width = image.width();
  const int height = image.height();
  const uchar* inRows = image.constBits();
  const qsizetype inStride = image.bytesPerLine();
  uchar* outRows = indexed_.bits();
  const qsizetype outStride = indexed_.bytesPerLine();
  for (int y = 0; y < height; ++y) {
    const QRgb* in = reinterpret_cast<const QRgb*>(inRows + y * inStride);
    uchar* out = outRows + y * outStride;
    for (int x = 0; x < width; ++x) {
      const QRgb colour = in[x] | 0xFF000000u;
      if (lastIndex < 0 || colour != last) {
        lastIndex = static_cast<int>(table.indexOf(colour));
        if (lastIndex < 0) {
          if (table.size() == 256) return false;
          lastIndex = static_cast<int>(table.size());
          table.append(colour);
        }
        last = colour;
      }
      out[x] = static_cast<uchar>(lastIndex);
    }
  }
  indexed_.setColorTable(table);
  return true;
}

const QByteArray& PlotPngEncoder::Encode(const QImage& image) {
  png_.resize(0);
  const QImage rgb =
      image.format() == QImage::Format_RGB32 ? image : image.convertToFormat(QImage::Format_RGB32);
  QBuffer buffer(&png_);
  buffer.open(QIODevice::WriteOnly);
  const bool ok = ToPalette(rgb) ? indexed_.save(&buffer, "PNG", PngQuality)
                                 : rgb.save(&buffer, "PNG", PngQuality);
  buffer.close();
  if (!ok) png_.resize(0);
  return png_;
}

}  // namespace kalvaro

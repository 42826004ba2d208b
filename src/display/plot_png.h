// The plot as a PNG file: the exact pixels, stored with a palette since the
// plot has only a handful of colours, which makes encoding several times
// faster than of 24-bit pixels.
#pragma once

#include <QByteArray>
#include <QImage>

namespace kalvaro {

// Keeps its buffers from one plot to the next; one per thread.
class PlotPngEncoder {
 public:
  // The PNG of `image`, valid until the next call; empty when it could not be
  // encoded. Decoded, it gives exactly the pixels of `image` (a picture of
  // more than 256 colours is stored with 24-bit pixels instead).
  const QByteArray& Encode(const QImage& image);

 private:
  bool ToPalette(const QImage& image);

  QImage indexed_;
  QByteArray png_;
};

}  // namespace kalvaro

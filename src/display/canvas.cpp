#include "display/canvas.h"

#include <QPainter>
#include <QString>
#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace kalvaro {
namespace {

QRgb ToRgb(TColor c) {
  return qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF);
}

TColor FromRgb(QRgb p) {
  return static_cast<TColor>(qRed(p)) | (static_cast<TColor>(qGreen(p)) << 8) |
         (static_cast<TColor>(qBlue(p)) << 16);
}

int ClampToInt(long long v) {
  return static_cast<int>(
      std::clamp<long long>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
}

QString RawString(QStringView text) {
  // Borrows the characters: no copy, no allocation.
  return QString::fromRawData(text.data(), text.size());
}

}  // namespace

QFont PlotFont() {
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setStyleHint(QFont::SansSerif);
  font.setPixelSize(11);
  // Plain glyph pixels in the font colour, as a bitmap screen font draws them.
  font.setStyleStrategy(QFont::NoAntialias);
  return font;
}

Canvas::Canvas(int width, int height)
    : image_(std::max(width, 1), std::max(height, 1), QImage::Format_RGB32),
      font_(PlotFont()),
      metrics_(font_),
      sprites_(std::make_unique<TextSpriteCache>(font_)) {
  image_.fill(ToRgb(BackgroundColor));
}

Canvas::Canvas(Canvas&&) noexcept = default;
Canvas& Canvas::operator=(Canvas&&) noexcept = default;
Canvas::~Canvas() = default;

void Canvas::Resize(int width, int height) {
  width = std::max(width, 1);
  height = std::max(height, 1);
  if (width == Width() && height == Height()) return;
  image_ = QImage(width, height, QImage::Format_RGB32);
  image_.fill(ToRgb(brush_color_));
}

TColor Canvas::Pixel(int x, int y) const {
  if (x < 0 || y < 0 || x >= Width() || y >= Height()) return BackgroundColor;
  return FromRgb(reinterpret_cast<const QRgb*>(image_.constScanLine(y))[x]);
}

void Canvas::SavePixels(QRect& area, QImage& to) const {
  area &= image_.rect();
  if (area.isEmpty()) return;
  if (to.size() != area.size() || to.format() != image_.format()) {
    to = QImage(area.size(), image_.format());
  }
  const std::size_t row = static_cast<std::size_t>(area.width()) * sizeof(QRgb);
  for (int y = 0; y < area.height(); ++y) {
    std::memcpy(to.scanLine(y),
                reinterpret_cast<const QRgb*>(image_.constScanLine(area.top() + y)) + area.left(),
                row);
  }
}

void Canvas::RestorePixels(const QRect& area, const QImage& from) {
  if (area.isEmpty() || !image_.rect().contains(area) || from.size() != area.size() ||
      from.format() != image_.format()) {
    return;
  }
  const std::size_t row = static_cast<std::size_t>(area.width()) * sizeof(QRgb);
  for (int y = 0; y < area.height(); ++y) {
    std::memcpy(reinterpret_cast<QRgb*>(image_.scanLine(area.top() + y)) + area.left(),
                from.constScanLine(y), row);
  }
}

void Canvas::FillRect(int left, int top, int right, int bottom) {
  const int x0 = std::max(left, 0);
  const int y0 = std::max(top, 0);
  const int x1 = std::min(right, Width());
  const int y1 = std::min(bottom, Height());
  if (x0 >= x1 || y0 >= y1) return;
  // One row filled pixel by pixel, the others copied from it: far faster
  // than a fill loop over every row.
  uchar* bits = image_.bits();
  const qsizetype stride = image_.bytesPerLine();
  QRgb* first = reinterpret_cast<QRgb*>(bits + y0 * stride) + x0;
  std::fill(first, first + (x1 - x0), ToRgb(brush_color_));
  for (int y = y0 + 1; y < y1; ++y) {
    std::memcpy(reinterpret_cast<QRgb*>(bits + y * stride) + x0, first,
                static_cast<std::size_t>(x1 - x0) * sizeof(QRgb));
  }
}

void Canvas::MoveTo(int x, int y) {
  pen_x_ = x;
  pen_y_ = y;
  dot_phase_ = 0;
}

void Canvas::LineTo(int x, int y) {
  DrawLine(pen_x_, pen_y_, x, y);
  pen_x_ = x;
  pen_y_ = y;
}

// Steps k = 0 .. n-1 along the major axis (n = the larger of |dx| and |dy|,
// so the end point is never painted); the minor offset at step k is
// k * d / n rounded, with a tie going away from the start point. Only the
// steps whose major coordinate lies in the image are visited, so a line with
// far-away end points costs no more than one across the image.
void Canvas::DrawLine(int x0, int y0, int x1, int y1) {
  const long long dx = static_cast<long long>(x1) - x0;
  const long long dy = static_cast<long long>(y1) - y0;
  const long long adx = std::llabs(dx);
  const long long ady = std::llabs(dy);
  const long long n = std::max(adx, ady);
  if (n == 0) return;

  const bool x_major = adx >= ady;
  const long long major0 = x_major ? x0 : y0;
  const long long minor0 = x_major ? y0 : x0;
  const int major_step = (x_major ? dx : dy) < 0 ? -1 : 1;
  const int minor_step = (x_major ? dy : dx) < 0 ? -1 : 1;
  const long long d = x_major ? ady : adx;
  const long long major_size = x_major ? Width() : Height();
  const long long minor_size = x_major ? Height() : Width();

  long long k_begin = 0;
  long long k_end = n;
  if (major_step > 0) {
    k_begin = std::max(k_begin, -major0);
    k_end = std::min(k_end, major_size - major0);
  } else {
    k_begin = std::max(k_begin, major0 - (major_size - 1));
    k_end = std::min(k_end, major0 + 1);
  }
  const bool dashed = pen_style_ == PenStyle::Dash;
  const long long period = dashed ? DashOn + DashOff : DotOn + DotOff;
  const long long on = dashed ? DashOn : DotOn;
  const long long phase = dot_phase_;
  dot_phase_ = (dot_phase_ + n) % period;
  if (k_begin >= k_end) return;

  const long long two_n = 2 * n;
  // 2 * k * d can exceed 64 bits for end points far outside the image.
  const unsigned __int128 num =
      static_cast<unsigned __int128>(2 * k_begin) * static_cast<unsigned __int128>(d) +
      static_cast<unsigned __int128>(n);
  long long offset = static_cast<long long>(num / static_cast<unsigned __int128>(two_n));
  long long rem = static_cast<long long>(num % static_cast<unsigned __int128>(two_n));

  const QRgb colour = ToRgb(pen_color_);
  const bool dotted = pen_style_ != PenStyle::Solid;
  uchar* bits = image_.bits();
  const qsizetype stride = image_.bytesPerLine();
  // Where step k lies in the pen's pattern: (phase + k) mod period, counted
  // along instead of divided out at every pixel.
  long long dot = (phase + k_begin) % period;
  for (long long k = k_begin; k < k_end; ++k, dot = dot + 1 == period ? 0 : dot + 1) {
    const long long major = major0 + major_step * k;
    const long long minor = minor0 + minor_step * offset;
    if (minor >= 0 && minor < minor_size && (!dotted || dot < on)) {
      const long long x = x_major ? major : minor;
      const long long y = x_major ? minor : major;
      reinterpret_cast<QRgb*>(bits + y * stride)[x] = colour;
    }
    rem += 2 * d;
    if (rem >= two_n) {
      rem -= two_n;
      ++offset;
    }
  }
}

int Canvas::TextWidth(QStringView text) const {
  const QString key = text.toString();
  if (const auto it = widths_.constFind(key); it != widths_.constEnd()) return *it;
  if (widths_.size() >= 1024) widths_.clear();
  const int width = metrics_.horizontalAdvance(RawString(text));
  widths_.insert(key, width);
  return width;
}

void Canvas::TextOut(int x, int y, QStringView text) {
  const TextSpriteCache::Sprite* sprite = sprites_->Get(text);
  if (sprite == nullptr) {
    DrawTextDirect(x, y, text);
    return;
  }
  FillRect(x, y, ClampToInt(static_cast<long long>(x) + sprite->advance),
           ClampToInt(static_cast<long long>(y) + metrics_.height()));
  const QRgb colour = ToRgb(font_color_);
  const long long left = static_cast<long long>(x) + sprite->left;
  const long long top = static_cast<long long>(y) + sprite->top;
  for (int row = 0; row < sprite->height; ++row) {
    const long long py = top + row;
    if (py < 0 || py >= Height()) continue;
    QRgb* line = reinterpret_cast<QRgb*>(image_.scanLine(static_cast<int>(py)));
    const std::uint8_t* mask = sprite->mask.data() + row * sprite->width;
    for (int col = 0; col < sprite->width; ++col) {
      const long long px = left + col;
      if (mask[col] != 0 && px >= 0 && px < Width()) line[px] = colour;
    }
  }
}

// The renderer's own path, for texts that do not fit a sprite.
void Canvas::DrawTextDirect(int x, int y, QStringView text) {
  const QString s = RawString(text);
  const int width = metrics_.horizontalAdvance(s);
  FillRect(x, y, ClampToInt(static_cast<long long>(x) + width),
           ClampToInt(static_cast<long long>(y) + metrics_.height()));
  QPainter painter(&image_);
  painter.setFont(font_);
  painter.setPen(QColor(ToRgb(font_color_)));
  painter.drawText(x, ClampToInt(static_cast<long long>(y) + metrics_.ascent()), s);
}

}  // namespace kalvaro

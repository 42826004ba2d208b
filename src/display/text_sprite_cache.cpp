/*
 * Finds a text among the kept sprites or renders it white on black into a scratch image, measures
 * the box of its glyph pixels and copies that box as a mask into a slot. Slots are reused in turn.
 */
#include "display/text_sprite_cache.h"

#include <QPainter>
#include <QString>
#include <algorithm>

namespace kalvaro {

TextSpriteCache::TextSpriteCache(const QFont& font)
    : font_(font),
      metrics_(font),
      scratch_(MaxWidth + 2 * Margin, MaxHeight + 2 * Margin, QImage::Format_RGB32),
      slots_(Slots) {}

// The pointer stays in the cache's storage and its content is overwritten once the turn comes back
// to that slot, after Slots further new texts. Use it before then.
const TextSpriteCache::Sprite* TextSpriteCache::Get(QStringView text) {
  if (text.size() > MaxChars) return nullptr;
  const int length = static_cast<int>(text.size());
  for (const Sprite& s : slots_) {
    // An unused slot has length -1 and so does not match even an empty text.
    if (s.length == length && std::equal(text.begin(), text.end(), s.text.begin(),
                                         [](QChar a, char16_t b) { return a.unicode() == b; })) {
      return &s;
    }
  }

  // Shares the caller's characters without copying, so it must not outlive `text`.
  const QString string = QString::fromRawData(text.data(), text.size());
  const int advance = metrics_.horizontalAdvance(string);
  if (advance > MaxWidth - Margin || metrics_.height() > MaxHeight - Margin) return nullptr;

  const QRgb background = qRgb(0, 0, 0);
  scratch_.fill(background);
  {
    QPainter painter(&scratch_);
    painter.setFont(font_);
    painter.setPen(QColor(255, 255, 255));
    // Drawn a margin in from the corner, so that strokes reaching outside the text cell are caught
    // too; `left` and `top` can thus be negative.
    painter.drawText(Margin, Margin + metrics_.ascent(), string);
  }
  // The sizes are taken once: QImage's accessors are library calls, dearer
  // than the pixel test they would be made for.
  const int width = scratch_.width();
  const int height = scratch_.height();
  int x0 = width, y0 = height, x1 = 0, y1 = 0;
  for (int y = 0; y < height; ++y) {
    const QRgb* row = reinterpret_cast<const QRgb*>(scratch_.constScanLine(y));
    for (int x = 0; x < width; ++x) {
      if (row[x] != background) {
        x0 = std::min(x0, x);
        y0 = std::min(y0, y);
        x1 = std::max(x1, x + 1);
        y1 = std::max(y1, y + 1);
      }
    }
  }
  if (x0 >= x1) x0 = x1 = y0 = y1 = Margin;  // no glyph pixels (spaces only)
  // Glyphs touching the scratch border may have been cut: draw directly.
  if (x1 - x0 > MaxWidth || y1 - y0 > MaxHeight || x0 == 0 || y0 == 0 || x1 == width ||
      y1 == height) {
    return nullptr;
  }

  // A slot is taken only after the last refusal, so a text that cannot be kept displaces no
  // sprite.
  Sprite& s = slots_[next_];
  next_ = (next_ + 1) % Slots;
  std::transform(text.begin(), text.end(), s.text.begin(), [](QChar c) { return c.unicode(); });
  s.length = length;
  s.advance = advance;
  s.left = x0 - Margin;
  s.top = y0 - Margin;
  s.width = x1 - x0;
  s.height = y1 - y0;
  for (int y = 0; y < s.height; ++y) {
    const QRgb* row = reinterpret_cast<const QRgb*>(scratch_.constScanLine(y0 + y));
    for (int x = 0; x < s.width; ++x) {
      s.mask[y * s.width + x] = row[x0 + x] != background ? 1 : 0;
    }
  }
  return &s;
}

}  // namespace kalvaro

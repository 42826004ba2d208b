// Label texts rendered once and kept as pixel masks, so that redrawing the same
// labels costs a copy of their pixels instead of a text layout and a paint
// engine set-up, with exactly the pixels the font renderer gives.
#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QImage>
#include <QStringView>
#include <array>
#include <cstdint>
#include <vector>

namespace kalvaro {

class TextSpriteCache {
 public:
  static constexpr int MaxChars = 32;
  static constexpr int MaxWidth = 192;
  static constexpr int MaxHeight = 32;
  static constexpr int Slots = 32;

  struct Sprite {
    std::array<char16_t, MaxChars> text{};
    int length = -1;  // -1: slot unused
    int advance = 0;  // width of the text cell
    // Box of the glyph pixels relative to the cell's top left corner.
    int left = 0;
    int top = 0;
    int width = 0;
    int height = 0;
    std::array<std::uint8_t, MaxWidth * MaxHeight> mask{};  // row by row, 1 = glyph pixel
  };

  explicit TextSpriteCache(const QFont& font);
  // The sprite of the text, rendered on first use; nullptr for a text too
  // long or too wide for a sprite, which the caller then draws directly.
  const Sprite* Get(QStringView text);

 private:
  static constexpr int Margin = 16;

  QFont font_;
  QFontMetrics metrics_;
  QImage scratch_;
  std::vector<Sprite> slots_;
  int next_ = 0;
};

}  // namespace kalvaro

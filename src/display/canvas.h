// The plot's drawing surface: a QImage with the small canvas model the grid,
// trace and markers are drawn with (brush, pen and font colour, dotted or solid
// pen, rectangles, lines without their end point, opaque text).
#pragma once

#include <QFont>
#include <QFontMetrics>
#include <QHash>
#include <QImage>
#include <QRect>
#include <QStringView>
#include <memory>

#include "display/colors.h"
#include "display/text_sprite_cache.h"

namespace kalvaro {

inline constexpr int PlotWidth = 513;
inline constexpr int PlotHeight = 300;

// Dash: 4 pixels on, 4 off (a stored reference trace).
enum class PenStyle { Solid, Dot, Dash };

// Lines are rasterised here pixel by pixel so that which pixels a line paints
// does not depend on the paint engine; only text goes through QPainter.
// Text needs a QGuiApplication (for the font database) to exist.
class Canvas {
 public:
  explicit Canvas(int width = PlotWidth, int height = PlotHeight);
  Canvas(Canvas&&) noexcept;
  Canvas& operator=(Canvas&&) noexcept;
  ~Canvas();

  int Width() const { return image_.width(); }
  int Height() const { return image_.height(); }
  const QImage& Image() const { return image_; }
  // The colour at (x, y), or BackgroundColor outside the image.
  TColor Pixel(int x, int y) const;
  // Copies the pixels of `area` (clipped to the picture) into `to`, which
  // keeps its buffer from one copy to the next; and back from such a copy
  // (nothing when the picture's size has changed since).
  void SavePixels(QRect& area, QImage& to) const;
  void RestorePixels(const QRect& area, const QImage& from);

  TColor BrushColor() const { return brush_color_; }
  void SetBrushColor(TColor c) { brush_color_ = c; }
  TColor PenColor() const { return pen_color_; }
  void SetPenColor(TColor c) { pen_color_ = c; }
  PenStyle Style() const { return pen_style_; }
  void SetPenStyle(PenStyle s) { pen_style_ = s; }
  TColor FontColor() const { return font_color_; }
  void SetFontColor(TColor c) { font_color_ = c; }
  int PenX() const { return pen_x_; }
  int PenY() const { return pen_y_; }

  // Fills [left, right) x [top, bottom) with the brush colour.
  void FillRect(int left, int top, int right, int bottom);
  void MoveTo(int x, int y);
  // Paints from the pen position up to, but not including, (x, y) and moves
  // the pen there. A dotted pen's pattern runs on across consecutive LineTo
  // calls and restarts at MoveTo.
  void LineTo(int x, int y);
  // Puts the text's top left corner at (x, y): the cell (text width x font
  // height) is filled with the brush colour, the glyphs drawn in the font colour.
  void TextOut(int x, int y, QStringView text);
  int TextWidth(QStringView text) const;
  int TextHeight() const { return metrics_.height(); }
  const QFont& Font() const { return font_; }

  // Dot pattern of the dotted pen: on for DotOn pixels, then off for DotOff.
  static constexpr int DotOn = 1;
  static constexpr int DotOff = 1;
  static constexpr int DashOn = 4;
  static constexpr int DashOff = 4;

  // Gives the picture a new size, cleared to the brush colour; nothing when
  // the size is the same.
  void Resize(int width, int height);

 private:
  void DrawLine(int x0, int y0, int x1, int y1);
  void DrawTextDirect(int x, int y, QStringView text);

  QImage image_;
  QFont font_;
  QFontMetrics metrics_;
  // The widths of texts measured before: the labels ask for the same few
  // texts at every redraw, and a text's layout is what a width costs.
  mutable QHash<QString, int> widths_;
  std::unique_ptr<TextSpriteCache> sprites_;
  TColor brush_color_ = BackgroundColor;
  TColor pen_color_ = LabelColor;
  TColor font_color_ = LabelColor;
  PenStyle pen_style_ = PenStyle::Solid;
  int pen_x_ = 0;
  int pen_y_ = 0;
  long long dot_phase_ = 0;
};

// The plot font: a sans-serif face of about 8 points, sized in pixels so that
// the picture does not depend on the screen's resolution.
QFont PlotFont();

}  // namespace kalvaro

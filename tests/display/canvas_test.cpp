#include "display/canvas.h"

#include <gtest/gtest.h>

#include <QPainter>
#include <climits>
#include <set>
#include <utility>

#include "pixels.h"

namespace kalvaro {
namespace {

using testing::CountInColumn;
using testing::CountInRow;

constexpr TColor Red = 0x0000FF;
constexpr TColor Blue = 0xFF0000;

std::set<std::pair<int, int>> PaintedPixels(const Canvas& c, TColor colour) {
  std::set<std::pair<int, int>> out;
  for (int y = 0; y < c.Height(); ++y) {
    for (int x = 0; x < c.Width(); ++x) {
      if (c.Pixel(x, y) == colour) out.insert({x, y});
    }
  }
  return out;
}

TEST(Canvas, StartsWhiteWithVclDefaults) {
  Canvas c;
  EXPECT_EQ(c.Width(), 513);
  EXPECT_EQ(c.Height(), 300);
  EXPECT_EQ(c.Pixel(0, 0), BackgroundColor);
  EXPECT_EQ(c.Pixel(512, 299), BackgroundColor);
  EXPECT_EQ(c.BrushColor(), BackgroundColor);
  EXPECT_EQ(c.Style(), PenStyle::Solid);
}

// Start point painted, end point not: a line from (x, 300) up to (x, 30)
// paints rows 31..299 only.
TEST(Canvas, LineIncludesStartExcludesEnd) {
  Canvas c;
  c.SetPenColor(Red);
  c.MoveTo(40, 300);
  c.LineTo(40, 30);
  EXPECT_EQ(CountInColumn(c, 40, 31, 300, Red), 269);
  EXPECT_NE(c.Pixel(40, 30), Red);
  EXPECT_EQ(PaintedPixels(c, Red).size(), 269u);

  Canvas h;
  h.SetPenColor(Red);
  h.MoveTo(10, 5);
  h.LineTo(14, 5);
  EXPECT_EQ(PaintedPixels(h, Red),
            (std::set<std::pair<int, int>>{{10, 5}, {11, 5}, {12, 5}, {13, 5}}));
  EXPECT_EQ(h.PenX(), 14);
  EXPECT_EQ(h.PenY(), 5);

  // A zero-length line paints nothing; a polyline's joints are painted once,
  // by the segment that starts there.
  Canvas p;
  p.SetPenColor(Red);
  p.MoveTo(3, 3);
  p.LineTo(3, 3);
  EXPECT_TRUE(PaintedPixels(p, Red).empty());
  p.LineTo(5, 3);
  p.LineTo(5, 1);
  EXPECT_EQ(PaintedPixels(p, Red), (std::set<std::pair<int, int>>{{3, 3}, {4, 3}, {5, 3}, {5, 2}}));
}

// Slanted lines: one pixel per step of the longer axis, 8-connected.
TEST(Canvas, SlantedLinesAreConnected) {
  const struct {
    int x0, y0, x1, y1;
  } cases[] = {{0, 0, 4, 2}, {10, 20, 12, 2}, {12, 2, 10, 20}, {100, 100, 37, 80}, {5, 5, 9, 9}};
  for (const auto& t : cases) {
    SCOPED_TRACE(::testing::Message()
                 << "(" << t.x0 << "," << t.y0 << ")-(" << t.x1 << "," << t.y1 << ")");
    Canvas c;
    c.SetPenColor(Red);
    c.MoveTo(t.x0, t.y0);
    c.LineTo(t.x1, t.y1);
    const auto px = PaintedPixels(c, Red);
    const int n = std::max(std::abs(t.x1 - t.x0), std::abs(t.y1 - t.y0));
    EXPECT_EQ(px.size(), static_cast<size_t>(n));
    EXPECT_TRUE(px.count({t.x0, t.y0}));
    EXPECT_FALSE(px.count({t.x1, t.y1}));
    for (const auto& [x, y] : px) {
      // every painted pixel but the last has a painted neighbour closer to the end
      const bool last = std::max(std::abs(t.x1 - x), std::abs(t.y1 - y)) == 1;
      bool next = last;
      for (int dx = -1; dx <= 1; ++dx)
        for (int dy = -1; dy <= 1; ++dy)
          if ((dx || dy) && px.count({x + dx, y + dy}) &&
              std::max(std::abs(t.x1 - x - dx), std::abs(t.y1 - y - dy)) <
                  std::max(std::abs(t.x1 - x), std::abs(t.y1 - y)))
            next = true;
      EXPECT_TRUE(next) << "gap after (" << x << ", " << y << ")";
    }
  }
}

// Lines are clipped to the image, whatever their end points.
TEST(Canvas, LinesAreClipped) {
  Canvas c;
  c.SetPenColor(Red);
  c.MoveTo(10, 298);
  c.LineTo(12, 1 << 30);  // a trace point far below the picture
  EXPECT_EQ(PaintedPixels(c, Red), (std::set<std::pair<int, int>>{{10, 298}, {10, 299}}));

  Canvas d;
  d.SetPenColor(Red);
  d.MoveTo(INT_MIN, INT_MIN);
  d.LineTo(INT_MAX, INT_MAX);  // the diagonal through the image
  EXPECT_EQ(d.Pixel(0, 0), Red);
  EXPECT_EQ(d.Pixel(299, 299), Red);
  EXPECT_EQ(PaintedPixels(d, Red).size(), 300u);

  d.MoveTo(-100, 5);
  d.LineTo(600, 5);
  EXPECT_EQ(CountInRow(d, 5, 0, 513, Red), 513);
  d.MoveTo(INT_MAX, 0);
  d.LineTo(INT_MAX - 5, 300);  // wholly outside
}

TEST(Canvas, DottedPenAlternatesAndRunsOnAcrossSegments) {
  Canvas c;
  c.SetPenColor(Red);
  c.SetPenStyle(PenStyle::Dot);
  c.MoveTo(0, 10);
  c.LineTo(100, 10);
  const int on = CountInRow(c, 10, 0, 100, Red);
  EXPECT_GT(on, 20);
  EXPECT_LT(on, 80);
  EXPECT_EQ(c.Pixel(0, 10), Red) << "the pattern starts with a dot";

  // Two segments paint as one line of the same length.
  Canvas a, b;
  for (Canvas* k : {&a, &b}) {
    k->SetPenColor(Red);
    k->SetPenStyle(PenStyle::Dot);
    k->MoveTo(0, 0);
  }
  a.LineTo(7, 0);
  a.LineTo(20, 0);
  b.LineTo(20, 0);
  EXPECT_EQ(PaintedPixels(a, Red), PaintedPixels(b, Red));
}

TEST(Canvas, FillRectIsHalfOpenAndClipped) {
  Canvas c;
  c.SetBrushColor(Blue);
  c.FillRect(10, 20, 13, 22);
  EXPECT_EQ(
      PaintedPixels(c, Blue),
      (std::set<std::pair<int, int>>{{10, 20}, {11, 20}, {12, 20}, {10, 21}, {11, 21}, {12, 21}}));
  c.FillRect(-50, -50, 100000, 100000);
  EXPECT_EQ(PaintedPixels(c, Blue).size(), 513u * 300u);
  c.SetBrushColor(Red);
  c.FillRect(5, 5, 2, 9);  // empty
  EXPECT_TRUE(PaintedPixels(c, Red).empty());
}

// TextOut is opaque: the whole cell takes the brush colour, the glyphs the
// font colour, whatever lay beneath.
TEST(Canvas, TextOutFillsItsCell) {
  Canvas c;
  c.SetBrushColor(GridColor);
  c.FillRect(0, 0, 513, 300);
  c.SetBrushColor(Blue);
  c.SetFontColor(Red);
  c.TextOut(20, 15, u"976.56 kHz");
  const int w = c.TextWidth(u"976.56 kHz");
  const int h = c.TextHeight();
  EXPECT_GT(w, 30);
  EXPECT_GE(h, 11);
  int glyph = 0;
  for (int y = 15; y < 15 + h; ++y) {
    for (int x = 20; x < 20 + w; ++x) {
      const TColor p = c.Pixel(x, y);
      ASSERT_TRUE(p == Blue || p == Red) << x << "," << y;
      glyph += p == Red;
    }
  }
  EXPECT_GT(glyph, 40);
  EXPECT_EQ(c.Pixel(19, 20), GridColor);
  EXPECT_EQ(c.Pixel(20 + w + 2, 20), GridColor);
  EXPECT_EQ(c.Pixel(30, 14), GridColor);
  EXPECT_EQ(c.Pixel(30, 15 + h), GridColor);
}

// Labels are drawn from rendered masks kept between calls; they must give
// exactly the pixels the font renderer gives, at any position, clipped or not.
TEST(Canvas, TextMatchesTheFontRendererPixelForPixel) {
  const QString texts[] = {
      QStringLiteral("0 Hz"), QStringLiteral("976.56 kHz"), QStringLiteral("12,5 mHz"),
      QStringLiteral("Wg|jÄµ"),
      QStringLiteral("a label longer than any that fits into a cached sprite, drawn directly")};
  const QPoint places[] = {{5, 15}, {-3, -4}, {500, 290}, {0, 0}};
  for (const QString& text : texts) {
    for (const QPoint& at : places) {
      SCOPED_TRACE(text.toStdString() + " at " + std::to_string(at.x()) + "," +
                   std::to_string(at.y()));
      Canvas c;
      c.SetBrushColor(Blue);
      c.SetFontColor(Red);
      c.TextOut(at.x(), at.y(), text);
      c.TextOut(at.x(), at.y(), text);  // second time from the cache

      QImage ref(513, 300, QImage::Format_RGB32);
      ref.fill(qRgb(255, 255, 255));
      const QFontMetrics fm(PlotFont());
      {
        QPainter p(&ref);
        p.fillRect(at.x(), at.y(), fm.horizontalAdvance(text), fm.height(), qRgb(0, 0, 255));
        p.setFont(PlotFont());
        p.setPen(QColor(255, 0, 0));
        p.drawText(at.x(), at.y() + fm.ascent(), text);
      }
      ASSERT_EQ(c.Image(), ref);
    }
  }
}

}  // namespace
}  // namespace kalvaro

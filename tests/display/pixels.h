// Pixel checks shared by the display tests.
#pragma once

#include <gtest/gtest.h>

#include <QString>
#include <QStringView>
#include <string>

#include "display/canvas.h"

namespace kalvaro::testing {

inline std::string Str(QStringView s) {
  return s.toString().toStdString();
}

// Whether the text cell at (x, y) on `canvas` is exactly what TextOut draws
// for `text` with these colours.
inline ::testing::AssertionResult CellShows(const Canvas& canvas, int x, int y, QStringView text,
                                            TColor font, TColor brush) {
  Canvas expected(canvas.Width(), canvas.Height());
  expected.SetBrushColor(brush);
  expected.SetFontColor(font);
  expected.TextOut(x, y, text);
  const int w = expected.TextWidth(text);
  const int h = expected.TextHeight();
  for (int py = y; py < y + h; ++py) {
    for (int px = x; px < x + w; ++px) {
      if (canvas.Pixel(px, py) != expected.Pixel(px, py)) {
        return ::testing::AssertionFailure() << "cell of \"" << Str(text) << "\" at (" << x << ", "
                                             << y << ") differs at (" << px << ", " << py << ")";
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// Rows y0..y1-1 of column x that hold `colour`.
inline int CountInColumn(const Canvas& c, int x, int y0, int y1, TColor colour) {
  int n = 0;
  for (int y = y0; y < y1; ++y) n += c.Pixel(x, y) == colour;
  return n;
}

inline int CountInRow(const Canvas& c, int y, int x0, int x1, TColor colour) {
  int n = 0;
  for (int x = x0; x < x1; ++x) n += c.Pixel(x, y) == colour;
  return n;
}

}  // namespace kalvaro::testing

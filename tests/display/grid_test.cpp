/*
 * Checks the frequency grid that Gitter draws on a Plot and the bin width behind it, for all 32
 * timebase codes. BinWidthForCode is tested first and on its own, to the last bit. The fixture
 * tests then call Gitter and read the result back as pixels: which columns and rows carry lines,
 * that older drawing is gone, and that each label cell matches freshly drawn text. Several tests
 * redraw the same Plot for one code after another, so they also depend on Gitter wiping the
 * previous grid.
 */
#include "display/grid.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "display/frequency_label.h"
#include "pixels.h"

namespace kalvaro {
namespace {

using testing::CellShows;
using testing::CountInColumn;
using testing::CountInRow;

// Hz per bin for codes 0..31, written so that each literal is the 64-bit
// value itself. Codes 0, 1, 2, 12, 13 and 14 land one step below the exact
// quotient 97656250 / T; the others on it.
const double ExpectedBinWidth[32] = {
    1953124.9999999998, 976562.4999999999, 488281.24999999994, 195312.5,          97656.25,
    48828.125,          19531.25,          9765.625,           4882.8125,         1953.125,
    976.5625,           488.28125,         195.31249999999997, 97.65624999999999, 48.82812499999999,
    19.53125,           9.765625,          4.8828125,          1.953125,          0.9765625,
    0.48828125,         0.1953125,         0.09765625,         0.048828125,       0.01953125,
    0.009765625,        0.0048828125,      0.001953125,        0.0009765625,      0.00048828125,
    0.0001953125,       0.00009765625};
// Nanoseconds per division for each code, in 1-2-5 steps from 50 ns to 1000 s. Code 5 is 2000 ns,
// so its bin width is 97656250 / 2000 = 48828.125 Hz.
const double TimePerDivisionNs[32] = {50,  100, 200, 500,  1e3,  2e3,  5e3,  1e4,  2e4,  5e4, 1e5,
                                      2e5, 5e5, 1e6, 2e6,  5e6,  1e7,  2e7,  5e7,  1e8,  2e8, 5e8,
                                      1e9, 2e9, 5e9, 1e10, 2e10, 5e10, 1e11, 2e11, 5e11, 1e12};

TEST(BinWidth, AllTimebaseCodes) {
  for (int code = 0; code < 32; ++code) {
    SCOPED_TRACE(code);
    const double bw = BinWidthForCode(static_cast<std::uint8_t>(code));
    EXPECT_EQ(bw, ExpectedBinWidth[code]);
    const double quotient = 97656250 / TimePerDivisionNs[code];
    const bool off_by_one_step =
        code == 0 || code == 1 || code == 2 || code == 12 || code == 13 || code == 14;
    // Both sides are compared exactly, without a tolerance, so regrouping the arithmetic in
    // BinWidthForCode can fail here even if the result is mathematically the same. nextafter
    // towards 0.0 gives the next smaller double.
    EXPECT_EQ(bw, off_by_one_step ? std::nextafter(quotient, 0.0) : quotient);
  }
  EXPECT_EQ(BinWidthForCode(0), 1953124.9999999998);
  // 0x25 is binary 001 00101, whose low five bits are 5; 0xE0 is 111 00000, which leaves 0.
  EXPECT_EQ(BinWidthForCode(0x25), BinWidthForCode(5)) << "only the low five bits count";
  EXPECT_EQ(BinWidthForCode(0xE0), BinWidthForCode(0));
}

class GridTest : public ::testing::Test {
 protected:
  // The fixed point keeps the label texts independent of the system locale, whose separator a Plot
  // built without an argument takes.
  Plot plot{QStringLiteral(".")};
};

// Columns that carry a vertical grid line, judged between the horizontal
// lines at 98 and 148, where nothing else is drawn.
std::vector<int> VerticalLines(const Canvas& c) {
  std::vector<int> out;
  for (int x = 0; x < c.Width(); ++x) {
    // The range covers 46 rows. A dotted line fills only some of them, so the threshold asks for
    // more than 10 rather than for a full column.
    if (CountInColumn(c, x, 100, 146, GridColor) > 10) out.push_back(x);
  }
  return out;
}

TEST_F(GridTest, VerticalLinesForEveryCode) {
  for (int code = 0; code < 32; ++code) {
    SCOPED_TRACE(code);
    Gitter(plot, static_cast<std::uint8_t>(code));
    EXPECT_EQ(plot.BinWidth, ExpectedBinWidth[code]);
    // The lines stand 51.2 bins apart, and a bin is two columns wide: 102.4 columns, rounded to
    // 102, 205, 307, 410 and 512. For code 3 that is 10 MHz / 195312.5 Hz = 51.2. From code 29 on
    // only the line at 0 is drawn, and the lines left by code 28 must be gone.
    const std::vector<int> expected =
        code <= 28 ? std::vector<int>{0, 102, 205, 307, 410, 512} : std::vector<int>{0};
    EXPECT_EQ(VerticalLines(plot.Image1), expected);
  }
}

TEST_F(GridTest, HorizontalLinesAndDots) {
  Gitter(plot, 0);
  const Canvas& c = plot.Image1;
  // Between the vertical lines at 0 and 102 only the horizontal lines show.
  for (int y = 0; y < 300; ++y) {
    const bool line = y == 298 || y == 248 || y == 198 || y == 148 || y == 98 || y == 48;
    // Columns 1 to 101 are counted, 101 in all, so a solid line would give exactly 101.
    const int dots = CountInRow(c, y, 1, 102, GridColor);
    if (line) {
      EXPECT_GT(dots, 20) << "row " << y;
      EXPECT_LT(dots, 101) << "row " << y << " is dotted, not solid";
    } else if (y > 30) {
      EXPECT_EQ(dots, 0) << "row " << y;
    }
  }
  // The vertical lines run the full height, dotted.
  for (int x : {0, 102, 205, 307, 410, 512}) {
    EXPECT_GT(CountInColumn(c, x, 0, 300, GridColor), 100) << x;
    // Rows 31 to 299 are 269 rows; a solid line would fill them all.
    EXPECT_LT(CountInColumn(c, x, 31, 300, GridColor), 269) << x;
  }
  // Rows 0 to 14 lie above the label cells, which start at row 15.
  EXPECT_GT(CountInColumn(c, 512, 0, 15, GridColor), 0) << "above the labels too";
}

TEST_F(GridTest, ClearsWhatWasDrawnAndLeavesTheCanvasState) {
  Canvas& c = plot.Image1;
  // Row 150 is no grid row, so the stray line can vanish only by being cleared. The foreign brush
  // colour shows whether Gitter sets its own brush before filling: otherwise the background would
  // come out in Channel1Color.
  c.SetPenColor(Channel2Color);
  c.MoveTo(0, 150);
  c.LineTo(513, 150);
  c.SetBrushColor(Channel1Color);
  Gitter(plot, 13);
  EXPECT_EQ(CountInRow(c, 150, 0, 513, Channel2Color), 0);
  EXPECT_EQ(c.PenColor(), GridColor);
  // The grid lines are dotted, so the pen style has to be put back to solid after drawing them.
  EXPECT_EQ(c.Style(), PenStyle::Solid);
  EXPECT_EQ(c.FontColor(), LabelColor);
  EXPECT_EQ(c.BrushColor(), BackgroundColor);
  // Nothing but background, grid and label pixels.
  for (int y = 0; y < 300; ++y)
    for (int x = 0; x < 513; ++x) {
      const TColor p = c.Pixel(x, y);
      // ASSERT ends the test at the first wrong pixel instead of reporting up to 153900 of them.
      ASSERT_TRUE(p == BackgroundColor || p == GridColor || p == LabelColor) << x << "," << y;
    }
}

// The labels of each code, drawn at (x + 5, 15) for x = 0, 102, 205, 307,
// 410 (the one at 517 lies outside the picture).
TEST_F(GridTest, LabelsOfEveryCode) {
  const char* const labels[32][5] = {{"0 Hz", "100 MHz", "200 MHz", "300 MHz", "400 MHz"},
                                     {"0 Hz", "50 MHz", "100 MHz", "150 MHz", "200 MHz"},
                                     {"0 Hz", "25 MHz", "50 MHz", "75 MHz", "100 MHz"},
                                     {"0 Hz", "10 MHz", "20 MHz", "30 MHz", "40 MHz"},
                                     {"0 Hz", "5 MHz", "10 MHz", "15 MHz", "20 MHz"},
                                     {"0 Hz", "2.5 MHz", "5 MHz", "7.5 MHz", "10 MHz"},
                                     {"0 Hz", "1 MHz", "2 MHz", "3 MHz", "4 MHz"},
                                     {"0 Hz", "500 kHz", "1 MHz", "1.5 MHz", "2 MHz"},
                                     {"0 Hz", "250 kHz", "500 kHz", "750 kHz", "1 MHz"},
                                     {"0 Hz", "100 kHz", "200 kHz", "300 kHz", "400 kHz"},
                                     {"0 Hz", "50 kHz", "100 kHz", "150 kHz", "200 kHz"},
                                     {"0 Hz", "25 kHz", "50 kHz", "75 kHz", "100 kHz"},
                                     {"0 Hz", "10 kHz", "20 kHz", "30 kHz", "40 kHz"},
                                     {"0 Hz", "5 kHz", "10 kHz", "15 kHz", "20 kHz"},
                                     {"0 Hz", "2.5 kHz", "5 kHz", "7.5 kHz", "10 kHz"},
                                     {"0 Hz", "1 kHz", "2 kHz", "3 kHz", "4 kHz"},
                                     {"0 Hz", "500 Hz", "1 kHz", "1.5 kHz", "2 kHz"},
                                     {"0 Hz", "250 Hz", "500 Hz", "750 Hz", "1 kHz"},
                                     {"0 Hz", "100 Hz", "200 Hz", "300 Hz", "400 Hz"},
                                     {"0 Hz", "50 Hz", "100 Hz", "150 Hz", "200 Hz"},
                                     {"0 Hz", "25 Hz", "50 Hz", "75 Hz", "100 Hz"},
                                     {"0 Hz", "10 Hz", "20 Hz", "30 Hz", "40 Hz"},
                                     {"0 Hz", "5 Hz", "10 Hz", "15 Hz", "20 Hz"},
                                     {"0 Hz", "2.5 Hz", "5 Hz", "7.5 Hz", "10 Hz"},
                                     {"0 Hz", "1 Hz", "2 Hz", "3 Hz", "4 Hz"},
                                     {"0 Hz", "500 mHz", "1 Hz", "1.5 Hz", "2 Hz"},
                                     {"0 Hz", "250 mHz", "500 mHz", "750 mHz", "1 Hz"},
                                     {"0 Hz", "100 mHz", "200 mHz", "300 mHz", "400 mHz"},
                                     {"0 Hz", "50 mHz", "100 mHz", "150 mHz", "200 mHz"},
                                     {"0 Hz"},
                                     {"0 Hz"},
                                     {"0 Hz"}};
  const int columns[5] = {0, 102, 205, 307, 410};
  for (int code = 0; code < 32; ++code) {
    Gitter(plot, static_cast<std::uint8_t>(code));
    // The rows for codes 29 to 31 name one label; their other entries are null pointers, which end
    // the loop.
    for (int i = 0; i < 5 && labels[code][i] != nullptr; ++i) {
      const QString text = QString::fromUtf8(labels[code][i]);
      SCOPED_TRACE(::testing::Message() << "code " << code << ": " << labels[code][i]);
      const int x = columns[i] + 5;
      EXPECT_TRUE(CellShows(plot.Image1, x, 15, text, LabelColor, BackgroundColor));
      // and nothing more of a longer text right after the cell
      const int end = x + plot.Image1.TextWidth(text);
      // A cell match alone would accept a longer text that begins the same way. Up to seven
      // columns past the cell are searched, stopping short of the next grid line so that the
      // neighbouring label is not counted.
      for (int y = 15; y < 15 + plot.Image1.TextHeight(); ++y) {
        EXPECT_EQ(
            CountInRow(plot.Image1, y, end + 1, std::min(end + 8, columns[i] + 102), LabelColor),
            0);
      }
    }
    if (code >= 29) {
      // Nothing but the line at 0 and its label.
      EXPECT_EQ(CountInRow(plot.Image1, 20, 60, 513, LabelColor), 0);
    }
  }
}

}  // namespace
}  // namespace kalvaro

// The plot over any span and size: conversions both ways, the grid with its
// 1-2-5 steps and labels that never meet, the dB trace that keeps every peak
// when a column holds many bins, and the exact old picture on the plot's own
// span.
#include "display/view_span.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

#include "display/db_grid.h"
#include "display/frequency_label.h"
#include "display/grid.h"
#include "display/plot.h"
#include "pixels.h"

namespace kalvaro {
namespace {

using testing::CountInColumn;

// Hz per bin at timebase code 13 (1 ms/div): 97.65625 to within a unit in the last place.
const double Bin13 = BinWidthForCode(13);

TEST(ViewSpan, ConvertsBothWaysOnAnySpan) {
  // The plot's own span: two columns a bin, column x at x * BinWidth / 2,
  // and the rows of DbRow.
  const ViewSpan own = ViewSpan::OfBins(0, StandardStopBin, Bin13, PlotWidth, PlotHeight, 10);
  for (int k = 0; k <= 256; ++k) ASSERT_EQ(own.ColumnOf(k * Bin13), 2 * k) << k;
  for (int x = 0; x < PlotWidth; ++x) ASSERT_EQ(own.HzAt(x), (x * Bin13) / 2) << x;
  for (const double db : {0.0, -0.2, -9.8, -10.2, -35.0, -59.0, -61.0, 6.0, -200.0}) {
    EXPECT_EQ(own.RowOf(db), DbRow(db, 10, PlotHeight)) << db;
  }
  const ViewSpan coarse = ViewSpan::OfBins(0, 256, Bin13, PlotWidth, PlotHeight, 20);
  EXPECT_EQ(coarse.RowOf(-40), DbRow(-40, 20, PlotHeight));

  // Full span on a wide plot: 0 Hz at column 0, Nyquist on the last column.
  struct Case {
    double start, stop;
    int w, h;
  };
  const Case cases[] = {{0, 1024, 1920, 1080}, {0, 1024, 513, 300}, {100.25, 104.75, 700, 400},
                        {300, 800, 1401, 900}};
  for (const Case& c : cases) {
    const ViewSpan s = ViewSpan::OfBins(c.start, c.stop, Bin13, c.w, c.h, 10);
    EXPECT_EQ(s.ColumnOf(c.start * Bin13), 0);
    EXPECT_EQ(s.ColumnOf(c.stop * Bin13), c.w - 1);
    for (const double x : {0.0, 17.0, c.w / 3.0, c.w - 1.0}) {
      EXPECT_NEAR(s.XOf(s.HzAt(x)), x, 1e-9);
    }
    // Levels: 0 dBFS two rows above the top, -60 on the bottom line.
    EXPECT_EQ(s.RowOf(-60), c.h - 2);
    EXPECT_NEAR(s.LevelAt(s.RowOf(-30)), -30, 60.0 / c.h);
  }
}

// On the plot's own span and size the span grid is Gitter's and DbGitter's,
// pixel for pixel, and the trace is DbGrafik's.
TEST(SpanGrid, IsTheOldPictureOnThePlotsOwnSpan) {
  for (const int code : {0, 13, 25, 29}) {
    SCOPED_TRACE(code);
    const ViewSpan own =
        ViewSpan::OfBins(0, StandardStopBin, BinWidthForCode(code), PlotWidth, PlotHeight, 20);
    Plot a{QStringLiteral(".")};
    Plot b{QStringLiteral(".")};
    Gitter(a, code);
    SpanGitter(b, code, own);
    EXPECT_TRUE(a.Image1.Image() == b.Image1.Image());
    DbGitter(a, code, 20);
    SpanDbGitter(b, code, own, 20);
    EXPECT_TRUE(a.Image1.Image() == b.Image1.Image());
    std::array<double, SoundBins> levels;
    for (int k = 0; k < SoundBins; ++k) levels[k] = -60 + 50 * std::sin(k * 0.3);
    DbGrafik(a, std::span<const double>(levels).first(256), Channel2Color, 20);
    SpanDbGrafik(b, own, levels, Channel2Color);
    EXPECT_TRUE(a.Image1.Image() == b.Image1.Image());
  }
}

// Any span at any size: lines on 1, 2 or 5 times a power of ten, each label
// naming its line's frequency, inside the picture, and no two labels meeting
// (nor the level labels of the dB grid).
TEST(SpanGrid, StepsAreOneTwoFiveAndLabelsNeverMeet) {
  struct Case {
    double start, stop;
    int w, h;
    int code;
  };
  const Case cases[] = {
      {0, 1024, 513, 300, 13},   {0, 1024, 1920, 1080, 13}, {0, 256, 1400, 900, 13},
      {100.3, 104.7, 513, 300, 13}, {0, 1024, 513, 300, 0},  {511, 1024, 800, 300, 5},
      {0, 4, 513, 300, 28},      {0, 1024, 640, 300, 25},   {999.5, 1024, 513, 300, 7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.start) + ".." + std::to_string(c.stop) + " at " +
                 std::to_string(c.w) + " code " + std::to_string(c.code));
    const double bw = BinWidthForCode(c.code);
    const ViewSpan span = ViewSpan::OfBins(c.start, c.stop, bw, c.w, c.h, 10);
    Plot plot{QStringLiteral(".")};
    SpanDbGitter(plot, c.code, span, 10);
    ASSERT_EQ(plot.Image1.Width(), c.w);
    ASSERT_EQ(plot.Image1.Height(), c.h);

    const double step = SpanGridStep(span, plot.Image1, ".");
    const double mantissa = step / std::pow(10.0, std::floor(std::log10(step) + 1e-9));
    EXPECT_TRUE(std::fabs(mantissa - 1) < 1e-6 || std::fabs(mantissa - 2) < 1e-6 ||
                std::fabs(mantissa - 5) < 1e-6)
        << step;

    const std::vector<QRect>& boxes = plot.LabelBoxes;
    int frequencyLabels = 0;
    for (std::size_t i = 0; i < boxes.size(); ++i) {
      EXPECT_TRUE(QRect(0, 0, c.w, c.h).contains(boxes[i])) << i;
      for (std::size_t j = i + 1; j < boxes.size(); ++j) {
        EXPECT_FALSE(boxes[i].intersects(boxes[j])) << i << " meets " << j;
      }
      if (boxes[i].top() != 15) continue;
      ++frequencyLabels;
      // The label names the frequency of a grid step, on the line 5 pixels
      // left of it.
      const int line = boxes[i].left() - 5;
      EXPECT_EQ(plot.Image1.Pixel(line, 100), GridColor)
          << "no grid line at " << line;
      const double hz = std::nearbyint(span.HzAt(line) / step) * step;
      EXPECT_LE(std::fabs(span.XOf(hz) - line), 0.5);
      EXPECT_TRUE(testing::CellShows(plot.Image1, boxes[i].left(), 15,
                                     FrequencyLabel(hz, 9, u".").View(), LabelColor,
                                     BackgroundColor))
          << hz;
    }
    EXPECT_GE(frequencyLabels, 2);
  }
}

// One bin a step higher than all others shows at its column, wherever it
// lies, also when two and more bins share a column.
TEST(SpanDbGrafik, EveryPeakShowsWhenColumnsHoldManyBins) {
  struct Case {
    double start, stop;
    int w;
  };
  const Case cases[] = {{0, 1024, 513}, {0, 1024, 300}, {0, 1024, 1920}, {200, 1000, 401}};
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.w));
    const ViewSpan span = ViewSpan::OfBins(c.start, c.stop, Bin13, c.w, PlotHeight, 10);
    for (int peak = static_cast<int>(c.start) + 1; peak < c.stop; peak += 37) {
      std::array<double, SoundBins> levels;
      levels.fill(-55);
      levels[peak] = -10;
      Plot plot{QStringLiteral(".")};
      SpanDbGitter(plot, 13, span, 10);
      SpanDbGrafik(plot, span, levels, Channel1Color);
      const int x = span.ColumnOf(peak * Bin13);
      ASSERT_EQ(plot.Image1.Pixel(x, span.RowOf(-10)), Channel1Color) << "bin " << peak;
      // The floor runs on without gaps through every column.
      for (int col = 0; col < c.w; ++col) {
        ASSERT_GE(CountInColumn(plot.Image1, col, 0, PlotHeight, Channel1Color), 1) << col;
      }
    }
  }
}

// A reference is drawn dashed: stretches of its colour with gaps between.
TEST(SpanDbGrafik, DashedTraceLeavesGaps) {
  for (const double stop : {1024.0, 60.0}) {
    const ViewSpan span = ViewSpan::OfBins(0, stop, Bin13, PlotWidth, PlotHeight, 10);
    std::array<double, SoundBins> levels;
    levels.fill(-30);
    Plot plot{QStringLiteral(".")};
    SpanDbGitter(plot, 13, span, 10);
    SpanDbGrafik(plot, span, levels, 0x80C080, true);
    const int row = span.RowOf(-30);
    const int painted = testing::CountInRow(plot.Image1, row, 0, PlotWidth, 0x80C080);
    EXPECT_GT(painted, PlotWidth / 3) << stop;
    EXPECT_LT(painted, 2 * PlotWidth / 3) << stop;
  }
}

// Strong content above a zoomed span is named; a span reaching Nyquist has
// nothing above it; the plot's own span says what it always said.
TEST(AboveSpan, NamesContentAboveTheSpanShown) {
  SoundSpectrum s;
  s.Magnitude.fill(1e-6);
  s.Magnitude[100] = 0.9;
  s.Magnitude[400] = 0.5;  // 39062.5 Hz, -6.02 dBFS
  const auto span = [](double start, double stop) {
    return ViewSpan::OfBins(start, stop, Bin13, PlotWidth, PlotHeight, 10);
  };
  EXPECT_EQ(AboveSpanNotice(s, span(0, 256), Bin13, "."), AboveBandNotice(s, Bin13, "."));
  EXPECT_EQ(AboveSpanNotice(s, span(0, 1024), Bin13, "."), "");
  EXPECT_EQ(AboveSpanNotice(s, span(0, 500), Bin13, "."), "");
  EXPECT_EQ(AboveSpanNotice(s, span(50, 150), Bin13, "."), "above the span: 39.1 kHz -6.0 dBFS");
}

}  // namespace
}  // namespace kalvaro

#include "display/markers.h"

#include <gtest/gtest.h>

#include "display/grid.h"
#include "display/trace.h"
#include "display/track_bar.h"
#include "pixels.h"

namespace kalvaro {
namespace {

using testing::CellShows;
using testing::CountInColumn;

class MarkerTest : public ::testing::Test {
 protected:
  // Whether column x shows a marker line of `colour` on rows 31..299 and
  // nothing of it on row 30.
  bool MarkerLineAt(int x, TColor colour) const {
    return CountInColumn(plot.Image1, x, 31, 300, colour) == 269 &&
           plot.Image1.Pixel(x, 30) != colour;
  }
  Plot plot{QStringLiteral(".")};
};

// Before any grid, BinWidth is 1.0: column x stands for x / 2 Hz.
TEST_F(MarkerTest, LeftClickDrawsGreenLineAndLabel) {
  Image1MouseDown(plot, MouseButton::Left, 100);
  EXPECT_EQ(plot.Markers.MarkerLeftX, 100);
  EXPECT_EQ(plot.Markers.MarkerRightX, 0);
  EXPECT_TRUE(MarkerLineAt(100, LeftMarkerColor));
  EXPECT_TRUE(CellShows(plot.Image1, 100, 0, u"50 Hz", LeftMarkerColor, BackgroundColor));

  Image1MouseDown(plot, MouseButton::Right, 1);
  EXPECT_EQ(plot.Markers.MarkerRightX, 1);
  EXPECT_TRUE(MarkerLineAt(1, RightMarkerColor));
  EXPECT_TRUE(CellShows(plot.Image1, 1, 0, u"500 mHz", RightMarkerColor, BackgroundColor));
  EXPECT_TRUE(MarkerLineAt(100, LeftMarkerColor)) << "markers are independent";
}

// A new click of the same button paints the old marker over in the
// background colour, grid and trace under it included.
TEST_F(MarkerTest, NextClickRemovesThePreviousMarker) {
  Gitter(plot, 3);
  TrackBarModel bar;
  ComplexBuffer spectrum{}, work{};
  for (int i = 0; i < 256; ++i) spectrum[i].re = 100.0 * 256;
  Grafik(plot, 1, spectrum, spectrum, work, bar, false);
  ASSERT_EQ(plot.Image1.Pixel(102, 198), Channel1Color);

  Image1MouseDown(plot, MouseButton::Left, 102);
  Image1MouseDown(plot, MouseButton::Left, 320);
  EXPECT_EQ(CountInColumn(plot.Image1, 102, 31, 300, BackgroundColor), 269);
  const int w = plot.Image1.TextWidth(u"9.96 MHz");
  for (int y = 0; y < plot.Image1.TextHeight(); ++y)
    for (int x = 102; x < 102 + w; ++x)
      ASSERT_EQ(plot.Image1.Pixel(x, y), BackgroundColor) << x << "," << y;
  EXPECT_EQ(plot.Image1.Pixel(102, 30), GridColor) << "row 30 is not part of the line";
  EXPECT_TRUE(MarkerLineAt(320, LeftMarkerColor));
  EXPECT_TRUE(CellShows(plot.Image1, 320, 0, u"31.3 MHz", LeftMarkerColor, BackgroundColor));
}

TEST_F(MarkerTest, RemovalCutsAGapIntoTheOtherMarker) {
  Image1MouseDown(plot, MouseButton::Right, 150);
  Image1MouseDown(plot, MouseButton::Left, 150);
  Image1MouseDown(plot, MouseButton::Left, 200);
  EXPECT_EQ(CountInColumn(plot.Image1, 150, 31, 300, BackgroundColor), 269);
  EXPECT_EQ(plot.Markers.MarkerRightX, 150);

  // Two clicks at the same column leave one marker there.
  Image1MouseDown(plot, MouseButton::Left, 200);
  EXPECT_TRUE(MarkerLineAt(200, LeftMarkerColor));
  EXPECT_TRUE(CellShows(plot.Image1, 200, 0, u"100 Hz", LeftMarkerColor, BackgroundColor));
}

// Column 0 is stored as "no marker": the next click leaves it standing.
TEST_F(MarkerTest, MarkerAtColumnZeroIsNeverRemoved) {
  Image1MouseDown(plot, MouseButton::Left, 0);
  EXPECT_TRUE(CellShows(plot.Image1, 0, 0, u"0 Hz", LeftMarkerColor, BackgroundColor));
  Image1MouseDown(plot, MouseButton::Left, 60);
  EXPECT_TRUE(MarkerLineAt(0, LeftMarkerColor));
  EXPECT_TRUE(MarkerLineAt(60, LeftMarkerColor));
}

TEST_F(MarkerTest, MiddleButtonChangesNothing) {
  Image1MouseDown(plot, MouseButton::Left, 40);
  const QImage before = plot.Image1.Image().copy();
  Image1MouseDown(plot, MouseButton::Middle, 90);
  EXPECT_EQ(plot.Image1.Image(), before);
  EXPECT_EQ(plot.Markers.MarkerLeftX, 40);
  EXPECT_EQ(plot.Markers.MarkerRightX, 0);
}

// The grid of 500 ns per division: BinWidth 195312.5 Hz.
TEST_F(MarkerTest, LabelsCarryThreeDigits) {
  const struct {
    int x;
    const char16_t* text;
  } cases[] = {{1, u"97.7 kHz"},   {10, u"977 kHz"}, {11, u"1.07 MHz"},
               {320, u"31.3 MHz"}, {512, u"50 MHz"}, {480, u"46.9 MHz"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.x);
    Gitter(plot, 3);
    FrequenzMarke(plot, c.x, RightMarkerColor);
    EXPECT_EQ(plot.Image1.FontColor(), RightMarkerColor);
    EXPECT_TRUE(CellShows(plot.Image1, c.x, 0, c.text, RightMarkerColor, BackgroundColor));
  }
}

}  // namespace
}  // namespace kalvaro

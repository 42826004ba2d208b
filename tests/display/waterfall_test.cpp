// The waterfall's kept lines, its columns and its colours.
#include <gtest/gtest.h>

#include <vector>

#include "display/waterfall.h"

namespace kalvaro {
namespace {

int Lightness(QRgb c) {
  return qRed(c) + qGreen(c) + qBlue(c);
}

TEST(WaterfallTest, KeepsTheNewestLinesUpToItsCapacity) {
  Waterfall waterfall(64, 1000);
  const std::vector<double> levels(256, -90.0);
  for (int i = 1; i <= 5000; ++i) {
    waterfall.AddLine(levels, 0, 255, {}, QString::number(i));
  }
  EXPECT_EQ(waterfall.Lines(), 1000);
  EXPECT_EQ(waterfall.Label(0), "5000");
  EXPECT_EQ(waterfall.Label(999), "4001");
  EXPECT_EQ(waterfall.Picture(2).height(), 2000);
  waterfall.Clear();
  EXPECT_EQ(waterfall.Lines(), 0);
}

TEST(WaterfallTest, AColumnHoldsTheHighestLevelOfItsBins) {
  // 8 columns over bins 0..255: 32 bins a column; a one-bin peak in bin 100
  // (column 3) is not lost between its neighbours, as in the plot.
  Waterfall waterfall(8, 4);
  std::vector<double> levels(256, -80.0);
  levels[100] = 0;
  waterfall.AddLine(levels, 0, 255, {0, -80}, "peak");
  for (int c = 0; c < 8; ++c) {
    EXPECT_EQ(waterfall.Line(0)[c], WaterfallColour(c == 3 ? 1.0 : 0.0)) << c;
  }
  // A zoomed span of bins 96.5..103.5 over 8 columns: one bin a column.
  waterfall.AddLine(std::span(levels).subspan(96), 96.5, 103.5, {0, -80}, "zoom");
  int brightest = 0;
  for (int c = 1; c < 8; ++c) {
    if (Lightness(waterfall.Line(0)[c]) > Lightness(waterfall.Line(0)[brightest])) brightest = c;
  }
  EXPECT_EQ(brightest, 4);  // the line runs from 96 to 104: column 4 holds bin 100
  EXPECT_EQ(waterfall.Label(1), "peak");
}

TEST(WaterfallTest, ColoursGrowLighterWithTheLevel) {
  for (int i = 1; i <= 100; ++i) {
    EXPECT_GE(Lightness(WaterfallColour(i / 100.0)), Lightness(WaterfallColour((i - 1) / 100.0)))
        << i;
  }
  EXPECT_EQ(WaterfallColour(-3), WaterfallColour(0));
  EXPECT_EQ(WaterfallColour(7), WaterfallColour(1));
}

}  // namespace
}  // namespace kalvaro

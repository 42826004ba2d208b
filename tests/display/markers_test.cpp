#include "display/markers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "display/grid.h"
#include "display/trace.h"
#include "display/track_bar.h"
#include "display/view_span.h"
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
  // The grid of 500 ns per division with a flat trace at 100.
  static void DrawPicture(Plot& p) {
    Gitter(p, 3);
    TrackBarModel bar;
    ComplexBuffer spectrum{}, work{};
    for (int i = 0; i < 256; ++i) spectrum[i].re = 100.0 * 256;
    Grafik(p, 1, spectrum, spectrum, work, bar, false);
  }
  void DrawPicture() { DrawPicture(plot); }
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

// A new click of the same button moves its marker: the old place shows
// again exactly what lay beneath, grid and trace included.
TEST_F(MarkerTest, NextClickRestoresWhatTheMarkerCovered) {
  DrawPicture();
  const QImage picture = plot.Image1.Image().copy();
  ASSERT_EQ(plot.Image1.Pixel(102, 198), Channel1Color);

  Image1MouseDown(plot, MouseButton::Left, 102);
  Image1MouseDown(plot, MouseButton::Left, 320);
  const int w = plot.Image1.TextWidth(u"9.96 MHz");
  for (int y = 0; y < PlotHeight; ++y) {
    for (int x = 102; x < 102 + w; ++x) {
      ASSERT_EQ(plot.Image1.Image().pixel(x, y), picture.pixel(x, y)) << x << "," << y;
    }
  }
  EXPECT_TRUE(MarkerLineAt(320, LeftMarkerColor));
  EXPECT_TRUE(CellShows(plot.Image1, 320, 0, u"31.3 MHz", LeftMarkerColor, BackgroundColor));

  RemoveMarker(plot, MouseButton::Left);
  EXPECT_TRUE(plot.Image1.Image() == picture);
  EXPECT_FALSE(plot.Markers.LeftSet);
}

// Where the two markers share a column, moving one leaves the other whole.
TEST_F(MarkerTest, MovingOneMarkerLeavesTheOtherWhole) {
  Image1MouseDown(plot, MouseButton::Right, 150);
  Image1MouseDown(plot, MouseButton::Left, 150);
  Image1MouseDown(plot, MouseButton::Left, 200);
  EXPECT_TRUE(MarkerLineAt(150, RightMarkerColor));
  EXPECT_EQ(plot.Markers.MarkerRightX, 150);

  // Two clicks at the same column leave one marker there.
  Image1MouseDown(plot, MouseButton::Left, 200);
  EXPECT_TRUE(MarkerLineAt(200, LeftMarkerColor));
  EXPECT_TRUE(CellShows(plot.Image1, 200, 0, u"100 Hz", LeftMarkerColor, BackgroundColor));
}

// Column 0 is a marker like any other: the next click moves it away.
TEST_F(MarkerTest, MarkerAtColumnZeroIsMovedLikeAnyOther) {
  const QImage empty = plot.Image1.Image().copy();
  Image1MouseDown(plot, MouseButton::Left, 0);
  EXPECT_TRUE(CellShows(plot.Image1, 0, 0, u"0 Hz", LeftMarkerColor, BackgroundColor));
  EXPECT_TRUE(MarkerLineAt(0, LeftMarkerColor));
  Image1MouseDown(plot, MouseButton::Left, 60);
  EXPECT_EQ(CountInColumn(plot.Image1, 0, 0, PlotHeight, LeftMarkerColor), 0);
  EXPECT_TRUE(MarkerLineAt(60, LeftMarkerColor));
  RemoveMarker(plot, MouseButton::Left);
  EXPECT_TRUE(plot.Image1.Image() == empty);
}

// The first marker on a picture is drawn as it always was: the line from the
// bottom edge up to row 31, then the frequency at (x, 0).
TEST_F(MarkerTest, FirstMarkerOnAPictureIsDrawnAsBefore) {
  for (const int x : {0, 57, 102, 300}) {
    SCOPED_TRACE(x);
    DrawPicture();
    Plot expected{QStringLiteral(".")};
    DrawPicture(expected);
    Image1MouseDown(plot, MouseButton::Right, x);
    expected.Image1.SetPenColor(RightMarkerColor);
    expected.Image1.MoveTo(x, PlotHeight);
    expected.Image1.LineTo(x, 30);
    FrequenzMarke(expected, x, RightMarkerColor);
    EXPECT_TRUE(plot.Image1.Image() == expected.Image1.Image());
    RemoveMarker(plot, MouseButton::Right);
  }
}

// New pictures keep the markers: drawn over them again, and removing one
// then shows the new picture alone.
TEST_F(MarkerTest, MarkersStayThroughANewPicture) {
  Image1MouseDown(plot, MouseButton::Left, 40);
  Image1MouseDown(plot, MouseButton::Right, 400);
  DrawPicture();
  EXPECT_FALSE(MarkerLineAt(40, LeftMarkerColor)) << "wiped by Gitter";
  ShowMarkers(plot);
  EXPECT_TRUE(MarkerLineAt(40, LeftMarkerColor));
  EXPECT_TRUE(MarkerLineAt(400, RightMarkerColor));
  // A trace drawn while the markers show goes under them.
  TrackBarModel bar;
  ComplexBuffer spectrum{}, work{};
  for (int i = 0; i < 256; ++i) spectrum[i].re = 60.0 * 256;
  Grafik(plot, 2, spectrum, spectrum, work, bar, false);
  const QImage picture = plot.Image1.Image().copy();
  EXPECT_FALSE(MarkerLineAt(40, LeftMarkerColor));
  ShowMarkers(plot);
  EXPECT_TRUE(MarkerLineAt(40, LeftMarkerColor));
  RemoveMarker(plot, MouseButton::Left);
  RemoveMarker(plot, MouseButton::Right);
  EXPECT_TRUE(plot.Image1.Image() == picture);
  EXPECT_EQ(plot.Image1.Pixel(40, 238), Channel2Color);
}

// On a large picture with two-line readouts (labels pushed below the grid's
// labels, side by side, at the edges, one column for both), taking the
// markers away shows the picture exactly as it was; and a picture resized
// meanwhile is never patched with pixels of its old size.
TEST(MarkerOverlay, TakenAwayTheyLeaveThePictureExact) {
  Plot plot{QStringLiteral(".")};
  const double bw = 390.625;
  const ViewSpan span = ViewSpan::OfBins(0, 1024, bw, 1200, 700, 10);
  std::vector<double> levels(1025);
  for (std::size_t k = 0; k < levels.size(); ++k) {
    levels[k] = -90 + 80 * std::exp(-((k - 300.0) * (k - 300.0)) / 8) + 5 * std::sin(k * 0.7);
  }
  const struct {
    int left, right;
  } cases[] = {{100, 700}, {600, 604}, {0, 1199}, {1195, 1199}, {350, 350}, {20, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.left) + " " + std::to_string(c.right));
    SpanDbGitter(plot, 13, span, 10);
    SpanDbGrafik(plot, span, levels, Channel1Color);
    const QImage picture = plot.Image1.Image().copy();
    plot.Markers = {c.left, c.right, true, true};
    plot.Overlay.Readout = {QStringLiteral("-12.3 dBFS"), QStringLiteral("-80.9 dBFS")};
    ShowMarkers(plot);
    ASSERT_FALSE(plot.Image1.Image() == picture);
    plot.Markers.MarkerLeftX = (c.left + 333) % 1200;  // moved, then both gone
    ShowMarkers(plot);
    RemoveMarker(plot, MouseButton::Left);
    RemoveMarker(plot, MouseButton::Right);
    EXPECT_TRUE(plot.Image1.Image() == picture);
    plot.Overlay.Readout = {};
  }
  plot.Markers = {100, 700, true, true};
  ShowMarkers(plot);
  plot.Image1.Resize(900, 500);
  plot.Image1.SetBrushColor(BackgroundColor);
  plot.Image1.FillRect(0, 0, 900, 500);
  const QImage blank = plot.Image1.Image().copy();
  LiftMarkers(plot);
  EXPECT_TRUE(plot.Image1.Image() == blank);
}

// Label boxes stay inside the picture and clear of each other; with room,
// each starts at its marker's column on the top edge.
TEST(MarkerLabels, StayInsideAndApart) {
  const struct {
    int left, right;
    QSize size;
  } cases[] = {{100, 300, {60, 13}}, {480, 20, {60, 26}}, {200, 210, {60, 26}},
               {505, 510, {60, 13}}, {0, 2, {70, 26}},    {250, 251, {260, 26}},
               {300, 100, {60, 13}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.left) + " " + std::to_string(c.right));
    const std::array<QRect, 2> box =
        PlaceMarkerLabels({c.left, c.right}, {c.size, c.size}, PlotWidth, PlotHeight);
    for (int i = 0; i < 2; ++i) {
      EXPECT_EQ(box[i].size(), c.size);
      EXPECT_TRUE(QRect(0, 0, PlotWidth, PlotHeight).contains(box[i])) << i;
    }
    EXPECT_FALSE(box[0].intersects(box[1]));
    if (std::abs(c.left - c.right) > c.size.width() && c.left + c.size.width() <= PlotWidth &&
        c.right + c.size.width() <= PlotWidth) {
      EXPECT_EQ(box[0].topLeft(), QPoint(c.left, 0));
      EXPECT_EQ(box[1].topLeft(), QPoint(c.right, 0));
    }
  }
  // One marker alone near the right edge: its label moves in, whole.
  const std::array<QRect, 2> one =
      PlaceMarkerLabels({510, 0}, {QSize(50, 13), QSize()}, PlotWidth, PlotHeight);
  EXPECT_EQ(one[0], QRect(PlotWidth - 50, 0, 50, 13));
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

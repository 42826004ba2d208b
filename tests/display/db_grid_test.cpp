#include "display/db_grid.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>

#include "display/grid.h"
#include "pixels.h"

namespace kalvaro {
namespace {

using testing::CellShows;
using testing::CountInRow;

// The six rows of 50 pixels: 0 dBFS at the top edge (row -2, above the
// picture, held on row 0), one division per horizontal grid line below.
TEST(DbRow, LevelsLieOnTheirGridLinesAndInsideThePicture) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const struct {
    double dbfs;
    int perDivision;
    int row;
  } cases[] = {{-10, 10, 48},   {-20, 10, 98},   {-50, 10, 248}, {-60, 10, 298},  {-35, 10, 173},
               {-40, 20, 98},   {-120, 20, 298}, {-20, 20, 48},  {-60, 20, 148},  {-0.2, 10, 0},
               {0, 10, 0},      {6, 10, 0},      {-61, 10, 298}, {-200, 20, 298}, {nan, 10, 298},
               {-10.2, 10, 49}, {-9.8, 10, 47}};
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.dbfs) + " at " + std::to_string(c.perDivision));
    EXPECT_EQ(DbRow(c.dbfs, c.perDivision, PlotHeight), c.row);
  }
}

// The frequency grid is Gitter's; the level labels sit just above the right
// end of the horizontal lines.
TEST(DbGitter, AddsLevelLabelsToTheGrid) {
  for (const int perDivision : {10, 20}) {
    SCOPED_TRACE(perDivision);
    Plot db{QStringLiteral(".")};
    Plot linear{QStringLiteral(".")};
    DbGitter(db, 13, perDivision);
    Gitter(linear, 13);
    EXPECT_EQ(db.BinWidth, linear.BinWidth);
    const std::array<int, 6> lines = {298, 248, 198, 148, 98, 48};
    QImage expected = linear.Image1.Image().copy();
    for (int i = 0; i < 6; ++i) {
      const QString text = QString::number(-(6 - i) * perDivision) + " dBFS";
      const int w = db.Image1.TextWidth(text);
      const int x = PlotWidth - 4 - w;
      const int y = lines[i] - db.Image1.TextHeight();
      EXPECT_TRUE(CellShows(db.Image1, x, y, text, LabelColor, BackgroundColor)) << i;
      for (int py = y; py < y + db.Image1.TextHeight(); ++py) {
        for (int px = x; px < x + w; ++px)
          expected.setPixel(px, py, db.Image1.Image().pixel(px, py));
      }
    }
    EXPECT_TRUE(db.Image1.Image() == expected) << "anything beyond the labels differs";
  }
}

TEST(DbGrafik, DrawsLevelsOnTheScaleAndNeverOutside) {
  Plot plot{QStringLiteral(".")};
  std::array<double, 256> levels;
  levels.fill(-300.0);
  levels[20] = -30.0;
  levels[100] = 3.0;  // above full scale
  DbGitter(plot, 13, 10);
  DbGrafik(plot, levels, Channel2Color, 10);
  EXPECT_EQ(plot.Image1.Pixel(40, 148), Channel2Color);
  EXPECT_EQ(plot.Image1.Pixel(200, 0), Channel2Color);
  // Far below the bottom: drawn on the bottom line, 0..509 less the slopes.
  EXPECT_GE(CountInRow(plot.Image1, 298, 0, 510, Channel2Color), 500);
  EXPECT_EQ(CountInRow(plot.Image1, 299, 0, PlotWidth, Channel2Color), 0);
  EXPECT_EQ(plot.TraceColor, Channel2Color);

  // 20 dB/div halves the heights.
  DbGitter(plot, 13, 20);
  DbGrafik(plot, levels, Channel1Color, 20);
  EXPECT_EQ(plot.Image1.Pixel(40, 73), Channel1Color);
}

// Strong content above the band is named in the picture, at the bottom left
// above the bottom line; weak content and content inside the band are not.
TEST(AboveBand, IsNamedInThePicture) {
  SoundSpectrum s;
  s.Magnitude.fill(1e-6);
  EXPECT_EQ(AboveBandNotice(s, 97.65625, "."), "");
  s.Magnitude[100] = 0.9;  // inside the band
  EXPECT_EQ(AboveBandNotice(s, 97.65625, "."), "");
  s.Magnitude[400] = 0.5;  // 39062.5 Hz, -6.02 dBFS
  const QString text = AboveBandNotice(s, 97.65625, ",");
  EXPECT_EQ(text, "above the band: 39,1 kHz -6,0 dBFS");

  Plot plot{QStringLiteral(".")};
  DbGitter(plot, 13, 10);
  const QImage grid = plot.Image1.Image().copy();
  DrawPlotNotice(plot, text);
  EXPECT_TRUE(CellShows(plot.Image1, 5, PlotHeight - 3 - plot.Image1.TextHeight(), text, LabelColor,
                        BackgroundColor));
  for (int x = 0; x < PlotWidth; ++x) {
    ASSERT_EQ(plot.Image1.Image().pixel(x, PlotHeight - 2), grid.pixel(x, PlotHeight - 2))
        << "the bottom line stays, at " << x;
  }
}

// A notice long enough to reach the bottom line's level label goes where it
// meets none of the picture's labels, and stays there when written again.
TEST(AboveBand, LongNoticeKeepsClearOfTheLevelLabels) {
  Plot plot{QStringLiteral(".")};
  DbGitter(plot, 13, 10);
  const QString text =
      "above the band: 39.1 kHz -6.0 dBFS, drawn at 10.0 kHz, a notice of some length here";
  const int h = plot.Image1.TextHeight();
  const QRect usual(5, PlotHeight - 3 - h, plot.Image1.TextWidth(text), h);
  ASSERT_TRUE(std::any_of(plot.Texts.begin(), plot.Texts.end(),
                          [&](const PlotText& t) { return t.Box.intersects(usual); }))
      << "at its usual place it would meet the bottom line's label";
  DrawPlotNotice(plot, text);
  DrawPlotNotice(plot, text);
  ASSERT_EQ(std::count_if(plot.Texts.begin(), plot.Texts.end(),
                          [&](const PlotText& t) { return t.Text == text; }),
            1);
  for (std::size_t i = 0; i < plot.Texts.size(); ++i) {
    for (std::size_t j = 0; j < i; ++j) {
      if (!plot.Texts[i].Box.intersects(QRect(0, 0, PlotWidth, PlotHeight))) continue;
      EXPECT_FALSE(plot.Texts[i].Box.adjusted(-1, 0, 1, 0).intersects(plot.Texts[j].Box))
          << plot.Texts[i].Text.toStdString() << " meets " << plot.Texts[j].Text.toStdString();
    }
  }
}

TEST(DbfsText, OneDecimalWithTheSeparator) {
  EXPECT_EQ(DbfsText(-12.34, "."), "-12.3 dBFS");
  EXPECT_EQ(DbfsText(-0.04, ","), "0,0 dBFS");
  EXPECT_EQ(DbfsText(-200, "."), "-inf dBFS");
}

}  // namespace
}  // namespace kalvaro

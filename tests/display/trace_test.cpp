#include "display/trace.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>
#include <vector>

#include "display/grid.h"
#include "display/track_bar.h"
#include "pixels.h"

namespace kalvaro {
namespace {

using testing::CountInRow;

TEST(TrackBarModel, ClampsAndSignalsOnlyRealChanges) {
  std::vector<int> seen;
  TrackBarModel bar(1, 10, 8);
  bar.OnChange = [&] { seen.push_back(bar.Position()); };  // runs before SetPosition returns
  bar.SetPosition(8);
  bar.SetPosition(12);
  bar.SetPosition(10);
  bar.SetPosition(-3);
  bar.SetPosition(4);
  EXPECT_EQ(seen, (std::vector<int>{10, 1, 4}));
  EXPECT_EQ(TrackBarModel(1, 10, 99).Position(), 10);
}

TEST(AmplitudeFactor, IsTwoToMaxMinusPositionMinusTen) {
  TrackBarModel bar;
  EXPECT_EQ(AmplitudeFactor(bar), 1.0 / 256);
  bar.SetPosition(1);
  EXPECT_EQ(AmplitudeFactor(bar), 0.5);
  bar.SetPosition(10);
  EXPECT_EQ(AmplitudeFactor(bar), 1.0 / 1024);
  EXPECT_EQ(BinValue(-3.7, 1), -3);
  EXPECT_EQ(BinValue(1e300, 1), 2147483647);
  EXPECT_EQ(BinValue(-1e300, 1), -2147483647 - 1);
  EXPECT_EQ(BinValue(std::numeric_limits<double>::quiet_NaN(), 1), 0);
}

// A spectrum given as (bin, value) pairs, the values being what the trace
// shows at track bar position `at` (factor 2^-at).
ComplexBuffer Spectrum(std::initializer_list<std::pair<int, double>> bins, int at = 8) {
  ComplexBuffer s{};
  for (const auto& [i, v] : bins) s[i].re = std::ldexp(v, at);
  return s;
}

// n bins of the same value, from bin `from` on.
ComplexBuffer Flat(int from, int n, double v, std::initializer_list<std::pair<int, double>> more,
                   int at = 8) {
  ComplexBuffer s = Spectrum(more, at);
  for (int i = from; i < from + n; ++i) s[i].re = std::ldexp(v, at);
  return s;
}

class TraceTest : public ::testing::Test {
 protected:
  TraceTest() {
    bar.OnChange = [this] { moves.push_back(bar.Position()); };
  }
  void Draw(int channel, const ComplexBuffer& s, bool aar = true) {
    Grafik(plot, channel, channel == 1 ? s : other, channel == 2 ? s : other, work, bar, aar);
  }
  // The trace's row at column x (2 * bin), or -1.
  int RowAt(int x, TColor colour = Channel1Color) const {
    for (int y = 0; y < 300; ++y)
      if (plot.Image1.Pixel(x, y) == colour) return y;
    return -1;
  }

  Plot plot{QStringLiteral(".")};
  TrackBarModel bar;
  std::vector<int> moves;
  ComplexBuffer other{};
  ComplexBuffer work{};
};

TEST_F(TraceTest, CopiesTheChannelIntoWorkDataAndTakesItsColour) {
  ComplexBuffer s1{}, s2{};
  for (std::size_t i = 0; i < s1.size(); ++i) {
    s1[i] = {1.0 + i, -2.0 * i};
    s2[i] = {3.0 * i, 0.5};
  }
  Grafik(plot, 2, s1, s2, work, bar, false);
  EXPECT_EQ(work, s2);
  EXPECT_EQ(plot.TraceColor, Channel2Color);
  Grafik(plot, 1, s1, s2, work, bar, false);
  EXPECT_EQ(work, s1);
  EXPECT_EQ(plot.TraceColor, Channel1Color);
  EXPECT_EQ(plot.Image1.PenColor(), Channel1Color);
}

// An all-zero spectrum: one pass, the position jumps to 4, and the trace is
// the zero line on row 298 from x = 0 to 509 (510 is the excluded end point).
TEST_F(TraceTest, ZeroSpectrumIsTheZeroLine) {
  Gitter(plot, 0);
  Draw(1, ComplexBuffer{});
  EXPECT_EQ(moves, std::vector<int>{4});
  EXPECT_EQ(CountInRow(plot.Image1, 298, 0, 510, Channel1Color), 510);
  EXPECT_NE(plot.Image1.Pixel(510, 298), Channel1Color);
  EXPECT_EQ(CountInRow(plot.Image1, 297, 0, 513, Channel1Color), 0);
  EXPECT_EQ(CountInRow(plot.Image1, 299, 0, 513, Channel1Color), 0);
}

TEST_F(TraceTest, RegulationThresholds) {
  const struct {
    const char* name;
    ComplexBuffer spectrum;
    int start;
    std::vector<int> moves;
  } cases[] = {
      {"sum 255 jumps to 4", Spectrum({{3, 255}}), 8, {4}},
      {"sum 256 settles", Spectrum({{3, 128}, {4, 128}}), 8, {}},
      {"negative values lower the sum", Spectrum({{3, 255}, {4, 255}, {5, -255}}), 8, {4}},
      {"peak 63 settles", Flat(10, 5, 63, {}), 8, {}},
      {"peak 62 doubles", Flat(10, 5, 62, {}), 8, {7}},
      {"peak 511 settles", Flat(10, 4, 100, {{3, 511}}), 8, {}},
      {"peak 512 halves", Flat(10, 4, 100, {{3, 512}}), 8, {9}},
      {"peak 8191 halves step by step", Flat(10, 4, 100, {{3, 8191}}, 1), 1, {2, 3, 4, 5}},
      {"peak 8192 drops 32-fold", Flat(10, 4, 100, {{3, 8192}}, 1), 1, {6}},
      {"peak 600 at 8 is drawn at 9", Flat(10, 4, 100, {{3, 600}}), 8, {9}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    bar.SetPosition(c.start);
    moves.clear();
    Draw(1, c.spectrum);
    EXPECT_EQ(moves, c.moves);
  }
}

// Peak 600 at position 8: one step to 9, where the peak is 300, and the
// trace is drawn with the factor of position 9.
TEST_F(TraceTest, DrawsWithTheFactorOfTheLastPass) {
  Gitter(plot, 3);
  Draw(1, Flat(10, 4, 100, {{3, 600}}));
  EXPECT_EQ(bar.Position(), 9);
  EXPECT_EQ(RowAt(6), 43) << "300 drawn clipped at 255";
  EXPECT_EQ(RowAt(20), 298 - 50);
  EXPECT_EQ(RowAt(0), 298);

  // sum below 256: drawn at the factor of the pass, the new position only
  // acts next time
  bar.SetPosition(1);
  Gitter(plot, 3);
  Draw(1, Spectrum({{5, 100}}, 1));
  EXPECT_EQ(bar.Position(), 4);
  EXPECT_EQ(RowAt(10), 198);
}

// At an end of the range the requested step changes nothing: that pass is
// the last one, and its factor is drawn.
TEST_F(TraceTest, RegulationEndsAtTheEndsOfTheRange) {
  bar.SetPosition(1);
  moves.clear();
  Draw(1, Flat(0, 60, 10, {}, 1));  // peak 10 < 63 at Min, sum 600
  EXPECT_EQ(bar.Position(), 1);
  EXPECT_TRUE(moves.empty());
  EXPECT_EQ(RowAt(40), 288);

  Gitter(plot, 0);
  bar.SetPosition(7);
  moves.clear();
  Draw(1, Flat(10, 4, 100, {{3, 1e12}}, 7));  // a peak no step can bring below 512
  EXPECT_EQ(moves, (std::vector<int>{10}));
  EXPECT_EQ(RowAt(6), 43);
}

TEST_F(TraceTest, ChannelTwoStartsWhereChannelOneLeftTheTrackBar) {
  Gitter(plot, 0);
  Draw(1, Flat(10, 4, 100, {{3, 600}}));  // 8 -> 9
  // from 9: 1200, one step to 10 (600, at the end of the range); from 8 it
  // would take two
  Draw(2, Flat(100, 4, 100, {{3, 2400}}));
  EXPECT_EQ(moves, (std::vector<int>{9, 10}));
  EXPECT_EQ(bar.Position(), 10);
  EXPECT_EQ(plot.TraceColor, Channel2Color);
  EXPECT_EQ(RowAt(200, Channel2Color), 298 - 25) << "drawn at position 10";
  EXPECT_EQ(RowAt(20, Channel1Color), 298 - 50) << "channel 1 stays, drawn at position 9";
}

TEST_F(TraceTest, WithoutRegulationTheUsersFactorIsKept) {
  Gitter(plot, 0);
  bar.SetPosition(3);
  moves.clear();
  ComplexBuffer s = Flat(20, 10, 1000, {{100, 40}}, 3);
  Draw(1, s, false);
  EXPECT_TRUE(moves.empty());
  EXPECT_EQ(bar.Position(), 3);
  // the tall stretch is cut flat on row 43, joints and all
  EXPECT_EQ(CountInRow(plot.Image1, 43, 40, 58, Channel1Color), 18);
  EXPECT_EQ(RowAt(200), 298 - 40);
  // an all-zero spectrum does not move the bar either
  Draw(1, ComplexBuffer{}, false);
  EXPECT_TRUE(moves.empty());
}

// Channel 1 minus channel 2: values below zero lie below the zero line, from
// -2 on outside the picture.
TEST_F(TraceTest, NegativeDifferencesGoBelowTheZeroLine) {
  Gitter(plot, 0);
  Draw(1, Spectrum({{10, -1}, {20, -2}, {30, -1e15}}), false);
  EXPECT_EQ(RowAt(20), 299);
  EXPECT_EQ(plot.Image1.Pixel(40, 299), BackgroundColor);
  EXPECT_NE(plot.Image1.Pixel(40, 298), Channel1Color);
  EXPECT_EQ(RowAt(60), -1);
  EXPECT_EQ(RowAt(0), 298);
  EXPECT_EQ(RowAt(80), 298);
}

TEST_F(TraceTest, OtherChannelsDrawNothing) {
  const QImage before = plot.Image1.Image().copy();
  Draw(3, Spectrum({{3, 100}}));
  EXPECT_EQ(plot.Image1.Image(), before);
  EXPECT_TRUE(moves.empty());
}

}  // namespace
}  // namespace kalvaro

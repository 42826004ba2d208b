#include "display/marker_readout.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "display/db_grid.h"

namespace kalvaro {
namespace {

TEST(SnapToPeak, FindsTheHighestBinWithinThreeBins) {
  //                                 0  1  2  3  4  5  6  7  8  9
  const std::array<double, 10> values{9, 1, 2, 1, 5, 1, 1, 3, 3, 8};
  const struct {
    int bin, expected;
  } cases[] = {{4, 4}, {2, 0}, {3, 0}, {5, 4}, {6, 9}, {7, 9}, {8, 9}, {-5, 0}, {20, 9}};
  for (const auto& c : cases) {
    EXPECT_EQ(SnapToPeak(c.bin, 10, [&](int k) { return values[k]; }), c.expected) << c.bin;
  }
}

// The last digit shown steps by the power of ten at or just below the
// resolution: the one digit the resolution leaves uncertain.
TEST(JustifiedDigits, FollowTheResolution) {
  const struct {
    double f, resolution;
    int digits;
  } cases[] = {{1953.125, 9.765625, 4}, {1953.125, 48.8, 3}, {1953.125, 0.9765625, 5},
               {12345678, 0.1, 9},      {0, 10, 3},          {50, 10, 3},
               {999.9, 0.01, 5},        {1e6, 976.5625, 5}};
  for (const auto& c : cases) {
    EXPECT_EQ(JustifiedDigits(c.f, c.resolution), c.digits) << c.f << " " << c.resolution;
  }
}

// A lone tone between two bins: the reading lies at the tone, its level in
// dBFS; the linear view reads its bin value instead.
TEST(ReadMarker, RefinesAPeakAndReadsItsLevel) {
  SoundAnalyser analyser;
  SampleBlock samples{};
  for (int n = 0; n < SoundPoints; ++n) {
    samples[n] = static_cast<std::uint8_t>(
        std::lround(128 + 100 * std::sin(2 * M_PI * 30.25 * n / SoundPoints)));
  }
  SoundSpectrum sound;
  analyser.Analyse(samples, WindowKind::Hann, sound);
  ComplexBuffer linear{};
  linear[30].re = 1234.5;
  ReadingSource source{.Sound = &sound, .Linear = &linear, .BinWidth = 10.0, .Db = true};
  const MarkerReading db = ReadMarker(60, source);
  EXPECT_TRUE(db.Refined);
  EXPECT_EQ(db.Bin, 30);
  EXPECT_NEAR(db.Frequency, 302.5, 1.0);
  EXPECT_NEAR(db.Level, 20 * std::log10(100 / 127.5), 0.2);
  EXPECT_EQ(ReadingLevelText(db, "."), DbfsText(db.Level, "."));

  source.Db = false;
  const MarkerReading lin = ReadMarker(61, source);
  EXPECT_EQ(lin.Level, 1234.5);
  EXPECT_EQ(ReadingLevelText(lin, ","), "bin value 1234,5");
  // Off the peak the column's own frequency, to half a bin.
  const MarkerReading off = ReadMarker(80, source);
  EXPECT_FALSE(off.Refined);
  EXPECT_EQ(off.Frequency, 400.0);

  // Between two bins (column 81 lies half-way from bin 40 to 41) the level is
  // that of the even bin of the two. The dB view reads that bin's frequency;
  // the linear view reads the marker's own, which its label on the plot has
  // always shown, so the label and the readout never differ; at a peak too
  // the linear view keeps its bin's frequency.
  for (const bool dbView : {true, false}) {
    source.Db = dbView;
    linear[40].re = 77.0;
    const MarkerReading between = ReadMarker(81, source);
    EXPECT_EQ(between.Bin, 40);
    EXPECT_EQ(between.Frequency, dbView ? 400.0 : 405.0);
    EXPECT_EQ(between.Level, dbView ? Dbfs(sound.Magnitude[40]) : 77.0);
    const MarkerReading peak = ReadMarker(60, source);
    EXPECT_EQ(peak.Refined, dbView);
    if (!dbView) {
      EXPECT_EQ(peak.Frequency, 300.0);
    }
  }
  source.Db = false;

  const QString both = ReadoutText(db, off, ".");
  EXPECT_TRUE(both.startsWith("L ")) << both.toStdString();
  EXPECT_TRUE(both.contains(" R 400 Hz bin value 0.0")) << both.toStdString();
  EXPECT_TRUE(ReadoutText(std::nullopt, std::nullopt, ".").isEmpty());
}

}  // namespace
}  // namespace kalvaro

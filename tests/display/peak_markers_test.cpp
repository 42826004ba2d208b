// The peak search and the harmonics of a fundamental on spectra of known
// content.
#include "display/peak_markers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace kalvaro {
namespace {

// Noise around -100 dB that rises and falls by up to 8 dB from bin to bin,
// with peaks at known bins.
std::vector<double> Levels() {
  std::vector<double> v(SoundBins);
  for (int k = 0; k < SoundBins; ++k) v[k] = -100 + 8 * std::sin(k * 2.1) * std::sin(k * 0.7);
  v[50] = -20;
  v[120] = -40;
  v[200] = -10;
  return v;
}

TEST(NextPeak, StepsFromPeakToPeakOverTheNoise) {
  const std::vector<double> v = Levels();
  struct Case {
    int from, direction, expected;
  };
  const Case cases[] = {{50, +1, 120}, {120, +1, 200}, {200, +1, -1}, {200, -1, 120},
                        {120, -1, 50}, {50, -1, -1},   {0, +1, 50},   {1024, -1, 200}};
  for (const Case& c : cases) {
    EXPECT_EQ(NextPeak(v, c.from, c.direction, 1, SoundBins - 1), c.expected)
        << c.from << " " << c.direction;
  }
  // Only within the bins searched.
  EXPECT_EQ(NextPeak(v, 50, +1, 1, 150), 120);
  EXPECT_EQ(NextPeak(v, 120, +1, 1, 150), -1);
  EXPECT_EQ(HighestBin(v, 1, 150), 50);
  EXPECT_EQ(HighestBin(v, 60, 1000), 200);
  EXPECT_EQ(HighestBin(v, 5, 4), -1);
}

// Tones at h times a fundamental between bins: each harmonic is found at its
// bin with its level relative to the fundamental; those above Nyquist fold
// back and are marked aliased.
TEST(FindHarmonics, FindsKnownHarmonicsAndFoldsAliases) {
  struct Case {
    double f1;  // bins
  };
  for (const Case c : {Case{30.5}, Case{400}}) {
    SCOPED_TRACE(c.f1);
    SoundSpectrum s;
    s.Window = WindowKind::Rectangular;
    s.Magnitude.fill(1e-6);
    auto place = [&](double bin, double magnitude) {
      double at = std::fmod(bin, 2048.0);
      if (at > 1024) at = 2048 - at;
      s.Magnitude[static_cast<std::size_t>(std::lround(at))] = magnitude;
    };
    place(c.f1, 0.5);
    for (int h = 2; h <= 10; ++h) place(h * c.f1, 0.5 * std::pow(10.0, -(20.0 + 2 * h) / 20));
    const std::vector<HarmonicMark> marks = FindHarmonics(s, c.f1, Dbfs(0.5));
    ASSERT_FALSE(marks.empty());
    for (const HarmonicMark& m : marks) {
      SCOPED_TRACE(m.Order);
      const double at = m.Order * c.f1;
      EXPECT_EQ(m.Aliased, at > 1024);
      double folded = std::fmod(at, 2048.0);
      if (folded > 1024) folded = 2048 - folded;
      EXPECT_NEAR(m.Bin, std::lround(folded), 0.5);
      EXPECT_NEAR(m.Dbc, -(20.0 + 2 * m.Order), 0.01);
    }
    EXPECT_EQ(HarmonicText(marks[0], "."), marks[0].Aliased ? "H2 alias -24.0 dBc" : "H2 -24.0 dBc");
  }
}

}  // namespace
}  // namespace kalvaro

// The peak search and the harmonics of a fundamental on spectra of known
// content.
#include "display/peak_markers.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <memory>
#include <vector>

#include "dsp/measurements.h"
#include "dsp/sound_spectrum.h"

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

// An 8-bit record of tones {bin, amplitude in counts} about 128, rounded.
SampleBlock Record(const std::vector<std::pair<double, double>>& tones) {
  SampleBlock block{};
  for (int t = 0; t < SoundPoints; ++t) {
    double v = 128;
    for (const auto& [bin, amplitude] : tones)
      v += amplitude * std::sin(2 * M_PI * bin * t / SoundPoints + 0.3);
    block[t] = static_cast<std::uint8_t>(std::clamp(std::round(v), 0.0, 255.0));
  }
  return block;
}

// Where a frequency in bins lands after sampling 2048 points.
double Fold(double bin) {
  const double x = std::fmod(bin, 2048.0);
  return x <= 1024 ? x : 2048 - x;
}

// The harmonic markers are the THD table's harmonics: on records of known
// harmonics under each window, those that fold back from above Nyquist
// included, each mark is the table's line, and each constructed harmonic is
// marked at h f1 folded, at its level relative to the fundamental.
TEST(HarmonicMarks, AreTheThdTablesHarmonics) {
  struct Case {
    double f1;  // bins
    WindowKind window;
    std::vector<std::pair<int, double>> harmonics;  // order, dBc
  };
  const Case cases[] = {
      {50.37, WindowKind::BlackmanHarris, {{2, -30}, {3, -40}}},
      {50.37, WindowKind::FlatTop, {{2, -30}, {5, -36}}},
      {65, WindowKind::Hann, {{2, -30}, {3, -36}}},
      {180.2, WindowKind::BlackmanHarris, {{7, -30}}},           // 1261.4 folds to 786.6
      {400, WindowKind::FlatTop, {{2, -30}, {3, -36}}},          // 1200 folds to 848
      {300, WindowKind::Hann, {{2, -30}, {4, -40}, {9, -36}}},   // 1200 to 848, 2700 to 652
      {700.3, WindowKind::BlackmanHarris, {{2, -30}}},           // 1400.6 folds to 647.4
  };
  auto analyser = std::make_unique<SoundAnalyser>();
  SoundSpectrum spectrum;
  Measurements m;
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.f1) + " " + InfoOf(c.window).Name);
    std::vector<std::pair<double, double>> tones{{c.f1, 100}};
    for (const auto& [h, dbc] : c.harmonics) tones.emplace_back(h * c.f1, 100 * std::pow(10, dbc / 20));
    analyser->Analyse(Record(tones), c.window, spectrum);
    Measure(spectrum, 1.0, false, m);
    ASSERT_TRUE(m.Valid);
    const std::vector<HarmonicMark> marks = HarmonicMarksOf(m);
    ASSERT_EQ(static_cast<int>(marks.size()), m.HarmonicLines);
    for (int i = 0; i < m.HarmonicLines; ++i) {
      const HarmonicLine& line = m.HarmonicTable[i];
      EXPECT_EQ(marks[i].Order, line.Order);
      EXPECT_EQ(marks[i].Bin, line.Bin);
      EXPECT_EQ(marks[i].Dbfs, line.Dbfs);
      EXPECT_EQ(marks[i].Dbc, line.Dbc);
      EXPECT_EQ(marks[i].Aliased, line.Aliased);
    }
    for (const auto& [h, dbc] : c.harmonics) {
      SCOPED_TRACE(h);
      const auto it = std::find_if(marks.begin(), marks.end(),
                                   [&](const HarmonicMark& mark) { return mark.Order == h; });
      ASSERT_NE(it, marks.end());
      EXPECT_NEAR(it->Bin, Fold(h * c.f1), 0.1);
      EXPECT_EQ(it->Aliased, h * c.f1 > 1024);
      EXPECT_NEAR(it->Dbc, dbc, 0.3);
      // Its label, with the level to a tenth of a dB.
      EXPECT_EQ(HarmonicText(*it, ","), QString("H%1%2 %3 dBc")
                                            .arg(h)
                                            .arg(it->Aliased ? " alias" : "")
                                            .arg(QString::number(it->Dbc, 'f', 1).replace('.', ',')));
    }
  }
}

}  // namespace
}  // namespace kalvaro

#include "dsp/measurements.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "numpy_oracle.h"
#include "sim_signal.h"

namespace kalvaro {
namespace {

// Code 9: 50 us per division, 4 MHz, bins of 1953.125 Hz.
constexpr int kTimebase = 9;
double BinHz() {
  return 200.0 / sim::TimePerDivision(kTimebase) / SoundPoints;
}

SampleBlock Record(const std::string& signal, std::uint64_t seed = 1) {
  const auto spec = sim::ParseSignal(signal);
  EXPECT_TRUE(spec) << signal;
  const sim::SampleRecord r = sim::GenerateSamples(*spec, kTimebase, seed);
  SampleBlock block{};
  std::copy(r.begin(), r.end(), block.begin());
  return block;
}

// "sine:F:..." with F the frequency of a (fractional) bin.
std::string SineAt(double bin, const std::string& rest) {
  return "sine:" + std::to_string(bin * BinHz()) + rest;
}

// Amplitude 100 (-2.1 dBFS), 2nd at -40 dBc, 3rd at -50 dBc, 0.5 units of noise.
constexpr const char* kKnown = ":100:-0.5,h2=-40,h3=-50,noise=0.5";
// The truth of that signal: THD from the harmonics; SNR from the noise and the
// rounding to 8 bits (1/12 of a unit squared).
const double kTrueThdDb = 10 * std::log10(1e-4 + 1e-5);
const double kTrueSnrDb = 10 * std::log10(100.0 * 100.0 / 2 / (0.25 + 1.0 / 12));

struct Case {
  std::string name;
  SampleBlock record;
  WindowKind window;
  bool knownContent;                               // THD and SNR against the truth above
  std::vector<WarningKind> warnings;               // exactly these
  WindowKind better = WindowKind::BlackmanHarris;  // for a leakage warning
};

std::vector<Case> Cases() {
  std::vector<Case> cases;
  for (WindowKind w : AllWindows)
    cases.push_back(
        {std::string("on a bin, ") + InfoOf(w).Name, Record(SineAt(50, kKnown)), w, true, {}});
  for (WindowKind w : {WindowKind::BlackmanHarris, WindowKind::FlatTop})
    cases.push_back({std::string("off the grid, ") + InfoOf(w).Name,
                     Record(SineAt(50.37, kKnown)),
                     w,
                     true,
                     {}});
  cases.push_back(
      {"clean, high", Record(SineAt(120, ":60,noise=0.7"), 4), WindowKind::Hann, false, {}});
  cases.push_back({"clipped",
                   Record(SineAt(50, ":128,noise=0.5")),
                   WindowKind::Hann,
                   false,
                   {WarningKind::Clipping}});
  cases.push_back({"off the grid, hann",
                   Record(SineAt(50.37, kKnown)),
                   WindowKind::Hann,
                   false,
                   {WarningKind::Leakage}});
  cases.push_back({"off the grid, rectangular",
                   Record(SineAt(50.2, ":80,noise=0.5")),
                   WindowKind::Rectangular,
                   false,
                   {WarningKind::Leakage}});
  cases.push_back({"above the span",
                   Record(SineAt(400, ":90,noise=0.5")),
                   WindowKind::BlackmanHarris,
                   false,
                   {WarningKind::AboveSpan}});
  cases.push_back({"near Nyquist",
                   Record(SineAt(980, ":90,noise=0.5")),
                   WindowKind::FlatTop,
                   false,
                   {WarningKind::AboveSpan, WarningKind::NearNyquist}});
  return cases;
}

int Code(Figure::Kind kind) {
  switch (kind) {
    case Figure::Kind::None:
      return 0;
    case Figure::Kind::Exact:
      return 1;
    case Figure::Kind::Below:
      return 2;
    case Figure::Kind::Above:
      return 3;
  }
  return -1;
}

// Every figure, peak and warning equals numpy's computation from the same
// samples; on signals of known content THD and SNR meet the truth; each
// record raises exactly its warnings.
TEST(Measurements, AgreeWithNumpyAndWithTheTruth) {
  const auto cases = Cases();
  numpy::Arrays inputs;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    inputs["r" + std::to_string(i)] =
        std::vector<double>(cases[i].record.begin(), cases[i].record.begin() + SoundPoints);
    inputs["w" + std::to_string(i)] = {double(static_cast<int>(cases[i].window))};
  }
  const auto numpy = numpy::Run(numpy::Script("measurements_numpy.py"), inputs);
  auto analyser = std::make_unique<SoundAnalyser>();
  SoundSpectrum spectrum;
  Measurements m;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    const auto expected = [&](const char* field) {
      return numpy.at("r" + std::to_string(i) + "." + field);
    };
    analyser->Analyse(c.record, c.window, spectrum);
    Measure(spectrum, BinHz(), TouchesRail(c.record), m);

    EXPECT_EQ(m.Valid, expected("valid")[0] == 1);
    EXPECT_EQ(m.HarmonicCount, expected("harmonics")[0]);
    ASSERT_TRUE(m.HasFundamental);
    EXPECT_NEAR(m.Fundamental.Bin, expected("fundamental")[0], 1e-3);
    EXPECT_NEAR(m.Fundamental.Dbfs, expected("fundamental")[1], 0.01);
    EXPECT_NEAR(m.Fundamental.Hz, m.Fundamental.Bin * BinHz(), 1e-6);
    const auto& peaks = expected("peaks");
    ASSERT_EQ(std::size_t(2 * m.PeakCount), peaks.size());
    for (int p = 0; p < m.PeakCount; ++p) {
      EXPECT_NEAR(m.Peaks[p].Bin, peaks[2 * p], 1e-3) << "peak " << p;
      EXPECT_NEAR(m.Peaks[p].Dbfs, peaks[2 * p + 1], 0.01) << "peak " << p;
    }
    const auto& figures = expected("figures");
    for (FigureId id : AllFigures) {
      const Figure& f = FigureOf(m, id);
      const int at = 2 * static_cast<int>(id);
      EXPECT_EQ(Code(f.Is), figures[at]) << FigureName(id);
      EXPECT_NEAR(f.Value, figures[at + 1], 0.05) << FigureName(id);
    }

    const auto& flags = expected("warnings");
    const auto& where = expected("where");
    const WarningKind kinds[] = {WarningKind::Clipping, WarningKind::Leakage,
                                 WarningKind::AboveSpan, WarningKind::NearNyquist};
    for (int k = 0; k < 4; ++k) {
      const bool wanted =
          std::find(c.warnings.begin(), c.warnings.end(), kinds[k]) != c.warnings.end();
      EXPECT_EQ(m.Has(kinds[k]), wanted) << "warning " << k;
      EXPECT_EQ(flags[k] == 1, wanted) << "numpy's warning " << k;
    }
    for (int w = 0; w < m.WarningCount; ++w) {
      const MeasureWarning& warning = m.Warnings[w];
      const int k = static_cast<int>(warning.Kind);
      if (warning.Kind != WarningKind::Clipping) {
        EXPECT_NEAR(warning.Bin, where[k], 1e-3);
        EXPECT_NEAR(warning.Hz, warning.Bin * BinHz(), 1e-6);
      }
      if (warning.Kind == WarningKind::Leakage) {
        EXPECT_EQ(warning.Better, c.better);
      }
      EXPECT_NE(WarningText(warning, BinHz())
                    .find(warning.Kind == WarningKind::Clipping ? "invalid"
                                                                : FormatHz(warning.Hz, BinHz())),
                std::string::npos)
          << WarningText(warning, BinHz());
    }
    if (c.knownContent) {
      ASSERT_EQ(m.ThdDb.Is, Figure::Kind::Exact);
      EXPECT_NEAR(m.ThdDb.Value, kTrueThdDb, 1.0);
      ASSERT_EQ(m.SnrDb.Is, Figure::Kind::Exact);
      EXPECT_NEAR(m.SnrDb.Value, kTrueSnrDb, 1.5);
      EXPECT_NEAR(m.Fundamental.Dbfs, 20 * std::log10(100 / FullScaleAmplitude), 0.2);
    }
    if (!m.Valid) {
      for (FigureId id : AllFigures)
        EXPECT_EQ(FigureText(m, id), std::string(FigureName(id)) + " invalid");
    }
  }
}

}  // namespace
}  // namespace kalvaro

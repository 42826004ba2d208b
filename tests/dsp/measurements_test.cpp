#include "dsp/measurements.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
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

// A spectrum with a lone, clean tone and nothing else: every figure lies beyond
// what 8 bits resolve and is shown as a bound, at the quantisation noise of the
// bins it is formed from.
TEST(Measurements, FiguresBeyondEightBitsAreBounds) {
  SoundSpectrum s;
  s.Window = WindowKind::Hann;
  s.Magnitude.fill(1e-7);
  s.Magnitude[99] = s.Magnitude[101] = 0.5;
  s.Magnitude[100] = 1.0;
  Measurements m;
  Measure(s, 1000.0, false, m);
  ASSERT_TRUE(m.Valid);
  EXPECT_EQ(m.HarmonicCount, 9);
  const double enbw = InfoOf(WindowKind::Hann).NoiseBandwidth;
  const double p1 = (0.25 + 1 + 0.25) / (2 * enbw);
  const double q = 1.0 / 12 / (127.5 * 127.5);  // one count of rounding, full scale 127.5
  const double thdFloor = 10 * std::log10(9 * 5 * q / 1024 / p1);
  struct Expect {
    FigureId id;
    Figure::Kind kind;
    double value;
    const char* text;
  };
  char buffer[5][64];
  std::snprintf(buffer[0], 64, "THD < %.2g %%", 100 * std::pow(10, thdFloor / 20));
  std::snprintf(buffer[1], 64, "THD+N < %.2g %%", 100 * std::sqrt(q / p1));
  std::snprintf(buffer[2], 64, "SNR > %.1f dB", 10 * std::log10(p1 / q));
  std::snprintf(buffer[3], 64, "ENOB > %.2f bits", (10 * std::log10(p1 / q) - 1.76) / 6.02);
  const double sfdr = 20 * std::log10(1.0 / std::sqrt(q / 1024 * 2 * enbw));
  std::snprintf(buffer[4], 64, "SFDR > %.1f dB", sfdr);
  const Expect expected[] = {
      {FigureId::Thd, Figure::Kind::Below, thdFloor, buffer[0]},
      {FigureId::Thdn, Figure::Kind::Below, 10 * std::log10(q / p1), buffer[1]},
      {FigureId::Snr, Figure::Kind::Above, 10 * std::log10(p1 / q), buffer[2]},
      {FigureId::Sinad, Figure::Kind::Above, 10 * std::log10(p1 / q), nullptr},
      {FigureId::Enob, Figure::Kind::Above, (10 * std::log10(p1 / q) - 1.76) / 6.02, buffer[3]},
      {FigureId::Sfdr, Figure::Kind::Above, sfdr, buffer[4]},
  };
  for (const Expect& e : expected) {
    SCOPED_TRACE(FigureName(e.id));
    EXPECT_EQ(FigureOf(m, e.id).Is, e.kind);
    EXPECT_NEAR(FigureOf(m, e.id).Value, e.value, 1e-9);
    if (e.text) {
      EXPECT_EQ(FigureText(m, e.id), e.text);
    }
  }
  // An exact figure reads with its number; a missing one with a dash.
  m.ThdDb = {Figure::Kind::Exact, -40};
  EXPECT_EQ(FigureText(m, FigureId::Thd), "THD 1 % (-40.0 dB)");
  m.SfdrDb = {};
  EXPECT_EQ(FigureText(m, FigureId::Sfdr), "SFDR -");
}

TEST(Measurements, FrequenciesCarryTheDigitsTheBinWidthJustifies) {
  struct Case {
    double hz;
    double binHz;
    const char* text;
  };
  const Case cases[] = {
      {97656.25, 1953.125, "97.7 kHz"}, {1500, 10, "1.500 kHz"},      {250, 100, "250 Hz"},
      {2.5e6, 1953.125, "2.5000 MHz"},  {12.3456, 0.05, "12.346 Hz"}, {0, 1953.125, "0 Hz"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatHz(c.hz, c.binHz), c.text);
}

// Mean and 95 % interval over the last records, against numpy's, with Student's
// t from its density; one record says so.
TEST(Measurements, SpreadOverTheLastRecords) {
  const std::vector<double> snr = {40.1, 40.5, 39.8, 40.9, 40.2, 41.0, 39.5};
  FigureHistory history(4);
  Measurements m;
  m.Valid = true;
  std::vector<double> df;
  for (int d = 1; d <= 70; ++d) df.push_back(d);
  const auto numpy = numpy::Run(
      numpy::Script("measurements_numpy.py"),
      {{"df", df}, {"v3", {snr.begin(), snr.begin() + 3}}, {"v4", {snr.end() - 4, snr.end()}}},
      {"spread"});
  for (int d = 1; d <= 70; ++d) EXPECT_NEAR(StudentT95(d), numpy.at("t")[d - 1], 2e-3) << d;

  EXPECT_EQ(SpreadText(history.Of(FigureId::Snr), FigureId::Snr), "single record");
  for (std::size_t i = 0; i < snr.size(); ++i) {
    m.SnrDb = {Figure::Kind::Exact, snr[i]};
    history.Add(m);
    const auto spread = history.Of(FigureId::Snr);
    if (i == 0) {
      EXPECT_EQ(spread.Count, 1);
      EXPECT_EQ(SpreadText(spread, FigureId::Snr), "single record");
    }
    if (i == 2 || i == snr.size() - 1) {
      const auto& expected = numpy.at(i == 2 ? "v3" : "v4");
      EXPECT_EQ(spread.Count, i == 2 ? 3 : 4);
      EXPECT_NEAR(spread.Mean, expected[0], 1e-9);
      EXPECT_NEAR(spread.HalfWidth, expected[1], 1e-3);
    }
  }
  // Bounds, invalid records and other figures do not enter.
  m.SnrDb = {Figure::Kind::Above, 50};
  history.Add(m);
  m.Valid = false;
  m.SnrDb = {Figure::Kind::Exact, 10};
  history.Add(m);
  EXPECT_NEAR(history.Of(FigureId::Snr).Mean, numpy.at("v4")[0], 1e-9);
  EXPECT_EQ(history.Of(FigureId::Thd).Count, 0);
  history.Clear();
  EXPECT_EQ(history.Of(FigureId::Snr).Count, 0);
}

// The panel's text: every figure, its spread or "single record", each warning
// with its frequency, and "invalid" throughout for a clipped record.
TEST(Measurements, ReportOfAChannel) {
  auto analyser = std::make_unique<SoundAnalyser>();
  SoundSpectrum spectrum;
  Measurements m;
  FigureHistory history;
  const auto measure = [&](const SampleBlock& record) {
    analyser->Analyse(record, WindowKind::BlackmanHarris, spectrum);
    Measure(spectrum, BinHz(), TouchesRail(record), m);
    history.Add(m);
    return MeasurementsReport("Channel 1", m, history);
  };
  const std::string single = measure(Record(SineAt(50, kKnown), 1));
  EXPECT_TRUE(single.starts_with("Channel 1\nfundamental 97.7 kHz, -2.1")) << single;
  for (FigureId id : AllFigures)
    EXPECT_NE(single.find("\n" + FigureText(m, id) + ", single record\n"), std::string::npos)
        << single;
  EXPECT_NE(single.find("peaks:\n  97.7 kHz  -2.1"), std::string::npos) << single;
  std::string more;
  for (std::uint64_t seed = 2; seed <= 5; ++seed) more = measure(Record(SineAt(50, kKnown), seed));
  EXPECT_NE(more.find(SpreadText(history.Of(FigureId::Snr), FigureId::Snr)), std::string::npos);
  EXPECT_NE(more.find("(5 records)"), std::string::npos) << more;

  const std::string clipped = measure(Record(SineAt(50, ":128,noise=0.5")));
  EXPECT_TRUE(clipped.starts_with("Channel 1: INVALID (clipping)\nwarning: clipping")) << clipped;
  for (FigureId id : AllFigures)
    EXPECT_NE(clipped.find(std::string("\n") + FigureName(id) + " invalid\n"), std::string::npos);
  const std::string above = measure(Record(SineAt(400, ":90,noise=0.5")));
  EXPECT_NE(above.find("warning: strong content above the plot's span at 781."), std::string::npos)
      << above;
}

SoundSpectrum Flat(double v, WindowKind w = WindowKind::Hann) {
  SoundSpectrum s;
  s.Window = w;
  s.Magnitude.fill(v);
  return s;
}

// Each mode against its definition on records whose bins all read v_i = i: the
// linear modes the power mean of the last N, the exponential one the power mean
// weighted 1/n up to 1/16, max hold the largest.
TEST(Measurements, AveragingAndHold) {
  SpectrumAverager averager;
  SoundSpectrum out;
  const int records = 70;
  for (AverageMode mode : AllAverageModes) {
    SCOPED_TRACE(AverageCaption(mode));
    averager.SetMode(mode);
    double exponential = 0;
    for (int i = 1; i <= records; ++i) {
      averager.Add(Flat(i), false, out);
      exponential += (double(i) * i - exponential) / std::min(i, ExponentialRecords);
      int n = 0;
      double expected = 0;
      switch (mode) {
        case AverageMode::Off:
          n = 1, expected = i;
          break;
        case AverageMode::MaxHold:
          n = i, expected = i;
          break;
        case AverageMode::Exponential:
          n = i, expected = std::sqrt(exponential);
          break;
        default: {
          const int size = mode == AverageMode::Linear4    ? 4
                           : mode == AverageMode::Linear16 ? 16
                                                           : 64;
          n = std::min(i, size);
          double squares = 0;
          for (int j = i - n + 1; j <= i; ++j) squares += double(j) * j;
          expected = std::sqrt(squares / n);
        }
      }
      ASSERT_EQ(averager.Count(), n) << "record " << i;
      ASSERT_NEAR(out.Magnitude[0], expected, 1e-9 * expected) << "record " << i;
      ASSERT_EQ(out.Magnitude[SoundBins - 1], out.Magnitude[0]);
    }
  }
  // A clipped record marks the average while it is held; another window clears.
  averager.SetMode(AverageMode::Linear4);
  averager.Add(Flat(1), true, out);
  for (int i = 0; i < 3; ++i) {
    averager.Add(Flat(1), false, out);
    EXPECT_TRUE(averager.Clipped());
  }
  averager.Add(Flat(1), false, out);
  EXPECT_FALSE(averager.Clipped());
  averager.Add(Flat(3, WindowKind::FlatTop), false, out);
  EXPECT_EQ(averager.Count(), 1);
  EXPECT_EQ(out.Magnitude[7], 3);
  EXPECT_EQ(out.Window, WindowKind::FlatTop);
  averager.Clear();
  EXPECT_EQ(averager.Count(), 0);
}

}  // namespace
}  // namespace kalvaro

#include "dsp/measurements.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dsp/analysis_pipeline.h"
#include "dsp/measurement_csv.h"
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

// A record built from tones {bin, amplitude in counts, phase} about `centre`,
// with Gaussian noise of `noise` counts RMS, rounded to 8 bits.
struct Tone {
  double bin, amplitude, phase = 0;
};
SampleBlock Synth(const std::vector<Tone>& tones, double centre = 128, double noise = 0,
                  std::uint64_t seed = 3) {
  sim::SimRandom random(seed);
  SampleBlock block{};
  for (int t = 0; t < SoundPoints; ++t) {
    double v = centre;
    for (const Tone& tone : tones)
      v += tone.amplitude * std::sin(2 * M_PI * tone.bin * t / SoundPoints + tone.phase);
    if (noise > 0) {
      const double r = std::sqrt(-2.0 * std::log(1.0 - random.Uniform()));
      v += noise * r * std::cos(2 * M_PI * random.Uniform());
    }
    block[t] = static_cast<std::uint8_t>(std::clamp(std::round(v), 0.0, 255.0));
  }
  return block;
}

// "  -12.34 dBFS", as the peak table writes a level.
std::string LevelText(double dbfs) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "  %.2f dBFS", dbfs);
  return buffer;
}

std::vector<double> Values(const SampleBlock& record) {
  return std::vector<double>(record.begin(), record.begin() + SoundPoints);
}

// The figures that numpy's sine fit gives too, with how near they must come
// to it: 0.5 dB, ENOB 0.5 dB in bits.
const struct {
  FigureId id;
  const char* field;
  double tolerance;
} kFitFigures[] = {{FigureId::Snr, "snr_db", 0.5},
                   {FigureId::Sinad, "sinad_db", 0.5},
                   {FigureId::Sinad, "sinad_fit_db", 0.5},
                   {FigureId::Thdn, "thdn_db", 0.5},
                   {FigureId::Enob, "enob_bits", 0.5 / 6.02},
                   {FigureId::Enob, "enob_fit_bits", 0.5 / 6.02}};

struct Case {
  std::string name;
  SampleBlock record;
  WindowKind window;
  double toneBin;                                  // where the fundamental lies
  bool knownContent;                               // THD and SNR against the truth above
  std::vector<WarningKind> warnings;               // exactly these
  std::optional<WindowKind> better = WindowKind::BlackmanHarris;  // for a leakage warning
};

std::vector<Case> Cases() {
  std::vector<Case> cases;
  for (WindowKind w : AllWindows)
    cases.push_back(
        {std::string("on a bin, ") + InfoOf(w).Name, Record(SineAt(50, kKnown)), w, 50, true, {}});
  for (WindowKind w : {WindowKind::BlackmanHarris, WindowKind::FlatTop})
    cases.push_back({std::string("off the grid, ") + InfoOf(w).Name,
                     Record(SineAt(50.37, kKnown)),
                     w,
                     50.37,
                     true,
                     {}});
  cases.push_back(
      {"clean, high", Record(SineAt(120, ":60,noise=0.7"), 4), WindowKind::Hann, 120, false, {}});
  cases.push_back({"clipped",
                   Record(SineAt(50, ":128,noise=0.5")),
                   WindowKind::Hann,
                   50,
                   false,
                   {WarningKind::Clipping}});
  cases.push_back({"off the grid, hann",
                   Record(SineAt(50.37, kKnown)),
                   WindowKind::Hann,
                   50.37,
                   false,
                   {WarningKind::Leakage}});
  // 7 bins: the 2nd harmonic lies within Blackman-Harris' main lobes of the
  // fundamental, not within Hann's.
  cases.push_back({"close harmonics, blackman-harris",
                   Record(SineAt(7, kKnown)),
                   WindowKind::BlackmanHarris,
                   7,
                   false,
                   {WarningKind::CloseHarmonics}});
  cases.push_back(
      {"harmonics apart, hann", Record(SineAt(7, kKnown)), WindowKind::Hann, 7, true, {}});
  cases.push_back({"off the grid, rectangular",
                   Record(SineAt(50.2, ":80,noise=0.5")),
                   WindowKind::Rectangular,
                   50.2,
                   false,
                   {WarningKind::Leakage}});
  cases.push_back({"above the span",
                   Record(SineAt(400, ":90,noise=0.5")),
                   WindowKind::BlackmanHarris,
                   400,
                   false,
                   {WarningKind::AboveSpan}});
  cases.push_back({"near Nyquist",
                   Record(SineAt(980, ":90,noise=0.5")),
                   WindowKind::FlatTop,
                   980,
                   false,
                   {WarningKind::AboveSpan, WarningKind::NearNyquist}});
  return cases;
}

// The figures of the FFT against those that numpy forms from their
// definitions by fitting the tones to the samples, with no window (see
// measurements_numpy.py): within 0.5 dB (0.5 / 6.02 bits) wherever the FFT's
// figures hold (no leakage, no clipping). On signals of known content THD and
// SNR meet the truth; each record raises exactly its warnings.
TEST(Measurements, AgreeWithTheSineFitAndWithTheTruth) {
  const auto cases = Cases();
  numpy::Arrays inputs;
  for (std::size_t i = 0; i < cases.size(); ++i)
    inputs["r" + std::to_string(i)] = Values(cases[i].record);
  const auto numpy = numpy::Run(numpy::Script("measurements_numpy.py"), inputs);
  auto analyser = std::make_unique<SoundAnalyser>();
  SoundSpectrum spectrum;
  Measurements m;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    const auto fit = [&](const char* field) {
      return numpy.at("r" + std::to_string(i) + "." + field)[0];
    };
    analyser->Analyse(c.record, c.window, spectrum);
    Measure(spectrum, BinHz(), TouchesRail(c.record), m);

    EXPECT_EQ(m.Valid, std::find(c.warnings.begin(), c.warnings.end(), WarningKind::Clipping) ==
                           c.warnings.end());
    ASSERT_TRUE(m.HasFundamental);
    EXPECT_NEAR(fit("f1"), c.toneBin, 1e-3);
    EXPECT_NEAR(m.Fundamental.Bin, c.toneBin, 0.02);
    EXPECT_NEAR(m.Fundamental.Hz, m.Fundamental.Bin * BinHz(), 1e-6);
    EXPECT_NEAR(m.Fundamental.Dbfs, fit("level_dbfs"), 0.1);
    EXPECT_NEAR(m.Peaks[0].Bin, c.toneBin, 0.02);
    for (int p = 1; p < m.PeakCount; ++p) EXPECT_LE(m.Peaks[p].Dbfs, m.Peaks[p - 1].Dbfs);

    const bool comparable = m.Valid && !m.Has(WarningKind::Leakage);
    if (comparable) {
      for (const auto& f : kFitFigures) {
        const Figure& figure = FigureOf(m, f.id);
        if (m.Has(WarningKind::CloseHarmonics) && f.id != FigureId::Snr) {
          EXPECT_EQ(figure.Is, Figure::Kind::None) << f.field;
          EXPECT_NE(FigureNote(m, f.id), "") << f.field;
          continue;
        }
        EXPECT_NE(figure.Is, Figure::Kind::None) << f.field;
        EXPECT_NEAR(figure.Value, fit(f.field), f.tolerance) << f.field;
      }
      // Where harmonics stand above the noise, THD too.
      if (c.knownContent) {
        EXPECT_NEAR(m.ThdDb.Value, fit("thd_db"), 0.5);
      }
    }

    const WarningKind kinds[] = {WarningKind::Clipping, WarningKind::Leakage,
                                 WarningKind::AboveSpan, WarningKind::NearNyquist,
                                 WarningKind::NearDc, WarningKind::TwoTones,
                                 WarningKind::CloseHarmonics};
    for (WarningKind kind : kinds) {
      const bool wanted = std::find(c.warnings.begin(), c.warnings.end(), kind) != c.warnings.end();
      EXPECT_EQ(m.Has(kind), wanted) << "warning " << static_cast<int>(kind);
    }
    for (int w = 0; w < m.WarningCount; ++w) {
      const MeasureWarning& warning = m.Warnings[w];
      if (warning.Kind != WarningKind::Clipping) {
        EXPECT_NEAR(warning.Bin, c.toneBin, 0.02);
        EXPECT_NEAR(warning.Hz, warning.Bin * BinHz(), 1e-6);
      }
      if (warning.Kind == WarningKind::CloseHarmonics) {
        // A window whose main lobes keep tones 7 bins apart: Hann, or on the
        // grid the rectangular one.
        ASSERT_TRUE(warning.Better);
        EXPECT_LT(2 * InfoOf(*warning.Better).MainLobeBins, 7) << InfoOf(*warning.Better).Name;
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
      // 0.5 counts of noise move the fitted 2nd harmonic by 0.18 dB (one sigma).
      EXPECT_NEAR(fit("thd_db"), kTrueThdDb, 0.6);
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

// Signals whose figures are known from their construction: the FFT's figures
// and numpy's from the definitions both meet the truth.
TEST(Measurements, TruthTable) {
  struct Truth {
    std::string name;
    SampleBlock record;
    WindowKind window;
    std::optional<double> thd, sfdr, snr;  // dB
    double tolerance = 0.3;
    bool enobEight = false;  // an ideal 8-bit sine: ENOB 7.9 to 8.0 (to a tenth)
    double aliasedBin = -1;  // a harmonic folded from above Nyquist lies here
  };
  // A sine of 127.5 counts about 127.5 is 0 dBFS: it reaches 0 and 255 without
  // being clipped.
  const double fullScale = FullScaleAmplitude;
  std::vector<Truth> truths;
  for (WindowKind w : {WindowKind::BlackmanHarris, WindowKind::FlatTop}) {
    const std::string name = InfoOf(w).Name;
    truths.push_back(
        {"ideal 8 bits, 0 dBFS, " + name, Synth({{50.37, fullScale, 0.3}}, 127.5), w, {}, {}, {},
         0.3, true});
    truths.push_back({"ideal 8 bits, -6 dBFS, " + name,
                      Synth({{50.37, fullScale / 2, 0.3}}, 127.5), w, {}, {}, {}, 0.3, true});
  }
  truths.push_back({"ideal 8 bits, 0 dBFS, on a bin, hann", Synth({{64, fullScale, 0.3}}, 127.5),
                    WindowKind::Hann, {}, {}, {}, 0.3, true});
  truths.push_back({"ideal 8 bits, -6 dBFS, on a bin, rectangular",
                    Synth({{50, fullScale / 2, 0.3}}, 127.5), WindowKind::Rectangular, {}, {}, {},
                    0.3, true});
  // A lone second harmonic at -40 dBc (1 count against 100).
  for (WindowKind w : {WindowKind::BlackmanHarris, WindowKind::FlatTop, WindowKind::Hann})
    truths.push_back({std::string("second harmonic at -40 dBc, ") + InfoOf(w).Name,
                      Synth({{w == WindowKind::Hann ? 50.0 : 50.37, 100, 0.1},
                             {w == WindowKind::Hann ? 100.0 : 100.74, 1, 1.0}}),
                      w, -40.0, 40.0, {}});
  // Gaussian noise of 2 counts RMS, plus the rounding's 1/12.
  const double noisySnr = 10 * std::log10(100.0 * 100.0 / 2 / (4 + 1.0 / 12));
  for (WindowKind w : {WindowKind::BlackmanHarris, WindowKind::Hann})
    truths.push_back({std::string("noise of known sigma, ") + InfoOf(w).Name,
                      Synth({{120, 100}}, 128, 2.0), w, {}, {}, noisySnr, 0.5});
  // The 7th harmonic of a tone at bin 180.2 lies at 1261.4, above Nyquist
  // (1024): it folds to 2048 - 1261.4 = 786.6, above the plotted span.
  truths.push_back({"aliased harmonic", Synth({{180.2, 100}, {7 * 180.2, 1}}),
                    WindowKind::BlackmanHarris, -40.0, 40.0, {}, 0.3, false, 2048 - 7 * 180.2});

  numpy::Arrays inputs;
  for (std::size_t i = 0; i < truths.size(); ++i)
    inputs["r" + std::to_string(i)] = Values(truths[i].record);
  const auto numpy = numpy::Run(numpy::Script("measurements_numpy.py"), inputs);
  auto analyser = std::make_unique<SoundAnalyser>();
  SoundSpectrum spectrum;
  Measurements m;
  for (std::size_t i = 0; i < truths.size(); ++i) {
    const Truth& t = truths[i];
    SCOPED_TRACE(t.name);
    const auto fit = [&](const char* field) {
      return numpy.at("r" + std::to_string(i) + "." + field)[0];
    };
    analyser->Analyse(t.record, t.window, spectrum);
    Measure(spectrum, BinHz(), false, m);
    ASSERT_TRUE(m.Valid);
    EXPECT_FALSE(m.TwoTones);
    const auto exact = [&](FigureId id, double truth, const char* field) {
      const Figure& f = FigureOf(m, id);
      EXPECT_EQ(f.Is, Figure::Kind::Exact) << FigureName(id);
      EXPECT_NEAR(f.Value, truth, t.tolerance) << FigureName(id);
      EXPECT_NEAR(fit(field), truth, t.tolerance) << field;
    };
    if (t.thd) exact(FigureId::Thd, *t.thd, "thd_db");
    if (t.sfdr) exact(FigureId::Sfdr, *t.sfdr, "sfdr_db");
    if (t.snr) exact(FigureId::Snr, *t.snr, "snr_db");
    if (t.enobEight) {
      // The definition gives 7.9 to 8.0 bits. The FFT's reading from one
      // record is an estimate within a tenth of a bit of it whose 95 %
      // interval holds it, or a bound at what 8 bits resolve (7.99 bits)
      // where the whole interval lies beyond that.
      EXPECT_GE(fit("enob_fit_bits"), 7.9);
      EXPECT_LT(fit("enob_fit_bits"), 8.05);
      ASSERT_NE(m.EnobBits.Is, Figure::Kind::None);
      if (m.EnobBits.Is == Figure::Kind::Exact) {
        EXPECT_NEAR(m.EnobBits.Value, fit("enob_fit_bits"), 0.1);
        EXPECT_LE(m.EnobBits.Low, fit("enob_fit_bits"));
        EXPECT_GE(m.EnobBits.High, fit("enob_fit_bits"));
      } else {
        EXPECT_EQ(m.EnobBits.Is, Figure::Kind::Above);
        EXPECT_GE(m.EnobBits.Value, 7.9);
        EXPECT_LT(m.EnobBits.Value, 8.0);
      }
    }
    if (t.aliasedBin >= 0) {
      const auto aliased = std::find_if(m.Peaks.begin(), m.Peaks.begin() + m.PeakCount,
                                        [](const SpectrumPeak& p) { return p.Aliased; });
      ASSERT_NE(aliased, m.Peaks.begin() + m.PeakCount);
      EXPECT_NEAR(aliased->Bin, t.aliasedBin, 0.05);
      EXPECT_TRUE(aliased->BeyondSpan);
      const std::string report = MeasurementsReport("Channel 1", m, FigureHistory());
      EXPECT_NE(report.find(FormatHz(aliased->Hz, BinHz()) + LevelText(aliased->Dbfs) +
                            " (aliased) (beyond the plotted span)\n"),
                std::string::npos)
          << report;
    }
    for (int p = 0; p < m.PeakCount; ++p) {
      EXPECT_EQ(m.Peaks[p].BeyondSpan, m.Peaks[p].Bin > PlotBins);
      if (p > 0) {
        EXPECT_LE(m.Peaks[p].Dbfs, m.Peaks[p - 1].Dbfs);
      }
    }
  }
}

// The view's window changes the picture, not the figures: whatever window the
// view shows, each figure the pipeline gives as a value lies within 0.5 dB
// (ENOB 0.5 dB in bits) of numpy's from the definitions (the sine fit, harmonics
// refitted at their folded places), or is withheld with the reason; a bound
// lies on the safe side of it. Off-grid ideal 8-bit sines at -0.04, -6 and
// -20 dBFS (SINAD 50.0 at -0.04 dBFS, where Hann read 34.6), a 3 kHz sine at
// 1 ms/div (30.72 bins) with harmonics at -40 and -50 dBc and 0.3 counts of
// noise (SNR 44.6, where Hann read 36.0). The figures name their window.
TEST(Measurements, TheViewsWindowChangesThePictureNotTheFigures) {
  const double fullScale = FullScaleAmplitude;
  struct Signal {
    std::string name;
    SampleBlock record;
  };
  std::vector<Signal> signals;
  for (const double dbfs : {-0.04, -6.0, -20.0})
    signals.push_back({"ideal 8 bits at " + std::to_string(dbfs) + " dBFS",
                       Synth({{50.37, fullScale * std::pow(10, dbfs / 20), 0.3}}, 127.5)});
  signals.push_back(
      {"3 kHz with harmonics", Synth({{30.72, 100, 0.2}, {61.44, 1, 1.0}, {92.16, 0.316, 2.0}},
                                     128, 0.3)});
  numpy::Arrays inputs;
  for (std::size_t i = 0; i < signals.size(); ++i)
    inputs["r" + std::to_string(i)] = Values(signals[i].record);
  const auto numpy = numpy::Run(numpy::Script("measurements_numpy.py"), inputs);
  EXPECT_NEAR(numpy.at("r0.sinad_db")[0], 50.0, 0.3);
  EXPECT_NEAR(numpy.at("r3.snr_db")[0], 44.6, 0.5);

  for (const WindowKind view : AllWindows) {
    AnalysisPipeline p({.Window = view});
    for (std::size_t i = 0; i < signals.size(); ++i) {
      SCOPED_TRACE(signals[i].name + ", " + InfoOf(view).Name);
      p.AddRecord(AnalysedChannel::Ch1, signals[i].record, BinHz());
      const Measurements& m = p.Channel(AnalysedChannel::Ch1).Figures();
      ASSERT_TRUE(m.Valid);
      EXPECT_EQ(m.Window, FigureWindow(view));
      EXPECT_EQ(p.Channel(AnalysedChannel::Ch1).Shown().Window, view);  // the picture's own
      EXPECT_NE(MeasurementsReport("Channel 1", m, FigureHistory())
                    .find(std::string("measured under the ") + InfoOf(m.Window).Caption + " window"),
                std::string::npos);
      const auto fit = [&](const char* field) {
        return numpy.at("r" + std::to_string(i) + "." + field)[0];
      };
      for (const auto& f : kFitFigures) {
        const Figure& figure = FigureOf(m, f.id);
        SCOPED_TRACE(f.field);
        switch (figure.Is) {
          case Figure::Kind::Exact:
            EXPECT_NEAR(figure.Value, fit(f.field), f.tolerance);
            break;
          case Figure::Kind::Above:
            EXPECT_LE(figure.Value, fit(f.field) + f.tolerance);
            break;
          case Figure::Kind::Below:
            EXPECT_GE(figure.Value, fit(f.field) - f.tolerance);
            break;
          default:
            EXPECT_NE(FigureNote(m, f.id), "");
        }
      }
      if (i == 3) {
        ASSERT_EQ(m.ThdDb.Is, Figure::Kind::Exact);
        EXPECT_NEAR(m.ThdDb.Value, fit("thd_db"), 0.5);
      }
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
  // ENOB is referred to full scale: the fundamental's amplitude sqrt(2 P1) against 1.
  const double enob = (10 * std::log10(p1 / q) - 1.76 - 10 * std::log10(2 * p1)) / 6.02;
  std::snprintf(buffer[3], 64, "ENOB > %.2f bits", enob);
  const double sfdr = 20 * std::log10(1.0 / std::sqrt(q / 1024 * 2 * enbw));
  std::snprintf(buffer[4], 64, "SFDR > %.1f dB", sfdr);
  const Expect expected[] = {
      {FigureId::Thd, Figure::Kind::Below, thdFloor, buffer[0]},
      {FigureId::Thdn, Figure::Kind::Below, 10 * std::log10(q / p1), buffer[1]},
      {FigureId::Snr, Figure::Kind::Above, 10 * std::log10(p1 / q), buffer[2]},
      {FigureId::Sinad, Figure::Kind::Above, 10 * std::log10(p1 / q), nullptr},
      {FigureId::Enob, Figure::Kind::Above, enob, buffer[3]},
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

// The panel summarises the records of its history, and so carries their
// warnings: one that an earlier record gave and the newest lacks is named.
TEST(Measurements, PanelCarriesTheWarningsOfItsHistory) {
  Measurements m;
  m.Valid = m.HasFundamental = true;
  m.BinHz = 97.65625;
  m.Fundamental = {10.24, 1000, -6};
  m.SnrDb = {Figure::Kind::Exact, 40};
  m.Warnings[0] = {WarningKind::AboveSpan, 300, 300 * m.BinHz, 0, {}};
  m.WarningCount = 1;
  FigureHistory history;
  history.Add(m);
  m.WarningCount = 0;
  m.SnrDb.Value = 40.2;
  history.Add(m);
  const std::string report = MeasurementsReport("Channel 1", m, history);
  EXPECT_NE(report.find("warning of an earlier record: " + WarningText(history.Warnings()[static_cast<int>(
                                                                             WarningKind::AboveSpan)]
                                                                           .value(),
                                                                       m.BinHz)),
            std::string::npos)
      << report;
  // A new history (Clear, or another signal) starts without them.
  m.Fundamental = {30.72, 3000, -6};
  history.Add(m);
  EXPECT_EQ(history.Note().Is, SignalChange::Kind::NewFundamental);
  EXPECT_EQ(MeasurementsReport("Channel 1", m, history).find("earlier record"), std::string::npos);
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

// Tones from 1.5 to 8 bins under every window: each is measured right (level
// within 0.15 dB, frequency within 0.06 bin), or marked invalid by a warning
// that names DC and a slower timebase; the rectangular window may instead
// warn of its leakage, which reaches every bin. A window that a warning names
// measures the same record right.
TEST(Measurements, LowTonesAreRightOrInvalidNearDc) {
  auto analyser = std::make_unique<SoundAnalyser>();
  SoundSpectrum spectrum;
  Measurements m;
  const auto right = [&](double bin, double dbfs) {
    return std::fabs(m.Fundamental.Bin - bin) <= 0.06 && std::fabs(m.Fundamental.Dbfs - dbfs) <= 0.15;
  };
  const auto check = [&](const SampleBlock& record, double bin, double amplitude, WindowKind w) {
    SCOPED_TRACE(std::string(InfoOf(w).Name) + " at bin " + std::to_string(bin));
    const double dbfs = 20 * std::log10(amplitude / FullScaleAmplitude);
    analyser->Analyse(record, w, spectrum);
    Measure(spectrum, BinHz(), false, m);
    ASSERT_TRUE(m.HasFundamental);
    if (m.Has(WarningKind::NearDc)) {
      EXPECT_FALSE(m.Valid);
      for (FigureId id : AllFigures)
        EXPECT_EQ(FigureText(m, id), std::string(FigureName(id)) + " invalid");
      const auto& warning = *std::find_if(m.Warnings.begin(), m.Warnings.end(),
                                          [](auto& x) { return x.Kind == WarningKind::NearDc; });
      const std::string text = WarningText(warning, BinHz());
      EXPECT_NE(text.find("DC"), std::string::npos) << text;
      EXPECT_NE(text.find("slower timebase (more periods in the record)"), std::string::npos);
      EXPECT_TRUE(MeasurementsReport("Channel 1", m, FigureHistory())
                      .starts_with("Channel 1: INVALID (near DC)\nwarning: near DC"));
      return;
    }
    EXPECT_TRUE(m.Valid);
    const bool leaking = m.Has(WarningKind::Leakage);
    if (!(w == WindowKind::Rectangular && leaking)) {
      EXPECT_TRUE(right(bin, dbfs)) << m.Fundamental.Bin << " bins, " << m.Fundamental.Dbfs
                                    << " dBFS";
    }
    for (int i = 0; i < m.WarningCount; ++i) {
      const auto better = m.Warnings[i].Better;
      if (m.Warnings[i].Kind != WarningKind::Leakage || !better) continue;
      SCOPED_TRACE(std::string("advised: ") + InfoOf(*better).Name);
      analyser->Analyse(record, *better, spectrum);
      Measure(spectrum, BinHz(), false, m);
      EXPECT_FALSE(m.Has(WarningKind::NearDc));
      EXPECT_TRUE(right(bin, dbfs)) << m.Fundamental.Bin << " bins, " << m.Fundamental.Dbfs;
      return;
    }
  };
  for (WindowKind w : AllWindows)
    for (double bin = 1.5; bin <= 8; bin += 0.125)
      for (double phase : {0.0, 1.1, 2.3}) check(Synth({{bin, 100, phase}}), bin, 100, w);

  // What the simulator sends for a 250 Hz sine at 1 ms/div (2.56 bins) and a
  // 2 kHz sine at 0.1 ms/div (2.048 bins).
  const auto simulated = [](const char* signal, int code) {
    const sim::SampleRecord r = sim::GenerateSamples(*sim::ParseSignal(signal), code, 1);
    SampleBlock block{};
    std::copy(r.begin(), r.end(), block.begin());
    return block;
  };
  const double bin13 = 200.0 / sim::TimePerDivision(13) / SoundPoints;
  const double bin10 = 200.0 / sim::TimePerDivision(10) / SoundPoints;
  for (WindowKind w : AllWindows) {
    check(simulated("sine:250:100", 13), 250 / bin13, 100, w);
    check(simulated("sine:2000:100", 10), 2000 / bin10, 100, w);
  }
  // Hann and Blackman-Harris read the 250 Hz tone; flat top's lobe reaches DC.
  for (WindowKind w : {WindowKind::Hann, WindowKind::BlackmanHarris, WindowKind::FlatTop}) {
    analyser->Analyse(simulated("sine:250:100", 13), w, spectrum);
    Measure(spectrum, bin13, false, m);
    EXPECT_EQ(m.Has(WarningKind::NearDc), w == WindowKind::FlatTop) << InfoOf(w).Name;
  }
}

// Two tones within 20 dB that are no harmonics of one another: the
// single-tone figures do not apply; both tones and the products f2 - f1,
// f1 + f2, 2f1 - f2 and 2f2 - f1 are read in dBc of the stronger tone, against
// their construction and numpy's fit.
TEST(Measurements, TwoTonesAndTheirProducts) {
  struct TwoTone {
    WindowKind window;
    double f1, f2;
  };
  const TwoTone cases[] = {{WindowKind::BlackmanHarris, 100.3, 140.7},
                           {WindowKind::FlatTop, 100.3, 140.7},
                           {WindowKind::Hann, 100, 140}};
  // Amplitudes 50 and 40 counts; products of 1, 0.7 and 0.5 counts at -33.98
  // (f2 - f1), -37.06 (2f1 - f2) and -40 dBc (2f2 - f1) of the stronger; f1 +
  // f2 absent.
  const double truth[] = {20 * std::log10(1 / 50.0), std::nan(""), 20 * std::log10(0.7 / 50),
                          20 * std::log10(0.5 / 50)};
  std::vector<SampleBlock> records;
  numpy::Arrays inputs;
  for (const TwoTone& c : cases) {
    // A third of a count of noise dithers the rounding, whose own products
    // would otherwise add to those built in.
    records.push_back(Synth({{c.f1, 50, 0.2},
                             {c.f2, 40, 1.3},
                             {c.f2 - c.f1, 1.0, 0.4},
                             {2 * c.f1 - c.f2, 0.7, 2.0},
                             {2 * c.f2 - c.f1, 0.5, 0.7}},
                            128, 0.3));
    inputs["t" + std::to_string(records.size() - 1)] = Values(records.back());
  }
  const auto numpy = numpy::Run(numpy::Script("measurements_numpy.py"), inputs);
  auto analyser = std::make_unique<SoundAnalyser>();
  SoundSpectrum spectrum;
  Measurements m;
  for (std::size_t i = 0; i < records.size(); ++i) {
    const TwoTone& c = cases[i];
    SCOPED_TRACE(InfoOf(c.window).Name);
    const auto& tones = numpy.at("t" + std::to_string(i) + ".tones");
    const auto& products = numpy.at("t" + std::to_string(i) + ".products_dbc");
    analyser->Analyse(records[i], c.window, spectrum);
    Measure(spectrum, BinHz(), false, m);
    ASSERT_TRUE(m.TwoTones);
    EXPECT_TRUE(m.Valid);
    EXPECT_TRUE(m.Has(WarningKind::TwoTones));
    for (FigureId id : AllFigures) {
      EXPECT_EQ(FigureOf(m, id).Is, Figure::Kind::NotApplicable);
      EXPECT_EQ(FigureText(m, id), std::string(FigureName(id)) + " not applicable (two tones)");
    }
    const double levels[] = {20 * std::log10(50 / FullScaleAmplitude),
                             20 * std::log10(40 / FullScaleAmplitude)};
    const double bins[] = {c.f1, c.f2};
    for (int t = 0; t < 2; ++t) {
      EXPECT_NEAR(m.Tones[t].Bin, bins[t], 0.02);
      EXPECT_NEAR(m.Tones[t].Dbfs, levels[t], 0.1);
      EXPECT_NEAR(tones[2 * t], bins[t], 1e-3);
      EXPECT_NEAR(tones[2 * t + 1], levels[t], 0.05);
    }
    const double at[] = {c.f2 - c.f1, c.f1 + c.f2, 2 * c.f1 - c.f2, 2 * c.f2 - c.f1};
    for (int p = 0; p < 4; ++p) {
      SCOPED_TRACE(m.Products[p].Name);
      EXPECT_NEAR(m.Products[p].Bin, at[p], 0.01);
      EXPECT_EQ(m.Products[p].Order, p < 2 ? 2 : 3);
      if (std::isnan(truth[p])) {
        // Absent: a bound at the upper end of the 95 % interval the noise of
        // its bins gives (about -58 dBc of noise in them here, and up to 6 dB
        // more of their spread), or a reading as low.
        EXPECT_NE(m.Products[p].Dbc.Is, Figure::Kind::None);
        EXPECT_LT(m.Products[p].Dbc.Value, -50);
        continue;
      }
      EXPECT_EQ(m.Products[p].Dbc.Is, Figure::Kind::Exact);
      EXPECT_NEAR(m.Products[p].Dbc.Value, truth[p], 0.5);
      EXPECT_NEAR(products[p], truth[p], 0.5);
    }
    EXPECT_EQ(m.Imd2Dbc.Is, Figure::Kind::Exact);
    EXPECT_EQ(m.Imd2Dbc.Value, m.Products[0].Dbc.Value);
    EXPECT_EQ(m.Imd3Dbc.Value, m.Products[2].Dbc.Value);
    const std::string report = MeasurementsReport("Channel 1", m, FigureHistory());
    for (int t = 0; t < 2; ++t)
      EXPECT_NE(report.find("tone " + FormatHz(m.Tones[t].Hz, BinHz()) + "," +
                            LevelText(m.Tones[t].Dbfs).substr(1) + "\n"),
                std::string::npos)
          << report;
    EXPECT_NE(report.find("IMD2 f2 - f1 (" + FormatHz(m.Products[0].Hz, BinHz()) + ") -3"),
              std::string::npos)
        << report;
    EXPECT_NE(report.find("IMD3 2f1 - f2 (" + FormatHz(m.Products[2].Hz, BinHz()) + ") -3"),
              std::string::npos)
        << report;
  }

  // The simulator's two equal tones (5 and 7 kHz at 1 ms/div) are two tones; a
  // tone with its third harmonic at -6 dBc is one tone with a THD of -6 dB;
  // noise alone, whose highest peaks lie close together, holds no tones.
  const double bin13 = 200.0 / sim::TimePerDivision(13) / SoundPoints;
  const struct {
    const char* signal;
    bool twoTones;
  } simulated[] = {{"twotone:5000:7000:100", true},
                   {"sine:5000:100,h3=-6", false},
                   {"noise:60", false},
                   {"sine:1000:0,noise=5", false}};
  for (const auto& c : simulated) {
    SCOPED_TRACE(c.signal);
    const sim::SampleRecord r = sim::GenerateSamples(*sim::ParseSignal(c.signal), 13, 1);
    SampleBlock block{};
    std::copy(r.begin(), r.end(), block.begin());
    analyser->Analyse(block, WindowKind::BlackmanHarris, spectrum);
    Measure(spectrum, bin13, false, m);
    EXPECT_EQ(m.TwoTones, c.twoTones);
    if (std::string(c.signal).find(",h3=") != std::string::npos) {
      ASSERT_EQ(m.ThdDb.Is, Figure::Kind::Exact);
      EXPECT_NEAR(m.ThdDb.Value, -6, 0.3);
    }
  }
}

// The measurement CSV: the stronger product of each order in imd2_dbc and
// imd3_dbc, the single-tone figures' cells empty; and the other way round for
// one tone.
TEST(Measurements, CsvCarriesTheIntermodulationProducts) {
  auto analyser = std::make_unique<SoundAnalyser>();
  SoundSpectrum spectrum;
  Measurements m;
  const auto cells = [](const std::string& line) {
    std::vector<std::string> out(1);
    for (char ch : line) {
      if (ch == ',') out.emplace_back();
      else if (ch != '\n') out.back() += ch;
    }
    return out;
  };
  const auto header = cells(MeasureCsvHeader());
  const auto column = [&](const std::string& name) {
    return std::find(header.begin(), header.end(), name) - header.begin();
  };
  analyser->Analyse(Synth({{100.3, 50}, {140.7, 40}, {40.4, 0.5}, {59.9, 0.2}}),
                    WindowKind::BlackmanHarris, spectrum);
  Measure(spectrum, BinHz(), false, m);
  ASSERT_TRUE(m.TwoTones);
  auto row = cells(MeasureCsvRow("two.hmg", "ch1", kTimebase, m));
  ASSERT_EQ(row.size(), header.size());
  EXPECT_NEAR(std::stod(row[column("imd2_dbc")]), m.Imd2Dbc.Value, 1e-3);
  EXPECT_NEAR(std::stod(row[column("imd3_dbc")]), m.Imd3Dbc.Value, 1e-3);
  EXPECT_NEAR(m.Imd2Dbc.Value, -40, 0.5);
  for (const char* empty : {"thd_db", "thdn_db", "snr_db", "sinad_db", "sfdr_db", "enob_bits"})
    EXPECT_EQ(row[column(empty)], "") << empty;
  EXPECT_NE(row[column("warnings")].find("two tones at"), std::string::npos);

  analyser->Analyse(Record(SineAt(50, kKnown)), WindowKind::BlackmanHarris, spectrum);
  Measure(spectrum, BinHz(), false, m);
  row = cells(MeasureCsvRow("one.hmg", "ch1", kTimebase, m));
  EXPECT_EQ(row[column("imd2_dbc")], "");
  EXPECT_EQ(row[column("imd3_dbc")], "");
  EXPECT_NEAR(std::stod(row[column("snr_db")]), m.SnrDb.Value, 1e-3);
}

// Under max hold the noise floor grows with the records held: only the level
// figures are given (THD and SFDR against the truth), the noise figures say
// they are not defined. A 64-record power average reads the true SNR.
TEST(Measurements, MaxHoldAndAPowerAverage) {
  auto analyser = std::make_unique<SoundAnalyser>();
  SoundSpectrum record;
  SoundSpectrum shown;
  Measurements m;
  SpectrumAverager averager;
  averager.SetMode(AverageMode::MaxHold);
  for (std::uint64_t seed = 1; seed <= 16; ++seed) {
    analyser->Analyse(Record(SineAt(50.37, ":100:-0.5,h2=-30,noise=0.5"), seed),
                      WindowKind::BlackmanHarris, record);
    averager.Add(record, false, shown);
  }
  Measure(shown, BinHz(), MeasureOptions{.MaxHold = true}, m);
  ASSERT_TRUE(m.Valid);
  EXPECT_NEAR(m.Fundamental.Dbfs, 20 * std::log10(100 / FullScaleAmplitude), 0.1);
  ASSERT_EQ(m.ThdDb.Is, Figure::Kind::Exact);
  EXPECT_NEAR(m.ThdDb.Value, -30, 0.5);
  ASSERT_EQ(m.SfdrDb.Is, Figure::Kind::Exact);
  EXPECT_NEAR(m.SfdrDb.Value, 30, 0.5);
  for (FigureId id : {FigureId::Thdn, FigureId::Snr, FigureId::Sinad, FigureId::Enob}) {
    EXPECT_EQ(FigureOf(m, id).Is, Figure::Kind::NotDefined);
    EXPECT_EQ(FigureText(m, id), std::string(FigureName(id)) + " not defined under max hold");
  }

  // 1 count of noise and the rounding's 1/12 against a tone of 100 counts.
  const double truth = 10 * std::log10(100.0 * 100.0 / 2 / (1 + 1.0 / 12));
  for (WindowKind w : {WindowKind::Hann, WindowKind::BlackmanHarris}) {
    SCOPED_TRACE(InfoOf(w).Name);
    averager.SetMode(AverageMode::Linear64);
    for (std::uint64_t seed = 1; seed <= 64; ++seed) {
      analyser->Analyse(Record(SineAt(w == WindowKind::Hann ? 120 : 120.37, ":100,noise=1"), seed),
                        w, record);
      averager.Add(record, false, shown);
    }
    Measure(shown, BinHz(), false, m);
    ASSERT_EQ(m.SnrDb.Is, Figure::Kind::Exact);
    EXPECT_NEAR(m.SnrDb.Value, truth, 0.3);
  }
}

// CH1 - 2 of two records with independent noise of 1 count (and their own
// rounding): the difference, exact in floating point, holds twice the noise
// of one channel, so its SNR lies 3 dB below channel 1's.
TEST(Measurements, TheDifferenceOfTwoNoisyRecordsDoublesTheNoise) {
  const double noise = 1 + 1.0 / 12;  // per channel, counts squared
  const double truth = 10 * std::log10(100.0 * 100.0 / 2 / noise);
  for (WindowKind w : {WindowKind::Hann, WindowKind::BlackmanHarris}) {
    SCOPED_TRACE(InfoOf(w).Name);
    AnalysisPipeline pipeline(AnalysisSettings{.Window = w});
    const SampleBlock ch1 = Synth({{120, 100}}, 128, 1.0, 11);
    const SampleBlock ch2 = Synth({}, 128, 1.0, 12);
    pipeline.AddRecord(AnalysedChannel::Ch1, ch1, BinHz());
    pipeline.AddRecord(AnalysedChannel::Ch2, ch2, BinHz());
    pipeline.AddDifference(ch1, ch2, BinHz());
    const Measurements& one = pipeline.Channel(AnalysedChannel::Ch1).Figures();
    const Measurements& difference = pipeline.Channel(AnalysedChannel::Difference).Figures();
    ASSERT_EQ(one.SnrDb.Is, Figure::Kind::Exact);
    ASSERT_EQ(difference.SnrDb.Is, Figure::Kind::Exact);
    EXPECT_NEAR(one.SnrDb.Value, truth, 0.5);
    EXPECT_NEAR(difference.SnrDb.Value, truth - 10 * std::log10(2.0), 0.5);
    EXPECT_NEAR(one.SnrDb.Value - difference.SnrDb.Value, 10 * std::log10(2.0), 0.5);
    EXPECT_NEAR(difference.Fundamental.Dbfs, one.Fundamental.Dbfs, 0.05);
  }
}

// Near a third and a quarter of the sample rate the 2nd or 3rd harmonic folds
// back to within two main lobes of the fundamental (worked out here from
// h f1 folded at 2048 points): under every window THD, THD+N, SINAD, ENOB and
// SFDR are withheld with the harmonic's order and the advice of another
// timebase, never shown as a value or a bound. A harmonic that folds clear of
// the fundamental is measured at its constructed -40 dBc.
TEST(Measurements, AHarmonicFoldedOntoTheFundamentalWithholdsItsFigures) {
  struct Case {
    double f1;  // bins
    int order;  // of the harmonic at -40 dBc
  };
  const Case cases[] = {{2048.0 / 3, 2}, {682.3, 2}, {683.3, 2}, {512, 3},
                        {512.3, 3},      {511.4, 3}, {670.2, 2}, {520.2, 3}};
  const auto fold = [](double bin) {
    const double x = std::fmod(bin, 2048.0);
    return x <= 1024 ? x : 2048 - x;
  };
  auto analyser = std::make_unique<SoundAnalyser>();
  SoundSpectrum spectrum;
  Measurements m;
  for (WindowKind w : AllWindows) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(InfoOf(w).Name) + " " + std::to_string(c.f1));
      const SampleBlock record = Synth({{c.f1, 100, 0.4}, {c.order * c.f1, 1, 1.1}}, 128, 0.3);
      analyser->Analyse(record, w, spectrum);
      Measure(spectrum, BinHz(), false, m);
      ASSERT_TRUE(m.Valid);
      const bool folds = std::fabs(fold(c.order * c.f1) - c.f1) <= 2 * InfoOf(w).MainLobeBins;
      EXPECT_EQ(m.Has(WarningKind::FoldedHarmonic), folds);
      const std::string report = MeasurementsReport("Channel 1", m, FigureHistory());
      if (folds) {
        for (FigureId id : {FigureId::Thd, FigureId::Thdn, FigureId::Sinad, FigureId::Enob,
                            FigureId::Sfdr}) {
          EXPECT_EQ(FigureOf(m, id).Is, Figure::Kind::None) << FigureName(id);
          EXPECT_EQ(FigureNote(m, id), "harmonic h" + std::to_string(c.order) +
                                           " folds onto the fundamental");
        }
        EXPECT_EQ(m.SnrDb.Is, Figure::Kind::Exact);
        EXPECT_NE(report.find("harmonic h" + std::to_string(c.order) +
                              " folds onto the fundamental at " +
                              FormatHz(m.Fundamental.Hz, BinHz())),
                  std::string::npos)
            << report;
        EXPECT_NE(report.find("another timebase would help"), std::string::npos) << report;
        for (int i = 0; i < m.HarmonicLines; ++i) EXPECT_NE(m.HarmonicTable[i].Order, c.order);
      } else if (w != WindowKind::Rectangular && w != WindowKind::Hann) {
        EXPECT_EQ(m.ThdDb.Is, Figure::Kind::Exact);
        EXPECT_NEAR(m.ThdDb.Value, -40, 0.5);
        EXPECT_EQ(m.SfdrDb.Is, Figure::Kind::Exact);
        EXPECT_NEAR(m.SfdrDb.Value, 40, 0.5);
      }
    }
  }
}

// Tones from 0.25 to 3 bins below Nyquist under every window, the mirror of
// the tones near DC: each is measured right (level within 0.15 dB, frequency
// within 0.06 bin) or marked invalid by a warning that names Nyquist; the
// rectangular window may instead warn of its leakage.
TEST(Measurements, TonesNearNyquistAreRightOrInvalid) {
  auto analyser = std::make_unique<SoundAnalyser>();
  SoundSpectrum spectrum;
  Measurements m;
  for (WindowKind w : AllWindows) {
    for (double below = 0.25; below <= 3; below += 0.125) {
      for (double phase : {0.0, 1.1, 2.3}) {
        const double bin = 1024 - below;
        SCOPED_TRACE(std::string(InfoOf(w).Name) + " at bin " + std::to_string(bin));
        analyser->Analyse(Synth({{bin, 100, phase}}), w, spectrum);
        Measure(spectrum, BinHz(), false, m);
        ASSERT_TRUE(m.HasFundamental);
        if (m.Has(WarningKind::ToneAtNyquist)) {
          EXPECT_FALSE(m.Valid);
          // Invalid, or "-" where its harmonics fold onto DC and Nyquist.
          for (FigureId id : AllFigures) {
            const std::string text = FigureText(m, id);
            EXPECT_TRUE(text == std::string(FigureName(id)) + " invalid" ||
                        text == std::string(FigureName(id)) + " -")
                << text;
          }
          const std::string report = MeasurementsReport("Channel 1", m, FigureHistory());
          EXPECT_TRUE(report.starts_with("Channel 1: INVALID (near Nyquist)\n")) << report;
          EXPECT_NE(report.find("below the Nyquist frequency"), std::string::npos) << report;
          continue;
        }
        EXPECT_TRUE(m.Valid);
        if (w == WindowKind::Rectangular && m.Has(WarningKind::Leakage)) continue;
        EXPECT_NEAR(m.Fundamental.Bin, bin, 0.06);
        EXPECT_NEAR(m.Fundamental.Dbfs, 20 * std::log10(100 / FullScaleAmplitude), 0.15);
      }
    }
  }
}

// A record of noise alone, or a flat one, has no tone: no fundamental, no
// harmonics to mark, no figures; the panel says "no tone found" with the
// noise in dBFS RMS, which meets its construction (Gaussian noise of sigma
// counts plus the rounding's 1/12, against a full-scale sine's 127.5^2 / 2).
TEST(Measurements, NoiseAloneHasNoTone) {
  auto analyser = std::make_unique<SoundAnalyser>();
  SoundSpectrum spectrum;
  Measurements m;
  for (WindowKind w : AllWindows) {
    for (const double sigma : {5.0, 1.0}) {
      for (std::uint64_t seed = 1; seed <= 5; ++seed) {
        SCOPED_TRACE(std::string(InfoOf(w).Name) + " sigma " + std::to_string(sigma) + " seed " +
                     std::to_string(seed));
        analyser->Analyse(Synth({}, 128, sigma, seed), w, spectrum);
        Measure(spectrum, BinHz(), false, m);
        EXPECT_FALSE(m.HasFundamental);
        EXPECT_FALSE(m.Valid);
        EXPECT_EQ(m.HarmonicLines, 0);
        ASSERT_TRUE(m.Has(WarningKind::NoTone));
        const auto& warning = *std::find_if(m.Warnings.begin(), m.Warnings.end(),
                                            [](auto& x) { return x.Kind == WarningKind::NoTone; });
        const double truth =
            10 * std::log10((sigma * sigma + 1.0 / 12) / (FullScaleAmplitude * FullScaleAmplitude / 2));
        EXPECT_NEAR(warning.NoiseDbfs, truth, 0.5);
        EXPECT_NEAR(warning.NoiseDbfsPerHz, truth - 10 * std::log10(1024 * BinHz()), 0.5);
        const std::string report = MeasurementsReport("Channel 1", m, FigureHistory());
        // Loud noise may also be strong content above the span and near Nyquist.
        EXPECT_TRUE(report.starts_with("Channel 1: no tone found\n")) << report;
        EXPECT_NE(report.find("\nwarning: no tone found: "), std::string::npos) << report;
        EXPECT_EQ(report.find("fundamental"), std::string::npos) << report;
      }
    }
    SampleBlock flat{};
    flat.fill(127);
    analyser->Analyse(flat, w, spectrum);
    Measure(spectrum, BinHz(), false, m);
    EXPECT_FALSE(m.HasFundamental);
    EXPECT_FALSE(m.Has(WarningKind::NearDc));
  }
}

// A tone at a quarter of the sample rate: its 3rd harmonic lands on it, the
// others on DC or Nyquist; the panel says why there is no THD.
TEST(Measurements, AMissingThdIsExplained) {
  SoundSpectrum s;
  s.Window = WindowKind::Hann;
  s.Magnitude.fill(1e-6);
  s.Magnitude[511] = s.Magnitude[513] = 0.5;
  s.Magnitude[512] = 1.0;
  Measurements m;
  Measure(s, 1000.0, false, m);
  ASSERT_TRUE(m.Valid);
  EXPECT_EQ(m.ThdDb.Is, Figure::Kind::None);
  EXPECT_NE(MeasurementsReport("Channel 1", m, FigureHistory())
                .find("\nTHD - (harmonic h3 folds onto the fundamental)\n"),
            std::string::npos);
}

}  // namespace
}  // namespace kalvaro

namespace kalvaro {
namespace {

// Over a fixed list of 40 seeds, a figure printed as a value with its 95 %
// interval, or as a bound, misses the constructed value at most 4 times (the
// binomial allowance of 95 %: 5 or more misses in 40 happen to a 95 % rule in
// fewer than 5 runs of 100). Harmonics near the noise (the simulator's
// "sine:6579:100,h2=-40,h3=-50,noise=2" at 1 ms/div: THD -39.59 dB from its
// construction, SNR, THD+N and SINAD from its 2 counts of noise and the
// rounding's 1/12), where "<" bounds used to exclude the truth, under flat
// top and Blackman-Harris; and -20 dBFS tones on the bin grid without added
// noise under Hann, at phases drawn from the seed, whose truth is numpy's
// sine fit with harmonics 2..10 of each record (rounding alone makes them).
TEST(Measurements, BoundsAndIntervalsHoldTheTruthOverFortySeeds) {
  constexpr int Seeds = 40, Allowance = 4;
  const double bin13 = 200.0 / sim::TimePerDivision(13) / SoundPoints;
  const double p1 = 100.0 * 100.0 / 2;
  const double harmonics = p1 * (1e-4 + 1e-5);
  const double noise = 2.0 * 2.0 + 1.0 / 12;
  const auto db = [](double ratio) { return 10 * std::log10(ratio); };
  struct Truth {
    FigureId id;
    double value;
  };
  const std::vector<Truth> noisyTruths = {{FigureId::Thd, db(harmonics / p1)},
                                          {FigureId::Thdn, db((harmonics + noise) / p1)},
                                          {FigureId::Snr, db(p1 / noise)},
                                          {FigureId::Sinad, db(p1 / (harmonics + noise))}};
  const auto spec = sim::ParseSignal("sine:6579:100,h2=-40,h3=-50,noise=2");
  ASSERT_TRUE(spec);

  // The on-bin tones, and numpy's THD of each.
  const double onBins[] = {64, 101};
  std::vector<SampleBlock> clean;
  numpy::Arrays inputs;
  for (const double bin : onBins) {
    for (int seed = 1; seed <= Seeds; ++seed) {
      clean.push_back(Synth({{bin, FullScaleAmplitude / 10, 0.157 * seed}}, 127.5));
      inputs["r" + std::to_string(clean.size() - 1)] = Values(clean.back());
    }
  }
  const auto numpy = numpy::Run(numpy::Script("measurements_numpy.py"), inputs);

  auto analyser = std::make_unique<SoundAnalyser>();
  SoundSpectrum spectrum;
  Measurements m;
  // Whether the figure as given holds the truth; a figure must be given.
  const auto holds = [](const Figure& f, double truth) {
    EXPECT_TRUE(f.Is == Figure::Kind::Exact || f.Is == Figure::Kind::Below ||
                f.Is == Figure::Kind::Above);
    switch (f.Is) {
      case Figure::Kind::Exact:
        return f.HasInterval() && f.Low <= truth && truth <= f.High;
      case Figure::Kind::Below:
        return truth <= f.Value;
      case Figure::Kind::Above:
        return truth >= f.Value;
      default:
        return false;
    }
  };
  for (const WindowKind w : {WindowKind::FlatTop, WindowKind::BlackmanHarris}) {
    std::array<int, 6> misses{};
    int bounds = 0;
    for (int seed = 1; seed <= Seeds; ++seed) {
      const sim::SampleRecord r = sim::GenerateSamples(*spec, 13, seed);
      SampleBlock block{};
      std::copy(r.begin(), r.end(), block.begin());
      analyser->Analyse(block, w, spectrum);
      Measure(spectrum, bin13, false, m);
      ASSERT_TRUE(m.Valid);
      for (const Truth& t : noisyTruths) {
        const Figure& f = FigureOf(m, t.id);
        if (!holds(f, t.value)) ++misses[static_cast<int>(t.id)];
      }
      if (m.ThdDb.Is == Figure::Kind::Below) ++bounds;
    }
    for (const Truth& t : noisyTruths)
      EXPECT_LE(misses[static_cast<int>(t.id)], Allowance)
          << InfoOf(w).Name << " " << FigureName(t.id);
    std::printf("%s, noisy harmonics: THD misses %d of %d (%d bounds), SNR %d\n", InfoOf(w).Name,
                misses[0], Seeds, bounds, misses[2]);
  }
  for (std::size_t b = 0; b < std::size(onBins); ++b) {
    int misses = 0;
    for (int seed = 0; seed < Seeds; ++seed) {
      const std::size_t i = b * Seeds + seed;
      analyser->Analyse(clean[i], WindowKind::Hann, spectrum);
      Measure(spectrum, BinHz(), false, m);
      ASSERT_TRUE(m.Valid);
      const double truth = numpy.at("r" + std::to_string(i) + ".thd_db")[0];
      if (!holds(m.ThdDb, truth)) {
        ++misses;
        std::printf("bin %g seed %d: %s against %.2f dB\n", onBins[b], seed,
                    FigureText(m, FigureId::Thd).c_str(), truth);
      }
    }
    EXPECT_LE(misses, Allowance) << "on bin " << onBins[b];
  }
}

}  // namespace
}  // namespace kalvaro

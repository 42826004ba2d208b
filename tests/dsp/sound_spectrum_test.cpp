#include "dsp/sound_spectrum.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numbers>
#include <string>
#include <vector>

#include "numpy_oracle.h"
#include "sim_signal.h"

namespace kalvaro {
namespace {

// Code 9: 50 us per division, 200 samples a division, so 4 MHz and bins of
// 1953.125 Hz.
constexpr int kTimebase = 9;
double BinHz() {
  return 200.0 / sim::TimePerDivision(kTimebase) / SoundPoints;
}

SampleBlock Record(sim::SignalSpec spec, std::uint64_t seed = 1) {
  const sim::SampleRecord r = sim::GenerateSamples(spec, kTimebase, seed);
  SampleBlock block{};
  std::copy(r.begin(), r.end(), block.begin());
  return block;
}

// A full-scale sine from the simulator at `bin` (fractional).
SampleBlock FullScaleSine(double bin) {
  return Record({sim::Waveform::Sine, bin * BinHz(), 0, FullScaleAmplitude, -0.5});
}

// A sine at `bin` whose peak lies `dbfs` below full scale, centred on the middle
// of the 8-bit range, with a triangular dither of one count either way before
// rounding: without it a small sine's quantisation error is a distortion of its
// own and moves its level by a decibel.
SampleBlock Tone(double bin, double dbfs, std::uint64_t seed = 5) {
  sim::SimRandom random(seed);
  const double amplitude = FullScaleAmplitude * std::pow(10, dbfs / 20);
  SampleBlock block{};
  for (int t = 0; t < SoundPoints; ++t) {
    const double dither = random.Uniform() - random.Uniform();
    const double v =
        127.5 + amplitude * std::sin(2 * std::numbers::pi * bin * t / SoundPoints) + dither;
    block[t] = static_cast<std::uint8_t>(std::clamp(std::round(v), 0.0, 255.0));
  }
  return block;
}

// numpy's magnitudes of each record under every window: "R.WINDOW" for record R.
numpy::Arrays NumpySpectra(const std::vector<SampleBlock>& records) {
  numpy::Arrays inputs;
  for (std::size_t i = 0; i < records.size(); ++i)
    inputs["r" + std::to_string(i)] =
        std::vector<double>(records[i].begin(), records[i].begin() + SoundPoints);
  return numpy::Run(numpy::Script("sound_spectrum_numpy.py"), inputs, {"spectrum", "all"});
}

const std::vector<double>& NumpyBins(const numpy::Arrays& numpy, std::size_t record,
                                     WindowKind kind) {
  return numpy.at("r" + std::to_string(record) + "." + InfoOf(kind).Name);
}

int PeakBin(const SoundSpectrum& s) {
  return static_cast<int>(std::max_element(s.Magnitude.begin() + 1, s.Magnitude.end()) -
                          s.Magnitude.begin());
}

class SoundSpectrumTest : public ::testing::Test {
 protected:
  std::unique_ptr<SoundAnalyser> analyser = std::make_unique<SoundAnalyser>();
  SoundSpectrum spectrum;
};

TEST(WindowFunction, NamesAndFiguresAgreeWithNumpy) {
  for (WindowKind kind : AllWindows) {
    const WindowInfo& info = InfoOf(kind);
    SCOPED_TRACE(info.Name);
    EXPECT_EQ(info.Kind, kind);
    EXPECT_EQ(WindowByName(info.Name), kind);
    // Offsets either side of the leakage tolerance, unless it is "never".
    std::vector<double> offsets{0.0, 0.5};
    if (info.LeakageToleranceBins < 0.5)
      offsets = {info.LeakageToleranceBins * 0.95, info.LeakageToleranceBins * 1.05};
    const auto numpy = numpy::Run(numpy::Script("sound_spectrum_numpy.py"),
                                  {{"lobe", {double(info.MainLobeBins)}}, {"offsets", offsets}},
                                  {"window", info.Name});
    EXPECT_NEAR(info.CoherentGain, numpy.at("coherent_gain")[0], 1e-12);
    EXPECT_NEAR(info.NoiseBandwidth, numpy.at("noise_bandwidth")[0], 1e-9);
    EXPECT_NEAR(info.MaxScallopLossDb, numpy.at("scallop_db")[0], 1e-6);
    const double limit = std::pow(10, LeakageLimitDb / 10);
    EXPECT_LT(numpy.at("leaked")[0], limit);
    if (info.LeakageToleranceBins < 0.5) {
      EXPECT_GT(numpy.at("leaked")[1], limit);
    } else {
      EXPECT_LT(numpy.at("leaked")[1], limit);
    }
  }
  // The tolerances order the windows as their skirts do.
  EXPECT_LT(InfoOf(WindowKind::Rectangular).LeakageToleranceBins,
            InfoOf(WindowKind::Hann).LeakageToleranceBins);
  EXPECT_EQ(InfoOf(WindowKind::BlackmanHarris).LeakageToleranceBins, 0.5);
  EXPECT_EQ(WindowByName("Hann"), std::nullopt);
  EXPECT_EQ(WindowByName(""), std::nullopt);
}

TEST_F(SoundSpectrumTest, EveryBinAgreesWithNumpy) {
  const std::vector<SampleBlock> records = {
      FullScaleSine(37),
      Tone(123.4, -6),
      Tone(700.25, -20),
      Record({sim::Waveform::Noise, 0, 0, 60, 10}, 3),
      Record({sim::Waveform::Square, 5.5 * BinHz(), 0, 90, -20}),
      Record({sim::Waveform::Const, 0, 0, 0, 0, 200}),
  };
  const auto numpy = NumpySpectra(records);
  for (std::size_t r = 0; r < records.size(); ++r) {
    for (WindowKind kind : AllWindows) {
      SCOPED_TRACE("record " + std::to_string(r) + ", " + InfoOf(kind).Name);
      analyser->Analyse(records[r], kind, spectrum);
      const auto& expected = NumpyBins(numpy, r, kind);
      ASSERT_EQ(expected.size(), std::size_t(SoundBins));
      EXPECT_EQ(spectrum.Window, kind);
      EXPECT_NEAR(spectrum.Mean, numpy.at("r" + std::to_string(r) + ".mean")[0], 1e-12);
      double worst = 0;
      for (int k = 0; k < SoundBins; ++k)
        worst = std::max(worst, std::fabs(spectrum.Magnitude[k] - expected[k]));
      EXPECT_LT(worst, 1e-12);

      // Two windows from one transform (the view's and the figures' own):
      // this one and each other, both as numpy has them.
      for (WindowKind other : AllWindows) {
        if (other == kind) continue;
        SCOPED_TRACE(std::string("with ") + InfoOf(other).Name);
        SoundSpectrum first, second;
        analyser->Analyse(records[r], kind, first, other, second);
        for (const SoundSpectrum* s : {&first, &second}) {
          const auto& bins = NumpyBins(numpy, r, s->Window);
          double off = 0;
          for (int k = 0; k < SoundBins; ++k)
            off = std::max(off, std::fabs(s->Magnitude[k] - bins[k]));
          EXPECT_LT(off, 1e-12) << InfoOf(s->Window).Name;
          EXPECT_NEAR(s->Mean, numpy.at("r" + std::to_string(r) + ".mean")[0], 1e-12);
        }
        EXPECT_EQ(first.Window, kind);
        EXPECT_EQ(second.Window, other);
      }
    }
  }
}

// A full-scale sine reads 0 dBFS on a bin centre, no lower than the window's
// scalloping loss between two bins, and its refined level is right in both
// places; a sine 40 dB lower reads -40 dBFS. Checked against numpy's bins too.
TEST_F(SoundSpectrumTest, SineLevelsInDbfs) {
  struct Case {
    double bin;
    double dbfs;
    double tolerance;
  };
  const std::vector<Case> cases = {{64, 0, 0.2},      {201, 0, 0.2},   {64.5, 0, 0.2},
                                   {500.5, 0, 0.2},   {64, -40, 0.5},  {300.5, -40, 0.5},
                                   {77.25, -40, 0.5}, {900.75, 0, 0.2}};
  std::vector<SampleBlock> records;
  for (const Case& c : cases)
    records.push_back(c.dbfs == 0 ? FullScaleSine(c.bin) : Tone(c.bin, c.dbfs));
  const auto numpy = NumpySpectra(records);
  for (std::size_t r = 0; r < cases.size(); ++r) {
    const Case& c = cases[r];
    for (WindowKind kind : AllWindows) {
      const WindowInfo& info = InfoOf(kind);
      SCOPED_TRACE(std::string(info.Name) + " at bin " + std::to_string(c.bin) + ", " +
                   std::to_string(c.dbfs) + " dBFS");
      analyser->Analyse(records[r], kind, spectrum);
      const int k = PeakBin(spectrum);
      const double raw = Dbfs(spectrum.Magnitude[k]);
      const double offset = std::fabs(c.bin - std::round(c.bin));
      if (offset == 0) {
        EXPECT_NEAR(raw, c.dbfs, c.tolerance);
      } else if (offset == 0.5) {
        EXPECT_GE(raw, c.dbfs - info.MaxScallopLossDb - c.tolerance);
        EXPECT_LE(raw, c.dbfs + c.tolerance);
      }
      EXPECT_NEAR(raw, 20 * std::log10(NumpyBins(numpy, r, kind)[k]), 1e-9);
      const RefinedPeak peak = RefinePeak(spectrum, k);
      EXPECT_NEAR(Dbfs(peak.Magnitude), c.dbfs, c.tolerance);
      // The noise beside a small tone moves the fitted position a little.
      EXPECT_NEAR(peak.Bin, c.bin, c.dbfs == 0 ? 0.02 : 0.2);
    }
  }
  EXPECT_LE(InfoOf(WindowKind::FlatTop).MaxScallopLossDb, 0.1);
}

TEST(SoundSpectrum, DbfsAndEdgesOfRefinement) {
  EXPECT_EQ(Dbfs(0), -200);
  EXPECT_EQ(Dbfs(1e-30), -200);
  EXPECT_DOUBLE_EQ(Dbfs(1), 0);
  EXPECT_NEAR(Dbfs(0.01), -40, 1e-12);
  SoundSpectrum s;
  s.Magnitude[0] = 0.5;
  s.Magnitude[10] = 0.2;
  s.Magnitude[11] = 0.3;
  s.Magnitude[SoundBins - 1] = 0.7;
  // The ends and a bin that is no peak stay as they are.
  for (int k : {0, 10, SoundBins - 1}) {
    const RefinedPeak p = RefinePeak(s, k);
    EXPECT_EQ(p.Bin, k);
    EXPECT_EQ(p.Magnitude, s.Magnitude[k]);
  }
}

// Content above the plot's span is reported with its frequency when it is strong
// in itself or beside what the plot shows; weak or in-span content is not.
TEST_F(SoundSpectrumTest, StrongContentAboveTheSpan) {
  struct Case {
    const char* name;
    SampleBlock record;
    double expectedBin;  // negative: none
  };
  const auto twoTones = [](double bin1, double db1, double bin2, double db2) {
    const SampleBlock a = Tone(bin1, db1, 1);
    const SampleBlock b = Tone(bin2, db2, 2);
    SampleBlock sum{};
    for (int i = 0; i < SoundPoints; ++i) sum[i] = static_cast<std::uint8_t>(a[i] + b[i] - 127);
    return sum;
  };
  const Case cases[] = {
      {"in span", Tone(100, -3), -1},
      {"at the edge of the span", Tone(250.5, -3), -1},
      {"strong above", Tone(400, -3), 400},
      {"strong near Nyquist", Tone(1000.3, -10), 1000.3},
      {"weak above", Tone(600, -70), -1},
      {"beside a weak in-span tone", twoTones(50, -45, 600, -50), 600},
      {"far below a strong in-span tone", twoTones(50, -3, 600, -55), -1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    analyser->Analyse(c.record, WindowKind::BlackmanHarris, spectrum);
    const auto found = StrongContentAboveSpan(spectrum);
    if (c.expectedBin < 0) {
      EXPECT_FALSE(found.has_value()) << "at bin " << found->Bin;
    } else {
      ASSERT_TRUE(found.has_value());
      EXPECT_NEAR(found->Bin, c.expectedBin, 0.2);
    }
  }
}

}  // namespace
}  // namespace kalvaro

#include "dsp/analysis_pipeline.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "numpy_oracle.h"
#include "sim_signal.h"

namespace kalvaro {
namespace {

// Code 9: 50 us per division, bins of 1953.125 Hz.
constexpr int kTimebase = 9;
double BinHz(int code = kTimebase) {
  return 200.0 / sim::TimePerDivision(code) / SoundPoints;
}

SampleBlock Record(const std::string& signal, std::uint64_t seed) {
  const auto spec = sim::ParseSignal(signal);
  EXPECT_TRUE(spec) << signal;
  const sim::SampleRecord r = sim::GenerateSamples(*spec, kTimebase, seed);
  SampleBlock block{};
  std::copy(r.begin(), r.end(), block.begin());
  return block;
}

std::vector<double> Doubles(const SampleBlock& b) {
  return std::vector<double>(b.begin(), b.begin() + SoundPoints);
}

// A tone on bin 50 with harmonics and noise; each seed gives other noise.
SampleBlock Noisy(std::uint64_t seed) {
  return Record("sine:" + std::to_string(50 * BinHz()) + ":100:-0.5,h2=-40,noise=2", seed);
}

const ChannelAnalysis& Ch1(const AnalysisPipeline& p) {
  return p.Channel(AnalysedChannel::Ch1);
}

// The shown spectrum is the power average of the records' own spectra, as
// numpy computes them; the history holds each record's own figures.
TEST(AnalysisPipelineTest, ShownSpectrumIsThePowerAverageOfTheRecords) {
  AnalysisPipeline p({.Window = WindowKind::Hann, .Average = AverageMode::Linear4});
  numpy::Arrays inputs;
  for (int r = 0; r < 6; ++r) {
    const SampleBlock record = Noisy(100 + r);
    p.AddRecord(AnalysedChannel::Ch1, record, BinHz());
    inputs["r" + std::to_string(r)] = Doubles(record);
  }
  const auto n = numpy::Run(numpy::Script("sound_spectrum_numpy.py"), inputs, {"spectrum", "hann"});
  // Linear 4 holds records 2..5.
  for (int k = 0; k < SoundBins; ++k) {
    double power = 0;
    for (int r = 2; r < 6; ++r) power += std::pow(n.at("r" + std::to_string(r) + ".hann")[k], 2);
    ASSERT_NEAR(Ch1(p).Shown().Magnitude[k], std::sqrt(power / 4), 1e-12) << "bin " << k;
    ASSERT_NEAR(Ch1(p).Record().Magnitude[k], n.at("r5.hann")[k], 1e-12) << "bin " << k;
  }
  EXPECT_EQ(Ch1(p).Records(), 4);
  // Averaging lowers the spread of the noise, not its mean power: the figures
  // of the average and of a record agree, and the history holds the six records.
  EXPECT_EQ(Ch1(p).History().Of(FigureId::Snr).Count, 6);
  EXPECT_NEAR(Ch1(p).Figures().SnrDb.Value, Ch1(p).History().Of(FigureId::Snr).Mean, 0.5);
}

// "Clear average": the shown spectrum and its figures are the newest record's
// at once; the history of single records stays.
TEST(AnalysisPipelineTest, ClearAverageRestartsFromTheNewestRecord) {
  for (AverageMode mode : {AverageMode::Linear16, AverageMode::Exponential, AverageMode::MaxHold}) {
    SCOPED_TRACE(AverageCaption(mode));
    AnalysisPipeline p({.Window = WindowKind::BlackmanHarris, .Average = mode});
    for (int r = 0; r < 3; ++r) p.AddRecord(AnalysedChannel::Ch1, Noisy(r), BinHz());
    p.ClearAverage();
    EXPECT_EQ(Ch1(p).Records(), 1);
    for (int k = 0; k < SoundBins; ++k)
      ASSERT_NEAR(Ch1(p).Shown().Magnitude[k], Ch1(p).Record().Magnitude[k],
                  1e-12 * (1 + Ch1(p).Record().Magnitude[k]));
    EXPECT_NEAR(Ch1(p).Figures().Fundamental.Dbfs, Ch1(p).RecordFigures().Fundamental.Dbfs, 1e-9);
    EXPECT_EQ(Ch1(p).History().Of(FigureId::Thd).Count, 3);
    p.AddRecord(AnalysedChannel::Ch1, Noisy(7), BinHz());
    EXPECT_EQ(Ch1(p).Records(), 2);
  }
}

// What starts the analysis afresh, and what does not.
TEST(AnalysisPipelineTest, NewSettingsOrTimebaseStartAfresh) {
  struct Step {
    const char* name;
    void (*change)(AnalysisPipeline&);
    int historyAfter;  // records in the history after the change and one more record
  };
  const Step steps[] = {
      {"the same settings", [](AnalysisPipeline& p) { p.SetSettings(p.Settings()); }, 4},
      {"another window",
       [](AnalysisPipeline& p) {
         p.SetSettings({.Window = WindowKind::FlatTop, .Average = p.Settings().Average});
       },
       1},
      {"another averaging mode",
       [](AnalysisPipeline& p) {
         p.SetSettings({.Window = p.Settings().Window, .Average = AverageMode::Linear64});
       },
       1},
      {"Clear", [](AnalysisPipeline& p) { p.Clear(); }, 1},
      {"a record of another timebase",
       [](AnalysisPipeline& p) { p.AddRecord(AnalysedChannel::Ch1, Noisy(9), BinHz(10)); }, 2},
  };
  for (const Step& step : steps) {
    SCOPED_TRACE(step.name);
    AnalysisPipeline p({.Window = WindowKind::Hann, .Average = AverageMode::Linear4});
    for (int r = 0; r < 3; ++r) {
      p.AddRecord(AnalysedChannel::Ch1, Noisy(r), BinHz());
      p.AddRecord(AnalysedChannel::Ch2, Noisy(10 + r), BinHz());
    }
    step.change(p);
    p.AddRecord(AnalysedChannel::Ch1, Noisy(20), p.BinHz());
    EXPECT_EQ(Ch1(p).History().Of(FigureId::Thd).Count, step.historyAfter);
    EXPECT_EQ(Ch1(p).Records(), std::min(step.historyAfter, 4));
    // CH2 had no record since: it starts afresh with CH1 or keeps its three.
    EXPECT_EQ(p.Channel(AnalysedChannel::Ch2).HasRecord(), step.historyAfter == 4);
  }
}

// CH1 - 2 is the spectrum of the exact difference of the two records, clipped
// when either record is.
TEST(AnalysisPipelineTest, DifferenceIsAnalysedExactly) {
  const SampleBlock a = Noisy(1);
  const SampleBlock b = Record("sine:" + std::to_string(80 * BinHz()) + ":90,noise=3", 2);
  AnalysisPipeline p;
  p.AddDifference(a, b, BinHz());
  std::vector<double> difference(SoundPoints);
  for (int i = 0; i < SoundPoints; ++i) difference[i] = double(a[i]) - double(b[i]);
  const auto n = numpy::Run(numpy::Script("sound_spectrum_numpy.py"), {{"d", difference}},
                            {"spectrum", "hann"});
  const ChannelAnalysis& d = p.Channel(AnalysedChannel::Difference);
  for (int k = 0; k < SoundBins; ++k)
    ASSERT_NEAR(d.Shown().Magnitude[k], n.at("d.hann")[k], 1e-12) << "bin " << k;
  EXPECT_FALSE(d.Clipped());

  SampleBlock railed = b;
  railed[700] = 255;
  p.AddDifference(a, railed, BinHz());
  EXPECT_TRUE(p.Channel(AnalysedChannel::Difference).Clipped());
  EXPECT_FALSE(p.Channel(AnalysedChannel::Difference).Figures().Valid);
}

}  // namespace
}  // namespace kalvaro

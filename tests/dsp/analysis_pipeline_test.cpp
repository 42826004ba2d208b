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

// "Clear average": the shown spectrum, its figures and the history are the
// newest record's at once.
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
    EXPECT_EQ(Ch1(p).History().Of(FigureId::Thd).Count, 1);
    p.AddRecord(AnalysedChannel::Ch1, Noisy(7), BinHz());
    EXPECT_EQ(Ch1(p).Records(), 2);
  }
}

// Under max hold the noise floor grows with the records held, so the figures
// that rest on the noise are not defined; those of levels are.
TEST(AnalysisPipelineTest, MaxHoldShowsOnlyTheFiguresOfLevels) {
  AnalysisPipeline p({.Window = WindowKind::Hann, .Average = AverageMode::MaxHold});
  const std::string quiet = "sine:" + std::to_string(50 * BinHz()) + ":100:-0.5,h2=-40,noise=0.3";
  for (int r = 0; r < 16; ++r) p.AddRecord(AnalysedChannel::Ch1, Record(quiet, r), BinHz());
  const Measurements& held = Ch1(p).Figures();
  ASSERT_TRUE(held.Valid);
  for (FigureId id : {FigureId::Thdn, FigureId::Snr, FigureId::Sinad, FigureId::Enob}) {
    // No number: neither a value nor a bound.
    for (Figure::Kind k : {Figure::Kind::Exact, Figure::Kind::Below, Figure::Kind::Above})
      EXPECT_NE(FigureOf(held, id).Is, k) << FigureName(id);
    // The records' own figures still make the history.
    EXPECT_EQ(Ch1(p).History().Of(id).Count, 16) << FigureName(id);
  }
  EXPECT_EQ(held.ThdDb.Is, Figure::Kind::Exact);
  EXPECT_NEAR(held.ThdDb.Value, -40, 1.0);  // the tone's -40 dBc second harmonic
  EXPECT_NE(held.SfdrDb.Is, Figure::Kind::None);
  EXPECT_NEAR(held.Fundamental.Dbfs, Dbfs(100 / FullScaleAmplitude), 0.1);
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

// The interval is taken over each record's own figures, whatever the display
// averages: over many groups of 16 independent noisy records of a tone of
// known SNR, the 95 % interval of the mean holds the true SNR in 90 to 99 %
// of the groups (under "Linear 16" the figures of the averages share most of
// their records and give far too narrow an interval).
TEST(AnalysisPipelineTest, IntervalHoldsTheTruthInNineteenGroupsOfTwenty) {
  constexpr double Amplitude = 100, Sigma = 3;
  const double truth = 10 * std::log10(Amplitude * Amplitude / 2 / (Sigma * Sigma + 1.0 / 12));
  const std::string signal = "sine:" + std::to_string(50 * BinHz()) + ":" +
                             std::to_string(Amplitude) + ":-0.5,noise=" + std::to_string(Sigma);
  const auto spec = sim::ParseSignal(signal);
  ASSERT_TRUE(spec);
  AnalysisPipeline p({.Window = WindowKind::Hann, .Average = AverageMode::Linear16});
  constexpr int Groups = 400;
  int held = 0;
  std::uint64_t seed = 1;
  SampleBlock block{};
  for (int g = 0; g < Groups; ++g) {
    p.Clear();
    for (int r = 0; r < FigureHistory::DefaultRecords; ++r) {
      const sim::SampleRecord record = sim::GenerateSamples(*spec, kTimebase, seed++);
      std::copy(record.begin(), record.end(), block.begin());
      p.AddRecord(AnalysedChannel::Ch1, block, BinHz());
    }
    const FigureHistory::Spread s = Ch1(p).History().Of(FigureId::Snr);
    ASSERT_EQ(s.Count, FigureHistory::DefaultRecords) << SignalChangeText(Ch1(p).History().Note());
    if (std::abs(s.Mean - truth) <= s.HalfWidth) ++held;
  }
  EXPECT_GE(held, Groups * 90 / 100);
  EXPECT_LE(held, Groups * 99 / 100);
}

// The history keeps at most the last 16 records; one record sent again and
// again has no spread to estimate, and says so instead of "+/- 0".
// "Clear average" restarts the history with the average: records of a
// second harmonic at -40 dBc, then at -30 dBc, then a clear, then four more:
// the mean and spread are those of the -30 dBc records alone.
TEST(AnalysisPipelineTest, ClearAverageRestartsTheHistory) {
  AnalysisPipeline p({.Window = WindowKind::BlackmanHarris, .Average = AverageMode::Linear16});
  const auto record = [](int h2, std::uint64_t seed) {
    return Record("sine:" + std::to_string(50 * BinHz()) + ":100:-0.5,h2=" + std::to_string(h2) +
                      ",noise=0.5",
                  seed);
  };
  std::uint64_t seed = 1;
  for (int r = 0; r < 16; ++r) p.AddRecord(AnalysedChannel::Ch1, record(-40, seed++), BinHz());
  p.AddRecord(AnalysedChannel::Ch1, record(-30, seed++), BinHz());
  p.ClearAverage();
  EXPECT_EQ(Ch1(p).Records(), 1);
  EXPECT_EQ(Ch1(p).History().Of(FigureId::Thd).Count, 1);
  for (int r = 0; r < 4; ++r) p.AddRecord(AnalysedChannel::Ch1, record(-30, seed++), BinHz());
  const FigureHistory::Spread s = Ch1(p).History().Of(FigureId::Thd);
  EXPECT_EQ(s.Count, 5);
  EXPECT_NEAR(s.Mean, -30, 0.3);
  EXPECT_LT(s.HalfWidth, 0.3);
}

// The history holds the records of one signal. Sixteen records with the
// second harmonic at -40 dBc, then at -30 dBc: the step starts a new history
// with a note, whose mean is the -30 dBc signal's; a tone moved by more than a
// bin does the same. Noise (no tone) and then a sine: the sine's history
// holds the sine alone.
TEST(AnalysisPipelineTest, AnotherSignalStartsANewHistory) {
  AnalysisPipeline p({.Window = WindowKind::BlackmanHarris, .Average = AverageMode::Linear16});
  const auto record = [](double bin, int h2, std::uint64_t seed) {
    return Record("sine:" + std::to_string(bin * BinHz()) + ":100:-0.5,h2=" +
                      std::to_string(h2) + ",noise=0.5",
                  seed);
  };
  const auto thd = [&] { return Ch1(p).History().Of(FigureId::Thd); };
  std::uint64_t seed = 1;
  for (int r = 0; r < 16; ++r) p.AddRecord(AnalysedChannel::Ch1, record(50, -40, seed++), BinHz());
  EXPECT_EQ(thd().Count, 16);
  EXPECT_NEAR(thd().Mean, -40, 0.3);
  EXPECT_FALSE(Ch1(p).History().Note());

  for (int r = 0; r < 4; ++r) {
    p.AddRecord(AnalysedChannel::Ch1, record(50, -30, seed++), BinHz());
    EXPECT_EQ(thd().Count, r + 1);
  }
  EXPECT_NEAR(thd().Mean, -30, 0.3);
  EXPECT_LT(thd().HalfWidth, 0.3);
  const SignalChange& note = Ch1(p).History().Note();
  ASSERT_EQ(note.Is, SignalChange::Kind::LevelStep);
  EXPECT_STREQ(note.What, "THD");
  EXPECT_NEAR(note.From, -40, 0.3);
  EXPECT_NEAR(note.To, -30, 0.3);
  const std::string report = MeasurementsReport("Channel 1", Ch1(p).Figures(), Ch1(p).History());
  EXPECT_NE(report.find("\nnote: signal changed: THD stepped from -40."), std::string::npos)
      << report;
  EXPECT_NE(report.find("(4 records)"), std::string::npos) << report;

  // The same level, a tone 1.5 bins higher: a new fundamental.
  p.AddRecord(AnalysedChannel::Ch1, record(51.5, -30, seed++), BinHz());
  EXPECT_EQ(thd().Count, 1);
  EXPECT_EQ(Ch1(p).History().Note().Is, SignalChange::Kind::NewFundamental);
  EXPECT_NE(MeasurementsReport("Channel 1", Ch1(p).Figures(), Ch1(p).History())
                .find("note: signal changed: new fundamental at 100.6 kHz (was 97.7 kHz)"),
            std::string::npos);

  // Noise, then a sine: the noise is no tone and has no figures to keep.
  AnalysisPipeline fresh({.Window = WindowKind::Hann});
  for (int r = 0; r < 3; ++r)
    fresh.AddRecord(AnalysedChannel::Ch1, Record("noise:5", seed++), BinHz());
  EXPECT_EQ(Ch1(fresh).History().Of(FigureId::Snr).Count, 0);
  for (int r = 0; r < 2; ++r) fresh.AddRecord(AnalysedChannel::Ch1, record(50, -40, seed++), BinHz());
  const Spread snr = Ch1(fresh).History().Of(FigureId::Snr);
  EXPECT_EQ(snr.Count, 2);
  EXPECT_LT(snr.HalfWidth, 3);
}

TEST(AnalysisPipelineTest, IdenticalRecordsHaveNoSpread) {
  AnalysisPipeline p;
  const SampleBlock held = Noisy(1);
  for (int r = 0; r < 20; ++r) p.AddRecord(AnalysedChannel::Ch1, held, BinHz());
  FigureHistory::Spread s = Ch1(p).History().Of(FigureId::Snr);
  EXPECT_EQ(s.Count, 16);
  EXPECT_EQ(SpreadText(s, FigureId::Snr), "records identical: no spread to estimate");
  const std::string report = MeasurementsReport("Channel 1", Ch1(p).Figures(), Ch1(p).History());
  EXPECT_EQ(report.find("+/- 0"), std::string::npos) << report;
  EXPECT_NE(report.find("records identical: no spread to estimate"), std::string::npos) << report;

  // Another record among them: a spread again, from the records that differ.
  p.AddRecord(AnalysedChannel::Ch1, Noisy(2), BinHz());
  s = Ch1(p).History().Of(FigureId::Snr);
  EXPECT_FALSE(s.Identical);
  EXPECT_GT(s.HalfWidth, 0);
  EXPECT_EQ(SpreadText(s, FigureId::Snr).find("+/- "), 0u);
  p.AddRecord(AnalysedChannel::Ch1, Noisy(2), BinHz());
  EXPECT_FALSE(Ch1(p).History().Of(FigureId::Snr).Identical);

  // CH1 - 2 is the same record only when both channels are. (Channel 2 holds
  // the tone at half the amplitude, so that the difference keeps a tone.)
  const auto half = [](std::uint64_t seed) {
    return Record("sine:" + std::to_string(50 * BinHz()) + ":50:-0.5,noise=2", seed);
  };
  const SampleBlock other = half(3);
  p.AddDifference(held, other, BinHz());
  p.AddDifference(held, other, BinHz());
  EXPECT_TRUE(p.Channel(AnalysedChannel::Difference).History().Of(FigureId::Snr).Identical);
  p.AddDifference(held, half(4), BinHz());
  EXPECT_FALSE(p.Channel(AnalysedChannel::Difference).History().Of(FigureId::Snr).Identical);
}

}  // namespace
}  // namespace kalvaro

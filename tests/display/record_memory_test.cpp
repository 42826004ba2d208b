// The record memory: the last records kept with their lines, a span or range
// change making every line again, a record brought back analysed alone.
#include <gtest/gtest.h>

#include <cmath>

#include "display/record_memory.h"
#include "dsp/sound_spectrum.h"

namespace kalvaro {
namespace {

// A record of channel 1: a sine of `amplitude` codes on bin `bin` (2048
// points) at timebase code 13, with a little deterministic noise.
SampleRecord Tone(double bin, double amplitude, unsigned seed) {
  SampleRecord r;
  r.Has1 = true;
  r.TimebaseCode = 13;
  for (int n = 0; n < static_cast<int>(SampleCount); ++n) {
    seed = seed * 1103515245u + 12345u;
    const double noise = ((seed >> 16) & 0xff) / 255.0 - 0.5;
    const double v = 127.5 + amplitude * std::sin(2 * M_PI * bin * n / 2048.0) + noise;
    r.Samples1[static_cast<std::size_t>(n)] =
        static_cast<std::uint8_t>(std::clamp(std::lround(v), 0L, 255L));
  }
  return r;
}

SoundSpectrum SpectrumOf(const SampleRecord& r) {
  static SoundAnalyser analyser;
  SoundSpectrum s;
  analyser.Analyse(r.Samples1, WindowKind::Hann, s);
  return s;
}

int Brightest(const QRgb* line, int columns) {
  int best = 0;
  const auto light = [](QRgb c) { return qRed(c) + qGreen(c) + qBlue(c); };
  for (int c = 1; c < columns; ++c) {
    if (light(line[c]) > light(line[best])) best = c;
  }
  return best;
}

TEST(RecordMemoryTest, KeepsTheLastThousandOfFiveThousand) {
  RecordMemory memory;
  const SampleRecord r = Tone(40.25, 60, 1);
  const SoundSpectrum s = SpectrumOf(r);
  for (int i = 0; i < 5000; ++i) memory.Add(r, ChannelMode::Ch1, AnalysedChannel::Ch1, s);
  EXPECT_EQ(memory.Count(), 1000);
  EXPECT_EQ(memory.Lines().Lines(), 1000);
  EXPECT_EQ(memory.At(0).Number, 5000);
  EXPECT_EQ(memory.At(999).Number, 4001);
  // A record brought back keeps being shown after it left the memory.
  ASSERT_TRUE(memory.Recall(999, WindowKind::Hann, {}));
  EXPECT_EQ(memory.RecalledAge(), 999);
  memory.Add(r, ChannelMode::Ch1, AnalysedChannel::Ch1, s);
  EXPECT_EQ(memory.RecalledAge(), -1);
  ASSERT_NE(memory.Recalled(), nullptr);
  EXPECT_EQ(memory.Recalled()->Number, 4001);
  EXPECT_FALSE(memory.Recall(1000, WindowKind::Hann, {}));
  // Frozen, it keeps nothing.
  memory.SetFrozen(true);
  EXPECT_FALSE(memory.Add(r, ChannelMode::Ch1, AnalysedChannel::Ch1, s));
  EXPECT_EQ(memory.At(0).Number, 5001);
}

TEST(RecordMemoryTest, LinesFollowTheSpanAndAreMadeAgainOnAZoom) {
  RecordMemory memory(8);
  const double binHz = BinWidthForCode(13);
  // The plot's own span: bins 0..256 over 513 columns, two columns a bin.
  memory.SetSpan({0, 256 * binHz, 513});
  const double bins[] = {12.25, 49.25, 86.25, 123.25};
  for (const double bin : bins) {
    const SampleRecord r = Tone(bin, 90, 7);
    memory.Add(r, ChannelMode::Ch1, AnalysedChannel::Ch1, SpectrumOf(r));
  }
  for (int age = 0; age < 4; ++age) {
    const double bin = bins[3 - age];
    // Two columns a bin, an odd column showing its nearer bin.
    EXPECT_NEAR(Brightest(memory.Lines().Line(age), 513) / 2.0, std::round(bin), 0.5) << age;
  }
  // Zoomed to bins 40..60 over 201 columns: the kept line of bin 49.25 again,
  // ten columns a bin (each showing its nearest bin); the others' tones lie outside.
  memory.SetSpan({40 * binHz, 60 * binHz, 201});
  EXPECT_EQ(memory.Lines().Columns(), 201);
  EXPECT_EQ(memory.Lines().Lines(), 4);
  EXPECT_NEAR(40 + Brightest(memory.Lines().Line(2), 201) / 10.0, 49, 0.5);
  // A higher range's bottom leaves the floor in the darkest colour.
  memory.SetRange({0, -20});
  EXPECT_EQ(memory.Lines().Line(2)[0], WaterfallColour(0));
}

TEST(RecordMemoryTest, ARecordBroughtBackIsAnalysedAlone) {
  RecordMemory memory;
  AnalysisPipeline live({.Window = WindowKind::Hann, .Average = AverageMode::Linear16});
  std::vector<std::string> own;
  for (int i = 0; i < 5; ++i) {
    // The level changes from record to record: the average is none of them.
    const SampleRecord r = Tone(30.5, 20 + 20 * i, 3 + i);
    live.Analyse(r, {.Mode = ChannelMode::Ch1});
    memory.Add(r, ChannelMode::Ch1, AnalysedChannel::Ch1, live.Channel(AnalysedChannel::Ch1).Record());
    own.push_back(std::to_string(live.Channel(AnalysedChannel::Ch1).RecordFigures().Fundamental.Dbfs));
  }
  for (int age = 0; age < 5; ++age) {
    ASSERT_TRUE(memory.Recall(age, WindowKind::Hann, {}));
    const ChannelAnalysis& c = memory.RecalledAnalysis().Channel(AnalysedChannel::Ch1);
    EXPECT_EQ(std::to_string(c.Figures().Fundamental.Dbfs), own[static_cast<std::size_t>(4 - age)]);
    EXPECT_EQ(c.Records(), 1);
    EXPECT_EQ(c.History().Of(FigureId::Snr).Count, 1);
  }
  memory.Return();
  EXPECT_EQ(memory.Recalled(), nullptr);
}

}  // namespace
}  // namespace kalvaro

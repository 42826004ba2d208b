// The instrument without a window: a record of a known sine analysed, drawn
// and read through its presenters, and the lift of a trace or a reference
// onto the axis channel's scale from the vertical settings alone.
#include "display/instrument.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numeric>

#include "display/plot.h"

namespace kalvaro {
namespace {

constexpr int ToneBin = 50;
constexpr double Amplitude = 64;  // codes

SampleRecord ToneRecord(int bin = ToneBin, double amplitude = Amplitude) {
  SampleRecord record;
  record.Has1 = true;
  record.TimebaseCode = 13;
  for (std::size_t n = 0; n < SampleCount; ++n) {
    record.Samples1[n] = static_cast<std::uint8_t>(
        std::lround(128 + amplitude * std::sin(2 * M_PI * bin * n / 2048.0)));
  }
  return record;
}

// In the dB view a marker on the tone reads the sine's own level,
// 20 log10(A / 127.5) dBFS; the panel names the channel, and the average
// counts the records it holds.
TEST(InstrumentTest, AnalysesDrawsAndReadsAKnownSine) {
  Instrument instrument;
  TrackBarModel trackBar;
  InstrumentChoices c;
  c.Db = true;
  c.Average = AverageMode::Linear4;
  instrument.TakeRecord(ToneRecord());
  for (int i = 0; i < 2; ++i) {
    instrument.Analyse(c, ChannelMode::Ch1);
    instrument.Gitter(c, PlotWidth, PlotHeight);
    instrument.Grafik(c, AnalysedChannel::Ch1, trackBar);
  }
  ASSERT_EQ(instrument.Drawn(), std::vector<AnalysedChannel>{AnalysedChannel::Ch1});
  instrument.View.Place(0, ToneBin);
  const MarkerTexts texts = instrument.Readouts(c);
  ASSERT_TRUE(texts.Reading[0]);
  // Quantised to 8 bits, the sine reads within a hundredth of a dB.
  EXPECT_NEAR(texts.Reading[0]->Level, 20 * std::log10(Amplitude / 127.5), 0.01);
  EXPECT_NE(instrument.MeasurementsBody(LevelUnit::Dbfs, {}).find("Channel 1"), std::string::npos);
  EXPECT_EQ(instrument.AverageText(c).toStdString(), "Linear 4: 2 records");
  c.Average = AverageMode::Off;
  EXPECT_TRUE(instrument.AverageText(c).isEmpty());
}

// What a trace or a reference is lifted by on channel 1's axis, with
// channel 1 at 50 mV/div and channel 2 at 20 mV/div: a code of channel 2 is
// 0.4 of channel 1's, 20 log10(0.4) dB. A reference kept in dBFS names no
// volts; "CH1 - 2" reads on channel 1's scale; in dBFS nothing moves.
TEST(InstrumentTest, LiftOntoTheAxisChannelsScale) {
  Instrument instrument;
  instrument.Vertical[0].Step = *VoltsPerDivStep(0.05);
  instrument.Vertical[1].Step = *VoltsPerDivStep(0.02);
  InstrumentChoices c;
  c.Db = true;
  c.Unit = LevelUnit::Dbv;
  instrument.Gitter(c, PlotWidth, PlotHeight);  // the axis: channel 1, the mode's first
  ASSERT_EQ(instrument.AxisChannel(), AnalysedChannel::Ch1);
  const double lift = 20 * std::log10(0.02 / 0.05);
  EXPECT_NEAR(instrument.TraceShiftDb(LevelUnit::Dbv, AnalysedChannel::Ch2), lift, 1e-9);
  EXPECT_NEAR(instrument.TraceShiftDb(LevelUnit::Dbu, AnalysedChannel::Ch2), lift, 1e-9);
  EXPECT_EQ(instrument.TraceShiftDb(LevelUnit::Dbfs, AnalysedChannel::Ch2), 0);
  const struct {
    const char* channel;
    LevelUnit kept;
    LevelUnit now;
    double shift;
  } rows[] = {
      {"ch2", LevelUnit::Dbv, LevelUnit::Dbv, lift},   {"ch2", LevelUnit::Volts, LevelUnit::Dbm50, lift},
      {"ch2", LevelUnit::Dbfs, LevelUnit::Dbv, 0},     {"ch2", LevelUnit::Dbv, LevelUnit::Dbfs, 0},
      {"ch1", LevelUnit::Dbv, LevelUnit::Dbv, 0},      {"ch1-ch2", LevelUnit::Dbv, LevelUnit::Dbv, 0},
      {"", LevelUnit::Dbv, LevelUnit::Dbv, 0},
  };
  for (const auto& row : rows) {
    ReferenceTrace reference;
    reference.Channel = row.channel;
    reference.Unit = row.kept;
    EXPECT_NEAR(instrument.ReferenceShiftDb(row.now, reference), row.shift, 1e-9)
        << row.channel << " kept in " << UnitSymbol(row.kept) << ", now " << UnitSymbol(row.now);
  }
}

// Two tones reach the plot while the memory keeps them: the older one
// brought back is what every view reads (its own level at its own bin, no
// average) and what a save writes, while live records go on into the
// pipeline; back to live, their average and the drawn channels return.
// The waterfall's cursor is the left marker's frequency, and a column of
// the lines puts the marker back on that frequency.
TEST(InstrumentTest, APastRecordIsWhatEveryViewReadsUntilLiveReturns) {
  Instrument instrument;
  TrackBarModel trackBar;
  InstrumentChoices c;
  c.Db = true;
  c.Average = AverageMode::Linear4;
  const struct {
    int bin;
    double amplitude;
  } tones[] = {{ToneBin, Amplitude}, {80, 32}};
  for (const auto& tone : tones) {
    instrument.TakeRecord(ToneRecord(tone.bin, tone.amplitude));
    instrument.Analyse(c, ChannelMode::Ch1);
    instrument.Gitter(c, PlotWidth, PlotHeight);
    instrument.Grafik(c, AnalysedChannel::Ch1, trackBar);
    ASSERT_TRUE(instrument.KeepInMemory(ChannelMode::Ch1));
  }
  const auto levelAt = [&](int bin) {
    instrument.View.Place(0, bin);
    const MarkerTexts texts = instrument.Readouts(c);
    return texts.Reading[0] ? texts.Reading[0]->Level : NAN;
  };
  const double older = 20 * std::log10(Amplitude / 127.5);
  ASSERT_FALSE(instrument.RecallRecord(2, c.Window, c.Options));
  EXPECT_EQ(instrument.RecallRecord(1, c.Window, c.Options), ChannelMode::Ch1);
  ASSERT_TRUE(instrument.PastRecordShown());
  instrument.Gitter(c, PlotWidth, PlotHeight);
  instrument.Grafik(c, AnalysedChannel::Ch1, trackBar);
  EXPECT_NEAR(levelAt(ToneBin), older, 0.01);
  EXPECT_LT(levelAt(80), -60);
  EXPECT_EQ(instrument.ShownRecord().Samples1, ToneRecord().Samples1);
  EXPECT_EQ(instrument.RecordToSave().Samples1, ToneRecord().Samples1);
  EXPECT_TRUE(instrument.AverageText(c).isEmpty());
  // The cursor: the marker's frequency; column 0 of the lines, the span's start.
  instrument.View.Place(0, ToneBin);
  const std::vector<double> cursors = instrument.FollowInMemory(std::nullopt);
  ASSERT_EQ(cursors.size(), 1U);
  EXPECT_DOUBLE_EQ(cursors[0], ToneBin * instrument.Plot1.BinWidth);
  ASSERT_TRUE(instrument.PlaceCursorAtColumn(0));
  EXPECT_DOUBLE_EQ(*instrument.View.Markers[0], instrument.Plot1.Span.StartHz / instrument.Plot1.BinWidth);
  EXPECT_FALSE(instrument.MemoryPicture("Waterfall").isNull());

  // A live record behind the past one goes into the pipeline's average; the
  // panel's DC line (DC coupling) stays the past record's, not the live one's
  // 40 codes higher.
  SampleRecord higher = ToneRecord(80, 32);
  for (std::size_t n = 0; n < SampleCount; ++n) higher.Samples1[n] += 40;
  instrument.TakeRecord(higher);
  instrument.Analyse(c, ChannelMode::Ch1);
  instrument.Vertical[0].Step = *VoltsPerDivStep(0.05);
  instrument.Vertical[0].Couple = Coupling::Dc;
  const auto dcLine = [&](const SampleRecord& r) {
    const double mean =
        std::accumulate(r.Samples1.begin(), r.Samples1.begin() + SampleCount, 0.0) / SampleCount;
    return "DC " + FormatVolts(DcVolts(mean, instrument.Vertical[0]));
  };
  const std::string volts = instrument.VoltsLines(LevelUnit::Dbv, AnalysedChannel::Ch1);
  EXPECT_NE(volts.find(dcLine(ToneRecord())), std::string::npos) << volts;
  EXPECT_EQ(volts.find(dcLine(higher)), std::string::npos) << volts;
  EXPECT_TRUE(instrument.ReturnToLive());
  EXPECT_FALSE(instrument.ReturnToLive());
  EXPECT_EQ(instrument.Drawn(), std::vector<AnalysedChannel>{AnalysedChannel::Ch1});
  instrument.Gitter(c, PlotWidth, PlotHeight);
  instrument.Grafik(c, AnalysedChannel::Ch1, trackBar);
  // The live average of the three records, no longer the past one alone.
  EXPECT_NEAR(levelAt(80),
              Dbfs(instrument.Pipeline.Channel(AnalysedChannel::Ch1).Shown().Magnitude[80]), 1e-6);
  EXPECT_GT(levelAt(80), -20);
  EXPECT_EQ(instrument.RecordToSave().Samples1, higher.Samples1);
  EXPECT_EQ(instrument.AverageText(c).toStdString(), "Linear 4: 3 records");
}

}  // namespace
}  // namespace kalvaro

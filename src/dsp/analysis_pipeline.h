// The one analysis of the records, whoever shows it (the window, kalvaro-export):
// for each analysed channel (CH1, CH2 and their difference) the record's own
// sound spectrum, the spectrum shown (the power average of the records, or the
// record itself while averaging is off), the figures of the shown spectrum and
// the history of each record's own figures, from which their spread is taken.
// Qt-free; nothing is allocated per record.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "dsp/measurements.h"
#include "dsp/sound_spectrum.h"
#include "kalvaro/types.h"

namespace kalvaro {

// What the analysis depends on besides the records; a change starts it afresh.
struct AnalysisSettings {
  WindowKind Window = WindowKind::Hann;
  AverageMode Average = AverageMode::Off;
  friend bool operator==(const AnalysisSettings&, const AnalysisSettings&) = default;
};

// The channels analysed: CH1, CH2 and CH1 - 2.
enum class AnalysedChannel { Ch1 = 0, Ch2 = 1, Difference = 2 };
inline constexpr std::array<AnalysedChannel, 3> AllAnalysedChannels{
    AnalysedChannel::Ch1, AnalysedChannel::Ch2, AnalysedChannel::Difference};

// One channel's state, read through the pipeline.
class ChannelAnalysis {
 public:
  ChannelAnalysis() = default;
  ChannelAnalysis(const ChannelAnalysis&) = delete;
  ChannelAnalysis& operator=(const ChannelAnalysis&) = delete;

  // Whether a record has been analysed since the last Clear.
  bool HasRecord() const { return HasRecord_; }
  // The newest record's own sound spectrum and whether it touched a rail.
  const SoundSpectrum& Record() const { return Record_; }
  bool RecordClipped() const { return RecordClipped_; }
  // The spectrum shown: the average of the records held (power average; the
  // maximum under max hold), the record itself while averaging is off.
  const SoundSpectrum& Shown() const { return Shown_; }
  // Whether any record the shown spectrum holds was clipped.
  bool Clipped() const { return Clipped_; }
  const SpectrumAverager& Averager() const { return Averager_; }
  // The records the shown spectrum holds.
  int Records() const { return Averager_.Count(); }
  // The figures of the shown spectrum; under max hold only those of levels
  // (peaks, fundamental, THD, SFDR).
  const Measurements& Figures() const { return Figures_; }
  // The figures of the newest record alone, and those of the last records,
  // whatever the averaging: their spread is that of independent records.
  const Measurements& RecordFigures() const { return RecordFigures_; }
  const FigureHistory& History() const { return History_; }

 private:
  friend class AnalysisPipeline;
  void Clear();
  // The record in Record_ (with its clip state) joins the average; the shown
  // spectrum, both sets of figures and the history follow. sameRecord: the
  // samples are those of the record before.
  void Take(bool clipped, double binHz, bool sameRecord);
  // Whether the samples are those of the record before, which they replace.
  bool Repeats(const SampleBlock& samples, std::array<std::uint8_t, SoundPoints>& last);
  void MeasureShown(double binHz);

  bool HasRecord_ = false;
  SoundSpectrum Record_;
  bool RecordClipped_ = false;
  SoundSpectrum Shown_;
  bool Clipped_ = false;
  SpectrumAverager Averager_;
  Measurements Figures_;
  Measurements RecordFigures_;
  FigureHistory History_;
  // The samples of the newest record (CH1 - 2: of both records).
  std::array<std::uint8_t, SoundPoints> Last1_{};
  std::array<std::uint8_t, SoundPoints> Last2_{};
};

class AnalysisPipeline {
 public:
  explicit AnalysisPipeline(AnalysisSettings settings = {});
  AnalysisPipeline(const AnalysisPipeline&) = delete;
  AnalysisPipeline& operator=(const AnalysisPipeline&) = delete;
  ~AnalysisPipeline();

  const AnalysisSettings& Settings() const { return Settings_; }
  // New settings start every channel afresh (Clear); the same ones change nothing.
  void SetSettings(AnalysisSettings settings);

  // One record of CH1 or CH2 (samples 0..2047) at a bin width of binHz (the
  // plot's BinWidth for the record's timebase). A record at another bin width
  // than the one before (a new timebase) starts every channel afresh.
  void AddRecord(AnalysedChannel channel, const SampleBlock& samples, double binHz);
  // CH1 - 2: the exact difference of the two records, s1 - s2, as a real
  // signal; clipped when either record touched a rail.
  void AddDifference(const SampleBlock& samples1, const SampleBlock& samples2, double binHz);

  // Every channel afresh: its records, average, figures and history (a file
  // loaded, a new timebase, window, averaging mode or channel mode).
  void Clear();
  // The averages restart from each channel's newest record at once: the shown
  // spectrum and its figures are those of that record alone, and so does the
  // history of single-record figures ("Clear average").
  void ClearAverage();

  const ChannelAnalysis& Channel(AnalysedChannel channel) const {
    return Channels_[static_cast<int>(channel)];
  }
  double BinHz() const { return BinHz_; }

 private:
  ChannelAnalysis& Slot(AnalysedChannel channel) { return Channels_[static_cast<int>(channel)]; }
  void StartRecord(double binHz);

  AnalysisSettings Settings_;
  double BinHz_ = 0;
  std::unique_ptr<SoundAnalyser> Analyser_;  // large: on the heap
  std::array<ChannelAnalysis, 3> Channels_;
  std::array<double, SoundPoints> Difference_{};
};

}  // namespace kalvaro

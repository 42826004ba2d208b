// The one analysis of the records, whoever shows them (the window,
// kalvaro-export, kalvaro-capture), reached through one call, Analyse(record,
// request): for each channel the mode analyses (CH1, CH2 and their difference)
// the linear view's spectrum, the record's own sound spectrum, the spectrum
// shown (the power average of the records, or the record itself while
// averaging is off), the figures of the shown spectrum and the history of each
// record's own figures, from which their spread is taken. The caller says
// which of these it needs and pays for nothing else.
// Qt-free; nothing is allocated per record.
#pragma once

#include <array>
#include <cstdint>
#include <memory>

#include "dsp/analyse.h"
#include "dsp/fft_engine.h"
#include "dsp/measurements.h"
#include "dsp/sound_spectrum.h"
#include "kalvaro/record.h"
#include "kalvaro/types.h"

namespace kalvaro {

// What the analysis depends on besides the records; a change starts it afresh.
struct AnalysisSettings {
  WindowKind Window = WindowKind::Hann;
  AverageMode Average = AverageMode::Off;
  friend bool operator==(const AnalysisSettings&, const AnalysisSettings&) = default;
};

// What a caller needs of the analysis of a record.
struct AnalysisNeeds {
  // The linear view's spectra (sample preparation and the 512-point FFT), the
  // difference of "CH1 - 2" included: Linear(channel).
  bool Linear = false;
  // The record's own sound spectrum: Channel(c).Record().
  bool Sound = false;
  // The averages, the figures and their history (which the 95 % interval
  // needs), with the sound spectra they are made of: Channel(c).Shown(),
  // .Figures(), .History().
  bool Figures = false;
  static constexpr AnalysisNeeds All() { return {.Linear = true, .Sound = true, .Figures = true}; }
};

// One call's request: the channel mode (which channels of the record are
// analysed), what is needed, and the linear view's conditioning (the Setup
// menu's options).
struct AnalysisRequest {
  ChannelMode Mode = ChannelMode::Ch1;
  AnalysisNeeds Needs = AnalysisNeeds::All();
  AnalyseOptions Options{};
};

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
  // The spectrum the figures are measured on: under FigureWindow(the view's
  // window), the power average of the records as Shown() is (the record while
  // averaging is off). Shown() itself where the windows are the same.
  const SoundSpectrum& FigureSpectrum() const { return Own_ ? FigureShown_ : Shown_; }
  // The figures of the records the shown spectrum holds, measured on
  // FigureSpectrum(); under max hold only those of levels (peaks,
  // fundamental, THD, SFDR).
  const Measurements& Figures() const { return Figures_; }
  // The figures of the newest record alone (under FigureWindow), and those
  // of the last records, whatever the averaging: their spread is that of
  // independent records.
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
  // Averaging and the figures' own spectra for these settings (clears).
  void Configure(const AnalysisSettings& settings);
  const SoundSpectrum& FigureRecord() const { return Own_ ? FigureRecord_ : Record_; }

  bool HasRecord_ = false;
  SoundSpectrum Record_;
  bool RecordClipped_ = false;
  SoundSpectrum Shown_;
  bool Clipped_ = false;
  SpectrumAverager Averager_;
  // The figures' own spectra where FigureWindow is not the view's window.
  bool Own_ = false;
  SoundSpectrum FigureRecord_;
  SoundSpectrum FigureShown_;
  SpectrumAverager FigureAverager_;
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

  // The front: analyses the channels of `record` that the request's mode
  // analyses (a channel the record does not hold is analysed from the samples
  // it holds: zeros, or what the caller kept there), as far as the request
  // needs: the linear spectra, the sound spectra, the averages, figures and
  // history. The record's bin width follows from its timebase code.
  void Analyse(const SampleRecord& record, const AnalysisRequest& request);

  // The linear view's spectrum of a channel (the difference: channel 1's
  // spectrum less channel 2's, bin by bin) as the last analysis that needed it
  // left it; all zeros before.
  const ComplexBuffer& Linear(AnalysedChannel channel) const;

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
  // The sound spectra of a record: the view's, and the figures' where theirs differ.
  template <typename Samples>
  void AnalyseSound(const Samples& samples, ChannelAnalysis& c, bool figures);
  void StartRecord(double binHz);

  AnalysisSettings Settings_;
  double BinHz_ = 0;
  std::unique_ptr<SoundAnalyser> Analyser_;  // large: on the heap
  std::array<ChannelAnalysis, 3> Channels_;
  std::array<double, SoundPoints> Difference_{};
  // The linear view's analysis, made at its first use: the FFT engine and the
  // spectra of CH1, CH2 and CH1 - 2.
  struct LinearAnalysis {
    FftEngine Engine;
    std::array<ComplexBuffer, 3> Spectra{};
  };
  std::unique_ptr<LinearAnalysis> Linear_;
  // Only the record's sound spectrum of a channel (no average, figures or history).
  void SoundOnly(AnalysedChannel channel, const SampleRecord& record);
};

}  // namespace kalvaro

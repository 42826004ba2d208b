// The instrument's memory: the records that reached the plot, the last
// `capacity` of them, each with the levels of the sound spectrum its
// waterfall line shows, and the waterfall made of those lines. A line can be
// made again from its kept levels (a new span, width or colour range), and a
// kept record can be brought back: analysed again alone (no average, no
// interval) in a pipeline of its own, so the live analysis runs on beside it.
#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "display/waterfall.h"
#include "dsp/analysis_pipeline.h"
#include "dsp/sound_spectrum.h"
#include "kalvaro/record.h"

namespace kalvaro {

// The records kept by default: 1,000 records of both channels and their
// levels take about 8 MB, their lines on a 1920-column waterfall 7.7 MB.
inline constexpr int KeptRecords = 1000;

struct KeptRecord {
  SampleRecord Record;  // both channels as the window held them
  ChannelMode Mode = ChannelMode::Ch1;
  // The channel the line shows (the first one drawn) and its levels in dBFS.
  AnalysedChannel Channel = AnalysedChannel::Ch1;
  std::array<float, SoundBins> LevelsDbfs{};
  long Number = 0;  // counts the records kept since the start, from 1
  QString Time;     // "HH:mm:ss.zzz", the line's label
};

// What the lines span: the plot's frequencies across `Columns` columns, the
// first at StartHz and the last at StopHz (the plot's own columns).
struct MemorySpan {
  double StartHz = 0;
  double StopHz = 1;
  int Columns = 513;
  bool operator==(const MemorySpan&) const = default;
};

class RecordMemory {
 public:
  explicit RecordMemory(int capacity = KeptRecords);
  RecordMemory(const RecordMemory&) = delete;
  RecordMemory& operator=(const RecordMemory&) = delete;

  // A record reached the plot: kept with the levels of `spectrum` (the
  // sound spectrum of `channel`, the first channel drawn) and its line added
  // on top. Nothing happens while frozen. False when frozen.
  bool Add(const SampleRecord& record, ChannelMode mode, AnalysedChannel channel,
           const SoundSpectrum& spectrum);

  // The span and the colour range of the lines; a change makes every kept
  // line again from its levels.
  void SetSpan(const MemorySpan& span);
  void SetRange(const WaterfallRange& range);
  const MemorySpan& Span() const { return span_; }
  const WaterfallRange& Range() const { return range_; }

  // Frozen: records that reach the plot are neither kept nor drawn.
  void SetFrozen(bool frozen) { frozen_ = frozen; }
  bool Frozen() const { return frozen_; }

  int Capacity() const { return capacity_; }
  int Count() const { return count_; }
  // Record `age` (0: the newest).
  const KeptRecord& At(int age) const;
  // The line of record `age` and its label, as the waterfall holds them.
  const Waterfall& Lines() const { return *lines_; }

  // Brings back record `age`: analysed alone under `window` (no average)
  // in the memory's own pipeline. False when there is no such record.
  bool Recall(int age, WindowKind window, const AnalyseOptions& options);
  // The record shown again under another window.
  void Reanalyse(WindowKind window, const AnalyseOptions& options);
  // Back to the live records.
  void Return() { recalled_.reset(); }
  // The record brought back; empty while the live records are shown.
  const KeptRecord* Recalled() const { return recalled_ ? &*recalled_ : nullptr; }
  // Its age now (it ages as live records come in); -1 once it has left the memory.
  int RecalledAge() const;
  // The analysis of the record brought back (valid while one is).
  const AnalysisPipeline& RecalledAnalysis() const { return *recall_; }

  void Clear();

 private:
  int Slot(int age) const { return (head_ - age + capacity_) % capacity_; }
  void DrawLine(const KeptRecord& kept);
  void ForgetColumnBins() { columnBinWidth_ = 0; }
  void Rebuild();

  int capacity_;
  int head_ = -1;
  int count_ = 0;
  long numbers_ = 0;
  bool frozen_ = false;
  std::vector<KeptRecord> kept_;
  MemorySpan span_;
  WaterfallRange range_{0, -60};
  std::unique_ptr<Waterfall> lines_;
  std::vector<double> levels_;  // a line's levels, reused
  // The columns' bins of the last line drawn, for the next of its bin width.
  WaterfallColumnBins columnBins_;
  double columnBinWidth_ = 0;
  std::optional<KeptRecord> recalled_;
  std::unique_ptr<AnalysisPipeline> recall_;
};

}  // namespace kalvaro

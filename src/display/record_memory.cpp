#include "display/record_memory.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "display/waterfall_lines.h"

namespace kalvaro {
namespace {

QString TimeOf(const RecordSource& source) {
  return LineTimeText(source.At == std::chrono::system_clock::time_point{}
                          ? std::chrono::system_clock::now()
                          : source.At);
}

}  // namespace

RecordMemory::RecordMemory(int capacity)
    : capacity_(std::max(1, capacity)),
      lines_(std::make_unique<Waterfall>(span_.Columns, capacity_)) {}

bool RecordMemory::Add(const SampleRecord& record, ChannelMode mode, AnalysedChannel channel,
                       const SoundSpectrum& spectrum) {
  if (frozen_) return false;
  head_ = (head_ + 1) % capacity_;
  count_ = std::min(count_ + 1, capacity_);
  // The memory grows to its capacity as records come, then goes round; its
  // room is taken once (its pages become resident as records fill it).
  if (kept_.capacity() == 0) kept_.reserve(static_cast<std::size_t>(capacity_));
  if (static_cast<std::size_t>(head_) == kept_.size()) kept_.emplace_back();
  KeptRecord& kept = kept_[static_cast<std::size_t>(head_)];
  kept.Record = record;
  kept.Mode = mode;
  kept.Channel = channel;
  for (int k = 0; k < SoundBins; ++k) {
    kept.LevelsDbfs[static_cast<std::size_t>(k)] = static_cast<float>(Dbfs(spectrum.Magnitude[k]));
  }
  kept.Number = ++numbers_;
  kept.Time = TimeOf(record.Source);
  DrawLine(kept);
  return true;
}

void RecordMemory::DrawLine(const KeptRecord& kept) {
  // The line's columns are the plot's: column c's centre lies at the
  // frequency of the plot's column c, at this record's own bin width.
  const double binWidth = kept.Record.BinWidth();
  const int columns = lines_->Columns();
  const double startBin = span_.StartHz / binWidth;
  const double stopBin = span_.StopHz / binWidth;
  const double perColumn = columns > 1 ? (stopBin - startBin) / (columns - 1) : 1;
  const double firstBin = startBin + 0.5 - 0.5 * perColumn;
  const double lastBin = firstBin + columns * perColumn - 1;
  // The levels from bin floor(firstBin) on; bins below 0 (a column wider
  // than a bin at the span's start) hold nothing.
  const long from = static_cast<long>(std::floor(firstBin));
  const std::size_t pad = from < 0 ? static_cast<std::size_t>(-from) : 0;
  const std::size_t skip = from > 0 ? static_cast<std::size_t>(from) : 0;
  levels_.assign(pad, -1e300);
  if (skip < kept.LevelsDbfs.size()) {
    levels_.insert(levels_.end(), kept.LevelsDbfs.begin() + static_cast<long>(skip),
                   kept.LevelsDbfs.end());
  }
  if (binWidth != columnBinWidth_) {
    columnBins_ = ColumnBinsOf(columns, firstBin, lastBin);
    columnBinWidth_ = binWidth;
  }
  lines_->AddLine(levels_, columnBins_, range_, kept.Time);
}

void RecordMemory::Rebuild() {
  ForgetColumnBins();
  if (lines_->Columns() != span_.Columns) {
    lines_ = std::make_unique<Waterfall>(span_.Columns, capacity_);
  } else {
    lines_->Clear();
  }
  for (int age = count_ - 1; age >= 0; --age) DrawLine(At(age));
}

void RecordMemory::SetSpan(const MemorySpan& span) {
  MemorySpan wanted = span;
  wanted.Columns = std::max(1, wanted.Columns);
  if (wanted == span_) return;
  span_ = wanted;
  Rebuild();
}

void RecordMemory::SetRange(const WaterfallRange& range) {
  if (range.TopDb == range_.TopDb && range.BottomDb == range_.BottomDb) return;
  range_ = range;
  Rebuild();
}

const KeptRecord& RecordMemory::At(int age) const {
  return kept_[static_cast<std::size_t>(Slot(age))];
}

bool RecordMemory::Recall(int age, WindowKind window, const AnalyseOptions& options) {
  if (age < 0 || age >= count_) return false;
  recalled_ = At(age);
  Reanalyse(window, options);
  return true;
}

void RecordMemory::Reanalyse(WindowKind window, const AnalyseOptions& options) {
  if (!recalled_) return;
  // Made at the first recall: most runs never need it.
  if (!recall_) recall_ = std::make_unique<AnalysisPipeline>();
  // The record alone: a fresh pipeline state without averaging, so its
  // figures are its own and its history holds it alone.
  recall_->SetSettings({.Window = window, .Average = AverageMode::Off});
  recall_->Clear();
  recall_->Analyse(recalled_->Record,
                   {.Mode = recalled_->Mode, .Needs = AnalysisNeeds::All(), .Options = options});
}

int RecordMemory::RecalledAge() const {
  if (!recalled_) return -1;
  const long age = numbers_ - recalled_->Number;
  return age < count_ ? static_cast<int>(age) : -1;
}

void RecordMemory::Clear() {
  head_ = -1;
  count_ = 0;
  kept_.clear();
  kept_.shrink_to_fit();
  lines_->Clear();
  recalled_.reset();
}

}  // namespace kalvaro

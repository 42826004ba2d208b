// --waterfall: the run's last records as lines of a waterfall, a line each
// (the levels of its sound spectrum over the plot's bins, not the record), in
// a ring of fixed size, drawn at the end by the export's presenter.
#pragma once

#include <QImage>
#include <QString>
#include <vector>

#include "display/waterfall_lines.h"
#include "dsp/sound_spectrum.h"

namespace kalvaro {

// The most lines a run's waterfall keeps: its last 1,000 records.
inline constexpr int RunWaterfallLines = 1000;

class RunWaterfall {
 public:
  explicit RunWaterfall(int capacity = RunWaterfallLines);

  // The newest line: the dBFS of `sound` over bins 0..255 at `binWidth`,
  // named `name`. Once the ring is full the oldest line gives way, and its
  // storage is reused.
  void Add(const SoundSpectrum& sound, double binWidth, const QString& name);

  int Lines() const { return count_; }
  int Capacity() const { return static_cast<int>(ring_.size()); }
  // The lines kept, the oldest first.
  std::vector<WaterfallLine> InOrder() const;
  // The picture of the lines kept (at least one).
  QImage Picture() const { return WaterfallImage(InOrder()); }

 private:
  std::vector<WaterfallLine> ring_;
  int next_ = 0;  // the slot the next line takes
  int count_ = 0;
};

}  // namespace kalvaro

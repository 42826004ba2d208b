/*
 * Keeps the newest records' sound spectra as dBFS lines in a fixed ring: Add overwrites the oldest
 * once it is full, and InOrder copies the lines out oldest first.
 */
#include "capture_waterfall.h"

#include <algorithm>

#include "display/trace.h"

namespace kalvaro {

// At least one slot, as Add writes to one unconditionally.
RunWaterfall::RunWaterfall(int capacity) : ring_(static_cast<std::size_t>(std::max(1, capacity))) {}

void RunWaterfall::Add(const SoundSpectrum& sound, double binWidth, const QString& name) {
  WaterfallLine& line = ring_[static_cast<std::size_t>(next_)];
  constexpr int Last = std::min(TraceBins, SoundBins) - 1;
  line.Name = name;
  line.FirstBin = 0;
  line.LastBin = Last;
  line.FirstHz = 0;
  line.LastHz = Last * binWidth;
  line.Levels.resize(Last + 1);
  for (int k = 0; k <= Last; ++k) line.Levels[static_cast<std::size_t>(k)] = Dbfs(sound.Magnitude[k]);
  next_ = (next_ + 1) % Capacity();
  count_ = std::min(count_ + 1, Capacity());
}

std::vector<WaterfallLine> RunWaterfall::InOrder() const {
  std::vector<WaterfallLine> lines;
  lines.reserve(static_cast<std::size_t>(count_));
  for (int age = count_ - 1; age >= 0; --age) {
    // next_ is one past the newest line; the added 2 * Capacity() keeps the remainder from going
    // negative. With capacity 4, full, and next_ 1, the slots come as 1, 2, 3, 0.
    lines.push_back(ring_[static_cast<std::size_t>((next_ - 1 - age + 2 * Capacity()) % Capacity())]);
  }
  return lines;
}

}  // namespace kalvaro

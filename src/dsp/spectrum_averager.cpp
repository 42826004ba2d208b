// Averaging and hold of the spectra of one channel: linear over a ring of
// records, exponential, and max hold; powers are averaged, not magnitudes.
#include "dsp/measurements.h"

#include <algorithm>
#include <cmath>

namespace kalvaro {

const char* AverageCaption(AverageMode mode) {
  static constexpr const char* Captions[] = {"Off",       "Linear 4",    "Linear 16",
                                             "Linear 64", "Exponential", "Max hold"};
  return Captions[static_cast<int>(mode)];
}

namespace {

int RingSize(AverageMode mode) {
  switch (mode) {
    case AverageMode::Linear4:
      return 4;
    case AverageMode::Linear16:
      return 16;
    case AverageMode::Linear64:
      return 64;
    default:
      return 0;
  }
}

}  // namespace

SpectrumAverager::SpectrumAverager() = default;

void SpectrumAverager::SetMode(AverageMode mode) {
  Mode_ = mode;
  // The records of a linear mode are kept from its choice on, not per record.
  const std::size_t ring = static_cast<std::size_t>(RingSize(mode));
  if (Ring_.size() < ring) {
    Ring_.resize(ring);
    RingClipped_.resize(ring);
  }
  Clear();
}

void SpectrumAverager::Clear() {
  Added_ = 0;
  Clipped_ = false;
  Sum_.fill(0);
}

int SpectrumAverager::Count() const {
  const int ring = RingSize(Mode_);
  if (Mode_ == AverageMode::Off) return std::min(Added_, 1);
  return ring > 0 ? std::min(Added_, ring) : Added_;
}

void SpectrumAverager::Add(const SoundSpectrum& record, bool clipped, SoundSpectrum& out) {
  if (Added_ > 0 && record.Window != Window_) Clear();
  Window_ = record.Window;
  out.Window = record.Window;
  out.Mean = record.Mean;
  const auto& m = record.Magnitude;
  const int ring = RingSize(Mode_);
  switch (Mode_) {
    case AverageMode::Off:
      Clipped_ = clipped;
      out.Magnitude = m;
      break;
    case AverageMode::Exponential: {
      const double weight = 1.0 / std::min(Added_ + 1, ExponentialRecords);
      for (int k = 0; k < SoundBins; ++k) {
        Sum_[k] += weight * (m[k] * m[k] - Sum_[k]);
        out.Magnitude[k] = std::sqrt(Sum_[k]);
      }
      Clipped_ |= clipped;
      break;
    }
    case AverageMode::MaxHold:
      for (int k = 0; k < SoundBins; ++k) {
        Sum_[k] = Added_ == 0 ? m[k] : std::max(Sum_[k], m[k]);
        out.Magnitude[k] = Sum_[k];
      }
      Clipped_ |= clipped;
      break;
    default: {
      const int slot = Added_ % ring;
      auto& squares = Ring_[slot];
      const bool full = Added_ >= ring;
      for (int k = 0; k < SoundBins; ++k) {
        const double v = m[k] * m[k];
        if (full) Sum_[k] -= squares[k];
        squares[k] = v;
        Sum_[k] += v;
      }
      RingClipped_[slot] = clipped;
      // Once per turn of the ring the sums are formed afresh, so that rounding
      // cannot build up over a long run.
      if (slot == ring - 1) {
        Sum_.fill(0);
        for (int r = 0; r < ring; ++r)
          for (int k = 0; k < SoundBins; ++k) Sum_[k] += Ring_[r][k];
      }
      const int held = std::min(Added_ + 1, ring);
      Clipped_ = false;
      for (int r = 0; r < held; ++r) Clipped_ = Clipped_ || RingClipped_[r];
      for (int k = 0; k < SoundBins; ++k)
        out.Magnitude[k] = std::sqrt(std::max(0.0, Sum_[k]) / held);
      break;
    }
  }
  ++Added_;
}

}  // namespace kalvaro

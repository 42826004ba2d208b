/*
 * Holds a position within a fixed range and calls back when a request really moves it.
 */
#include "display/track_bar.h"

#include <algorithm>
#include <utility>

namespace kalvaro {

TrackBarModel::TrackBarModel(int min, int max, int position, std::function<void()> onChange)
    : OnChange(std::move(onChange)),
      min_(min),
      max_(std::max(min, max)),
      position_(std::clamp(position, min_, max_)) {}

void TrackBarModel::SetPosition(int position) {
  const int clamped = std::clamp(position, min_, max_);
  if (clamped == position_) return;
  position_ = clamped;
  // Runs after the store, so a callback that reads Position() gets the new value.
  if (OnChange) OnChange();
}

}  // namespace kalvaro

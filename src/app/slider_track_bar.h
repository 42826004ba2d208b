// The amplitude regulation's view of the window's real track bar.
#pragma once

#include <QSlider>

#include "display/track_bar.h"

namespace kalvaro {

// A QSlider clamps a new value into its range and reports valueChanged at
// once, and only when the value really changes: what the regulation expects.
class SliderTrackBar final : public TrackBar {
 public:
  explicit SliderTrackBar(QSlider*& slider) : slider_(slider) {}
  int Min() const override { return slider_->minimum(); }
  int Max() const override { return slider_->maximum(); }
  int Position() const override { return slider_->value(); }
  void SetPosition(int position) override { slider_->setValue(position); }

 private:
  QSlider*& slider_;  // the window's TrackBar1, created after this adapter
};

}  // namespace kalvaro

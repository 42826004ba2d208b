// The amplitude track bar as the trace's regulation sees it. The window puts a
// real slider behind it; TrackBarModel serves tests and headless drawing.
#pragma once

#include <functional>

namespace kalvaro {

class TrackBar {
 public:
  virtual ~TrackBar() = default;
  virtual int Min() const = 0;
  virtual int Max() const = 0;
  virtual int Position() const = 0;
  // Clamps into Min..Max. Raises the change event, synchronously before
  // returning, only when the stored position really changes.
  virtual void SetPosition(int position) = 0;
};

class TrackBarModel final : public TrackBar {
 public:
  // The window's track bar: positions 1 to 10, starting at 8.
  explicit TrackBarModel(int min = 1, int max = 10, int position = 8,
                         std::function<void()> onChange = {});

  int Min() const override { return min_; }
  int Max() const override { return max_; }
  int Position() const override { return position_; }
  void SetPosition(int position) override;

  std::function<void()> OnChange;

 private:
  int min_;
  int max_;
  int position_;
};

}  // namespace kalvaro

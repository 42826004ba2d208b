// When bytes on a simulated serial line are complete. Each byte takes
// frameBits / baud seconds and bytes follow each other without a gap while the
// line is busy; times are counted from the start of the burst, so rounding
// never accumulates over a long transfer.
#pragma once

#include <cstdint>

namespace kalvaro::sim {

class LineClock {
 public:
  LineClock(long baud, int frameBits) : baud_(baud), frameBits_(frameBits) {}

  // Completion time (ns) of one more byte that can start no earlier than `ready`.
  std::int64_t Next(std::int64_t ready) {
    if (FreeAt() <= ready) {
      start_ = ready;
      count_ = 0;
    } else if (count_ >= (std::int64_t{1} << 24)) {
      start_ = FreeAt();  // rebase a very long burst before the product could overflow
      count_ = 0;
    }
    ++count_;
    return FreeAt();
  }

 private:
  std::int64_t FreeAt() const { return start_ + count_ * frameBits_ * 1'000'000'000 / baud_; }

  std::int64_t baud_;
  std::int64_t frameBits_;
  std::int64_t start_ = 0;
  std::int64_t count_ = 0;
};

}  // namespace kalvaro::sim

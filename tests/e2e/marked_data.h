// Data that an earlier measurement left in the window, marked so that any
// change shows: a fault or a cancel must leave them as they were.
#pragma once

#include <algorithm>
#include <cstdint>

#include "app/sa.h"

namespace kalvaro {

inline void MarkData(TSpec& spec) {
  spec.Record.Samples1.fill(0xA1);
  spec.Record.Samples2.fill(0xA2);
  spec.Record.TimebaseCode = 0xB3;
}

inline bool DataUntouched(const TSpec& spec) {
  auto all = [](const auto& block, std::uint8_t mark) {
    return std::all_of(block.begin(), block.end(), [mark](auto b) { return b == mark; });
  };
  return all(spec.Record.Samples1, 0xA1) && all(spec.Record.Samples2, 0xA2) &&
         spec.Record.TimebaseCode == 0xB3;
}

}  // namespace kalvaro

// The 13-byte status record that the simulated oscilloscope answers to "DDF?".
#pragma once

#include <cstdint>

#include "kalvaro/types.h"

namespace kalvaro::sim {

// Byte 3 is the timebase code as given; bit 0x10 of byte 5 says digital
// (storage) mode. The other bytes are fixed values, the same in both modes.
ScopeStatus MakeStatus(std::uint8_t timebaseCode, bool digital);

}  // namespace kalvaro::sim

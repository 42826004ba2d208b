// The data that the subsystems hand to each other: raw sample blocks, the
// oscilloscope's status record and the complex buffers of the analysis.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace kalvaro {

// Samples of one channel as the oscilloscope sends them. Entries 0..2047 are
// filled by a transfer or a file load; 2048 and 2049 stay 0.
inline constexpr std::size_t SampleCount = 2048;
using SampleBlock = std::array<std::uint8_t, 2050>;

// The 13-byte answer to the status query, stored as received.
inline constexpr std::size_t ScopeStatusSize = 13;
using ScopeStatus = std::array<std::uint8_t, ScopeStatusSize>;

// Byte 3 is the timebase code (low 5 bits used); bit 0x10 of byte 5 is set
// while the oscilloscope is in digital (storage) mode.
inline constexpr std::size_t TimebaseByte = 3;
inline constexpr std::size_t ModeByte = 5;
inline constexpr std::uint8_t DigitalModeBit = 0x10;

inline std::uint8_t TimebaseCode(const ScopeStatus& s) { return s[TimebaseByte]; }
inline bool IsDigitalMode(const ScopeStatus& s) { return (s[ModeByte] & DigitalModeBit) != 0; }

struct ComplexValue {
  double re = 0.0;
  double im = 0.0;
  friend bool operator==(const ComplexValue&, const ComplexValue&) = default;
};

inline constexpr std::size_t BufferPoints = 2048;
using ComplexBuffer = std::array<ComplexValue, BufferPoints>;

}  // namespace kalvaro

// The plot's colours as 24-bit values in blue-green-red order (0x00BBGGRR).
#pragma once

#include <cstdint>

namespace kalvaro {

using TColor = std::uint32_t;

inline constexpr TColor Channel1Color = 0x008000;    // green
inline constexpr TColor Channel2Color = 0x0000FF;    // red
inline constexpr TColor BackgroundColor = 0xFFFFFF;  // white
inline constexpr TColor GridColor = 0xC0C0C0;        // silver
inline constexpr TColor LabelColor = 0x000000;       // black
// The harmonic markers' marks and labels.
inline constexpr TColor HarmonicColor = 0x800080;  // purple

}  // namespace kalvaro

// The spectrum as a table for spreadsheets and scripts: one row per drawn bin
// with its frequency and folded magnitude, "." as the decimal separator.
#pragma once

#include <array>
#include <cstddef>
#include <string_view>

#include "kalvaro/types.h"

namespace kalvaro {

inline constexpr std::string_view SpectrumCsvHeader = "bin,frequency_hz,magnitude\n";

// Room for the header and 256 rows of the longest numbers (24 characters each).
inline constexpr std::size_t SpectrumCsvCapacity = 16384;
using SpectrumCsvBuffer = std::array<char, SpectrumCsvCapacity>;

// Writes the header and rows k = 0..255: k, k * binWidth and the real part of
// spectrum[k] (the folded magnitude that is drawn, before the amplitude
// factor), and returns the text. Numbers are in their shortest round-trip
// form, whatever the locale.
std::string_view FormatSpectrumCsv(const ComplexBuffer& spectrum, double binWidth,
                                   SpectrumCsvBuffer& out);

}  // namespace kalvaro

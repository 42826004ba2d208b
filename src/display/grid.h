// The frequency scale and grid: BinWidth from the oscilloscope's timebase code,
// the dotted grid lines and their frequency labels.
#pragma once

#include <array>
#include <cstdint>

#include "display/plot.h"
#include "kalvaro/record.h"  // BinWidthForCode

namespace kalvaro {

// Grid step in Hz for timebase codes 0..28; codes 29..31 use 1 Hz.
inline constexpr std::array<double, 29> GridStepTable = {
    200000000, 100000000, 50000000, 20000000, 10000000, 5000000, 2000000, 1000000, 500000, 200000,
    100000,    50000,     20000,    10000,    5000,     2000,    1000,    500,     200,    100,
    50,        20,        10,       5,        2,        1,       0.5,     0.2,     0.1};

double GridStep(int code);

// Clears the plot, sets plot.BinWidth and draws the grid with its labels.
// Leaves the canvas with a solid GridColor pen, LabelColor font and
// BackgroundColor brush, which later label text relies on.
void Gitter(Plot& plot, std::uint8_t timebaseCode);

}  // namespace kalvaro

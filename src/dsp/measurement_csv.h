// The measurements of one channel as a CSV row: what kalvaro-export --measure
// writes, one row per file and channel under one header.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "dsp/measurements.h"
#include "dsp/volts.h"

namespace kalvaro {

// "file,channel,window,timebase_code,bin_hz,valid,warnings,fundamental_hz,..."
// then the figures, the stronger intermodulation product of each order of two
// tones (imd2_dbc, imd3_dbc), the intervals of the figures and the peak table
// (peak1_hz, peak1_dbfs .. peak5_*).
// With `volts`, the columns fundamental_vrms and fundamental_dbv follow.
std::string MeasureCsvHeader(bool volts = false);

// One row, ending in "\n". Numbers use "." whatever the locale. A figure shown
// as a bound carries "<" or ">" before its number; a figure that is missing or
// invalid (valid = 0), not applicable or not defined leaves its cell empty.
// Warnings are ";"-separated: "clipping", "leakage at F (better: WINDOW or
// slower timebase)", "above span at F", "near Nyquist at F", "near DC at F",
// "two tones at F1 and F2", F in Hz. Fields holding ",", '"' or a line break are
// quoted. "intervals" gives the 95 % interval of each figure given as a value
// that the noise's spread makes uncertain, ";"-separated: "thd_db -41.304..-37.612".
// A limit on a figure is judged at the end of its interval on the limit's side.
// With `vertical`, the fundamental's RMS volts and dBV at the probe tip end it.
std::string MeasureCsvRow(std::string_view file, std::string_view channel,
                          std::uint8_t timebaseCode, const Measurements& m,
                          const VerticalSettings* vertical = nullptr);

}  // namespace kalvaro

// Markers that find things: the highest bin of a span, the next peak left or
// right of a marker, and the harmonics 2..10 of the measured fundamental with
// their levels relative to it, drawn into the picture.
#pragma once

#include <QString>
#include <span>
#include <vector>

#include "display/plot.h"
#include "dsp/measurements.h"
#include "dsp/sound_spectrum.h"

namespace kalvaro {

// The highest of values[from..to] (clamped to the values there are); of equal
// values the lowest bin. -1 when the range is empty.
int HighestBin(std::span<const double> values, int from, int to);

// A next peak must stand this far above the lowest level between it and the
// marker it is searched from.
inline constexpr double PeakExcursionDb = 6.0;
// ... and this far above the median level of the bins searched (the floor).
inline constexpr double PeakAboveFloorDb = 10.0;

// The nearest local maximum left (direction < 0) or right (direction > 0) of
// bin `from` within lo..hi whose level (dBFS) stands at least `excursionDb`
// above the lowest level between it and `from`, as far above the lowest level
// beyond it before a higher level (or the end of lo..hi), and PeakAboveFloorDb
// above the median level of lo..hi; -1 when there is none.
int NextPeak(std::span<const double> levels, int from, int direction, int lo, int hi,
             double excursionDb = PeakExcursionDb);

struct HarmonicMark {
  int Order = 0;        // 2..10
  double Bin = 0;       // where it shows, refined (folded below Nyquist when aliased)
  double Dbfs = -200;   // its refined level
  double Dbc = 0;       // relative to the fundamental
  bool Aliased = false; // h times the fundamental lies above Nyquist: folded back
};

// The harmonics of the measured fundamental: the lines of the table that THD
// is formed from (Measurements::HarmonicTable), by order.
std::vector<HarmonicMark> HarmonicMarksOf(const Measurements& m);

// "H3 -45.2 dBc", aliased "H3 alias -45.2 dBc".
QString HarmonicText(const HarmonicMark& h, const QString& decimalSeparator);

// Marks the harmonics in the span over the picture, with the markers: a small
// mark above each peak and a label placed with the markers' labels as one set
// (ShowMarkers), above its peak where there is room and joined to it by a
// dotted line, shortened to "H3" or left out only where there is none.
// An empty list takes the marks away.
void DrawHarmonicMarks(Plot& plot, const std::vector<HarmonicMark>& harmonics);

}  // namespace kalvaro

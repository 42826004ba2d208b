// What a marker reads: the frequency and the level of one place in one
// spectrum (the bin nearest to the marker, or the refined peak there in the dB
// view), in dBFS from the sound analysis or as the linear view's bin value,
// and the difference between the two markers.
#pragma once

#include <QString>
#include <algorithm>
#include <functional>
#include <optional>

#include "display/view_span.h"
#include "dsp/sound_spectrum.h"
#include "kalvaro/types.h"

namespace kalvaro {

// The bin of the highest value within +/- reach bins of `bin`, among bins
// 0..count-1; of equal values the one nearest to `bin` (the lower one on a
// tie of distance).
template <class Value>
int SnapToPeak(int bin, int count, Value value, int reach = 3) {
  bin = std::clamp(bin, 0, count - 1);
  int best = bin;
  for (int d = 1; d <= reach; ++d) {
    for (const int k : {bin - d, bin + d}) {
      if (k >= 0 && k < count && value(k) > value(best)) best = k;
    }
  }
  return best;
}

// The significant digits that show a frequency f known to within
// `resolution` Hz: the last digit shown steps by the power of ten at or just
// below the resolution, the one digit it leaves uncertain. At least 3 (the
// marker label's own), at most 9.
int JustifiedDigits(double f, double resolution);

struct MarkerReading {
  int Bin = 0;            // the bin nearest to the marker's column
  double Frequency = 0;   // Hz: the bin's, or the refined peak's in the dB view
  bool Refined = false;   // the frequency was interpolated
  double Resolution = 0;  // Hz: how closely the frequency is known
  int Digits = 3;         // significant digits the frequency deserves
  bool Db = false;        // Level is in dBFS; otherwise the linear bin value
  double Level = 0;
  bool Beyond = false;    // the marker lies beyond the span shown: no level
};

// Which numbers a reading is taken from: the sound analysis for the dB view
// and the refinement, the linear view's spectrum for its bin values.
struct ReadingSource {
  const SoundSpectrum* Sound = nullptr;
  const ComplexBuffer* Linear = nullptr;
  double BinWidth = 1.0;
  bool Db = false;
  // The span the columns lie on; none: the plot's own (column x is bin x / 2).
  const ViewSpan* Span = nullptr;
};

// The level a reading takes at bin k of a sound spectrum: where k is a peak
// (a local maximum above 0, not at DC or Nyquist), the refined peak's
// magnitude and fractional bin; elsewhere the bin's own.
struct BinLevel {
  double Magnitude = 0;
  double Bin = 0;
  bool Refined = false;
};
BinLevel LevelAtBin(const SoundSpectrum& s, int k);

// Where a press at `column` puts a marker, in bins: the column's frequency
// (column / 2 without a span, so a column may lie between two bins) or, where
// the column holds several bins, the highest of them (what the trace shows).
double MarkerBinAt(int column, const ReadingSource& source);

// What a marker at `bin` reads, whatever the zoom and the plot's size: the
// level of the nearest bin (of two as near, the even one), in the dB view at
// a peak the refined peak. The linear view's frequency is the marker's own,
// written as its label on the plot always was (3 significant digits); the dB
// view's is the bin's or the refined peak's, with the digits it deserves.
MarkerReading ReadMarkerAt(double bin, const ReadingSource& source);

// The reading of a marker put at pixel column `column`.
MarkerReading ReadMarker(int column, const ReadingSource& source);

// "1.0254 kHz", with the digits the reading deserves.
QString ReadingFrequencyText(const MarkerReading& r, const QString& separator);
// How the dB view's readings name a level and the difference of two when
// another unit than dBFS is chosen; empty: "-12.3 dBFS" and "-20.3 dB".
struct LevelFormat {
  std::function<QString(double dbfs)> Level;
  std::function<QString(double fromDbfs, double toDbfs)> Delta;
};

// "-12.3 dBFS" or, in the linear view, "bin value 1234.5"; "beyond the
// plotted span" for a marker the span leaves out.
QString ReadingLevelText(const MarkerReading& r, const QString& separator,
                         const LevelFormat& format = {});
// The difference of the right reading to the left one: the frequency with its
// sign ("+1.5 kHz") and the level ("-20.3 dB", or in the unit chosen); none
// while either marker lies beyond the span.
struct ReadingDifference {
  QString Frequency;
  QString Level;
};
std::optional<ReadingDifference> DifferenceOf(const MarkerReading& left, const MarkerReading& right,
                                              const QString& separator,
                                              const LevelFormat& format = {});

// "L 1.02 kHz -3.1 dBFS" for one marker; with both, "df 1.5 kHz dL -20.3 dB"
// after them. `left` and `right` are the markers that are set.
QString ReadoutText(const std::optional<MarkerReading>& left,
                    const std::optional<MarkerReading>& right, const QString& separator,
                    const LevelFormat& format = {});

}  // namespace kalvaro

/*
 * Turns a marker's pixel column into a frequency and level, then into readout text. The column
 * first becomes a bin position, possibly fractional, and that position is read from either the
 * sound analysis or the linear spectrum. Each reading carries its own resolution, which decides
 * how many digits its difference to another reading may show.
 */
#include "display/marker_readout.h"

#include <QCoreApplication>
#include <QStringList>
#include <cmath>

#include "display/db_grid.h"
#include "display/frequency_label.h"
#include "display/number_text.h"
#include "display/trace.h"

namespace kalvaro {
namespace {

// A frequency difference with its sign and unit.
QString SignedFrequency(double df, int digits, const QString& separator) {
  // FrequencyLabel picks the unit by size and expects no negative value: -1500 passed directly
  // would come out in mHz. A difference of zero reads "+0 Hz".
  const QString magnitude = FrequencyLabel(std::fabs(df), digits, separator).ToQString();
  return (df < 0 ? "-" : "+") + magnitude;
}

}  // namespace

int JustifiedDigits(double f, double resolution) {
  // Also catches NaN and keeps zero away from the logarithms below.
  if (!(f > 0) || !(resolution > 0)) return 3;
  // For 1025.4 Hz known to 0.977 Hz this is 3 - (-1) + 1 = 5 digits, shown as 1.0254 kHz.
  const int digits =
      static_cast<int>(std::floor(std::log10(f)) - std::floor(std::log10(resolution))) + 1;
  return std::clamp(digits, 3, 9);
}

BinLevel LevelAtBin(const SoundSpectrum& s, int k) {
  const auto& m = s.Magnitude;
  // Both neighbours must exist, hence no refinement at either end. Equal neighbours still count as
  // a peak, but a stretch of zeros does not. The caller keeps k within the spectrum, as
  // ReadMarkerAt does by clamping.
  if (k > 0 && k + 1 < SoundBins && m[k] > 0 && m[k] >= m[k - 1] && m[k] >= m[k + 1]) {
    const RefinedPeak peak = RefinePeak(s, k);
    return {peak.Magnitude, peak.Bin, true};
  }
  return {m[k], static_cast<double>(k), false};
}

double MarkerBinAt(int column, const ReadingSource& source) {
  if (source.Span == nullptr) return column / 2.0;
  const ViewSpan& span = *source.Span;
  // Above 1 when zoomed out so far that neighbouring columns skip bins; at 1 or below, the exact
  // fractional position is kept.
  const double binsPerColumn = span.HzPerColumn() / source.BinWidth;
  const double bin = span.StartHz / source.BinWidth + column * binsPerColumn;
  if (binsPerColumn <= 1) return bin;
  // The column holds several bins: the marker goes to the highest, as the
  // trace shows it. The linear view has bins 0..255 only; the sound analysis
  // reaches Nyquist.
  const int last = source.Db ? SoundBins - 1 : TraceBins - 1;
  // Bins without data get a value below real levels, so with no source at all the search stays on
  // the nearest bin.
  auto value = [&](int k) -> double {
    if (source.Db && source.Sound != nullptr) return source.Sound->Magnitude[k];
    if (source.Linear != nullptr && k < TraceBins) return (*source.Linear)[k].re;
    return -1e300;
  };
  int best = std::clamp(static_cast<int>(std::nearbyint(bin)), 0, last);
  const BinRange bins = BinsOfColumn(span, column, source.BinWidth);
  for (int k = std::clamp(bins.First, 0, last); k <= std::clamp(bins.Last, 0, last); ++k) {
    // The strict comparison leaves the marker on the nearest bin when others merely equal it.
    if (value(k) > value(best)) best = k;
  }
  return best;
}

MarkerReading ReadMarkerAt(double bin, const ReadingSource& source) {
  MarkerReading r;
  r.Db = source.Db;
  const int last = source.Db ? SoundBins - 1 : TraceBins - 1;
  // Ties go to the even bin under the default rounding mode: 50.5 reads bin 50, 51.5 reads bin 52.
  r.Bin = std::clamp(static_cast<int>(std::nearbyint(bin)), 0, last);
  // The bin's own width: how closely a marker on it knows its frequency.
  double resolution = source.BinWidth / 2;
  if (source.Db) {
    r.Frequency = r.Bin * source.BinWidth;
    // Stays negative when there is no sound analysis, which then becomes -200 and is displayed as
    // "-inf dBFS".
    double magnitude = -1;
    if (source.Sound != nullptr) {
      const BinLevel level = LevelAtBin(*source.Sound, r.Bin);
      magnitude = level.Magnitude;
      if (level.Refined) {
        r.Frequency = level.Bin * source.BinWidth;
        r.Refined = true;
        // Interpolation places a peak to about a tenth of a bin.
        resolution = source.BinWidth / 10;
      }
    }
    r.Level = magnitude >= 0 ? Dbfs(magnitude) : -200.0;
    r.Digits = JustifiedDigits(r.Frequency, resolution);
  } else {
    // The marker's own frequency, as its label on the plot has always read.
    r.Frequency = bin * source.BinWidth;
    // The level comes from the rounded bin although the frequency does not: at bin 50.5 with 10 Hz
    // bins the reading is 505 Hz with the value of bin 50.
    if (source.Linear != nullptr) r.Level = (*source.Linear)[r.Bin].re;
    r.Digits = 3;
  }
  r.Resolution = resolution;
  return r;
}

MarkerReading ReadMarker(int column, const ReadingSource& source) {
  return ReadMarkerAt(MarkerBinAt(column, source), source);
}

QString ReadingFrequencyText(const MarkerReading& r, const QString& separator) {
  return FrequencyLabel(r.Frequency, r.Digits, separator).ToQString();
}

QString ReadingLevelText(const MarkerReading& r, const QString& separator,
                         const LevelFormat& format) {
  // Tested before the level is formatted, because a reading beyond the span has none to show.
  if (r.Beyond) {
    return QCoreApplication::translate("kalvaro::Display", "beyond the plotted span");
  }
  if (r.Db) return format.Level ? format.Level(r.Level) : DbfsText(r.Level, separator);
  // In the language of the window's texts, when it has chosen one.
  return QCoreApplication::translate("kalvaro::Display", "bin value %1")
      .arg(NumberText(r.Level, 1, separator));
}

std::optional<ReadingDifference> DifferenceOf(const MarkerReading& left, const MarkerReading& right,
                                              const QString& separator,
                                              const LevelFormat& format) {
  if (left.Beyond || right.Beyond) return std::nullopt;
  const double df = right.Frequency - left.Frequency;
  // The less certain of the two readings limits the difference: 1500 Hz with resolutions of 1 and
  // 5 Hz gets 4 digits.
  const int digits = JustifiedDigits(std::fabs(df), std::max(left.Resolution, right.Resolution));
  QString dl;
  // The left reading's Db flag decides for both, so the two readings must come from the same view.
  if (left.Db && format.Delta) {
    dl = format.Delta(left.Level, right.Level);
  } else if (left.Db) {
    dl = NumberText(right.Level - left.Level, 1, "dB", separator);
  } else if (left.Level > 0 && right.Level > 0) {
    // Linear values need a ratio where dBFS levels are just subtracted: from 1000 to 100 is -20
    // dB. Zero or negative values have no logarithm and give "-".
    dl = NumberText(20 * std::log10(right.Level / left.Level), 1, "dB", separator);
  } else {
    dl = "-";
  }
  return ReadingDifference{SignedFrequency(df, digits, separator), dl};
}

QString ReadoutText(const std::optional<MarkerReading>& left,
                    const std::optional<MarkerReading>& right, const QString& separator,
                    const LevelFormat& format) {
  QStringList parts;
  const std::pair<const char*, const std::optional<MarkerReading>*> markers[] = {{"L", &left},
                                                                                 {"R", &right}};
  for (const auto& [name, reading] : markers) {
    // An unset marker adds no part, so with neither set the result is an empty string.
    if (!*reading) continue;
    parts << QString("%1 %2 %3")
                 .arg(name, ReadingFrequencyText(**reading, separator),
                      ReadingLevelText(**reading, separator, format));
  }
  if (left && right) {
    // No difference is returned when a marker lies beyond the span; the two single readings still
    // appear.
    if (const auto d = DifferenceOf(*left, *right, separator, format)) {
      parts << QString::fromUtf8("\u0394f %1  \u0394L %2").arg(d->Frequency, d->Level);
    }
  }
  return parts.join("   ");
}

}  // namespace kalvaro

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
  const QString magnitude = FrequencyLabel(std::fabs(df), digits, separator).ToQString();
  return (df < 0 ? "-" : "+") + magnitude;
}

}  // namespace

int JustifiedDigits(double f, double resolution) {
  if (!(f > 0) || !(resolution > 0)) return 3;
  const int digits =
      static_cast<int>(std::floor(std::log10(f)) - std::floor(std::log10(resolution))) + 1;
  return std::clamp(digits, 3, 9);
}

BinLevel LevelAtBin(const SoundSpectrum& s, int k) {
  const auto& m = s.Magnitude;
  if (k > 0 && k + 1 < SoundBins && m[k] > 0 && m[k] >= m[k - 1] && m[k] >= m[k + 1]) {
    const RefinedPeak peak = RefinePeak(s, k);
    return {peak.Magnitude, peak.Bin, true};
  }
  return {m[k], static_cast<double>(k), false};
}

MarkerReading ReadMarker(int column, const ReadingSource& source) {
  MarkerReading r;
  r.Db = source.Db;
  // The frequency and the level of one place in one spectrum: the bin the level
  // is read from or, at a peak of the dB view's spectrum, the refined peak.
  double resolution = source.BinWidth / 2;  // the bin's own width
  if (source.Span != nullptr) {
    const ViewSpan& span = *source.Span;
    const double binsPerColumn = span.HzPerColumn() / source.BinWidth;
    // The linear view has bins 0..255 only; the sound analysis reaches Nyquist.
    const int last = source.Db ? SoundBins - 1 : TraceBins - 1;
    r.Bin = std::clamp(static_cast<int>(std::nearbyint(span.StartHz / source.BinWidth +
                                                       column * binsPerColumn)),
                       0, last);
    if (binsPerColumn > 1) {
      // The column holds several bins: the marker reads the highest, as the
      // trace shows it.
      const BinRange bins = BinsOfColumn(span, column, source.BinWidth);
      const int from = std::clamp(bins.First, 0, last);
      const int to = std::clamp(bins.Last, 0, last);
      auto value = [&](int k) -> double {
        if (source.Db && source.Sound != nullptr) return source.Sound->Magnitude[k];
        if (source.Linear != nullptr && k < TraceBins) return (*source.Linear)[k].re;
        return -1e300;
      };
      for (int k = from; k <= to; ++k) {
        if (value(k) > value(r.Bin)) r.Bin = k;
      }
      resolution = span.HzPerColumn();
    }
  } else {
    r.Bin = std::clamp(static_cast<int>(std::nearbyint(column / 2.0)), 0, TraceBins - 1);
  }
  r.Frequency = r.Bin * source.BinWidth;
  if (source.Db) {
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
  } else if (source.Linear != nullptr) {
    r.Level = (*source.Linear)[r.Bin].re;
  }
  r.Resolution = resolution;
  r.Digits = JustifiedDigits(r.Frequency, resolution);
  return r;
}

QString ReadingFrequencyText(const MarkerReading& r, const QString& separator) {
  return FrequencyLabel(r.Frequency, r.Digits, separator).ToQString();
}

QString ReadingLevelText(const MarkerReading& r, const QString& separator,
                         const LevelFormat& format) {
  if (r.Db) return format.Level ? format.Level(r.Level) : DbfsText(r.Level, separator);
  // In the language of the window's texts, when it has chosen one.
  return QCoreApplication::translate("kalvaro::Display", "bin value %1")
      .arg(NumberText(r.Level, 1, separator));
}

QString ReadoutText(const std::optional<MarkerReading>& left,
                    const std::optional<MarkerReading>& right, const QString& separator,
                    const LevelFormat& format) {
  QStringList parts;
  const std::pair<const char*, const std::optional<MarkerReading>*> markers[] = {{"L", &left},
                                                                                 {"R", &right}};
  for (const auto& [name, reading] : markers) {
    if (!*reading) continue;
    parts << QString("%1 %2 %3")
                 .arg(name, ReadingFrequencyText(**reading, separator),
                      ReadingLevelText(**reading, separator, format));
  }
  if (left && right) {
    const double df = right->Frequency - left->Frequency;
    const int digits =
        JustifiedDigits(std::fabs(df), std::max(left->Resolution, right->Resolution));
    QString dl;
    if (left->Db && format.Delta) {
      dl = format.Delta(left->Level, right->Level);
    } else if (left->Db) {
      dl = NumberText(right->Level - left->Level, 1, "dB", separator);
    } else if (left->Level > 0 && right->Level > 0) {
      dl = NumberText(20 * std::log10(right->Level / left->Level), 1, "dB", separator);
    } else {
      dl = "-";
    }
    parts << QString::fromUtf8("\u0394f %1  \u0394L %2")
                 .arg(SignedFrequency(df, digits, separator), dl);
  }
  return parts.join("   ");
}

}  // namespace kalvaro

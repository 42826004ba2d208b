#include "display/peak_markers.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>

#include "display/db_grid.h"
#include "display/markers.h"

namespace kalvaro {

int HighestBin(std::span<const double> values, int from, int to) {
  const int n = static_cast<int>(values.size());
  from = std::max(from, 0);
  to = std::min(to, n - 1);
  if (from > to) return -1;
  int best = from;
  for (int k = from + 1; k <= to; ++k) {
    if (values[k] > values[best]) best = k;
  }
  return best;
}

int NextPeak(std::span<const double> levels, int from, int direction, int lo, int hi,
             double excursionDb) {
  const int n = static_cast<int>(levels.size());
  lo = std::max(lo, 0);
  hi = std::min(hi, n - 1);
  const int step = direction < 0 ? -1 : 1;
  if (lo > hi) return -1;
  // The floor: the median level of the bins searched. A peak stands well
  // above it, so the ups and downs of noise are passed over.
  std::vector<double> sorted(levels.begin() + lo, levels.begin() + hi + 1);
  std::nth_element(sorted.begin(), sorted.begin() + static_cast<std::ptrdiff_t>(sorted.size() / 2),
                   sorted.end());
  const double floor = sorted[sorted.size() / 2];
  double lowest = from >= 0 && from < n ? levels[from] : 1e300;
  for (int k = from + step; k >= lo && k <= hi; k += step) {
    lowest = std::min(lowest, levels[k]);
    const double left = k > 0 ? levels[k - 1] : -1e300;
    const double right = k + 1 < n ? levels[k + 1] : -1e300;
    // A plateau counts once, at its first bin in the direction of search.
    const double before = step > 0 ? left : right;
    const double after = step > 0 ? right : left;
    if (levels[k] > before && levels[k] >= after && levels[k] - lowest >= excursionDb &&
        levels[k] - floor >= PeakAboveFloorDb) {
      // It must fall as far on its far side before anything higher comes (or
      // the range ends): a bump on the skirt of a stronger tone is no peak.
      double beyond = levels[k];
      int j = k + step;
      for (; j >= lo && j <= hi && levels[j] <= levels[k]; j += step) {
        beyond = std::min(beyond, levels[j]);
      }
      const bool higherBeyond = j >= lo && j <= hi;
      if (!higherBeyond || levels[k] - beyond >= excursionDb) return k;
    }
  }
  return -1;
}

std::vector<HarmonicMark> HarmonicMarksOf(const Measurements& m) {
  std::vector<HarmonicMark> marks;
  if (!m.HasFundamental) return marks;
  for (int i = 0; i < m.HarmonicLines; ++i) {
    const HarmonicLine& line = m.HarmonicTable[i];
    marks.push_back({line.Order, line.Bin, line.Dbfs, line.Dbc, line.Aliased});
  }
  return marks;
}

QString HarmonicText(const HarmonicMark& h, const QString& decimalSeparator) {
  QString level = QString::number(h.Dbc, 'f', 1);
  level.replace('.', decimalSeparator);
  // In the language of the window's texts, when it has chosen one.
  return h.Aliased ? QCoreApplication::translate("kalvaro::Display", "H%1 alias %2 dBc")
                         .arg(h.Order)
                         .arg(level)
                   : QCoreApplication::translate("kalvaro::Display", "H%1 %2 dBc")
                         .arg(h.Order)
                         .arg(level);
}

void DrawHarmonicMarks(Plot& plot, const std::vector<HarmonicMark>& harmonics) {
  LiftMarkers(plot);
  const ViewSpan& span = plot.Span;
  std::vector<PeakLabel>& peaks = plot.Overlay.Peaks;
  peaks.clear();
  for (const HarmonicMark& mark : harmonics) {
    const int x = span.ColumnOf(mark.Bin * plot.BinWidth);
    if (x < 0 || x >= span.Width) continue;
    peaks.push_back({x, span.RowOf(mark.Dbfs), HarmonicText(mark, plot.DecimalSeparator),
                     QString("H%1").arg(mark.Order), HarmonicColor});
  }
}

}  // namespace kalvaro

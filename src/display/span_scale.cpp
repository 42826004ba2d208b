/*
 * Converts frequencies to plot columns and levels to rows, and rows back to levels. OfBins sets up
 * the span whose fields the conversions read. Rows are held inside the plot, while columns may
 * fall outside it.
 */
#include "display/span_scale.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kalvaro {
namespace {

int Nearest(double v) {
  const double r = std::nearbyint(v);
  return static_cast<int>(std::clamp(r, -1e9, 1e9));
}

}  // namespace

ViewSpan ViewSpan::OfBins(double startBin, double stopBin, double binWidth, int w, int h,
                          int dbPerDivision) {
  ViewSpan span;
  span.StartHz = startBin * binWidth;
  span.StopHz = stopBin * binWidth;
  span.Width = std::max(w, 2);
  span.Height = std::max(h, 1);
  span.TopDb = 0;
  span.BottomDb = -DbGridRows * static_cast<double>(dbPerDivision);
  // An empty or reversed span becomes one bin wide, because XOf divides by a width per column that
  // would otherwise be 0.
  if (!(span.StopHz > span.StartHz)) span.StopHz = span.StartHz + binWidth;
  return span;
}

int ViewSpan::ColumnOf(double hz) const {
  return Nearest(XOf(hz));
}

int ViewSpan::RowOf(double dbfs) const {
  const int bottom = Height - 2;
  const double range = Linear ? TopMagnitude - BottomMagnitude : TopDb - BottomDb;
  if (std::isnan(dbfs) || !(range > 0)) return bottom;
  // Grid rows below the top edge.
  const double rows = Linear ? (TopMagnitude - std::pow(10.0, dbfs / 20)) / (range / DbGridRows)
                             : (TopDb - dbfs) / (range / DbGridRows);
  // With 240 rows for 0 to -60 dBFS, -30 lies 3 grid rows down: -2 + 3 x 40 = 118, which LevelAt
  // turns back into -30.
  const double y = std::nearbyint(-2.0 + rows * (Height / static_cast<double>(DbGridRows)));
  return static_cast<int>(std::clamp(y, 0.0, static_cast<double>(bottom)));
}

double ViewSpan::LevelAt(double y) const {
  if (Linear) {
    const double m = TopMagnitude - (y + 2) / Height * (TopMagnitude - BottomMagnitude);
    return m > 0 ? 20 * std::log10(m) : -std::numeric_limits<double>::infinity();
  }
  return TopDb - (y + 2) / Height * (TopDb - BottomDb);
}

}  // namespace kalvaro

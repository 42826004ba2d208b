#include "display/span_scale.h"

#include <algorithm>
#include <cmath>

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
  if (!(span.StopHz > span.StartHz)) span.StopHz = span.StartHz + binWidth;
  return span;
}

int ViewSpan::ColumnOf(double hz) const {
  return Nearest(XOf(hz));
}

int ViewSpan::RowOf(double dbfs) const {
  const int bottom = Height - 2;
  const double range = TopDb - BottomDb;
  if (std::isnan(dbfs) || !(range > 0)) return bottom;
  const double rows = (TopDb - dbfs) / (range / DbGridRows);  // grid rows below the top edge
  const double y = std::nearbyint(-2.0 + rows * (Height / static_cast<double>(DbGridRows)));
  return static_cast<int>(std::clamp(y, 0.0, static_cast<double>(bottom)));
}

double ViewSpan::LevelAt(double y) const {
  return TopDb - (y + 2) / Height * (TopDb - BottomDb);
}

}  // namespace kalvaro

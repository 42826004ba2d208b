#include "display/trace.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace kalvaro {

double AmplitudeFactor(const TrackBar& trackBar) {
  const long long exponent = static_cast<long long>(trackBar.Max()) - trackBar.Position() - 10;
  return std::ldexp(1.0, static_cast<int>(std::clamp(exponent, -4000LL, 4000LL)));
}

std::int32_t BinValue(double re, double factor) {
  const double v = std::trunc(re * factor);
  if (std::isnan(v)) return 0;
  if (v >= static_cast<double>(std::numeric_limits<std::int32_t>::max())) {
    return std::numeric_limits<std::int32_t>::max();
  }
  if (v <= static_cast<double>(std::numeric_limits<std::int32_t>::min())) {
    return std::numeric_limits<std::int32_t>::min();
  }
  return static_cast<std::int32_t>(v);
}

namespace {

int ClampedPosition(long long position) {
  return static_cast<int>(std::clamp<long long>(position, std::numeric_limits<int>::min(),
                                                std::numeric_limits<int>::max()));
}

// One pass of the regulation loop; returns the factor of the pass and whether
// it settled. Moves the track bar as the pass demands.
double RegulationPass(const ComplexBuffer& data, TrackBar& trackBar, bool aar, bool& settled) {
  const double factor = AmplitudeFactor(trackBar);
  settled = true;
  double peak = 0;
  double sum = 0;
  for (int i = 0; i < TraceBins; ++i) {
    const std::int32_t v = BinValue(data[i].re, factor);
    peak = std::max(peak, static_cast<double>(v));
    sum += std::min(v, 255);
  }
  if (!aar) return factor;

  const int before = trackBar.Position();
  if (sum < 256) {
    // Too little trace to judge by: the next drawing starts from a fixed
    // position (4 of 1..10); this one is drawn as it is.
    trackBar.SetPosition(
        ClampedPosition((static_cast<long long>(trackBar.Max()) - trackBar.Min()) / 5 * 4));
    return factor;
  }
  if (peak > 511) {
    trackBar.SetPosition(
        ClampedPosition(static_cast<long long>(trackBar.Position()) + (peak > 8191 ? 5 : 1)));
    settled = false;
  }
  if (peak < 63) {
    trackBar.SetPosition(ClampedPosition(static_cast<long long>(trackBar.Position()) - 1));
    settled = false;
  }
  // At an end of the range the requested step changes nothing and the next
  // pass would find the same values again: this pass is the last.
  if (!settled && trackBar.Position() == before) settled = true;
  return factor;
}

}  // namespace

double Grafik(Plot& plot, int channel, const ComplexBuffer& spectrum1, const ComplexBuffer& spectrum2,
              ComplexBuffer& workData, TrackBar& trackBar, bool aar) {
  if (channel == 1) {
    workData = spectrum1;
    plot.TraceColor = Channel1Color;
  } else if (channel == 2) {
    workData = spectrum2;
    plot.TraceColor = Channel2Color;
  } else {
    return 0;
  }
  // The trace goes into the picture, under the markers.
  LiftMarkers(plot);

  double factor = 1;
  bool settled = false;
  while (!settled) factor = RegulationPass(workData, trackBar, aar, settled);

  Canvas& canvas = plot.Image1;
  const long long height = canvas.Height();
  canvas.SetPenColor(plot.TraceColor);
  if (canvas.Width() != PlotWidth || canvas.Height() != PlotHeight) {
    // A grown plot: the bins spread over its span, the values over its
    // height (50 units still one grid row of Height / 6).
    const ViewSpan& span = plot.Span;
    const double scale = height / static_cast<double>(PlotHeight);
    for (int i = 0; i < TraceBins; ++i) {
      const double v = std::min(BinValue(workData[i].re, factor), 255);
      const double y = std::clamp(std::nearbyint(height - 2 - v * scale), -1e9, 1e9);
      const int x = span.ColumnOf(i * plot.BinWidth);
      if (i == 0) {
        canvas.MoveTo(x, static_cast<int>(y));
      } else {
        canvas.LineTo(x, static_cast<int>(y));
      }
    }
    return factor;
  }
  for (int i = 0; i < TraceBins; ++i) {
    const long long v = std::min(BinValue(workData[i].re, factor), 255);
    // Far below the picture (large negative differences) only the direction
    // of the line matters; keep the coordinate in range.
    const int y = static_cast<int>(std::min<long long>(height - v - 2, 1LL << 30));
    if (i == 0) {
      canvas.MoveTo(0, y);
    } else {
      canvas.LineTo(2 * i, y);
    }
  }
  return factor;
}

}  // namespace kalvaro

#include "display/reference_traces.h"

#include <cmath>

#include "display/view_span.h"

namespace kalvaro {

std::optional<double> ReferenceTrace::DbfsAt(double hz) const {
  if (!(BinWidth > 0)) return std::nullopt;
  const long long k = std::llround(hz / BinWidth) - FirstBin;
  if (k < 0 || k >= static_cast<long long>(Magnitude.size())) return std::nullopt;
  return Dbfs(Magnitude[static_cast<std::size_t>(k)]);
}

TColor MutedColor(TColor colour) {
  // Halfway to white.
  TColor out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    const TColor c = (colour >> shift) & 0xFF;
    out |= (((c + 0xFF + 1) / 2) & 0xFF) << shift;
  }
  return out;
}

void DrawReferences(Plot& plot, const std::vector<ReferenceTrace>& references) {
  std::vector<double> levels;
  for (const ReferenceTrace& r : references) {
    if (!r.Shown || r.Magnitude.empty()) continue;
    levels.resize(r.Magnitude.size());
    for (std::size_t k = 0; k < r.Magnitude.size(); ++k) levels[k] = Dbfs(r.Magnitude[k]);
    SpanDbGrafik(plot, plot.Span, levels, r.Colour, true, r.BinWidth, r.FirstBin);
  }
}

}  // namespace kalvaro

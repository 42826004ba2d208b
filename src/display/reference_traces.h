// Reference traces: spectra kept to compare the live ones against (before and
// after a change on the bench), drawn in a muted dashed style under the live
// traces of the dB view.
#pragma once

#include <QString>
#include <optional>
#include <vector>

#include "display/plot.h"

namespace kalvaro {

inline constexpr int MaxReferences = 4;

struct ReferenceTrace {
  QString Name;                  // "14:03:12 ch1" or "before.csv ch1"
  double BinWidth = 1.0;         // Hz per bin of its spectrum
  int FirstBin = 0;              // the bin of Magnitude[0]
  std::vector<double> Magnitude; // 1 is a full-scale sine
  TColor Colour = 0;             // muted: drawn under the live traces
  bool Shown = true;

  // Its level at a frequency: the bin nearest to it; nothing outside its bins.
  std::optional<double> DbfsAt(double hz) const;
};

// A lighter shade of a trace colour, for its references.
TColor MutedColor(TColor colour);

// The shown references over the picture, dashed in their colours, under
// whatever is drawn next.
void DrawReferences(Plot& plot, const std::vector<ReferenceTrace>& references);

}  // namespace kalvaro

#include "display/plot.h"

#include <utility>

#include "display/frequency_label.h"

namespace kalvaro {

Plot::Plot() : Plot(SystemDecimalSeparator()) {}

Plot::Plot(QString decimalSeparator)
    : DecimalSeparator(decimalSeparator.isEmpty() ? QStringLiteral(".")
                                                  : std::move(decimalSeparator)) {}

void LiftMarkers(Plot& plot) {
  if (!plot.Overlay.Shown) return;
  plot.Image1.RestorePixels(plot.Overlay.Beneath);
  plot.Overlay.Shown = false;
}

}  // namespace kalvaro

/*
 * Sets up a plot with its decimal separator, and puts back the pixels that drawn markers cover.
 */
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
  if (plot.Overlay.BeneathOf == plot.Image1.Image().size()) {
    for (const SavedArea& saved : plot.Overlay.Beneath) {
      plot.Image1.RestorePixels(saved.Area, saved.Pixels);
    }
  }
  // Cleared even when nothing was restored, so that a later call cannot patch in stale pixels.
  plot.Overlay.Shown = false;
}

}  // namespace kalvaro

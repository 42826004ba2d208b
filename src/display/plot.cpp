#include "display/plot.h"

#include <algorithm>
#include <utility>

#include "display/frequency_label.h"

namespace kalvaro {

Plot::Plot() : Plot(SystemDecimalSeparator()) {}

Plot::Plot(QString decimalSeparator)
    : DecimalSeparator(decimalSeparator.isEmpty() ? QStringLiteral(".")
                                                  : std::move(decimalSeparator)) {}

void WriteLabel(Plot& plot, int x, int y, const QString& text) {
  Canvas& canvas = plot.Image1;
  canvas.TextOut(x, y, text);
  const QRect box(x, y, canvas.TextWidth(text), canvas.TextHeight());
  const auto same = [&](const PlotText& t) { return t.Box == box && t.Text == text; };
  if (std::find_if(plot.Texts.begin(), plot.Texts.end(), same) != plot.Texts.end()) return;
  plot.LabelBoxes.push_back(box);
  plot.Texts.push_back({box, text, canvas.FontColor(), static_cast<int>(plot.Texts.size())});
}

void WriteLabelsOnTop(Plot& plot) {
  LiftMarkers(plot);
  Canvas& canvas = plot.Image1;
  canvas.SetBrushColor(BackgroundColor);
  for (const PlotText& t : plot.Texts) {
    canvas.SetFontColor(t.Colour);
    canvas.TextOut(t.Box.left(), t.Box.top(), t.Text);
  }
}

void LiftMarkers(Plot& plot) {
  if (!plot.Overlay.Shown) return;
  if (plot.Overlay.BeneathOf == plot.Image1.Image().size()) {
    for (const SavedArea& saved : plot.Overlay.Beneath) {
      plot.Image1.RestorePixels(saved.Area, saved.Pixels);
    }
  }
  plot.Overlay.Shown = false;
}

}  // namespace kalvaro

/*
 * Writes the plot's fixed labels and keeps a record of them, so that later labels can avoid them
 * and they can be written again over a changed picture. LabelPlace reads the record that
 * WriteLabel fills, so labels must be written in order of precedence. LiftMarkers undoes what
 * ShowMarkers drew, from the pixels saved there.
 */
#include "display/plot.h"

#include <algorithm>
#include <utility>

#include "display/frequency_label.h"
#include "display/label_layout.h"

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
  // A repeat at the same place is drawn but not recorded, so redraws don't grow the lists.
  if (std::find_if(plot.Texts.begin(), plot.Texts.end(), same) != plot.Texts.end()) return;
  plot.LabelBoxes.push_back(box);
  // Numbered from 0 up; ShowMarkers gives its own texts negative numbers.
  plot.Texts.push_back({box, text, canvas.FontColor(), static_cast<int>(plot.Texts.size())});
}

QPoint LabelPlace(const Plot& plot, QPoint preferred, const QString& text) {
  const Canvas& canvas = plot.Image1;
  const QSize size(canvas.TextWidth(text), canvas.TextHeight());
  LabelScene scene;
  scene.Area = QRect(0, 0, canvas.Width(), canvas.Height());
  // The same text written before is this label itself, drawn again.
  for (const PlotText& t : plot.Texts) {
    if (t.Text != text) scene.Fixed.push_back(t.Box);
  }
  LabelRequest r;
  // Its first candidate, straight above this anchor, is the preferred place.
  r.Anchor = QPoint(preferred.x() + size.width() / 2, preferred.y() + size.height());
  r.Forms = {size};
  const QRect box = PlaceLabelSet(scene, {r})[0].Box;
  // With no free place the label stays at `preferred`, even if it overlaps another.
  return box.isValid() ? box.topLeft() : preferred;
}

void WriteLabelsOnTop(Plot& plot) {
  // Lifted first: restoring the saved pixels afterwards would wipe out the labels written here.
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
  // After a resize the saved pixels belong to another picture and are not put back.
  if (plot.Overlay.BeneathOf == plot.Image1.Image().size()) {
    // Any order works: all areas were saved before the overlay's first pixel was drawn, so
    // overlapping ones agree.
    for (const SavedArea& saved : plot.Overlay.Beneath) {
      plot.Image1.RestorePixels(saved.Area, saved.Pixels);
    }
  }
  plot.Overlay.Shown = false;
}

}  // namespace kalvaro

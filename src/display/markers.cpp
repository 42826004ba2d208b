#include "display/markers.h"

#include "display/frequency_label.h"

namespace kalvaro {
namespace {

// From the bottom edge up to row 31: the top rows belong to the labels.
void MarkerLine(Canvas& canvas, int x, TColor colour) {
  canvas.SetPenColor(colour);
  canvas.MoveTo(x, canvas.Height());
  canvas.LineTo(x, 30);
}

}  // namespace

void Image1MouseDown(Plot& plot, MouseButton button, int x) {
  int* stored = nullptr;
  TColor colour = 0;
  switch (button) {
    case MouseButton::Left:
      stored = &plot.Markers.MarkerLeftX;
      colour = LeftMarkerColor;
      break;
    case MouseButton::Right:
      stored = &plot.Markers.MarkerRightX;
      colour = RightMarkerColor;
      break;
    case MouseButton::Middle:
      return;
  }
  if (*stored != 0) {
    MarkerLine(plot.Image1, *stored, BackgroundColor);
    FrequenzMarke(plot, *stored, BackgroundColor);
  }
  *stored = x;
  MarkerLine(plot.Image1, x, colour);
  FrequenzMarke(plot, x, colour);
}

void FrequenzMarke(Plot& plot, int x, TColor colour) {
  const double f = (x * plot.BinWidth) / 2;
  plot.Image1.SetFontColor(colour);
  plot.Image1.TextOut(x, 0, FrequencyLabel(f, 3, plot.DecimalSeparator).View());
}

}  // namespace kalvaro

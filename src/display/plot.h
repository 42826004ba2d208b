// Everything the plot keeps between drawings: the picture, the frequency scale,
// the trace colour and the marker positions. Its owner (the window, or a
// headless export tool) hands it to the drawing functions.
#pragma once

#include <QString>

#include "display/canvas.h"
#include "display/colors.h"

namespace kalvaro {

// Column of each button's marker; 0 means the button has none to remove.
struct MarkerState {
  int MarkerLeftX = 0;
  int MarkerRightX = 0;
};

struct Plot {
  // The decimal separator is read once, from the user's locale.
  Plot();
  explicit Plot(QString decimalSeparator);

  Canvas Image1;
  // Hz per FFT bin; pixel column x stands for x * BinWidth / 2 Hz.
  double BinWidth = 1.0;
  TColor TraceColor = Channel1Color;
  MarkerState Markers;
  QString DecimalSeparator;
};

}  // namespace kalvaro

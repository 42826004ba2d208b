// The scales of one picture of the plot: the frequency range across its
// columns, the level range down its rows and the plot's size. Grid, traces,
// markers, hit tests and labels all convert through one such object, made
// afresh for each picture (view_span.h draws with it).
#pragma once

#include "display/canvas.h"

namespace kalvaro {

// The dB grid's rows (the levels of a picture are six rows of dB/div).
inline constexpr int DbGridRows = 6;

// Bins of the 2048-point sound analysis: the plot's own span ends at bin 256,
// the oscilloscope's Nyquist frequency is bin 1024.
inline constexpr double StandardStopBin = 256;
inline constexpr double NyquistBin = 1024;
// A zoom never narrows the span below this many bins.
inline constexpr double NarrowestSpanBins = 4;

struct ViewSpan {
  // Frequency at column 0 and at the last column (Width - 1), in Hz.
  double StartHz = 0;
  double StopHz = 1;
  int Width = PlotWidth;
  int Height = PlotHeight;
  // The level at the top edge (two rows above row 0, as the grid's rows lie)
  // and on the bottom line (Height - 2), in dBFS.
  double TopDb = 0;
  double BottomDb = -60;
  // A linear level axis (levels in volts): the magnitudes, of full scale, at
  // the top edge and on the bottom line, whose levels TopDb and BottomDb are.
  bool Linear = false;
  double TopMagnitude = 1;
  double BottomMagnitude = 0;

  // Bins `startBin`..`stopBin` of `binWidth` Hz over a plot of w x h pixels;
  // six grid rows of `dbPerDivision`.
  static ViewSpan OfBins(double startBin, double stopBin, double binWidth, int w, int h,
                         int dbPerDivision = 10);

  double HzPerColumn() const { return (StopHz - StartHz) / (Width - 1); }
  // The column of a frequency, fractional; and the nearest column (a tie to
  // the even one).
  double XOf(double hz) const { return (hz - StartHz) / HzPerColumn(); }
  int ColumnOf(double hz) const;
  // The frequency a column stands for.
  double HzAt(double x) const { return StartHz + x * HzPerColumn(); }
  // The row of a level: the nearest (a tie to the even one), kept within
  // row 0 and the bottom line.
  int RowOf(double dbfs) const;
  // The level a row stands for.
  double LevelAt(double y) const;
  bool Contains(double hz) const { return hz >= StartHz && hz <= StopHz; }
};

}  // namespace kalvaro

// Everything the plot keeps between drawings: the picture, the frequency scale,
// the trace colour and the marker positions. Its owner (the window, or a
// headless export tool) hands it to the drawing functions.
#pragma once

#include <QImage>
#include <QString>
#include <QRect>
#include <array>
#include <functional>
#include <vector>

#include "display/canvas.h"
#include "display/colors.h"
#include "display/span_scale.h"

namespace kalvaro {

// Column of each button's marker; LeftSet and RightSet tell whether the
// button has one (column 0 included).
struct MarkerState {
  int MarkerLeftX = 0;
  int MarkerRightX = 0;
  bool LeftSet = false;
  bool RightSet = false;
};

// A text written into the picture or over it: its cell (text width x font
// height), the text, its colour, and the label it belongs to (a marker's two
// lines are one label).
struct PlotText {
  QRect Box;
  QString Text;
  TColor Colour = LabelColor;
  int Label = 0;
};

// A label tied to a point of the picture that lies over it with the markers:
// a harmonic's, at its peak. Its short form is written where the whole text
// finds no room.
struct PeakLabel {
  int X = 0;
  int PeakRow = 0;
  QString Text;
  QString Short;
  TColor Colour = LabelColor;
};

// The pixels of one area of the picture, kept while something is drawn over it.
struct SavedArea {
  QRect Area;
  QImage Pixels;
};

// The markers lie over the picture: Beneath keeps the picture under them (the
// columns of their lines and the rows of their labels, the only places they
// draw on), so that moving or removing a marker restores exactly what it
// covered without copying the whole picture twice a redraw.
struct MarkerOverlay {
  std::vector<SavedArea> Beneath;
  // The picture's size when Beneath was taken: a picture since resized is
  // drawn anew, never patched from it.
  QSize BeneathOf;
  // Image1 shows Beneath with the markers over it.
  bool Shown = false;
  // The text under each marker's frequency (its level, for instance); empty:
  // the frequency alone. Index 0 is the left marker, 1 the right one.
  std::array<QString, 2> Readout;
  // The frequency text of each marker; empty: the column's frequency with 3
  // significant digits.
  std::array<QString, 2> Frequency;
  // Where the marker labels were written last (empty: no label).
  std::array<QRect, 2> Boxes;
  // The labels at peaks (the harmonics'), placed with the markers' as one set.
  std::vector<PeakLabel> Peaks;
  // Every text the overlay wrote last, and where the peak labels went (an
  // empty box: left out for want of room).
  std::vector<PlotText> Texts;
  std::vector<QRect> PeakBoxes;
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
  MarkerOverlay Overlay;
  QString DecimalSeparator;
  // What the picture shows: the span of the last grid drawn (the plot's own
  // span of bins 0..256 until then).
  ViewSpan Span = ViewSpan::OfBins(0, StandardStopBin, 1.0, PlotWidth, PlotHeight);
  // The boxes of the labels the grid and notices wrote into the picture:
  // marker labels keep clear of them.
  std::vector<QRect> LabelBoxes;
  // The texts of those labels (grid, level labels, notices), as written.
  std::vector<PlotText> Texts;
  // How the dB view's level labels name a level in dBFS (none: "-10 dBFS"),
  // and a mark written once, after the top label ("uncal."); the labels as
  // drawn last, bottom to top.
  std::function<QString(double dbfs)> LevelText;
  QString LevelMark;
  std::vector<QString> LevelLabels;
};

// Writes a text into the picture (under the markers) with the canvas'
// colours, and keeps its box and text among the picture's labels (once).
void WriteLabel(Plot& plot, int x, int y, const QString& text);

// Where a label of the picture (a level label) goes: at `preferred` when that
// keeps clear of the labels written so far, else at the nearest place that
// does (PlaceLabelSet's candidates around it).
QPoint LabelPlace(const Plot& plot, QPoint preferred, const QString& text);

// Writes the picture's labels again over whatever was drawn since (the
// traces), so that no line runs through them.
void WriteLabelsOnTop(Plot& plot);

// Takes the markers off the picture: Image1 shows again what lies beneath
// them. The markers stay set; ShowMarkers draws them again.
void LiftMarkers(Plot& plot);

}  // namespace kalvaro

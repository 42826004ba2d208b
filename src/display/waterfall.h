// The waterfall: how a spectrum changes from record to record. Each record
// adds one line of colours, newest at the top, over the span of the plot
// above it, each column holding the highest level of its bins as the plot
// does; the colours come from a perceptual map (dark blue to yellow) over a
// range of levels. The lines are kept in a ring, so adding one moves no
// pixels; drawing puts the newest line first.
#pragma once

#include <QImage>
#include <QRgb>
#include <QString>
#include <span>
#include <vector>

class QPainter;

namespace kalvaro {

// The colour of a level at `t` along the map (0: the bottom of the range,
// 1: its top; clamped), viridis-like: dark blue, teal, green, yellow. Its
// lightness rises with `t`.
QRgb WaterfallColour(double t);

struct WaterfallRange {
  double TopDb = 0;       // the map's top colour from this level up
  double BottomDb = -80;  // its bottom colour from this level down
};

// The bins each column of a line holds, counted from bin floor(firstBin):
// First[c]..Last[c] (the nearest bin where a column is narrower than a bin).
// The same for every line of one span and bin width, so a caller drawing
// many lines makes it once.
struct WaterfallColumnBins {
  std::vector<int> First;
  std::vector<int> Last;
};
WaterfallColumnBins ColumnBinsOf(int columns, double firstBin, double lastBin);

class Waterfall {
 public:
  // `columns` pixels wide; the last `capacity` lines kept.
  Waterfall(int columns, int capacity);

  // Adds the newest line: `levels` holds a level (dB) per bin from bin
  // floor(firstBin) on; the line spans bins firstBin..lastBin (fractional: a
  // zoomed span), column c the highest level of the bins whose centres lie in
  // it (the nearest bin where a column is narrower than a bin). `label` names
  // the record (its time).
  void AddLine(std::span<const double> levels, double firstBin, double lastBin,
               const WaterfallRange& range, const QString& label);
  // The same with the columns' bins made beforehand (ColumnBinsOf with this
  // waterfall's Columns()).
  void AddLine(std::span<const double> levels, const WaterfallColumnBins& bins,
               const WaterfallRange& range, const QString& label);

  int Columns() const { return columns_; }
  int Capacity() const { return capacity_; }
  // Lines kept: at most the capacity.
  int Lines() const { return count_; }
  // Line `age` (0: the newest): its colours, one a column, and its label.
  const QRgb* Line(int age) const;
  const QString& Label(int age) const;
  // The lines as a picture, newest at the top, each `rowsPerLine` pixels high.
  QImage Picture(int rowsPerLine = 1) const;
  void Clear();

 private:
  int Slot(int age) const { return (head_ - age + capacity_) % capacity_; }

  int columns_;
  int capacity_;
  int head_ = -1;  // slot of the newest line
  int count_ = 0;
  QImage lines_;  // capacity x columns, a line a row, in ring order
  std::vector<QString> labels_;
  WaterfallColumnBins bins_;  // AddLine's, reused
};

// A whole picture of a waterfall for a file: the lines in the plot area,
// the frequency axis below it, the records' labels at the left and the
// colour scale with its levels at the right. The layout is fixed so that a
// reader finds the lines: the plot area starts at (Left, Top), each line
// `RowsPerLine` pixels high, `Columns` wide.
struct WaterfallPngLayout {
  static constexpr int Left = 150;
  static constexpr int Top = 10;
  static constexpr int Columns = 512;
  static constexpr int ScaleWidth = 90;
  static constexpr int Bottom = 40;
  int RowsPerLine = 1;
};

// Draws `waterfall` as WaterfallPngLayout places it; `firstHz`..`lastHz` is
// the span of its columns.
QImage WaterfallPicture(const Waterfall& waterfall, double firstHz, double lastHz,
                        const WaterfallRange& range, const QString& title);

// The rows a line takes in WaterfallPicture for `lines` lines: a taller
// picture for few lines, at least one row a line.
int WaterfallRowsPerLine(int lines);

}  // namespace kalvaro

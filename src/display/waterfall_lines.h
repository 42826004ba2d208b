// The headless waterfall: lines of levels, each named by its record, drawn as
// one picture with its axis and colour scale. kalvaro-export --waterfall draws
// its files with it, kalvaro-capture --waterfall its run.
#pragma once

#include <QImage>
#include <QString>
#include <chrono>
#include <vector>

namespace kalvaro {

// One record's line: the dBFS of its sound spectrum over a span of bins.
struct WaterfallLine {
  QString Name;
  double FirstBin = 0;
  double LastBin = 0;
  double FirstHz = 0;
  double LastHz = 0;
  std::vector<double> Levels;  // dBFS, a bin each from FirstBin
};

// The lines as one waterfall picture (WaterfallPngLayout): the first line
// given at the bottom, the last at the top, over 0 to -60 dBFS (the dB view's
// axis). The frequency axis is the last line's; a line of another span (another
// timebase) is drawn by its bins all the same, and its label says so.
// `lines` must not be empty.
QImage WaterfallImage(const std::vector<WaterfallLine>& lines);

// A line's time label: the local time `at`, "14:02:31.208".
QString LineTimeText(std::chrono::system_clock::time_point at);

}  // namespace kalvaro

/*
 * Draws the grid, level axis and spectrum traces for a freely chosen stretch of frequency, and
 * words the notices about content lying above what is shown. SpanGitter or SpanDbGitter comes
 * first: it sizes and clears the canvas and stores bin width and span in the plot. SpanDbGrafik
 * then adds traces, and FinishDbLabels reads the stored values to write labels over them. A span
 * that is exactly the standard picture is handed on to Gitter and DbGrafik. The notice functions
 * draw nothing and return text, empty when there is nothing to report.
 */
#include "display/view_span.h"

#include <QCoreApplication>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

#include "display/db_grid.h"
#include "display/frequency_label.h"
#include "display/grid.h"
#include "display/plot.h"

namespace kalvaro {
namespace {

// Grid labels keep this many pixels clear before the next line's label.
constexpr int LabelGap = 8;
// Label digits: enough for any multiple of a grid step; trailing zeros go.
constexpr int GridLabelDigits = 9;

}  // namespace

// Estimates the bins half a column to either side, then lets ColumnOf decide on each, so the
// answer agrees with the drawing. With the start at 0 and 0.25 bins per column, column 4 tries
// bins 0 to 2. Without a match the range comes back empty, with First one above Last.
BinRange BinsOfColumn(const ViewSpan& span, int column, double binWidth) {
  const double start = span.StartHz / binWidth;
  const double perColumn = span.HzPerColumn() / binWidth;
  BinRange r;
  const double lo = std::clamp(std::floor(start + (column - 0.5) * perColumn), -1e9, 1e9);
  const double hi = std::clamp(std::ceil(start + (column + 0.5) * perColumn), -1e9, 1e9);
  r.First = static_cast<int>(hi) + 1;
  for (int k = static_cast<int>(lo); k <= static_cast<int>(hi); ++k) {
    if (span.ColumnOf(k * binWidth) != column) continue;
    r.First = std::min(r.First, k);
    r.Last = k;
  }
  if (r.Last < r.First) r = {static_cast<int>(hi) + 1, static_cast<int>(hi)};
  return r;
}

// The comparison is exact, so StopHz must have been computed as this same product; a span off by a
// rounding error counts as a free one.
bool IsStandardPicture(const ViewSpan& span, double binWidth) {
  return span.Width == PlotWidth && span.Height == PlotHeight && span.StartHz == 0 &&
         span.StopHz == StandardStopBin * binWidth;
}

namespace {

// Takes the smallest 1, 2 or 5 times a power of ten that leaves room for a label, the 5 pixels it
// stands right of its line, and the gap. A 47 pixel label at 10 Hz per column needs 600 Hz: 100,
// 200 and 500 fail, 1000 is returned.
double StepForLabels(const ViewSpan& span, int labelWidth) {
  const double needed = (labelWidth + 5 + LabelGap) * span.HzPerColumn();
  // The negated test also catches NaN, for which the loop below would never end; a step of 0 would
  // be divided by in the callers.
  if (!(needed > 0) || !std::isfinite(needed)) return 1;
  double decade = std::pow(10.0, std::floor(std::log10(needed)));
  for (;;) {
    for (const double m : {1.0, 2.0, 5.0}) {
      if (m * decade >= needed) return m * decade;
    }
    decade *= 10;
  }
}

}  // namespace

double SpanGridStep(const ViewSpan& span, const Canvas& canvas, const QString& decimalSeparator) {
  // The step depends on the widest label, which depends on the step: a few
  // rounds settle it.
  int labelWidth = canvas.TextWidth(u"0 Hz");
  double step = StepForLabels(span, labelWidth);
  // The width only grows from round to round, so the step cannot swing between two values; the
  // limit of 200 labels bounds the measuring when the first step is very fine.
  for (int round = 0; round < 4; ++round) {
    int widest = 0;
    const long long first = static_cast<long long>(std::ceil(span.StartHz / step));
    const long long last = static_cast<long long>(std::floor(span.StopHz / step));
    for (long long i = first; i <= last && i - first < 200; ++i) {
      widest = std::max(
          widest,
          canvas.TextWidth(FrequencyLabel(i * step, GridLabelDigits, decimalSeparator).View()));
    }
    if (widest <= labelWidth) break;
    labelWidth = widest;
    step = StepForLabels(span, labelWidth);
  }
  return step;
}

namespace {

// The grid's vertical lines and labels over the span; the caller has
// cleared the picture.
void SpanFrequencyGrid(Plot& plot, const ViewSpan& span) {
  Canvas& canvas = plot.Image1;
  const double step = SpanGridStep(span, canvas, plot.DecimalSeparator);
  canvas.SetPenColor(GridColor);
  canvas.SetPenStyle(PenStyle::Dot);
  canvas.SetFontColor(LabelColor);
  // Only multiples of the step inside the span get a line: 150 to 1000 Hz at a step of 200 gives 1
  // to 5, that is 200 to 1000 Hz.
  const long long first = static_cast<long long>(std::ceil(span.StartHz / step));
  const long long last = static_cast<long long>(std::floor(span.StopHz / step));
  for (long long i = first; i <= last && i - first < 1000; ++i) {
    const double hz = i * step;
    const int x = span.ColumnOf(hz);
    canvas.MoveTo(x, 0);
    canvas.LineTo(x, span.Height);
    const LabelText label = FrequencyLabel(hz, GridLabelDigits, plot.DecimalSeparator);
    const int w = canvas.TextWidth(label.View());
    // A label that would run out of the picture is left out.
    if (x + 5 + w > span.Width) continue;
    WriteLabel(plot, x + 5, 15, label.ToQString());
  }
  // The lowest line lies 2 rows above the bottom edge, where Grafik draws the value 0. A height of
  // 600 gives rows 598, 498, 398, 298, 198 and 98.
  for (int i = 0; i <= 5; ++i) {
    const int y = static_cast<int>(std::nearbyint(span.Height - (span.Height / 6.0) * i)) - 2;
    canvas.MoveTo(0, y);
    canvas.LineTo(span.Width, y);
  }
  canvas.SetPenStyle(PenStyle::Solid);
}

}  // namespace

void SpanGitter(Plot& plot, std::uint8_t timebaseCode, const ViewSpan& span) {
  Canvas& canvas = plot.Image1;
  canvas.Resize(span.Width, span.Height);
  // Must be set before the check below, which compares the span with this timebase's bin width.
  plot.BinWidth = BinWidthForCode(timebaseCode);
  if (IsStandardPicture(span, plot.BinWidth)) {
    Gitter(plot, timebaseCode);
    plot.Span = span;
    return;
  }
  canvas.SetBrushColor(BackgroundColor);
  canvas.FillRect(0, 0, canvas.Width(), canvas.Height());
  // These records describe the pixels just painted over, so they go before the new grid writes its
  // labels.
  plot.Overlay.Shown = false;
  plot.LabelBoxes.clear();
  plot.Texts.clear();
  plot.Overlay.Peaks.clear();
  plot.Span = span;
  SpanFrequencyGrid(plot, span);
}

void SpanDbGitter(Plot& plot, std::uint8_t timebaseCode, const ViewSpan& span,
                  int dbPerDivision) {
  SpanGitter(plot, timebaseCode, span);
  // The span's own level axis: 0 dBFS at the top and `dbPerDivision` a row,
  // unless the level axis was zoomed or moved.
  if (span.Linear) {
    DrawLinearLevelLabels(plot, span.TopMagnitude, span.BottomMagnitude);
  } else {
    // The step is rounded to whole decibels, 12.5 becoming 13. A range that gives less than 0.5 a
    // row, a negative or a non-finite step falls back to dbPerDivision.
    const double rows = (span.TopDb - span.BottomDb) / DbGridRows;
    const int perRow = std::isfinite(rows) ? static_cast<int>(std::lround(rows)) : 0;
    DrawLevelLabels(plot, span.TopDb, perRow > 0 ? perRow : dbPerDivision);
  }
  plot.Span = span;
}

// Entry i of levels is bin firstBin + i, each `binWidth` wide; a width of 0 or less means the
// plot's own. The shortcut to DbGrafik needs a solid line from bin 0 on the standard axes, since
// it is passed none of these settings.
void SpanDbGrafik(Plot& plot, const ViewSpan& span, std::span<const double> levels,
                  TColor colour, bool dashed, double binWidth, int firstBin) {
  const double bw = binWidth > 0 ? binWidth : plot.BinWidth;
  if (!dashed && bw == plot.BinWidth && firstBin == 0 && IsStandardPicture(span, plot.BinWidth) &&
      span.TopDb == 0 && !span.Linear) {
    DbGrafik(plot, levels.first(std::min<std::size_t>(levels.size(), PlotBins)), colour,
             static_cast<int>(std::lround(-span.BottomDb / DbGridRows)));
    return;
  }
  LiftMarkers(plot);
  Canvas& canvas = plot.Image1;
  plot.TraceColor = colour;
  canvas.SetPenColor(colour);
  canvas.SetPenStyle(dashed ? PenStyle::Dash : PenStyle::Solid);
  const int count = static_cast<int>(levels.size());
  // An empty list must leave here, because the clamps below would get an upper bound of -1 under a
  // lower bound of 0.
  if (count == 0 || !(bw > 0)) {
    canvas.SetPenStyle(PenStyle::Solid);
    return;
  }
  const double binsPerColumn = span.HzPerColumn() / bw;
  // The bins in view and one beyond each edge, so the line runs to the edges;
  // as indices into levels.
  const int first = std::clamp(
      static_cast<int>(std::clamp(std::floor(span.StartHz / bw), -1e9, 1e9)) - 1 - firstBin, 0,
      count - 1);
  // With firstBin 90, a span from bin 100.4 to 200.2 gives indices 9 to 112. The inner clamps keep
  // the conversion to int in range, the outer ones keep the index inside levels.
  const int last = std::clamp(
      static_cast<int>(std::clamp(std::ceil(span.StopHz / bw), -1e9, 1e9)) + 1 - firstBin, 0,
      count - 1);
  const auto columnOf = [&](int i) {
    return static_cast<int>(std::clamp(std::nearbyint(span.XOf((firstBin + i) * bw)), -1e6, 1e6));
  };
  if (binsPerColumn <= 1) {
    // Fewer bins than columns: a line from bin to bin.
    for (int i = first; i <= last; ++i) {
      const int x = columnOf(i);
      const int y = span.RowOf(levels[i]);
      if (i == first) {
        canvas.MoveTo(x, y);
      } else {
        canvas.LineTo(x, y);
      }
    }
    // The last point itself (a line leaves out its end point).
    canvas.LineTo(canvas.PenX() + 1, canvas.PenY());
    canvas.SetPenStyle(PenStyle::Solid);
    return;
  }
  // More bins than columns: each column from the highest to the lowest level
  // of its bins, joined to the column before it.
  canvas.SetPenStyle(PenStyle::Solid);
  // No clamped column equals -2, so the first bin opens a new column, and flush ignores this
  // starting value.
  int column = -2;
  int top = 0;
  int bottom = 0;
  int prevTop = 0;
  int prevBottom = 0;
  bool havePrev = false;
  auto flush = [&] {
    // Columns -1 and Width gather the bins outside the view; they are neither drawn nor joined to.
    if (column < 0 || column >= span.Width) return;
    int t = top;
    int b = bottom;
    // Rows count downward. After a column of rows 40 to 60, one of 80 to 90 is drawn from 60, and
    // one of 10 to 20 is drawn down to 40.
    if (havePrev) {
      // No gap between neighbouring columns.
      if (t > prevBottom) t = prevBottom;
      if (b < prevTop) b = prevTop;
    }
    // The column's own range is kept, not the extended one, so that an extension does not spread
    // to the next column.
    prevTop = top;
    prevBottom = bottom;
    havePrev = true;
    // The strokes are vertical, so dashes are made by leaving out whole groups of columns. This
    // comes after the range is stored, so the next drawn column still joins correctly.
    if (dashed && (column / Canvas::DashOn) % 2 == 1) return;
    canvas.MoveTo(column, t);
    canvas.LineTo(column, b + 1);
  };
  for (int i = first; i <= last; ++i) {
    const int x = std::clamp(columnOf(i), -1, span.Width);
    const int y = span.RowOf(levels[i]);
    if (x != column) {
      flush();
      column = x;
      top = bottom = y;
    } else {
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  // No further bin follows to push out the last column.
  flush();
}

void FinishDbLabels(Plot& plot, bool levelMoved) {
  if (levelMoved || !IsStandardPicture(plot.Span, plot.BinWidth)) {
    DrawLevelLabelsOnTop(plot, plot.Span);
  }
  WriteLabelsOnTop(plot);
}

void DrawLevelLabelsOnTop(Plot& plot, const ViewSpan& span) {
  LiftMarkers(plot);
  Canvas& canvas = plot.Image1;
  canvas.SetBrushColor(BackgroundColor);
  canvas.SetFontColor(LabelColor);
  QString top = PlotLevelText(plot, span.TopDb);
  if (!plot.LevelMark.isEmpty()) top += " " + plot.LevelMark;
  const QString bottom = PlotLevelText(plot, span.BottomDb);
  // Stored bottom first, the reverse of the drawing order below.
  plot.LevelLabels = {bottom, top};
  const int h = canvas.TextHeight();
  // Both labels end 4 pixels from the right edge: in a width of 800, a 60 pixel text starts at
  // 736. LabelPlace has the last word on the position.
  const QRect boxes[] = {
      {span.Width - 4 - canvas.TextWidth(top), 0, canvas.TextWidth(top), h},
      {span.Width - 4 - canvas.TextWidth(bottom), span.Height - 2 - h, canvas.TextWidth(bottom), h}};
  const QString* texts[] = {&top, &bottom};
  for (int i = 0; i < 2; ++i) {
    const QPoint at = LabelPlace(plot, boxes[i].topLeft(), *texts[i]);
    WriteLabel(plot, at.x(), at.y(), *texts[i]);
  }
}

}  // namespace kalvaro

namespace kalvaro {

// Looks for the highest local peak above the span's end and reports it only if it is strong in
// itself, or above a floor and not too far below the strongest bin in the span.
QString AboveSpanNotice(const SoundSpectrum& s, const ViewSpan& span, double binWidth,
                        const QString& decimalSeparator,
                        const std::function<QString(double dbfs)>& levelText) {
  const int stop = static_cast<int>(std::floor(span.StopHz / binWidth));
  if (stop == PlotBins && span.StartHz == 0) {
    return AboveBandNotice(s, binWidth, decimalSeparator, levelText);
  }
  if (stop >= SoundBins - 1) return {};
  const auto& m = s.Magnitude;
  const int dc = InfoOf(s.Window).MainLobeBins;
  // The window's main lobe around bin 0 is skipped, so a constant offset does not raise the level
  // the peak is compared with.
  const int start = std::max(dc + 1, static_cast<int>(std::ceil(span.StartHz / binWidth)));
  double inSpan = 0;
  for (int k = start; k <= stop; ++k) inSpan = std::max(inSpan, m[k]);
  int best = -1;
  for (int k = stop + 1; k < SoundBins; ++k) {
    // The first bin is compared with its neighbour inside the span, so a slope falling out of the
    // span is no peak. The last bin has no right neighbour to test.
    const bool peak = m[k] >= m[k - 1] && (k == SoundBins - 1 || m[k] >= m[k + 1]);
    if (peak && (best < 0 || m[k] > m[best])) best = k;
  }
  if (best < 0) return {};
  const double level = Dbfs(m[best]);
  const bool strong = level >= AboveSpanStrongDbfs ||
                      (level >= AboveSpanFloorDbfs && level >= Dbfs(inSpan) - AboveSpanRelativeDb);
  if (!strong) return {};
  // The decision used the plain bin; the refined peak only supplies the frequency and level in the
  // text.
  const RefinedPeak peak = RefinePeak(s, best);
  // In the language of the window's texts, when it has chosen one.
  return QCoreApplication::translate("kalvaro::Display", "above the span: %1 %2")
      .arg(FrequencyLabel(peak.Bin * binWidth, 3, decimalSeparator).ToQString(),
           levelText ? levelText(Dbfs(peak.Magnitude))
                     : DbfsText(Dbfs(peak.Magnitude), decimalSeparator));
}

}  // namespace kalvaro

namespace kalvaro {

QString FoldedContentNotice(const SoundSpectrum& s, double binWidth,
                            const QString& decimalSeparator,
                            const std::function<QString(double dbfs)>& level) {
  const QString notice = AboveBandNotice(s, binWidth, decimalSeparator, level);
  const std::optional<RefinedPeak> above = StrongContentAboveSpan(s);
  if (notice.isEmpty() || !above) return notice;
  // The linear view samples every fourth point: its band of 256 bins repeats
  // every 512 bins, mirrored at its top.
  double folded = std::fmod(above->Bin, 2.0 * PlotBins);
  // With 256 bins in the band, bin 700 leaves 188 and stays there, while bin 900 leaves 388 and is
  // mirrored to 124.
  if (folded > PlotBins) folded = 2.0 * PlotBins - folded;
  // Both texts go into one arg call, so a percent sign with a digit inside the notice is not taken
  // for a placeholder.
  return QCoreApplication::translate("kalvaro::Display", "%1, drawn at %2")
      .arg(notice, FrequencyLabel(folded * binWidth, 3, decimalSeparator).ToQString());
}

}  // namespace kalvaro

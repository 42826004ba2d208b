/*
 * Draws the plot on a decibel scale: level labels on the grid's horizontal lines, traces turned
 * into pixel rows, and a notice at the bottom left. The grid comes first, because Gitter wipes the
 * picture and resets the span, the label boxes and the brush that the labels are written with.
 * Labels, traces and notices then go on top. With 0 dBFS at the top edge, DbRow and the labels
 * agree, so a level's trace meets the line that bears its name.
 */
#include "display/db_grid.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>
#include <functional>
#include <limits>

#include "display/frequency_label.h"
#include "display/grid.h"
#include "display/number_text.h"
#include "display/trace.h"

namespace kalvaro {

QString LevelAxisText(double dbfs) {
  return QString::number(dbfs) + " dBFS";
}

int DbRow(double dbfs, int dbPerDivision, int height) {
  const int bottom = height - 2;
  // NaN would pass through the clamp and has no int value, so it is caught here. Minus infinity
  // needs no such case: the clamp puts it on the bottom line.
  if (std::isnan(dbfs) || dbPerDivision <= 0) return bottom;
  const double rows = -dbfs / dbPerDivision;  // grid rows below the top edge
  // The -2 is the offset Gitter gives its lines. At height 300 and 10 dB per row, -20 dBFS gives
  // -2 + 2 * 50 = 98, the line i = 4.
  const double y = std::nearbyint(-2.0 + rows * (height / static_cast<double>(DbGridRows)));
  return static_cast<int>(std::clamp(y, 0.0, static_cast<double>(bottom)));
}

void DbGitter(Plot& plot, std::uint8_t timebaseCode, int dbPerDivision) {
  Gitter(plot, timebaseCode);
  DrawLevelLabels(plot, dbPerDivision);
}

void DrawLevelLabels(Plot& plot, int dbPerDivision) {
  DrawLevelLabels(plot, 0, dbPerDivision);
}

namespace {

// A label above the right end of each horizontal line but the top edge, the
// level of line i (0: the bottom line) from `levelOf`.
void DrawLineLabels(Plot& plot, const std::function<double(int i)>& levelOf) {
  Canvas& canvas = plot.Image1;
  const int height = canvas.Height();
  canvas.SetFontColor(LabelColor);
  plot.LevelLabels.clear();
  for (int i = 0; i <= 5; ++i) {
    // Must stay the same formula as Gitter's horizontal lines, or the labels drift off them.
    const int y = static_cast<int>(std::nearbyint(height - (height / 6.0) * i)) - 2;
    QString text = PlotLevelText(plot, levelOf(i));
    // The mark joins the text before it is measured, so the right alignment allows for it.
    if (i == 5 && !plot.LevelMark.isEmpty()) text += " " + plot.LevelMark;
    plot.LevelLabels.push_back(text);
    const int w = canvas.TextWidth(text);
    const QPoint at = LabelPlace(plot, QPoint(canvas.Width() - 4 - w, y - canvas.TextHeight()), text);
    WriteLabel(plot, at.x(), at.y(), text);
  }
}

}  // namespace

void DrawLevelLabels(Plot& plot, double topDb, int dbPerDivision) {
  plot.Span.TopDb = topDb;
  // Gitter replaces the whole Span, so these levels have to be set after it.
  plot.Span.BottomDb = topDb - DbGridRows * static_cast<double>(dbPerDivision);
  DrawLineLabels(plot, [&](int i) {
    return topDb - (DbGridRows - i) * static_cast<double>(dbPerDivision);
  });
}

void DrawLinearLevelLabels(Plot& plot, double top, double bottom) {
  DrawLineLabels(plot, [&](int i) {
    const double m = bottom + (top - bottom) * i / DbGridRows;
    return m > 0 ? 20 * std::log10(m) : -std::numeric_limits<double>::infinity();
  });
}

void DbGrafik(Plot& plot, std::span<const double> levels, TColor colour, int dbPerDivision) {
  LiftMarkers(plot);
  Canvas& canvas = plot.Image1;
  plot.TraceColor = colour;
  canvas.SetPenColor(colour);
  const int bins = static_cast<int>(std::min<std::size_t>(levels.size(), TraceBins));
  for (int k = 0; k < bins; ++k) {
    const int y = DbRow(levels[k], dbPerDivision, canvas.Height());
    if (k == 0) {
      canvas.MoveTo(0, y);
    } else {
      // LineTo leaves out its end point, which the next segment paints as its start. The pen style
      // is not set here: the trace relies on the solid pen Gitter leaves.
      canvas.LineTo(2 * k, y);
    }
  }
}

QString AboveBandNotice(const SoundSpectrum& spectrum, double binWidth,
                        const QString& decimalSeparator,
                        const std::function<QString(double dbfs)>& level) {
  const std::optional<RefinedPeak> above = StrongContentAboveSpan(spectrum);
  if (!above) return {};
  // In the language of the window's texts, when it has chosen one.
  return QCoreApplication::translate("kalvaro::Display", "above the band: %1 %2")
      .arg(FrequencyLabel(above->Bin * binWidth, 3, decimalSeparator).ToQString(),
           level ? level(Dbfs(above->Magnitude))
                 : DbfsText(Dbfs(above->Magnitude), decimalSeparator));
}

void DrawPlotNotice(Plot& plot, const QString& text) {
  if (text.isEmpty()) return;
  LiftMarkers(plot);
  Canvas& canvas = plot.Image1;
  canvas.SetBrushColor(BackgroundColor);
  canvas.SetFontColor(LabelColor);
  // Moved only where it would meet a label already there (a level label).
  const QPoint at = LabelPlace(plot, QPoint(5, canvas.Height() - 3 - canvas.TextHeight()), text);
  WriteLabel(plot, at.x(), at.y(), text);
}

QString PlotLevelText(const Plot& plot, double dbfs) {
  return plot.LevelText ? plot.LevelText(dbfs) : LevelAxisText(dbfs);
}

QString DbfsText(double dbfs, const QString& decimalSeparator) {
  // Written as a negated comparison so that NaN also gives this text.
  if (!(dbfs >= -199.0)) return QStringLiteral("-inf dBFS");
  return NumberText(dbfs, 1, "dBFS", decimalSeparator);
}

}  // namespace kalvaro

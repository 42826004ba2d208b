/*
 * Paints a spectrum report onto a paged device from top to bottom: title and heading are measured
 * as they are drawn, and their bottom edges place what follows. PrintReport works in the device's
 * dots, but has DrawReportPlot render the plot into an off-screen image, which it then stretches
 * over the plot's rectangle. DrawReportPlot turns bins and levels into pixels through two local
 * functions, x and y, and derives margins, pens and labels from the width of its area, so the
 * proportions hold at different resolutions. No state is kept between calls.
 */
#include "app/report.h"

#include <QCoreApplication>
#include <QFontDatabase>
#include <QImage>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>

#include "display/db_grid.h"
#include "display/frequency_label.h"

namespace kalvaro {
namespace {

// The plot is drawn as an image at the device's resolution, up to this much:
// a printer's dots, without a picture of some hundred megabytes for a PDF
// writer of 1200 dpi.
constexpr int MaxPlotDpi = 600;

// Looks the text up at run time. The context here has to match the one in the QT_TRANSLATE_NOOP
// marks, or the lookup finds nothing and the source text is shown.
QString Tr(const char* text) {
  return QCoreApplication::translate("kalvaro::Report", text);
}

// A step of 1, 2 or 5 times a power of ten that cuts `range` into about
// `parts` parts.
double NiceStep(double range, int parts) {
  // The logarithm below needs a positive range; a step of 1 also keeps the caller's loop
  // advancing.
  if (range <= 0) return 1;
  const double raw = range / parts;
  // For a range of 2400 in 10 parts, raw is 240 and power 100; 1 and 2 times 100 are too small, so
  // the step is 500. The step is not below raw, so there may be fewer parts than asked for.
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  for (const double m : {1.0, 2.0, 5.0}) {
    if (m * power >= raw) return m * power;
  }
  // Reached when raw lies above 5 times power: 70 gives 100.
  return 10 * power;
}

QFont Font(double points, bool bold = false, bool fixed = false) {
  QFont font = fixed ? QFontDatabase::systemFont(QFontDatabase::FixedFont)
                     : QFont(QStringLiteral("DejaVu Sans"));
  font.setPointSizeF(points);
  font.setBold(bold);
  // No ligatures: a reader's search and a copy of the text find "file", not
  // its "fi" ligature.
  font.setStyleStrategy(QFont::PreferNoShaping);
  return font;
}

// The largest font size up to `points` at which `text` fits into `area`.
double FittingSize(QPainter& painter, const QRect& area, const QString& text, double points) {
  // Tries sizes half a point apart and leaves the painter's font changed, so callers set the font
  // again with the result. The size of 4 that ends the loop is returned unmeasured: text too long
  // even for that runs out of the area.
  for (; points > 4; points -= 0.5) {
    painter.setFont(Font(points, false, true));
    const QRect needed = painter.boundingRect(area, Qt::AlignLeft | Qt::AlignTop, text);
    if (needed.height() <= area.height() && needed.width() <= area.width()) break;
  }
  return points;
}

}  // namespace

void DrawReportPlot(QPainter& painter, const QRect& area, const ReportContent& content) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillRect(area, Qt::white);
  const double unit = area.width() / 700.0;  // about a screen pixel of the plot
  QFont labels = Font(8);
  // A pixel size replaces the point size, so labels grow with the area and not with the device's
  // dpi: an area 1400 pixels wide has a unit of 2 and labels of 22 pixels. Qt accepts no pixel
  // size of 0, hence the minimum.
  labels.setPixelSize(std::max(1, static_cast<int>(std::lround(11 * unit))));
  painter.setFont(labels);
  const QFontMetricsF metrics(labels);

  // Leaves a line of text above the plot for the marker labels and one below for the frequencies.
  const QRectF plot = QRectF(area).adjusted(4 * unit, metrics.height() + 6 * unit, -4 * unit,
                                            -(metrics.height() + 6 * unit));
  std::size_t bins = 0;
  for (const ReportTrace& t : content.Traces) bins = std::max(bins, t.Values.size());
  // At least 2, since x divides by count - 1; this covers content without traces or with a single
  // bin.
  const int count = std::max<int>(2, static_cast<int>(bins));
  const double firstHz = content.FirstBin * content.BinWidth;
  const double lastHz = (content.FirstBin + count - 1) * content.BinWidth;
  const auto x = [&](double bin) { return plot.left() + bin / (count - 1) * plot.width(); };

  QPen grid(QColor(0xC0, 0xC0, 0xC0), std::max(1.0, unit));
  grid.setStyle(Qt::DotLine);
  // Frequency lines with their labels below the plot.
  const double step = NiceStep(lastHz - firstHz, 10);
  // Starts at the first multiple of the step inside the span: from 120 Hz with a step of 50, at
  // 150. The small tolerance keeps a line on the last bin when the repeated addition overshoots it
  // by a rounding error.
  for (double f = std::ceil(firstHz / step) * step; f <= lastHz + step * 1e-9; f += step) {
    // x counts bins from the span's first one: 300 Hz at 10 Hz a bin, with FirstBin 20, is
    // position 10.
    const double px = x(f / content.BinWidth - content.FirstBin);
    painter.setPen(grid);
    painter.drawLine(QPointF(px, plot.top()), QPointF(px, plot.bottom()));
    painter.setPen(Qt::black);
    const QString text = FrequencyLabel(f, 5).ToQString();
    const double w = metrics.horizontalAdvance(text);
    // Centred on its line, but pushed inward at the ends so that it stays within the area.
    // std::clamp requires the label to be no wider than the area.
    const double left = std::clamp(px - w / 2, double(area.left()), area.right() - w);
    painter.drawText(QPointF(left, plot.bottom() + 3 * unit + metrics.ascent()), text);
  }
  // Level lines: the dB view's rows below 0 dBFS; the linear view in fifths
  // of its highest value.
  const int rows = content.Db ? DbGridRows : 5;
  double top = 0;
  double bottom = -DbGridRows * content.DbPerDivision;
  if (!content.Db) {
    double highest = 0;
    for (const ReportTrace& t : content.Traces) {
      for (double v : t.Values) highest = std::max(highest, v);
    }
    // Without a positive value the scale ends at 1, because y divides by top - bottom.
    top = highest > 0 ? highest : 1;
    bottom = 0;
  }
  for (int r = 0; r <= rows; ++r) {
    const double py = plot.top() + plot.height() * r / rows;
    painter.setPen(grid);
    painter.drawLine(QPointF(plot.left(), py), QPointF(plot.right(), py));
    // The two outermost lines get no label. With 10 dB a division, row 2 reads "-20 dBFS".
    if (content.Db && r > 0 && r < rows) {
      painter.setPen(Qt::black);
      const QString text = QString("%1 dBFS").arg(-r * content.DbPerDivision);
      painter.drawText(
          QPointF(plot.right() - metrics.horizontalAdvance(text) - 2 * unit, py - 2 * unit), text);
    }
  }
  painter.setPen(QPen(Qt::gray, std::max(1.0, unit)));
  painter.drawRect(plot);

  // Values beyond the scale are drawn on its edge. On a scale from -100 to 0, a level of -25 lies
  // a quarter of the height below the top.
  const auto y = [&](double v) {
    const double clamped = std::clamp(v, bottom, top);
    return plot.bottom() - (clamped - bottom) / (top - bottom) * plot.height();
  };
  painter.setClipRect(plot);
  for (const ReportTrace& t : content.Traces) {
    // The path starts at the first value, so an empty trace has to be skipped.
    if (t.Values.empty()) continue;
    QPainterPath path;
    path.moveTo(x(0), y(t.Values[0]));
    for (std::size_t k = 1; k < t.Values.size(); ++k) {
      path.lineTo(x(static_cast<double>(k)), y(t.Values[k]));
    }
    painter.setPen(QPen(t.Colour, 1.2 * unit));
    painter.drawPath(path);
  }
  // The marker labels stand above the plot, where the clip would hide them. Marker lines are
  // therefore unclipped too, and x does not limit them: their bins have to lie in the span.
  painter.setClipping(false);
  for (const ReportMarker& m : content.Markers) {
    const double px = x(m.Bin - content.FirstBin);
    painter.setPen(QPen(m.Colour, unit));
    painter.drawLine(QPointF(px, plot.top()), QPointF(px, plot.bottom()));
    const double w = metrics.horizontalAdvance(m.Label);
    const double left = std::clamp(px - w / 2, double(area.left()), area.right() - w);
    painter.drawText(QPointF(left, area.top() + 2 * unit + metrics.ascent()), m.Label);
  }
  painter.restore();
}

bool PrintReport(QPagedPaintDevice& device, const ReportContent& content) {
  // Set before painting begins, so that the width and height read below are those of the turned
  // page.
  device.setPageOrientation(QPageLayout::Landscape);
  QPainter painter;
  if (!painter.begin(&device)) return false;
  const QRect page(0, 0, device.width(), device.height());
  const double dpi = device.logicalDpiY();
  const int gap = static_cast<int>(dpi / 8);

  // The heading.
  painter.setPen(Qt::black);
  painter.setFont(Font(16, true));
  const QString title = Tr(ReportTitle);
  QRect used = painter.boundingRect(page, Qt::AlignLeft | Qt::AlignTop, title);
  painter.drawText(page, Qt::AlignLeft | Qt::AlignTop, title);
  QStringList heading;
  heading << Tr(QT_TRANSLATE_NOOP("kalvaro::Report", "Date: %1"))
                 .arg(content.When.toString("yyyy-MM-dd HH:mm:ss"))
          << Tr(QT_TRANSLATE_NOOP("kalvaro::Report", "Source: %1")).arg(content.Source);
  heading += content.Settings;
  painter.setFont(Font(9));
  // Only the top edge and width matter here: the height reaches past the page, and headingUsed
  // gives what the lines really take.
  const QRect headingArea(page.left(), used.bottom() + gap / 2, page.width(), page.height());
  const QRect headingUsed =
      painter.boundingRect(headingArea, Qt::AlignLeft | Qt::AlignTop, heading.join('\n'));
  painter.drawText(headingArea, Qt::AlignLeft | Qt::AlignTop, heading.join('\n'));

  // The plot on the left, about 1.7 times as wide as high, as on the screen.
  const int top = headingUsed.bottom() + gap;
  const int plotWidth = page.width() * 62 / 100;
  // A long heading lowers the top, and the plot then becomes flatter instead of running off the
  // page. A width of 6200 would otherwise give a height of 3625.
  const int plotHeight = std::min(page.bottom() - top, plotWidth * 300 / 513);
  const QRect plotArea(page.left(), top, plotWidth, plotHeight);
  const double imageDpi = std::min<double>(device.logicalDpiX(), MaxPlotDpi);
  // At 1200 dpi the scale is 0.5: a plot 6000 dots wide becomes an image of 3000 pixels.
  const double scale = imageDpi / device.logicalDpiX();
  QImage image(QSize(std::max(1, static_cast<int>(plotArea.width() * scale)),
                     std::max(1, static_cast<int>(plotArea.height() * scale))),
               QImage::Format_RGB32);
  image.setDotsPerMeterX(static_cast<int>(std::lround(imageDpi / 0.0254)));
  image.setDotsPerMeterY(static_cast<int>(std::lround(imageDpi / 0.0254)));
  {
    // The inner block ends this painter before the image is drawn on the page.
    QPainter plotPainter(&image);
    DrawReportPlot(plotPainter, image.rect(), content);
  }
  // Lossless: the lines stay sharp in a PDF, where the default would be JPEG.
  painter.setRenderHint(QPainter::LosslessImageRendering);
  painter.drawImage(plotArea, image);

  // The marker table under the plot, the measurements to its right.
  QString markers =
      content.MarkerTable.isEmpty()
          ? Tr(QT_TRANSLATE_NOOP("kalvaro::Report", "Markers: none"))
          : Tr(QT_TRANSLATE_NOOP("kalvaro::Report", "Markers:")) + "\n" +
                content.MarkerTable.join('\n');
  painter.setFont(Font(9, false, true));
  const QRect markerArea(page.left(), plotArea.bottom() + gap, plotWidth,
                         page.bottom() - plotArea.bottom() - gap);
  // Measured and drawn in the same fixed-width font, starting from 9 points; a long table shrinks
  // to the space left under the plot.
  painter.setFont(Font(FittingSize(painter, markerArea, markers, 9), false, true));
  painter.drawText(markerArea, Qt::AlignLeft | Qt::AlignTop, markers);

  const QString figures =
      content.Measurements.isEmpty()
          ? Tr(QT_TRANSLATE_NOOP("kalvaro::Report", "Measurements: none shown"))
          : content.Measurements;
  // This column starts level with the plot and runs to the foot of the page, beside the marker
  // table.
  const QRect figureArea(plotArea.right() + gap, top, page.right() - plotArea.right() - gap,
                         page.bottom() - top);
  painter.setFont(Font(FittingSize(painter, figureArea, figures, 8), false, true));
  painter.drawText(figureArea, Qt::AlignLeft | Qt::AlignTop, figures);
  // Ending the painter completes the output, so its result is part of the answer to the caller.
  return painter.end();
}

}  // namespace kalvaro

/*
 * Reports are laid out on a paged device, a printer or a PDF writer, in that device's pixels.
 * PrintReports keeps one painter over all pages and has PaintReport draw each report: heading,
 * plot with legend, then the running text, which flows through a list of free rectangles and on to
 * new pages. The plot is first drawn into an image by DrawReportPlot, which takes its sizes from
 * the image's width rather than from points. A waterfall and a time view follow on pages of their
 * own. A page that cannot be begun ends the job, and false travels up to the caller, where
 * ReportPdf turns it into an empty result.
 */
#include "display/report_page.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QLocale>
#include <QPdfWriter>
#include <QFontDatabase>
#include <QImage>
#include <QPagedPaintDevice>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <cmath>
#include <limits>

#include "display/db_grid.h"
#include "display/frequency_label.h"
#include "display/label_layout.h"

namespace kalvaro {
namespace {

// The plot is drawn as an image at the device's resolution, up to this much:
// a printer's dots, without a picture of some hundred megabytes for a PDF
// writer of 1200 dpi.
constexpr int MaxPlotDpi = 600;

// Callers mark their literals with QT_TRANSLATE_NOOP, since Qt's extraction tool cannot see a text
// that arrives here as a pointer.
QString Tr(const char* text) {
  return QCoreApplication::translate("kalvaro::Report", text);
}

// Sizes are in points, so a text prints equally large at any resolution; DrawReportPlot overrides
// this with a pixel size for its image.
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

// Points as the device's pixels.
double Pixels(const QPaintDevice& device, double points) {
  // A point is 1/72 inch: 9 points at 300 dpi are 37.5 pixels.
  return points * device.logicalDpiY() / 72.0;
}

// A line of the report's running text: a heading (bold) or a line of a table
// (fixed pitch, so that its columns stay aligned).
struct FlowLine {
  QString Text;
  bool Heading = false;
};

// `text` cut into pieces no wider than `width` (at the last blank that lets
// the piece fit, or anywhere in a word longer than the width); the pieces
// after the first are indented.
QStringList Wrapped(const QString& text, const QFontMetricsF& metrics, double width) {
  QStringList pieces;
  QString rest = text;
  const QString indent = QStringLiteral("    ");
  while (metrics.horizontalAdvance(rest) > width && rest.size() > indent.size() + 1) {
    // Starts one short of the whole text, which is known to be too wide, and shrinks until the
    // piece fits, down to one character.
    int cut = static_cast<int>(rest.size()) - 1;
    while (cut > 1 && metrics.horizontalAdvance(rest.left(cut)) > width) --cut;
    // The search runs backwards and includes position `cut` itself, as the piece ends before the
    // blank. "alpha beta gamma" with room for 12 characters is cut at 10, into "alpha beta" and an
    // indented "gamma".
    const int blank = static_cast<int>(rest.lastIndexOf(' ', cut));
    // A blank within the first five characters is passed over: in a continued piece those are the
    // indent, and cutting there would leave a piece without text.
    if (blank > indent.size() && !rest.left(blank).trimmed().isEmpty()) cut = blank;
    pieces << rest.left(cut);
    // The indent becomes part of the rest, so its width is counted when the next piece is
    // measured.
    rest = indent + rest.mid(cut).trimmed();
  }
  // A text that fits comes back unchanged; an empty one gives one empty piece, which PaintReport
  // sets as a blank line.
  pieces << rest;
  return pieces;
}

}  // namespace

// Strokes, gaps and letters all scale with `unit`, so the picture looks the same at any
// resolution: an area 2100 pixels wide has a unit of 3 and letters of 33 pixels. The painter's
// state is restored at the end.
void DrawReportPlot(QPainter& painter, const QRect& area, const ReportContent& content) {
  painter.save();
  painter.setRenderHint(QPainter::Antialiasing);
  painter.fillRect(area, Qt::white);
  const double unit = area.width() / 700.0;  // about a screen pixel of the plot
  QFont labels = Font(8);
  labels.setPixelSize(std::max(1, static_cast<int>(std::lround(11 * unit))));
  painter.setFont(labels);
  const QFontMetricsF metrics(labels);

  // The strip above the plot takes marker labels, the one below it the frequency labels.
  const QRectF plot = QRectF(area).adjusted(4 * unit, metrics.height() + 6 * unit, -4 * unit,
                                            -(metrics.height() + 6 * unit));
  std::size_t bins = 0;
  for (const ReportTrace& t : content.Traces) bins = std::max(bins, t.Values.size());
  // The longest trace sets the axis. At least 2, because x divides by count - 1.
  const int count = std::max<int>(2, static_cast<int>(bins));
  const double firstHz = content.FirstBin * content.BinWidth;
  const double lastHz = (content.FirstBin + count - 1) * content.BinWidth;
  // `bin` counts from the first bin shown, so callers holding an absolute bin subtract FirstBin.
  // With 513 bins, 256 falls on the middle of the plot.
  const auto x = [&](double bin) { return plot.left() + bin / (count - 1) * plot.width(); };

  QPen grid(QColor(0xC0, 0xC0, 0xC0), std::max(1.0, unit));
  grid.setStyle(Qt::DotLine);
  // Frequency lines with their labels below the plot.
  const double step = NiceStep(lastHz - firstHz, 10);
  // Starts at the first multiple of the step inside the span. The small allowance at the end keeps
  // the last line when the repeated additions have rounded slightly past lastHz.
  for (double f = std::ceil(firstHz / step) * step; f <= lastHz + step * 1e-9; f += step) {
    const double px = x(f / content.BinWidth - content.FirstBin);
    painter.setPen(grid);
    painter.drawLine(QPointF(px, plot.top()), QPointF(px, plot.bottom()));
    painter.setPen(Qt::black);
    const QString text = FrequencyLabel(f, 5).ToQString();
    const double w = metrics.horizontalAdvance(text);
    // Labels at the ends are pushed inwards to stay inside the image, so they are no longer
    // centred on their lines.
    const double left = std::clamp(px - w / 2, double(area.left()), area.right() - w);
    painter.drawText(QPointF(left, plot.bottom() + 3 * unit + metrics.ascent()), text);
  }
  // Level lines: the dB view's rows below 0 dBFS; the linear view in fifths
  // of its highest value.
  const int rows = content.Db ? DbGridRows : 5;
  double top = content.TopDb;
  double bottom = content.TopDb - DbGridRows * content.DbPerDivision;
  if (!content.Db) {
    // One scale serves every trace. Values below zero do not extend it; the axis starts at 0.
    double highest = 0;
    for (const ReportTrace& t : content.Traces) {
      for (double v : t.Values) highest = std::max(highest, v);
    }
    // With nothing above zero the top becomes 1, as y divides by top - bottom.
    top = highest > 0 ? highest : 1;
    bottom = 0;
  }
  // A linear level axis: magnitudes (of full scale) from its top down by rows.
  const bool linear = content.Db && content.MagnitudePerDivision > 0;
  if (linear) {
    top = content.TopMagnitude;
    // A magnitude cannot be negative, so the axis ends at 0 even where the rows would reach
    // further down. ReportLevelLabels computes the same bounds, and the two must agree or the
    // labels name the wrong lines.
    bottom = std::max(0.0, content.TopMagnitude - DbGridRows * content.MagnitudePerDivision);
  }
  std::vector<QRect> levelBoxes;
  const QStringList levelTexts = ReportLevelLabels(content);
  for (int r = 0; r <= rows; ++r) {
    const double py = plot.top() + plot.height() * r / rows;
    painter.setPen(grid);
    painter.drawLine(QPointF(plot.left(), py), QPointF(plot.right(), py));
    // The top and bottom lines carry no label, and the linear view has none at all; that matches
    // the DbGridRows - 1 texts, where line r has text r - 1.
    if (content.Db && r > 0 && r < rows) {
      painter.setPen(Qt::black);
      const QString& text = levelTexts[r - 1];
      const QPointF at(plot.right() - metrics.horizontalAdvance(text) - 2 * unit, py - 2 * unit);
      painter.drawText(at, text);
      // drawText takes the baseline, the box its top edge, hence the ascent subtracted.
      levelBoxes.emplace_back(static_cast<int>(at.x()), static_cast<int>(at.y() - metrics.ascent()),
                              static_cast<int>(std::ceil(metrics.horizontalAdvance(text))),
                              static_cast<int>(std::ceil(metrics.height())));
    }
  }
  painter.setPen(QPen(Qt::gray, std::max(1.0, unit)));
  painter.drawRect(plot);

  const auto y = [&](double v) {
    // The axis is in magnitudes here, so the level is converted first: -20 dB becomes 0.1.
    if (linear) v = std::pow(10.0, v / 20);
    // Levels beyond the axis run along its edge instead of leaving the plot.
    const double clamped = std::clamp(v, bottom, top);
    return plot.bottom() - (clamped - bottom) / (top - bottom) * plot.height();
  };
  // Keeps the width of the strokes inside the frame where a trace runs along an edge.
  painter.setClipRect(plot);
  for (const ReportTrace& t : content.Traces) {
    if (t.Values.empty()) continue;
    QPainterPath path;
    path.moveTo(x(0), y(t.Values[0]));
    for (std::size_t k = 1; k < t.Values.size(); ++k) {
      path.lineTo(x(static_cast<double>(k)), y(t.Values[k]));
    }
    QPen pen(t.Colour, 1.2 * unit);
    if (t.Dashed) pen.setStyle(Qt::DashLine);
    painter.setPen(pen);
    painter.drawPath(path);
  }
  // Must come before the markers, whose labels may stand above the plot, where the clip would cut
  // them off.
  painter.setClipping(false);
  // The markers' labels as one set: over the plot beside their lines, and
  // further down inside it where they would meet, apart from each other and
  // from the level labels.
  LabelScene scene;
  // Ends at the plot's bottom, so the strip of frequency labels is no place for a marker's label.
  scene.Area = QRect(area.left(), area.top(), area.width(),
                     static_cast<int>(plot.bottom()) - area.top());
  scene.Fixed = levelBoxes;
  scene.GapX = std::max(1, static_cast<int>(std::lround(4 * unit)));
  scene.GapY = std::max(1, static_cast<int>(std::lround(unit)));
  std::vector<LabelRequest> requests;
  std::vector<int> columns;
  const int line = static_cast<int>(std::ceil(metrics.height()));
  for (const ReportMarker& m : content.Markers) {
    // Marker bins are absolute, while x counts from the first bin shown.
    const int px = static_cast<int>(std::lround(x(m.Bin - content.FirstBin)));
    columns.push_back(px);
    scene.Lines.push_back({px, static_cast<int>(plot.top()), static_cast<int>(plot.bottom())});
    LabelRequest r;
    r.Anchor = QPoint(px, area.top());
    r.Side = LabelSide::Top;
    r.Forms = {QSize(static_cast<int>(std::ceil(metrics.horizontalAdvance(m.Label))), line)};
    requests.push_back(r);
  }
  // All labels are placed in one call, so that each can take account of the others. The result is
  // read by index beside `columns` and content.Markers, so the three must keep the same order.
  const std::vector<PlacedLabel> placed = PlaceLabelSet(scene, requests);
  for (std::size_t i = 0; i < content.Markers.size(); ++i) {
    const ReportMarker& m = content.Markers[i];
    painter.setPen(QPen(m.Colour, unit));
    // The line, left out where it would run through a label.
    std::vector<std::pair<double, double>> gaps;
    // Every label counts here, not just the marker's own: a line also stops for a neighbour's
    // text.
    for (const PlacedLabel& p : placed) {
      if (p.Box.isValid() && columns[i] >= p.Box.left() - unit && columns[i] <= p.Box.right() + unit) {
        gaps.emplace_back(p.Box.top() - unit, p.Box.bottom() + unit);
      }
    }
    // Sorted by their tops, the gaps can be passed in one sweep downwards. From 0, gaps 10 to 20
    // and 15 to 30 leave a piece from 0 to 10 and then continue at 30, because `from` never moves
    // back up.
    std::sort(gaps.begin(), gaps.end());
    double from = plot.top();
    for (const auto& [top, bottom] : gaps) {
      if (top > from) painter.drawLine(QPointF(columns[i], from), QPointF(columns[i], std::min(top, plot.bottom())));
      from = std::max(from, bottom);
    }
    if (from < plot.bottom()) painter.drawLine(QPointF(columns[i], from), QPointF(columns[i], plot.bottom()));
    // A label that found no place has an invalid box; its marker line is drawn all the same.
    if (placed[i].Box.isValid()) {
      painter.drawText(QPointF(placed[i].Box.left(), placed[i].Box.top() + metrics.ascent()), m.Label);
    }
  }
  painter.restore();
}

namespace {

// One report from the page the painter is on: the heading, the plot and its
// legend, then the running text in the room left, continued on new pages.
bool PaintTimeView(QPainter& painter, QPagedPaintDevice& device, const ReportContent& content,
                   const QRect& page, int gap);
// Works down the page: each block is measured with boundingRect, and the next starts below what it
// really used. The painter must already be active on `device`. False means that a new page could
// not be begun.
bool PaintReport(QPainter& painter, QPagedPaintDevice& device, const ReportContent& content) {
  // The device's width and height cover the area inside the margins, so the page starts at 0, 0.
  const QRect page(0, 0, device.width(), device.height());
  const int gap = static_cast<int>(Pixels(device, 9));
  const QString title =
      content.Title.isEmpty() ? Tr(ReportTitle) : content.Title;

  // The heading.
  painter.setPen(Qt::black);
  painter.setFont(Font(16, true));
  const QRect titleUsed = painter.boundingRect(page, Qt::AlignLeft | Qt::AlignTop, title);
  painter.drawText(page, Qt::AlignLeft | Qt::AlignTop, title);
  QStringList heading;
  heading << Tr(QT_TRANSLATE_NOOP("kalvaro::Report", "Date: %1"))
                 .arg(content.When.toString("yyyy-MM-dd HH:mm:ss"))
          << Tr(QT_TRANSLATE_NOOP("kalvaro::Report", "Source: %1")).arg(content.Source);
  heading += content.Settings;
  painter.setFont(Font(ReportMinimumPoints));
  // The height only needs to be ample for wrapping; headingUsed tells how much was taken.
  const QRect headingArea(page.left(), titleUsed.bottom() + gap / 2, page.width(),
                          page.height());
  const QRect headingUsed = painter.boundingRect(
      headingArea, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, heading.join('\n'));
  painter.drawText(headingArea, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap,
                   heading.join('\n'));
  const int top = headingUsed.bottom() + gap;

  // Where the running text goes on this page, in order.
  std::vector<QRect> room;
  if (!content.Traces.empty()) {
    // The plot on the left, about 1.7 times as wide as high, as on the screen.
    const int plotWidth = page.width() * 62 / 100;
    // A width of 1000 gives a height of 584, less if the rest of the page is lower.
    const int plotHeight = std::min(page.bottom() - top, plotWidth * 300 / 513);
    const QRect plotArea(page.left(), top, plotWidth, plotHeight);
    const double imageDpi = std::min<double>(device.logicalDpiX(), MaxPlotDpi);
    // A 1200 dpi printer gets 600 dpi, a scale of 0.5 and a quarter of the pixels; a device of 300
    // dpi keeps its own resolution at scale 1.
    const double scale = imageDpi / device.logicalDpiX();
    QImage image(QSize(std::max(1, static_cast<int>(plotArea.width() * scale)),
                       std::max(1, static_cast<int>(plotArea.height() * scale))),
                 QImage::Format_RGB32);
    // An inch is 0.0254 m, so 600 dpi are 23622 dots per metre.
    image.setDotsPerMeterX(static_cast<int>(std::lround(imageDpi / 0.0254)));
    image.setDotsPerMeterY(static_cast<int>(std::lround(imageDpi / 0.0254)));
    {
      // This painter ends with the block, so the image is complete before it is drawn on the page.
      QPainter plotPainter(&image);
      DrawReportPlot(plotPainter, image.rect(), content);
    }
    // Lossless: the lines stay sharp in a PDF, where the default would be JPEG.
    painter.setRenderHint(QPainter::LosslessImageRendering);
    painter.drawImage(plotArea, image);

    // The legend beside the plot: a stroke of each trace's colour and its
    // name, then the notes (window, averaging).
    const int left = plotArea.right() + gap;
    int y = top;
    painter.setFont(Font(10, true));
    const QString legendTitle = Tr(QT_TRANSLATE_NOOP("kalvaro::Report", "Legend:"));
    painter.drawText(QRect(left, y, page.right() - left, page.height()),
                     Qt::AlignLeft | Qt::AlignTop, legendTitle);
    // Metrics are taken for the device; without it they would be for the screen's resolution and
    // the lines would overlap on a finer one.
    y += static_cast<int>(QFontMetricsF(painter.font(), &device).height());
    const QFont legendFont = Font(ReportMinimumPoints);
    const QFontMetricsF legendMetrics(legendFont, &device);
    const int stroke = static_cast<int>(Pixels(device, 24));
    for (const ReportTrace& t : content.Traces) {
      QPen pen(t.Colour, Pixels(device, 1.5));
      if (t.Dashed) pen.setStyle(Qt::DashLine);
      painter.setPen(pen);
      // Part of the way down to the baseline, so the stroke lies level with the letters: an ascent
      // of 40 puts it 26 pixels below the top.
      const double middle = y + legendMetrics.ascent() * 0.65;
      painter.drawLine(QPointF(left, middle), QPointF(left + stroke, middle));
      painter.setPen(Qt::black);
      painter.setFont(legendFont);
      const QRect nameArea(left + stroke + gap / 2, y, page.right() - left - stroke - gap / 2,
                           page.height());
      const QRect used = painter.boundingRect(
          nameArea, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, t.Name);
      painter.drawText(nameArea, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, t.Name);
      // A name may wrap over several lines, so the next entry starts below the rows it took.
      y = used.bottom() + 1;
    }
    painter.setFont(legendFont);
    for (const QString& note : content.LegendNotes) {
      const QRect area(left, y, page.right() - left, page.height());
      const QRect used =
          painter.boundingRect(area, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, note);
      painter.drawText(area, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, note);
      y = used.bottom() + 1;
    }
    // Text fills the space under the legend first, then the space below the plot. Either may come
    // out too small for a line; the text loop then passes over it.
    room.emplace_back(QPoint(left, y + gap), QPoint(page.right(), page.bottom()));
    room.emplace_back(QPoint(page.left(), plotArea.bottom() + gap),
                      QPoint(plotArea.right(), page.bottom()));
  } else {
    // Without traces there is no plot or legend, and the text gets two equal columns.
    const int half = (page.width() - gap) / 2;
    room.emplace_back(QPoint(page.left(), top), QPoint(page.left() + half, page.bottom()));
    room.emplace_back(QPoint(page.left() + half + gap, top), QPoint(page.right(), page.bottom()));
  }

  // The running text: the marker table, the measurements, the limits.
  std::vector<FlowLine> lines;
  if (content.MarkerTable.isEmpty()) {
    lines.push_back({Tr(QT_TRANSLATE_NOOP("kalvaro::Report", "Markers: none")), true});
  } else {
    lines.push_back({Tr(QT_TRANSLATE_NOOP("kalvaro::Report", "Markers:")), true});
    for (const QString& line : content.MarkerTable) lines.push_back({line, false});
  }
  lines.push_back({QString(), false});
  if (content.Measurements.isEmpty()) {
    lines.push_back({Tr(QT_TRANSLATE_NOOP("kalvaro::Report", "Measurements: none shown")), true});
  } else {
    // The measurements arrive as one text and are split, because each line is wrapped and placed
    // on its own.
    for (const QString& line : content.Measurements.split('\n')) lines.push_back({line, false});
  }
  if (!content.Limits.isEmpty()) {
    lines.push_back({QString(), false});
    lines.push_back({Tr(QT_TRANSLATE_NOOP("kalvaro::Report", "Limits:")), true});
    for (const QString& line : content.Limits) lines.push_back({line, false});
  }

  const QFont tableFont = Font(ReportMinimumPoints, false, true);
  const QFont headingFont = Font(10, true);
  const QFontMetricsF tableMetrics(tableFont, &device);
  // Headings advance by the table's line height too, so one check for room serves both fonts.
  const double lineHeight = tableMetrics.lineSpacing();
  std::size_t region = 0;
  double y = room.empty() ? 0 : room[0].top();
  // Moves to the next free rectangle, or begins a page once this one has none left. It changes
  // `region`, `y` and possibly `room`, and on a new page also the painter's font, which the caller
  // must set again.
  const auto nextRoom = [&]() -> bool {
    if (++region < room.size()) {
      y = room[region].top();
      return true;
    }
    // A new page: the title again, marked as continued, and two columns.
    if (!device.newPage()) return false;
    painter.setPen(Qt::black);
    painter.setFont(Font(10, true));
    const QString continued =
        Tr(QT_TRANSLATE_NOOP("kalvaro::Report", "%1 (continued)")).arg(title);
    const QRect used = painter.boundingRect(page, Qt::AlignLeft | Qt::AlignTop, continued);
    painter.drawText(page, Qt::AlignLeft | Qt::AlignTop, continued);
    const int half = (page.width() - gap) / 2;
    const int columnsTop = used.bottom() + gap;
    // The old rectangles belong to the finished page, so the list is replaced and `region` starts
    // again at 0.
    room = {QRect(QPoint(page.left(), columnsTop), QPoint(page.left() + half, page.bottom())),
            QRect(QPoint(page.left() + half + gap, columnsTop),
                  QPoint(page.right(), page.bottom()))};
    region = 0;
    y = room[0].top();
    return true;
  };
  painter.setPen(Qt::black);
  for (const FlowLine& line : lines) {
    const QFont& font = line.Heading ? headingFont : tableFont;
    painter.setFont(font);
    const QFontMetricsF metrics(font, &device);
    for (const QString& piece : Wrapped(line.Text, metrics, room[region].width())) {
      // A blank line at the top of a column is left out.
      if (piece.isEmpty() && y == room[region].top()) continue;
      // A loop, since the next rectangle may be too low or too narrow as well, for instance under
      // a long legend.
      while (y + lineHeight > room[region].bottom() || room[region].width() < gap) {
        if (!nextRoom()) return false;
        // nextRoom may have left the bold font of the continued title.
        painter.setFont(font);
      }
      // `y` is the top of the line, while drawText wants the baseline.
      painter.drawText(QPointF(room[region].left(), y + metrics.ascent()), piece);
      y += lineHeight;
    }
  }
  if (!content.Waterfall.isNull()) {
    // The waterfall on a page of its own, as large as the page allows.
    if (!device.newPage()) return false;
    painter.setPen(Qt::black);
    painter.setFont(Font(10, true));
    const QString heading = Tr(QT_TRANSLATE_NOOP("kalvaro::Report", "%1: waterfall")).arg(title);
    const QRect used = painter.boundingRect(page, Qt::AlignLeft | Qt::AlignTop, heading);
    painter.drawText(page, Qt::AlignLeft | Qt::AlignTop, heading);
    const QRect area(QPoint(page.left(), used.bottom() + gap), page.bottomRight());
    // The tighter side decides: 1920 x 1000 pixels in an area of 3000 x 1800 become 3000 x 1562.
    const QSize size = content.Waterfall.size().scaled(area.size(), Qt::KeepAspectRatio);
    painter.drawImage(QRect(area.topLeft(), size), content.Waterfall);
  }
  // TimeView is a callback that draws at a requested size; unset, the report ends here.
  if (content.TimeView) return PaintTimeView(painter, device, content, page, gap);
  return true;
}

// The time view on a page of its own, under its heading, across the page. Its
// picture's 11-pixel texts come out at 9.5 points: the picture has as many
// pixels as the page is wide in points times 11 / 9.5.
bool PaintTimeView(QPainter& painter, QPagedPaintDevice& device, const ReportContent& content,
                   const QRect& page, int gap) {
  if (!device.newPage()) return false;
  painter.setPen(Qt::black);
  painter.setFont(Font(10, true));
  const QString heading = Tr(QT_TRANSLATE_NOOP("kalvaro::Report", "Time view"));
  const QRect used = painter.boundingRect(page, Qt::AlignLeft | Qt::AlignTop, heading);
  painter.drawText(page, Qt::AlignLeft | Qt::AlignTop, heading);
  const double pointsWide = page.width() * 72.0 / device.logicalDpiX();
  // A page 760 points wide gives 880 pixels, and 11 of those printed across it measure 11 * 760 /
  // 880 = 9.5 points. Below 320 pixels the width no longer follows the page.
  const int width = std::max(320, static_cast<int>(pointsWide * 11 / 9.5));
  // Two fifths of the width, 352 for 880, unless the room under the heading, converted to picture
  // pixels, is lower. At least 1, so that the size asked for is never empty.
  const int height = std::max(1, std::min(width * 2 / 5,
                                          (page.bottom() - used.bottom() - gap) * width /
                                              std::max(1, page.width())));
  const QImage picture = content.TimeView(QSize(width, height));
  // No picture is not a failure: the page keeps its heading and the job goes on.
  if (picture.isNull()) return true;
  // The height follows the picture actually returned, so its proportions hold even if its size is
  // not the one asked for.
  const QRect area(page.left(), used.bottom() + gap, page.width(),
                   picture.height() * page.width() / picture.width());
  painter.setRenderHint(QPainter::LosslessImageRendering);
  painter.drawImage(area, picture);
  painter.setFont(Font(ReportMinimumPoints));
  painter.drawText(QRect(page.left(), area.bottom() + gap, page.width(), page.bottom() - area.bottom()),
                   Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, content.TimeViewNote);
  return true;
}

}  // namespace

// Texts for the inner grid lines, from the top down; the linear view gets an empty list. The
// bounds are worked out as in DrawReportPlot, which sets text r - 1 at line r.
QStringList ReportLevelLabels(const ReportContent& content) {
  QStringList texts;
  if (!content.Db) return texts;
  const bool linear = content.MagnitudePerDivision > 0;
  const double top = linear ? content.TopMagnitude : content.TopDb;
  const double bottom =
      linear ? std::max(0.0, content.TopMagnitude - DbGridRows * content.MagnitudePerDivision)
             : content.TopDb - DbGridRows * content.DbPerDivision;
  for (int r = 1; r < DbGridRows; ++r) {
    const double v = linear ? top - (top - bottom) * r / DbGridRows
                            : content.TopDb - r * content.DbPerDivision;
    // A magnitude of 0.5 gives -6.0 dBFS. At 0, where the axis may end, the logarithm has no value
    // and the level is minus infinity, which LevelText receives as well.
    const double dbfs = !linear ? v : v > 0 ? 20 * std::log10(v) : -std::numeric_limits<double>::infinity();
    if (content.LevelText) {
      texts << content.LevelText(dbfs);
    } else {
      // Rows in dB show only the digits they need ("-10 dBFS"); rows of a linear axis fall on
      // uneven levels and get one decimal.
      texts << (!linear   ? QString("%1 dBFS").arg(dbfs)
                : v > 0 ? QString("%1 dBFS").arg(dbfs, 0, 'f', 1)
                        : QStringLiteral("-inf dBFS"));
    }
  }
  return texts;
}

// The smallest of 1, 2, 5 or 10 times a power of ten that is not below range / parts, so no more
// than `parts` steps fit into the range. For 51200 and 10 the raw step is 5120: 5000 is too small,
// and the result is 10000.
double NiceStep(double range, int parts) {
  // An empty range has no logarithm to work with; 1 also keeps DrawReportPlot's loop over the
  // frequencies moving.
  if (range <= 0) return 1;
  const double raw = range / parts;
  const double power = std::pow(10.0, std::floor(std::log10(raw)));
  for (const double m : {1.0, 2.0, 5.0}) {
    if (m * power >= raw) return m * power;
  }
  return 10 * power;
}

QString TimePerDivisionText(double binWidth) {
  // A bin width of 97.65625 Hz gives 200 / 200000 = 0.001 s, which the loop turns into "1 ms/div".
  double seconds = 200.0 / (2048.0 * binWidth);
  const char* unit = "s";
  for (const char* smaller : {"ms", "\u00b5s", "ns"}) {
    // Not 1, because of the three digits: 0.9996 s prints as 1 s, whereas 999.6 ms would round to
    // "1e+03". What is still smaller after the last step stays in ns.
    if (seconds >= 0.9995) break;
    seconds *= 1000;
    unit = smaller;
  }
  return QLocale().toString(seconds, 'g', 3) + " " + QString::fromUtf8(unit) + "/div";
}

// Only the US system means Letter; a locale with British imperial units gets A4.
QPageSize LocalePageSize() {
  return QLocale().measurementSystem() == QLocale::ImperialUSSystem
             ? QPageSize(QPageSize::Letter)
             : QPageSize(QPageSize::A4);
}

bool PrintReports(QPagedPaintDevice& device, const std::vector<ReportContent>& contents) {
  // Set before the painter begins, so that the first page already has it and PaintReport measures
  // a landscape page.
  device.setPageOrientation(QPageLayout::Landscape);
  QPainter painter;
  if (!painter.begin(&device)) return false;
  bool first = true;
  for (const ReportContent& content : contents) {
    // begin() has opened the first page, so a new one is needed only between reports; asking for
    // it each time would put a blank page in front.
    if (!first && !device.newPage()) return false;
    first = false;
    if (!PaintReport(painter, device, content)) return false;
  }
  // Ending the painter completes the document, so its result counts as part of the success.
  return painter.end();
}

bool PrintReport(QPagedPaintDevice& device, const ReportContent& content) {
  return PrintReports(device, {content});
}

QByteArray ReportPdf(const std::vector<ReportContent>& contents) {
  QByteArray bytes;
  QBuffer buffer(&bytes);
  if (!buffer.open(QIODevice::WriteOnly)) return {};
  bool written = false;
  {
    // The writer lives in a block of its own and is gone before the bytes are returned.
    QPdfWriter writer(&buffer);
    // Below MaxPlotDpi, so the plot's image has one pixel for each of the writer's.
    writer.setResolution(300);
    writer.setPageSize(LocalePageSize());
    writer.setPageMargins(QMarginsF(12, 12, 12, 12), QPageLayout::Millimeter);
    writer.setTitle(Tr(ReportTitle));
    writer.setCreator(QStringLiteral("Kalvaro"));
    written = PrintReports(writer, contents);
  }
  // After a failure the buffer may hold part of a document; the caller gets nothing instead.
  return written ? bytes : QByteArray();
}

}  // namespace kalvaro

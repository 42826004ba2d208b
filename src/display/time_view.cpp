/*
 * Draws sampled records as a picture, one panel a trace from top to bottom, each with a level axis
 * in codes, a time axis and the samples joined into a line. Two samples share a pixel column.
 */
#include "display/time_view.h"

#include <QLocale>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "display/report_page.h"

namespace kalvaro {
namespace {

// "0.5 ms": a time with its unit.
QString TimeText(double seconds) {
  const char* unit = "s";
  double value = seconds;
  for (const char* smaller : {"ms", "\u00b5s", "ns"}) {
    // Zero would never reach the threshold and stays "0 s". The 0.9995 is where three digits round
    // up to 1.
    if (std::abs(value) >= 0.9995 || value == 0) break;
    value *= 1000;
    unit = smaller;
  }
  return QString::number(value, 'g', 3) + " " + QString::fromUtf8(unit);
}

}  // namespace

QImage TimePicture(const std::vector<TimeTrace>& traces) {
  using L = TimePngLayout;
  // Without traces the image still has the height of one panel, left white.
  const int panels = std::max<int>(1, static_cast<int>(traces.size()));
  QImage image(L::Left + L::Columns + L::Right, L::Top + panels * L::PanelHeight,
               QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(11);
  painter.setFont(font);
  const QFontMetrics metrics(font);
  for (int p = 0; p < static_cast<int>(traces.size()); ++p) {
    const TimeTrace& trace = traces[static_cast<std::size_t>(p)];
    const int top = L::Top + p * L::PanelHeight;
    // The frame, the level axis every 64 codes and the name above.
    painter.setPen(QColor(0xC0, 0xC0, 0xC0));
    // drawRect covers one pixel more than the size given, so the frame lies just outside the 256
    // rows of codes.
    painter.drawRect(L::Left - 1, top - 1, L::Columns + 1, 257);
    painter.setPen(Qt::black);
    for (int code = 0; code <= 256; code += 64) {
      // Code 256 does not exist; the top tick goes to 255, giving 0, 64, 128, 192 and 255.
      const int c = std::min(code, 255);
      const int y = top + 255 - c;
      painter.drawLine(L::Left - 5, y, L::Left - 2, y);
      painter.drawText(QRect(0, y - 8, L::Left - 7, 16), Qt::AlignRight | Qt::AlignVCenter,
                       QString::number(c));
    }
    painter.drawText(L::Left, top - 6, trace.Name);
    // The time axis: 2048 samples 1 / (2048 x bin width) apart.
    const double duration = 1.0 / trace.BinWidth;
    // For a bin width of 100 Hz the record lasts 10 ms; an eighth is 1.25 ms, so the ticks are 2
    // ms apart.
    const double step = NiceStep(duration, 8);
    const int axisY = top + 256;
    // The tolerance keeps the tick at the very end despite rounding in the sum.
    for (double t = 0; t <= duration * (1 + 1e-9); t += step) {
      const int x = L::Left + static_cast<int>(std::lround(t / duration * L::Columns));
      painter.drawLine(x, axisY, x, axisY + 4);
      const QString text = TimeText(t);
      const int w = metrics.horizontalAdvance(text);
      painter.drawText(std::clamp(x - w / 2, 0, image.width() - w), axisY + 5 + metrics.ascent(),
                       text);
    }
    // The samples: each column from the lowest to the highest of its two
    // and the one before them, so that the trace is joined.
    for (int x = 0; x < L::Columns; ++x) {
      int lo = 255;
      int hi = 0;
      // Column 5 reads samples 9, 10 and 11, column 0 just 0 and 1. The trace needs 2 x Columns
      // codes.
      for (int k = std::max(0, 2 * x - 1); k <= 2 * x + 1; ++k) {
        lo = std::min<int>(lo, trace.Codes[static_cast<std::size_t>(k)]);
        hi = std::max<int>(hi, trace.Codes[static_cast<std::size_t>(k)]);
      }
      // A code at either end of the range colours the whole column as clipped.
      const bool clipped = lo == 0 || hi == 255;
      painter.fillRect(QRect(L::Left + x, top + 255 - hi, 1, hi - lo + 1),
                       QColor::fromRgb(clipped ? ClippedSampleColour : TimeTraceColour));
    }
  }
  return image;
}

}  // namespace kalvaro

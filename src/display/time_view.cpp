/*
 * Draws sampled records as level against time and words the readout of two markers set on them.
 * TimePicture makes a fixed-size image of stacked traces, while TimeViewPicture fits one or two
 * panels to a requested size. For the latter, TimeViewLayout maps samples to columns and levels to
 * rows, and SampleAt leads from a pixel back to a sample. Picture and readout share the panel
 * list, the level and volt helpers and SampleCount, so a marker's text speaks of the sample its
 * line stands on.
 */
#include "display/time_view.h"

#include <QLocale>
#include <QPainter>
#include <algorithm>
#include <cmath>

#include "display/frequency_label.h"
#include "display/report_page.h"

namespace kalvaro {

QString TimeText(double seconds, const QString& separator) {
  const char* unit = "s";
  double value = seconds;
  for (const char* smaller : {"ms", "\u00b5s", "ns"}) {
    // The limit is 0.9995 because three digits round anything above it to 1: 0.0009996 s stops at
    // "1 ms" instead of going on to "1e+03 µs". Zero stays in seconds, and values under a
    // nanosecond stay fractions of ns.
    if (std::abs(value) >= 0.9995 || value == 0) break;
    value *= 1000;
    unit = smaller;
  }
  return QString::number(value, 'g', 3).replace('.', separator) + " " + QString::fromUtf8(unit);
}

// Each column shows two samples, so every trace needs at least 2 x Columns codes, and a bin width
// above 0 for its time axis. An empty list still gives a blank picture one panel high.
QImage TimePicture(const std::vector<TimeTrace>& traces) {
  using L = TimePngLayout;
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
    // The outline runs one pixel outside the 256 code rows, so the trace never paints over it.
    painter.drawRect(L::Left - 1, top - 1, L::Columns + 1, 257);
    painter.setPen(Qt::black);
    for (int code = 0; code <= 256; code += 64) {
      // The last step, 256, is no code of a byte and becomes 255, giving the labels 0, 64, 128,
      // 192 and 255.
      const int c = std::min(code, 255);
      const int y = top + 255 - c;
      painter.drawLine(L::Left - 5, y, L::Left - 2, y);
      painter.drawText(QRect(0, y - 8, L::Left - 7, 16), Qt::AlignRight | Qt::AlignVCenter,
                       QString::number(c));
    }
    painter.drawText(L::Left, top - 6, trace.Name);
    // The time axis: 2048 samples 1 / (2048 x bin width) apart.
    const double duration = 1.0 / trace.BinWidth;
    const double step = NiceStep(duration, 8);
    const int axisY = top + 256;
    // The small allowance keeps the label at the very end when the summed steps come out a
    // rounding error above the duration.
    for (double t = 0; t <= duration * (1 + 1e-9); t += step) {
      const int x = L::Left + static_cast<int>(std::lround(t / duration * L::Columns));
      painter.drawLine(x, axisY, x, axisY + 4);
      const QString text = TimeText(t);
      const int w = metrics.horizontalAdvance(text);
      // Centred on its tick, but pushed inwards where it would run over the picture's edge.
      painter.drawText(std::clamp(x - w / 2, 0, image.width() - w), axisY + 5 + metrics.ascent(),
                       text);
    }
    // The samples: each column from the lowest to the highest of its two
    // and the one before them, so that the trace is joined.
    for (int x = 0; x < L::Columns; ++x) {
      int lo = 255;
      int hi = 0;
      // Starting at 2x - 1 takes in the previous column's last sample. Samples 90, 100 and 120
      // give a bar from row 135 to row 165 of the panel, 31 pixels high.
      for (int k = std::max(0, 2 * x - 1); k <= 2 * x + 1; ++k) {
        lo = std::min<int>(lo, trace.Codes[static_cast<std::size_t>(k)]);
        hi = std::max<int>(hi, trace.Codes[static_cast<std::size_t>(k)]);
      }
      const bool clipped = lo == 0 || hi == 255;
      painter.fillRect(QRect(L::Left + x, top + 255 - hi, 1, hi - lo + 1),
                       QColor::fromRgb(clipped ? ClippedSampleColour : TimeTraceColour));
    }
  }
  return image;
}

namespace {

constexpr int Samples = static_cast<int>(SampleCount);

// "0.52 V", "-12.5 mV": a level in volts with 3 significant digits.
QString VoltsText(double volts, const QString& separator) {
  // As in TimeText, 0.9996 V reads "1 V" and not "1e+03 mV". There is no smaller unit than mV.
  const bool milli = std::abs(volts) < 0.9995 && volts != 0;
  return QString::number(milli ? volts * 1000 : volts, 'g', 3).replace('.', separator) +
         (milli ? QStringLiteral(" mV") : QStringLiteral(" V"));
}

// A panel's level of sample n: the code, or channel 1's less channel 2's.
int LevelOf(const TimeViewInput& in, TimePanelKind kind, int n) {
  // The channels the kind needs must be present, which callers check first. The difference is
  // taken in int and so runs from -255 to 255.
  const auto k = static_cast<std::size_t>(n);
  switch (kind) {
    case TimePanelKind::Ch1:
      return (*in.Ch1)[k];
    case TimePanelKind::Ch2:
      return (*in.Ch2)[k];
    case TimePanelKind::Difference:
      break;
  }
  return (*in.Ch1)[k] - (*in.Ch2)[k];
}

bool ClippedAt(const TimeViewInput& in, TimePanelKind kind, int n) {
  const auto k = static_cast<std::size_t>(n);
  const auto rail = [](std::uint8_t c) { return c == 0 || c == 255; };
  if (kind == TimePanelKind::Ch1) return rail((*in.Ch1)[k]);
  if (kind == TimePanelKind::Ch2) return rail((*in.Ch2)[k]);
  // The difference alone cannot show clipping: two channels both at 255 give 0. Either one at a
  // rail therefore marks the sample.
  return rail((*in.Ch1)[k]) || rail((*in.Ch2)[k]);
}

// Volts of a panel's level: its channel's settings, channel 1's for the
// difference (in which the centre code cancels).
double VoltsOfLevel(const TimeViewInput& in, TimePanelKind kind, double level) {
  // Reads in.Volts without a check, so it may be called only when the settings are there.
  const VerticalSettings& v = (*in.Volts)[kind == TimePanelKind::Ch2 ? 1 : 0];
  return kind == TimePanelKind::Difference ? level * v.VoltsPerCode() : DcVolts(level, v);
}

// " uncal." after levels in volts on settings no calibration measured.
QString UncalText(const TimeViewInput& in, TimePanelKind kind) {
  // Empty when levels are shown as codes. The difference goes by channel 1's settings, the ones
  // VoltsOfLevel converts it with.
  if (!in.Volts || (*in.Volts)[kind == TimePanelKind::Ch2 ? 1 : 0].Calibrated()) return {};
  return QStringLiteral(" ") + QString::fromLatin1(UncalMark);
}

const char* PanelName(TimePanelKind kind) {
  switch (kind) {
    case TimePanelKind::Ch1:
      return "CH1";
    case TimePanelKind::Ch2:
      return "CH2";
    case TimePanelKind::Difference:
      break;
  }
  return "CH1 - 2";
}

}  // namespace

// Listed from top to bottom: the index in this list is the panel number the layout takes. The list
// is never empty.
std::vector<TimePanelKind> TimePanelsOf(ChannelMode mode) {
  switch (mode) {
    case ChannelMode::Ch1:
      return {TimePanelKind::Ch1};
    case ChannelMode::Ch2:
      return {TimePanelKind::Ch2};
    case ChannelMode::Both:
      return {TimePanelKind::Ch1, TimePanelKind::Ch2};
    case ChannelMode::Difference:
      break;
  }
  return {TimePanelKind::Difference};
}

// No more columns than samples, so that each column owns at least one; at least two rows, so that
// the ends of a range fall on different ones. rows_ is worked out from panels_, which must
// therefore be declared before it.
TimeViewLayout::TimeViewLayout(QSize size, int panels)
    : columns_(std::clamp(size.width() - Left - Right, 1, Samples)),
      panels_(std::max(1, panels)),
      rows_(std::max(2, (size.height() - Top) / panels_ - AxisHeight - PanelGap)) {}

int TimeViewLayout::FirstSample(int column) const {
  // Rounds down, so columns differ by at most one sample in size: 2048 samples on 600 columns
  // start at 0, 3, 6 and 10. The column after the last gives Samples, which lets FirstSample(c +
  // 1) serve as the end of any column.
  return static_cast<int>(static_cast<long long>(column) * Samples / columns_);
}

int TimeViewLayout::ColumnOf(int sample) const {
  const int s = std::clamp(sample, 0, Samples - 1);
  // Only an estimate, as both divisions round down; the loops move it to the column that owns the
  // sample. Sample 3 on 600 columns gives 3 x 600 / 2048 = 0, yet column 1 starts at 3, so c
  // becomes 1.
  int c = static_cast<int>(static_cast<long long>(s) * columns_ / Samples);
  while (c + 1 < columns_ && FirstSample(c + 1) <= s) ++c;
  while (c > 0 && FirstSample(c) > s) --c;
  return c;
}

int TimeViewLayout::SampleAt(int x) const {
  const int c = std::clamp(x - Left, 0, columns_ - 1);
  // The middle sample of the column: column 1 with samples 3 to 5 gives (3 + 6 - 1) / 2 = 4.
  // ColumnOf leads back to the same column, so a marker placed here is drawn where it was put.
  return (FirstSample(c) + FirstSample(c + 1) - 1) / 2;
}

int TimeViewLayout::RowOf(int panel, double level, double low, double high) const {
  // `high` falls on the top row and `low` on the bottom one, so the two must differ. With 256 rows
  // for 0 to 255, level 200 lies on row 55. Levels outside the range stay on the edge rows.
  const double row = std::floor((high - level) * (rows_ - 1) / (high - low) + 0.5);
  return PanelTop(panel) + static_cast<int>(std::clamp(row, 0.0, rows_ - 1.0));
}

std::pair<double, double> TimeViewLayout::RangeOf(TimePanelKind kind) {
  return kind == TimePanelKind::Difference ? std::pair{-255.0, 255.0} : std::pair{0.0, 255.0};
}

std::vector<TimeLevelTick> TimeLevelTicks(const TimeViewInput& in, TimePanelKind kind, int rows) {
  const auto [low, high] = TimeViewLayout::RangeOf(kind);
  std::vector<TimeLevelTick> ticks;
  // About one label for every 30 rows, but a low panel still asks for three parts.
  const int parts = std::max(3, rows / 30);
  if (in.Volts) {
    const double a = VoltsOfLevel(in, kind, low);
    const double b = VoltsOfLevel(in, kind, high);
    const double step = NiceStep(b - a, parts);
    // Ticks are chosen at round volts, then turned back into levels, which may be fractions of a
    // code. From -1.2 to 1.2 V over codes 0 to 255, the tick at -1 V lies at level 0.2 / (2.4 /
    // 255) = 21.25.
    const double perCode = (b - a) / (high - low);
    // Counting whole steps keeps rounding errors from adding up, and the 1e-9 parts keep ticks
    // that lie right on an end of the range.
    for (double k = std::ceil(a / step - 1e-9); k * step <= b + step * 1e-9; ++k) {
      // std::ceil can return minus zero, which would be printed as "-0".
      const double volts = k == 0 ? 0.0 : k * step;
      ticks.push_back({low + (volts - a) / perCode, volts, VoltsText(volts, in.DecimalSeparator)});
    }
  } else {
    const double step = NiceStep(high - low, parts);
    // Starts at the first multiple of the step inside the range: with a step of 50, the
    // difference's axis begins at -250, not at -255.
    for (double v = std::ceil(low / step) * step; v <= high; v += step) {
      ticks.push_back({v, v, QString::number(v)});
    }
  }
  return ticks;
}

double SampleTime(int sample, double binWidth) {
  // The whole record lasts 1 / binWidth: at 10 Hz a bin that is 0.1 s, and sample 1024 of 2048
  // lies at 0.05 s.
  return sample / (Samples * binWidth);
}

// Later drawing covers earlier, so the order matters: grid and name, window function, samples, and
// last the markers over all panels.
QImage TimeViewPicture(const TimeViewInput& in, QSize size) {
  const std::vector<TimePanelKind> kinds = TimePanelsOf(in.Mode);
  const TimeViewLayout layout(size, static_cast<int>(kinds.size()));
  using L = TimeViewLayout;
  // A painter cannot start on an image without pixels, so an empty size is raised to 1 x 1.
  QImage image(size.expandedTo(QSize(1, 1)), QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(11);
  painter.setFont(font);
  const QFontMetrics metrics(font);
  const int columns = layout.Columns();
  const int rows = layout.PanelRows();
  const QColor grid(0xE0, 0xE0, 0xE0);
  for (int p = 0; p < static_cast<int>(kinds.size()); ++p) {
    const TimePanelKind kind = kinds[static_cast<std::size_t>(p)];
    // A panel lacking a channel it needs stays blank but keeps its place; the difference needs
    // both.
    if ((kind != TimePanelKind::Ch2 && in.Ch1 == nullptr) ||
        (kind != TimePanelKind::Ch1 && in.Ch2 == nullptr)) {
      continue;
    }
    const int top = layout.PanelTop(p);
    const auto [low, high] = L::RangeOf(kind);
    // The level axis: codes, or volts at steps of their own.
    const std::vector<TimeLevelTick> ticks = TimeLevelTicks(in, kind, rows);
    for (const auto& [level, value, text] : ticks) {
      const int y = layout.RowOf(p, level, low, high);
      painter.setPen(grid);
      painter.drawLine(L::Left, y, L::Left + columns - 1, y);
      painter.setPen(Qt::black);
      painter.drawLine(L::Left - 5, y, L::Left - 2, y);
      painter.drawText(QRect(0, y - 8, L::Left - 7, 16), Qt::AlignRight | Qt::AlignVCenter, text);
    }
    // The time axis under the panel.
    const double duration = 1.0 / in.BinWidth;
    const double step = NiceStep(duration, std::max(2, columns / 90));
    const int axisY = top + rows;
    for (double t = 0; t <= duration * (1 + 1e-9); t += step) {
      const int sample = static_cast<int>(std::lround(t * Samples * in.BinWidth));
      // The end of the record is one past the last sample. ColumnOf would pull it back onto the
      // last column, so it is put on the frame's right edge instead.
      const int x = sample >= Samples ? L::Left + columns : L::Left + layout.ColumnOf(sample);
      painter.setPen(grid);
      if (x > L::Left && x < L::Left + columns) painter.drawLine(x, top, x, axisY - 1);
      painter.setPen(Qt::black);
      painter.drawLine(x, axisY, x, axisY + 3);
      const QString text = TimeText(t, in.DecimalSeparator);
      const int w = metrics.horizontalAdvance(text);
      painter.drawText(std::clamp(x - w / 2, 0, image.width() - w), axisY + 3 + metrics.ascent(),
                       text);
    }
    painter.setPen(QColor(0xA0, 0xA0, 0xA0));
    painter.drawRect(L::Left - 1, top - 1, columns + 1, rows + 1);
    // The name, under the trace; levels in volts from assumed codes per
    // division are marked as the plot marks them.
    painter.setPen(Qt::darkGray);
    painter.drawText(L::Left + 4, top + 2 + metrics.ascent(),
                     QString::fromUtf8(PanelName(kind)) + UncalText(in, kind));
    // The window function under the trace, 0 at the bottom, its peak at the top.
    if (in.Window) {
      const std::array<double, WindowPoints>& w = WindowSamples(*in.Window);
      // Dividing by the peak makes the curve reach the top row whatever the window's own scale.
      // The samples' index is used on the window too, so it needs a value for each of them.
      const double peak = *std::max_element(w.begin(), w.end());
      QPolygon line;
      for (int c = 0; c < columns; ++c) {
        const int n = (layout.FirstSample(c) + layout.FirstSample(c + 1) - 1) / 2;
        line << QPoint(L::Left + c, layout.RowOf(p, w[static_cast<std::size_t>(n)] / peak, 0, 1));
      }
      painter.setPen(QColor::fromRgb(TimeWindowColour));
      painter.drawPolyline(line);
    }
    // The samples, each column from the lowest to the highest of its own and
    // the one before them; red where one of them is clipped.
    const QColor colour =
        QColor::fromRgb(kind == TimePanelKind::Ch2 ? TimeChannel2Colour : TimeTraceColour);
    const QColor clippedColour = QColor::fromRgb(ClippedSampleColour);
    for (int c = 0; c < columns; ++c) {
      // Both start beyond any level, which lies within -255 to 255, so the column's first sample
      // replaces them.
      int lo = 1000;
      int hi = -1000;
      bool clipped = false;
      // Without the sample before its own, a steep edge would leave gaps between neighbouring
      // columns. The first column has none before it.
      for (int n = std::max(0, layout.FirstSample(c) - 1); n < layout.FirstSample(c + 1); ++n) {
        const int level = LevelOf(in, kind, n);
        lo = std::min(lo, level);
        hi = std::max(hi, level);
        clipped = clipped || ClippedAt(in, kind, n);
      }
      const int yTop = layout.RowOf(p, hi, low, high);
      const int yBottom = layout.RowOf(p, lo, low, high);
      // The added 1 keeps a column of equal samples one pixel high instead of empty.
      painter.fillRect(QRect(L::Left + c, yTop, 1, yBottom - yTop + 1),
                       clipped ? clippedColour : colour);
    }
  }
  // The markers across every panel.
  for (int m = 0; m < 2; ++m) {
    if (!in.Markers[static_cast<std::size_t>(m)]) continue;
    const int x = L::Left + layout.ColumnOf(*in.Markers[static_cast<std::size_t>(m)]);
    painter.setPen(QColor::fromRgb(TimeMarkerColours[m]));
    const int last = layout.PanelTop(layout.Panels() - 1) + rows - 1;
    painter.drawLine(x, L::Top, x, last);
    painter.drawText(x + 3, last - 3, m == 0 ? QStringLiteral("A") : QStringLiteral("B"));
  }
  return image;
}

// One part for each marker that is set, then the distance between them if both are; empty without
// markers.
QString TimeMarkerText(const TimeViewInput& in, const TimeMarkerWords& words) {
  QStringList parts;
  const std::vector<TimePanelKind> kinds = TimePanelsOf(in.Mode);
  for (int m = 0; m < 2; ++m) {
    const std::optional<int> at = in.Markers[static_cast<std::size_t>(m)];
    if (!at) continue;
    // Held to the record as ColumnOf does it, which also keeps the index into the channels valid.
    const int n = std::clamp(*at, 0, Samples - 1);
    QString text = QStringLiteral("%1: %2").arg(m == 0 ? "A" : "B",
                                                TimeText(SampleTime(n, in.BinWidth),
                                                         in.DecimalSeparator));
    for (const TimePanelKind kind : kinds) {
      if ((kind != TimePanelKind::Ch2 && in.Ch1 == nullptr) ||
          (kind != TimePanelKind::Ch1 && in.Ch2 == nullptr)) {
        continue;
      }
      const int level = LevelOf(in, kind, n);
      text += QStringLiteral(", %1 %2 %3").arg(QString::fromUtf8(PanelName(kind))).arg(level).arg(
          words.Codes);
      if (in.Volts) {
        text += " (" + VoltsText(VoltsOfLevel(in, kind, level), in.DecimalSeparator) +
                UncalText(in, kind) + ")";
      }
    }
    parts << text;
  }
  // Markers half a record apart at 10 Hz a bin are 0.05 s apart, which reads as 50 ms and 20 Hz.
  // On the same sample there is no frequency to give, and "-" avoids dividing by 0.
  if (in.Markers[0] && in.Markers[1]) {
    const double dt = std::abs(SampleTime(*in.Markers[1], in.BinWidth) -
                               SampleTime(*in.Markers[0], in.BinWidth));
    parts << words.Delta.arg(TimeText(dt, in.DecimalSeparator),
                             dt > 0 ? FrequencyLabel(1.0 / dt, 3, in.DecimalSeparator).ToQString()
                                    : QStringLiteral("-"));
  }
  return parts.join(QStringLiteral("; "));
}

}  // namespace kalvaro

/*
 * Keeps a scrolling history of spectra as coloured pixel rows and draws it as a picture with axes.
 * AddLine turns levels into colours at once and writes them to the next row of a ring, so a line
 * keeps the range it was added with and a later change of range does not recolour it. The ring's
 * position and fill count are shared by the pixel rows and their labels. Picture unrolls the ring
 * by age, with age 0 at the top, and WaterfallPicture sets that beside labels, a frequency axis
 * and a colour scale. The range passed to WaterfallPicture affects the scale alone, so it should
 * be the one the lines were added with.
 */
#include "display/waterfall.h"

#include <QPainter>
#include <algorithm>
#include <array>
#include <cmath>

#include "display/frequency_label.h"
#include "display/report_page.h"

namespace kalvaro {
namespace {

// Anchors of the map, evenly spaced from 0 to 1: the viridis colours at
// eighths (dark blue through teal and green to yellow).
constexpr std::array<std::array<int, 3>, 9> Anchors{{{68, 1, 84},
                                                     {71, 44, 122},
                                                     {59, 81, 139},
                                                     {44, 113, 142},
                                                     {33, 144, 141},
                                                     {39, 173, 129},
                                                     {92, 200, 99},
                                                     {170, 220, 50},
                                                     {253, 231, 37}}};

std::array<QRgb, 256> MakeTable() {
  std::array<QRgb, 256> table{};
  for (int i = 0; i < 256; ++i) {
    const double x = i / 255.0 * (Anchors.size() - 1);
    // The last entry falls exactly on the last anchor (x = 8). Capping the lower anchor at 7 keeps
    // a + 1 inside the array, and f = 1 then gives the last colour. Entry 16 has x = 0.502, about
    // halfway between the first two anchors: 70, 23, 103.
    const int a = std::min(static_cast<int>(x), static_cast<int>(Anchors.size()) - 2);
    const double f = x - a;
    int rgb[3];
    for (int k = 0; k < 3; ++k) {
      rgb[k] = static_cast<int>(std::lround(Anchors[a][k] + f * (Anchors[a + 1][k] - Anchors[a][k])));
    }
    table[i] = qRgb(rgb[0], rgb[1], rgb[2]);
  }
  return table;
}

const std::array<QRgb, 256>& Table() {
  // Built at the first call and shared from then on.
  static const std::array<QRgb, 256> table = MakeTable();
  return table;
}

}  // namespace

// Values outside 0..1 take the end colours; 0.5 gives entry 128. The negated test is what catches
// NaN, which must not reach the cast to int.
QRgb WaterfallColour(double t) {
  if (!(t > 0)) return Table()[0];  // NaN too
  if (t >= 1) return Table()[255];
  return Table()[static_cast<int>(t * 255.0 + 0.5)];
}

// The image and the labels are sized from the members, not the arguments, so that the minimum of 1
// applies; columns_ and capacity_ must therefore be declared before them. The pixels are not
// initialised, so a row means nothing until AddLine has written it.
Waterfall::Waterfall(int columns, int capacity)
    : columns_(std::max(1, columns)),
      capacity_(std::max(1, capacity)),
      lines_(columns_, capacity_, QImage::Format_RGB32),
      labels_(static_cast<std::size_t>(capacity_)) {}

// The indices returned count from the whole bin at or below firstBin, so levels[0] must be that
// bin. Bins 0 to 7 on 4 columns give 0..1, 2..3, 4..5 and 6..7.
WaterfallColumnBins ColumnBinsOf(int columns, double firstBin, double lastBin) {
  WaterfallColumnBins out;
  out.First.resize(static_cast<std::size_t>(std::max(0, columns)));
  out.Last.resize(out.First.size());
  const double bins = lastBin - firstBin + 1;
  const double base = std::floor(firstBin);
  for (int c = 0; c < columns; ++c) {
    // firstBin and lastBin are the centres of the outer bins shown: the line
    // runs from half a bin before the one to half a bin after the other.
    const double from = firstBin - 0.5 + c * bins / columns;
    const double to = firstBin - 0.5 + (c + 1) * bins / columns;
    // The bins whose centres lie in the column; the nearest one where the
    // column is narrower than a bin.
    long k0 = static_cast<long>(std::ceil(from) - base);
    // A column takes the bins from its left edge up to but not including its right edge, so a bin
    // on a shared edge is not counted in both. Bins 0 and 1 on 4 columns leave column 0 with -0.5
    // to 0 and no bin by this rule, and the nearest bin, 0, fills it.
    long k1 = static_cast<long>(std::ceil(to) - base) - 1;
    if (k1 < k0) k0 = k1 = std::lround((from + to) / 2 - base);
    out.First[static_cast<std::size_t>(c)] = static_cast<int>(std::max(0L, k0));
    out.Last[static_cast<std::size_t>(c)] = static_cast<int>(k1);
  }
  return out;
}

// Works out the columns anew for each line. A caller whose span stays the same can compute them
// once with ColumnBinsOf and use the other overload.
void Waterfall::AddLine(std::span<const double> levels, double firstBin, double lastBin,
                        const WaterfallRange& range, const QString& label) {
  bins_ = ColumnBinsOf(columns_, firstBin, lastBin);
  AddLine(levels, bins_, range, label);
}

void Waterfall::AddLine(std::span<const double> levels, const WaterfallColumnBins& bins,
                        const WaterfallRange& range, const QString& label) {
  // Once the ring is full this moves on to the oldest line, which is overwritten. After Clear the
  // position is -1, so the next line goes to row 0.
  head_ = (head_ + 1) % capacity_;
  count_ = std::min(count_ + 1, capacity_);
  labels_[static_cast<std::size_t>(head_)] = label;
  QRgb* row = reinterpret_cast<QRgb*>(lines_.scanLine(head_));
  const std::array<QRgb, 256>& table = Table();
  // A range that is empty or upside down gives scale 0, which paints the line in the lowest colour
  // instead of dividing by zero.
  const double scale = range.TopDb > range.BottomDb ? 255.0 / (range.TopDb - range.BottomDb) : 0;
  const int size = static_cast<int>(levels.size());
  // Only the length of First is looked at, so Last must be as long. Columns beyond the list get
  // the lowest colour below, as the row may still hold an older line's pixels.
  const int columns = std::min(columns_, static_cast<int>(bins.First.size()));
  for (int c = 0; c < columns; ++c) {
    double highest = -1e300;
    const int last = std::min(bins.Last[static_cast<std::size_t>(c)], size - 1);
    for (int k = bins.First[static_cast<std::size_t>(c)]; k <= last; ++k) {
      // The highest bin decides the colour, so a narrow peak survives in a wide column. A NaN
      // level loses the comparison and is skipped; a column without levels keeps -1e300 and gets
      // the lowest colour.
      highest = std::max(highest, levels[static_cast<std::size_t>(k)]);
    }
    const double t = (highest - range.BottomDb) * scale;
    row[c] = table[t <= 0 || !(t == t) ? 0 : t >= 255 ? 255 : static_cast<int>(t + 0.5)];
  }
  for (int c = columns; c < columns_; ++c) row[c] = table[0];
}

// The pointer leads into the ring itself, so its pixels change when AddLine reuses the row.
const QRgb* Waterfall::Line(int age) const {
  return reinterpret_cast<const QRgb*>(lines_.constScanLine(Slot(age)));
}

const QString& Waterfall::Label(int age) const {
  return labels_[static_cast<std::size_t>(Slot(age))];
}

QImage Waterfall::Picture(int rowsPerLine) const {
  rowsPerLine = std::max(1, rowsPerLine);
  // A QImage of height 0 would be null, so an empty waterfall gives one white row.
  QImage picture(columns_, std::max(1, count_ * rowsPerLine), QImage::Format_RGB32);
  picture.fill(Qt::white);
  for (int age = 0; age < count_; ++age) {
    const QRgb* line = Line(age);
    for (int r = 0; r < rowsPerLine; ++r) {
      std::copy(line, line + columns_,
                reinterpret_cast<QRgb*>(picture.scanLine(age * rowsPerLine + r)));
    }
  }
  return picture;
}

// The old pixels stay in the image; with the count at 0, Picture no longer draws them.
void Waterfall::Clear() {
  head_ = -1;
  count_ = 0;
  std::fill(labels_.begin(), labels_.end(), QString());
}

int WaterfallRowsPerLine(int lines) {
  // Aims at a picture about 400 pixels high: 100 lines get 4 rows each, 10 lines stop at 16, and
  // more than 400 lines still get 1.
  return std::clamp(400 / std::max(1, lines), 1, 16);
}

QImage WaterfallPicture(const Waterfall& waterfall, double firstHz, double lastHz,
                        const WaterfallRange& range, const QString& title) {
  using L = WaterfallPngLayout;
  const int rows = WaterfallRowsPerLine(waterfall.Lines());
  const int height = std::max(1, waterfall.Lines()) * rows;
  const int scaleLeft = L::Left + waterfall.Columns() + 12;
  // The colour scale needs at least 120 pixels for its labels, so a short waterfall leaves white
  // space below its lines.
  QImage image(scaleLeft + L::ScaleWidth, L::Top + std::max(height, 120) + L::Bottom,
               QImage::Format_RGB32);
  image.fill(Qt::white);
  QPainter painter(&image);
  painter.drawImage(L::Left, L::Top, waterfall.Picture(rows));
  QFont font(QStringLiteral("DejaVu Sans"));
  font.setPixelSize(11);
  painter.setFont(font);
  painter.setPen(Qt::black);
  const QFontMetrics metrics(font);
  const int textHeight = metrics.height();

  // The records' labels at the left, as many as have room.
  const int every = std::max(1, (textHeight + rows - 1) / rows);
  for (int age = 0; age < waterfall.Lines(); age += every) {
    const int y = L::Top + age * rows + rows / 2;
    painter.drawText(QRect(0, y - textHeight / 2, L::Left - 6, textHeight),
                     Qt::AlignRight | Qt::AlignVCenter,
                     metrics.elidedText(waterfall.Label(age), Qt::ElideLeft, L::Left - 6));
  }
  // The frequency axis: steps of 1, 2 or 5 times a power of ten.
  const double range_hz = lastHz - firstHz;
  if (range_hz > 0) {
    const double step = NiceStep(range_hz, 6);
    const int axisY = L::Top + height;
    // Starts at the first multiple of the step inside the range. The small tolerance keeps the
    // last tick when the repeated additions end slightly above lastHz.
    for (double f = std::ceil(firstHz / step) * step; f <= lastHz + step * 1e-9; f += step) {
      // firstHz lies on the first column and lastHz on the last, hence one less than the number of
      // columns.
      const int x = L::Left + static_cast<int>(std::lround((f - firstHz) / range_hz *
                                                           (waterfall.Columns() - 1)));
      painter.drawLine(x, axisY, x, axisY + 4);
      const QString text = FrequencyLabel(f, 5).ToQString();
      const int w = metrics.horizontalAdvance(text);
      // Labels near the edges are pushed inwards so that they are not cut off.
      painter.drawText(std::clamp(x - w / 2, 0, image.width() - w), axisY + 4 + metrics.ascent(),
                       text);
    }
  }
  // The colour scale with its levels.
  const int barTop = L::Top;
  const int barHeight = std::max(height, 120) - 1;
  for (int y = 0; y <= barHeight; ++y) {
    // Uses the same colour table as the lines, with the top of the range in the first row and the
    // bottom in the last.
    painter.setPen(QColor(WaterfallColour(1.0 - static_cast<double>(y) / barHeight)));
    painter.drawLine(scaleLeft, barTop + y, scaleLeft + 14, barTop + y);
  }
  painter.setPen(Qt::black);
  const double span = range.TopDb - range.BottomDb;
  // A range from -100 to 0 dB takes steps of 20 and gets six labels; one of 60 dB or less takes
  // steps of 10.
  const double levelStep = span > 60 ? 20 : 10;
  for (double level = std::ceil(range.BottomDb / levelStep) * levelStep; level <= range.TopDb;
       level += levelStep) {
    const int y = barTop + static_cast<int>(std::lround((range.TopDb - level) / span * barHeight));
    painter.drawLine(scaleLeft + 14, y, scaleLeft + 18, y);
    painter.drawText(scaleLeft + 20, y + metrics.ascent() / 2, QString::number(level) + " dB");
  }
  painter.drawText(QRect(scaleLeft, barTop + barHeight + 4, L::ScaleWidth, L::Bottom - 4),
                   Qt::AlignLeft | Qt::AlignTop, title);
  return image;
}

}  // namespace kalvaro

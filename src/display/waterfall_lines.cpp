/*
 * Collects lines, oldest first, in a waterfall just large enough to keep them all, then renders it
 * under the last line's axis; also formats record times as labels.
 */
#include "display/waterfall_lines.h"

#include <QDateTime>

#include "display/waterfall.h"

namespace kalvaro {

QImage WaterfallImage(const std::vector<WaterfallLine>& lines) {
  Waterfall waterfall(WaterfallPngLayout::Columns, static_cast<int>(lines.size()));
  const WaterfallRange range{0, -60};
  const WaterfallLine& axis = lines.back();
  for (const WaterfallLine& line : lines) {
    const bool sameAxis = line.FirstHz == axis.FirstHz && line.LastHz == axis.LastHz;
    waterfall.AddLine(line.Levels, line.FirstBin, line.LastBin, range,
                      sameAxis ? line.Name : line.Name + " (other timebase)");
  }
  return WaterfallPicture(waterfall, axis.FirstHz, axis.LastHz, range, QStringLiteral("dBFS"));
}

QString LineTimeText(std::chrono::system_clock::time_point at) {
  // The cast drops whatever is below a millisecond rather than rounding, so 31.2089 s reads
  // 31.208.
  const qint64 ms =
      std::chrono::duration_cast<std::chrono::milliseconds>(at.time_since_epoch()).count();
  return QDateTime::fromMSecsSinceEpoch(ms).time().toString(QStringLiteral("HH:mm:ss.zzz"));
}

}  // namespace kalvaro

#include "display/label_layout.h"

#include <algorithm>
#include <limits>

namespace kalvaro {
namespace {

// What a candidate costs beyond its rank: a line crossed weighs more than any
// number of trace pixels covered, a trace pixel more than any rank.
constexpr long long LineCost = 1'000'000'000;
constexpr long long InkCost = 10'000;

bool Crosses(const VerticalLine& line, const QRect& box) {
  return line.X >= box.left() - 1 && line.X <= box.right() + 1 && line.Top <= box.bottom() + 1 &&
         line.Bottom >= box.top() - 1;
}

}  // namespace

std::vector<QRect> LabelCandidates(const LabelRequest& label, QSize size, const QRect& room) {
  std::vector<QRect> out;
  const int w = size.width();
  const int h = size.height();
  const int x = label.Anchor.x();
  const int y = label.Anchor.y();
  // Kept inside the room across; a place that cannot be is no candidate.
  const auto at = [&](int left, int top) {
    left = std::clamp(left, room.left(), std::max(room.left(), room.right() + 1 - w));
    out.emplace_back(left, top, w, h);
  };
  const int rowStep = std::max(1, h / 2 + 1);
  if (label.Side == LabelSide::Top) {
    // Beside the column, right first, from the top of the room down.
    for (int top = room.top(); top + h <= room.bottom() + 1; top += rowStep) {
      at(x + 3, top);
      at(x - 3 - w, top);
    }
    return out;
  }
  // Above the anchor, beside it, below it ...
  const int above = y - h;
  const int below = y + 12;
  at(x - w / 2, above);
  at(x + 3, above);
  at(x - 3 - w, above);
  at(x + 4, y - h / 2);
  at(x - 4 - w, y - h / 2);
  at(x - w / 2, below);
  at(x + 3, below);
  at(x - 3 - w, below);
  // ... then shifted across at the row above it ...
  const int stepX = std::max(1, w / 2);
  for (int d = stepX; d <= room.width(); d += stepX) {
    at(x - w / 2 + d, above);
    at(x - w / 2 - d, above);
  }
  // ... and row by row further up, then further down, across at each.
  std::vector<int> rows;
  for (int top = above - rowStep; top >= room.top(); top -= rowStep) rows.push_back(top);
  if (above > room.top() && (rows.empty() || rows.back() != room.top())) rows.push_back(room.top());
  for (int top = below + rowStep; top + h <= room.bottom() + 1; top += rowStep) rows.push_back(top);
  for (const int top : rows) {
    at(x - w / 2, top);
    at(x + 3, top);
    at(x - 3 - w, top);
    for (int d = stepX; d <= room.width(); d += stepX) {
      at(x - w / 2 + d, top);
      at(x - w / 2 - d, top);
    }
  }
  return out;
}

std::optional<VerticalLine> ConnectorOf(const LabelRequest& label, const QRect& box) {
  if (label.OwnLineX < 0 || !box.isValid()) return std::nullopt;
  if (label.OwnLineX < box.left() || label.OwnLineX > box.right()) return std::nullopt;
  if (box.bottom() >= label.Anchor.y()) return std::nullopt;
  return VerticalLine{label.OwnLineX, box.bottom() + 1, label.Anchor.y()};
}

std::vector<PlacedLabel> PlaceLabelSet(const LabelScene& scene,
                                       const std::vector<LabelRequest>& labels) {
  std::vector<PlacedLabel> placed(labels.size());
  std::vector<QRect> taken;
  for (const QRect& r : scene.Fixed) {
    if (r.isValid()) taken.push_back(r);
  }
  const auto clear = [&](const QRect& box) {
    const QRect padded = box.adjusted(-scene.GapX, -scene.GapY, scene.GapX, scene.GapY);
    for (const QRect& t : taken) {
      if (t.intersects(padded)) return false;
    }
    return true;
  };
  std::vector<VerticalLine> lines = scene.Lines;
  for (std::size_t i = 0; i < labels.size(); ++i) {
    const LabelRequest& label = labels[i];
    const QRect room = label.Room.isValid() ? label.Room.intersected(scene.Area) : scene.Area;
    for (int form = 0; form < static_cast<int>(label.Forms.size()); ++form) {
      const QSize size = label.Forms[form];
      if (size.isEmpty() || size.width() > room.width() || size.height() > room.height()) {
        continue;
      }
      long long best = std::numeric_limits<long long>::max();
      QRect bestBox;
      long long rank = 0;
      for (const QRect& box : LabelCandidates(label, size, room)) {
        ++rank;
        if (!room.contains(box) || !clear(box)) continue;
        long long cost = rank;
        for (const VerticalLine& line : lines) {
          if (line.X != label.OwnLineX && Crosses(line, box)) cost += LineCost;
        }
        if (cost >= best) continue;
        if (scene.Ink) {
          const long long room_left = (best - cost) / InkCost + 1;
          const int enough = static_cast<int>(std::min<long long>(room_left, 1 << 30));
          cost += InkCost * scene.Ink(box.adjusted(-1, -1, 1, 1), enough);
        }
        if (cost < best) {
          best = cost;
          bestBox = box;
          if (cost == rank) break;  // nothing crossed, nothing covered: the first such
        }
      }
      if (bestBox.isValid()) {
        placed[i] = {bestBox, form};
        taken.push_back(bestBox);
        if (const auto joint = ConnectorOf(label, bestBox)) lines.push_back(*joint);
        break;
      }
    }
  }
  return placed;
}

}  // namespace kalvaro

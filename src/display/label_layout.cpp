#include "display/label_layout.h"

#include <algorithm>
#include <cstdlib>
#include <utility>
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
    // Beside the column, right first, from the top of the room down; then
    // further aside, the nearest first (a step aside weighs two rows down).
    std::vector<std::pair<long long, QRect>> places;
    const int stepX = std::max(1, w / 4);
    for (int top = room.top(); top + h <= room.bottom() + 1; top += rowStep) {
      // Aside only in the upper half: lower down, beside the line it is.
      const int aside = top + h <= room.top() + room.height() / 2 ? std::min(room.width(), w) : 0;
      for (int d = 0; d <= aside; d += stepX) {
        const long long key = (top - room.top()) + 2LL * d;
        for (const int left : {x + 3 + d, x - 3 - w - d}) {
          const int clamped =
              std::clamp(left, room.left(), std::max(room.left(), room.right() + 1 - w));
          places.emplace_back(key, QRect(clamped, top, w, h));
        }
      }
    }
    std::stable_sort(places.begin(), places.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (const auto& p : places) out.push_back(p.second);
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
  // ... then shifted, the nearest first: up or down the column (where a
  // dotted line still joins it to its anchor) before across.
  const std::size_t near = out.size();
  std::vector<int> rows;
  for (int top = room.top(); top + h <= room.bottom() + 1; top += rowStep) rows.push_back(top);
  rows.push_back(above);
  const int stepX = std::max(1, w / 2);
  std::vector<std::pair<long long, QRect>> far;
  for (const int top : rows) {
    const int reach = std::min(room.width(), 4 * w);
    for (int d = -reach; d <= reach; d += stepX) {
      const int left = std::clamp(x - w / 2 + d, room.left(),
                                  std::max(room.left(), room.right() + 1 - w));
      const long long key = 2LL * std::abs(left - (x - w / 2)) + std::abs(top - above);
      far.emplace_back(key, QRect(left, top, w, h));
    }
  }
  std::stable_sort(far.begin(), far.end(),
                   [](const auto& a, const auto& b) { return a.first < b.first; });
  out.reserve(near + far.size());
  for (const auto& f : far) out.push_back(f.second);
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
      // The first place alone where it is free (the usual case, and cheap);
      // else every candidate.
      const auto freeAt = [&](const QRect& box) {
        if (!room.contains(box) || !clear(box)) return false;
        for (const VerticalLine& line : lines) {
          if (line.X != label.OwnLineX && Crosses(line, box)) return false;
        }
        return !scene.Ink || scene.Ink(box.adjusted(-1, -1, 1, 1), 1) == 0;
      };
      const int w = size.width();
      const int firstLeft = label.Side == LabelSide::Top ? label.Anchor.x() + 3
                                                        : label.Anchor.x() - w / 2;
      const QRect first(std::clamp(firstLeft, room.left(), std::max(room.left(), room.right() + 1 - w)),
                        label.Side == LabelSide::Top ? room.top() : label.Anchor.y() - size.height(),
                        w, size.height());
      if (freeAt(first)) {
        placed[i] = {first, form};
        taken.push_back(first);
        if (const auto joint = ConnectorOf(label, first)) lines.push_back(*joint);
        break;
      }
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

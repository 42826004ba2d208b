// Where the plot's movable labels go, placed together as one set: marker
// labels, harmonic labels and any other label tied to a point of the picture.
// No two labels of the set, nor a label and one of the texts that stay where
// they are (grid and level labels, notices), ever overlap or touch; each
// label keeps off the vertical lines (markers, connectors) and off the
// traces as far as there is room. A label that finds no free place takes its
// next shorter form, and is left out only when even its shortest finds none.
// No widgets: rectangles in picture pixels, and the picture's traces as a
// count of their pixels in a rectangle.
#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>
#include <functional>
#include <optional>
#include <vector>

namespace kalvaro {

// Where a label goes first, relative to its anchor.
enum class LabelSide {
  Above,  // over the anchor (a peak), then beside and below it
  Top,    // at the top of its room beside the anchor's column (a marker),
          // then row by row further down
};

// A vertical line of the picture from row Top to row Bottom (both included).
struct VerticalLine {
  int X = 0;
  int Top = 0;
  int Bottom = 0;
};

struct LabelRequest {
  QPoint Anchor;
  // Its forms, the whole text first, then shorter ones; an empty size is none.
  std::vector<QSize> Forms;
  LabelSide Side = LabelSide::Above;
  // Where it may go (empty: the whole area).
  QRect Room;
  // The label's own line (its marker's, its connector's) does not count
  // against it; -1: none.
  int OwnLineX = -1;
};

struct PlacedLabel {
  QRect Box;      // empty: left out
  int Form = -1;  // which of its forms, -1: left out
};

struct LabelScene {
  QRect Area;
  // Texts that stay where they are: the set keeps clear of them.
  std::vector<QRect> Fixed;
  // Lines a label should not sit on (its own excepted).
  std::vector<VerticalLine> Lines;
  // The number of trace pixels in a rectangle (none: no traces); it may
  // stop counting above `enough`.
  std::function<int(const QRect& box, int enough)> Ink;
  // Free pixels kept around every label, so that no two run together.
  int GapX = 4;
  int GapY = 1;
};

// Places the labels in order (the first ones have the first choice), each at
// the best of its candidate places: inside its room and the area, clear of
// the fixed texts and of the labels placed before it by the gaps; of those
// the first that crosses no line and covers no trace, else the one that
// covers the least.
std::vector<PlacedLabel> PlaceLabelSet(const LabelScene& scene,
                                       const std::vector<LabelRequest>& labels);

// The dotted line that joins a label placed above its anchor, across its own
// column, to the anchor; none for a label beside or below it.
std::optional<VerticalLine> ConnectorOf(const LabelRequest& label, const QRect& box);

// The candidate places of one label of `size`, best first.
std::vector<QRect> LabelCandidates(const LabelRequest& label, QSize size, const QRect& room);

}  // namespace kalvaro

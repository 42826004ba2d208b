/*
 * Sets, removes and draws the two frequency markers and finds room for their labels. A press or
 * removal changes plot.Markers and ends in ShowMarkers, which takes the old markers off, measures
 * the texts, places the boxes, saves the pixels it will cover and only then draws. plot.Overlay
 * carries the state between calls: the pixels that LiftMarkers puts back, and the texts. A press
 * clears its marker's texts, so a caller's own Readout has to be set after it and shown by another
 * ShowMarkers.
 */
#include "display/markers.h"

#include <algorithm>

#include "display/frequency_label.h"

namespace kalvaro {
namespace {

// From the bottom edge up to row 31: the top rows belong to the labels.
void MarkerLine(Canvas& canvas, int x, TColor colour) {
  canvas.SetPenColor(colour);
  canvas.MoveTo(x, canvas.Height());
  canvas.LineTo(x, 30);
}

struct Marker {
  bool set;
  int x;
  TColor colour;
};

std::array<Marker, 2> MarkersOf(const Plot& plot) {
  return {{{plot.Markers.LeftSet, plot.Markers.MarkerLeftX, LeftMarkerColor},
           {plot.Markers.RightSet, plot.Markers.MarkerRightX, RightMarkerColor}}};
}

bool Overlaps(const QRect& a, const QRect& b) {
  return a.isValid() && b.isValid() && a.intersects(b);
}

}  // namespace

std::array<QRect, 2> PlaceMarkerLabels(const std::array<int, 2>& column,
                                       const std::array<QSize, 2>& size, int width, int height) {
  std::array<QRect, 2> box{};
  for (int i = 0; i < 2; ++i) {
    if (size[i].isEmpty()) continue;
    const int w = std::min(size[i].width(), width);
    // Since w is at most width, the upper bound cannot fall below 0. In a picture 512 wide, a
    // label of 60 at column 500 starts at 452.
    const int x = std::clamp(column[i], 0, width - w);
    box[i] = QRect(x, 0, w, std::min(size[i].height(), height));
  }
  if (!Overlaps(box[0], box[1])) return box;
  // The label further left gives way to the left, the other to the right;
  // when neither fits the second goes below the first.
  const int a = column[0] <= column[1] ? 0 : 1;
  const int b = 1 - a;
  // With boxes 60 wide at 100 and 130, 130 - 1 - 60 = 69: the left one moves to 69..128 and column
  // 129 stays free between them.
  if (box[b].left() - 1 - box[a].width() >= 0) {
    box[a].moveLeft(box[b].left() - 1 - box[a].width());
  } else if (box[a].right() + 2 + box[b].width() <= width) {
    box[b].moveLeft(box[a].right() + 2);
  } else {
    box[b].moveTop(std::min(box[a].bottom() + 2, height - box[b].height()));
  }
  return box;
}

std::vector<QRect> PlaceLabels(const std::vector<int>& anchor, const std::vector<QSize>& size,
                               std::vector<QRect> obstacles, const QRect& area) {
  std::vector<QRect> placed(anchor.size());
  auto fits = [&](const QRect& r) {
    if (!area.contains(r)) return false;
    for (const QRect& o : obstacles) {
      if (o.isValid() && o.intersects(r)) return false;
    }
    return true;
  };
  for (std::size_t i = 0; i < anchor.size(); ++i) {
    const QSize s = size[i];
    // std::clamp below needs a lower bound no higher than the upper one, so a label larger than
    // the area must be skipped here.
    if (s.isEmpty() || s.width() > area.width() || s.height() > area.height()) continue;
    const int x = anchor[i];
    const int clampedRight = std::clamp(x, area.left(), area.right() + 1 - s.width());
    const int clampedLeft = std::clamp(x - s.width(), area.left(), area.right() + 1 - s.width());
    std::vector<QRect> candidates = {QRect(QPoint(clampedRight, area.top()), s),
                                     QRect(QPoint(clampedLeft, area.top()), s)};
    // Steps of about half a label find gaps that whole rows would miss: height 12 from top 0 tries
    // rows 14, 21, 28. The + 1 keeps the step above zero for a label one row high.
    for (int y = area.top() + s.height() + 2; y + s.height() <= area.bottom() + 1;
         y += s.height() / 2 + 1) {
      // Below the top rows the box keeps clear of the marker's own line.
      candidates.emplace_back(
          QPoint(std::clamp(x + 3, area.left(), area.right() + 1 - s.width()), y), s);
      // At x = 100 a label 60 wide covers 38..97 and its counterpart on the right starts at 103,
      // so two columns beside the line stay free unless an edge pushes the box back.
      candidates.emplace_back(
          QPoint(std::clamp(x - 2 - s.width(), area.left(), area.right() + 1 - s.width()), y), s);
    }
    for (const QRect& c : candidates) {
      if (fits(c)) {
        placed[i] = c;
        // The list is this function's own copy and fits sees the addition, so later labels avoid
        // this one; earlier entries get first choice.
        obstacles.push_back(c);
        break;
      }
    }
  }
  return placed;
}

void ShowMarkers(Plot& plot) {
  Canvas& canvas = plot.Image1;
  MarkerOverlay& overlay = plot.Overlay;
  const std::array<Marker, 2> markers = MarkersOf(plot);
  if (!markers[0].set && !markers[1].set) {
    LiftMarkers(plot);
    return;
  }
  // Must come before SavePixels, or the old markers would be kept as part of the picture and
  // reappear at the next lift.
  LiftMarkers(plot);

  std::array<LabelText, 2> frequency{};
  std::array<int, 2> column{};
  std::array<QSize, 2> size{};
  const int line = canvas.TextHeight();
  for (int i = 0; i < 2; ++i) {
    if (!markers[i].set) continue;
    if (overlay.Frequency[i].isEmpty()) {
      frequency[i] = FrequencyLabel(plot.Span.HzAt(markers[i].x), 3, plot.DecimalSeparator);
    } else {
      frequency[i].Append(overlay.Frequency[i]);
    }
    column[i] = markers[i].x;
    int w = canvas.TextWidth(frequency[i].View());
    int h = line;
    if (!overlay.Readout[i].isEmpty()) {
      w = std::max(w, canvas.TextWidth(overlay.Readout[i]));
      h += line;
    }
    size[i] = QSize(w, h);
  }

  std::array<QRect, 2> box{};
  if (overlay.Readout[0].isEmpty() && overlay.Readout[1].isEmpty()) {
    // One line each, at the top edge, as the markers always wrote them.
    box = PlaceMarkerLabels(column, size, canvas.Width(), canvas.Height());
  } else {
    // Two lines each: kept clear of the grid's labels and of each other.
    std::vector<int> anchor;
    std::vector<QSize> want;
    for (int i = 0; i < 2; ++i) {
      anchor.push_back(column[i]);
      want.push_back(markers[i].set ? size[i] : QSize());
    }
    const std::vector<QRect> placed =
        PlaceLabels(anchor, want, plot.LabelBoxes, QRect(0, 0, canvas.Width(), canvas.Height()));
    const std::array<QRect, 2> fallback =
        PlaceMarkerLabels(column, size, canvas.Width(), canvas.Height());
    // The fallback ignores the grid's labels, so a marker that found no free place still gets its
    // label.
    for (int i = 0; i < 2; ++i) box[i] = placed[i].isValid() ? placed[i] : fallback[i];
  }
  plot.Overlay.Boxes = box;

  // Everything the markers draw on is kept before the first pixel is drawn:
  // each line's column (and one on either side) and the rows of each label
  // with a line's height above and below (room for a glyph's overhang).
  std::vector<QRect> areas;
  for (int i = 0; i < 2; ++i) {
    if (!markers[i].set) continue;
    areas.emplace_back(markers[i].x - 1, 0, 3, canvas.Height());
    if (box[i].isValid()) {
      // At the top edge this begins above the picture: top 0 with a line height of 12 gives row
      // -12.
      areas.emplace_back(0, box[i].top() - line, canvas.Width(), box[i].height() + 2 * line);
    }
  }
  // The areas may overlap. As none is saved after drawing has begun, each holds plain picture and
  // the order of putting them back does not matter.
  overlay.Beneath.resize(areas.size());
  for (std::size_t i = 0; i < areas.size(); ++i) {
    canvas.SavePixels(areas[i], overlay.Beneath[i].Pixels);
    overlay.Beneath[i].Area = areas[i];
  }
  overlay.BeneathOf = canvas.Image().size();
  overlay.Shown = true;

  // Both lines come before either label, so that no line runs through a text.
  for (int i = 0; i < 2; ++i) {
    if (markers[i].set) MarkerLine(canvas, markers[i].x, markers[i].colour);
  }
  canvas.SetBrushColor(BackgroundColor);
  for (int i = 0; i < 2; ++i) {
    if (!markers[i].set) continue;
    const QRect& b = box[i];
    canvas.SetFontColor(markers[i].colour);
    if (!overlay.Readout[i].isEmpty()) {
      // The two texts may differ in width, so the whole box is filled first; otherwise the picture
      // would show beside the shorter one.
      canvas.FillRect(b.left(), b.top(), b.left() + b.width(), b.top() + b.height());
      canvas.TextOut(b.left(), b.top() + line, overlay.Readout[i]);
    }
    canvas.TextOut(b.left(), b.top(), frequency[i].View());
  }
}

void Image1MouseDown(Plot& plot, MouseButton button, int x) {
  int index = 0;
  switch (button) {
    case MouseButton::Left:
      plot.Markers.MarkerLeftX = x;
      plot.Markers.LeftSet = true;
      break;
    case MouseButton::Right:
      plot.Markers.MarkerRightX = x;
      plot.Markers.RightSet = true;
      index = 1;
      break;
    case MouseButton::Middle:
      return;
  }
  plot.Overlay.Readout[index].clear();
  plot.Overlay.Frequency[index].clear();
  ShowMarkers(plot);
}

void RemoveMarker(Plot& plot, MouseButton button) {
  switch (button) {
    case MouseButton::Left:
      plot.Markers.LeftSet = false;
      plot.Markers.MarkerLeftX = 0;
      break;
    case MouseButton::Right:
      plot.Markers.RightSet = false;
      plot.Markers.MarkerRightX = 0;
      break;
    case MouseButton::Middle:
      return;
  }
  ShowMarkers(plot);
}

// Saves nothing in the overlay, so LiftMarkers does not undo this text by itself.
void FrequenzMarke(Plot& plot, int x, TColor colour) {
  const double f = plot.Span.HzAt(x);
  plot.Image1.SetFontColor(colour);
  plot.Image1.TextOut(x, 0, FrequencyLabel(f, 3, plot.DecimalSeparator).View());
}

}  // namespace kalvaro

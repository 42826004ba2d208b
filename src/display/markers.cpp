#include "display/markers.h"

#include <algorithm>
#include <memory>

#include "display/frequency_label.h"
#include "display/label_layout.h"
#include "display/view_span.h"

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

namespace {

// Trace pixels: anything but the background, the grid, the labels' black and
// the harmonics' purple (the markers are lifted when this is asked). Each row
// is counted once, when a box first reaches it, into running sums, so the
// many candidate places of the labels cost a few additions each.
class TracePixels {
 public:
  explicit TracePixels(const QImage& image) : image_(image), rows_(image.height()) {}

  int operator()(const QRect& box, int enough) {
    const QRect r = box.intersected(image_.rect());
    int n = 0;
    for (int y = r.top(); y <= r.bottom() && n < enough; ++y) {
      const std::vector<int>& sums = Row(y);
      n += sums[r.right() + 1] - sums[r.left()];
    }
    return n;
  }

 private:
  const std::vector<int>& Row(int y) {
    std::vector<int>& sums = rows_[y];
    if (!sums.empty()) return sums;
    const auto rgb = [](TColor c) {
      return qRgb(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF) & 0xFFFFFF;
    };
    const QRgb background = rgb(BackgroundColor);
    const QRgb grid = rgb(GridColor);
    const QRgb label = rgb(LabelColor);
    const QRgb harmonic = rgb(HarmonicColor);
    const QRgb* line = reinterpret_cast<const QRgb*>(image_.constScanLine(y));
    sums.resize(image_.width() + 1);
    sums[0] = 0;
    for (int x = 0; x < image_.width(); ++x) {
      const QRgb c = line[x] & 0xFFFFFF;
      sums[x + 1] = sums[x] + (c != background && c != grid && c != label && c != harmonic);
    }
    return sums;
  }

  const QImage& image_;
  std::vector<std::vector<int>> rows_;
};

// Rows top..bottom of column x in the pen's colour and style, left out where
// they would run through a label (or touch one).
void LineAround(Canvas& canvas, int x, int top, int bottom, const std::vector<QRect>& labels) {
  top = std::max(top, 0);
  bottom = std::min(bottom, canvas.Height() - 1);
  if (top > bottom) return;
  std::vector<char> free(bottom - top + 1, 1);
  for (const QRect& r : labels) {
    if (!r.isValid() || x < r.left() - 1 || x > r.right() + 1) continue;
    for (int y = std::max(r.top() - 1, top); y <= std::min(r.bottom() + 1, bottom); ++y) {
      free[y - top] = 0;
    }
  }
  for (int y = bottom; y >= top;) {
    if (!free[y - top]) {
      --y;
      continue;
    }
    int up = y;
    while (up - 1 >= top && free[up - 1 - top]) --up;
    canvas.MoveTo(x, y);
    canvas.LineTo(x, up - 1);
    y = up - 1;
  }
}

}  // namespace

void ShowMarkers(Plot& plot) {
  Canvas& canvas = plot.Image1;
  MarkerOverlay& overlay = plot.Overlay;
  const std::array<Marker, 2> markers = MarkersOf(plot);
  LiftMarkers(plot);
  overlay.Texts.clear();
  overlay.PeakBoxes.clear();
  overlay.Boxes = {};
  if (!markers[0].set && !markers[1].set && overlay.Peaks.empty()) return;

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

  // The markers' one-line labels at the top edge, as they always were written,
  // where nothing else is to be placed and they meet nothing; otherwise every
  // label of the overlay is placed as one set.
  std::array<QRect, 2> box = PlaceMarkerLabels(column, size, canvas.Width(), canvas.Height());
  std::array<bool, 2> shortened{};
  const LabelScene scene{
      .Area = QRect(0, 0, canvas.Width(), canvas.Height()),
      .Fixed = plot.LabelBoxes,
      .Lines = {},
      .Ink = [ink = std::make_shared<TracePixels>(canvas.Image())](const QRect& r, int enough) {
        return (*ink)(r, enough);
      }};
  const bool legacy = [&] {
    if (!overlay.Readout[0].isEmpty() || !overlay.Readout[1].isEmpty() || !overlay.Peaks.empty()) {
      return false;
    }
    if (IsStandardPicture(plot.Span, plot.BinWidth)) return true;
    for (int i = 0; i < 2; ++i) {
      if (!box[i].isValid()) continue;
      const QRect padded = box[i].adjusted(-scene.GapX, -scene.GapY, scene.GapX, scene.GapY);
      for (const QRect& r : plot.LabelBoxes) {
        if (r.intersects(padded)) return false;
      }
      if (box[1 - i].isValid() && box[1 - i].intersects(padded)) return false;
    }
    return true;
  }();
  std::vector<VerticalLine> ticks;
  if (!legacy) {
    LabelScene set = scene;
    for (int i = 0; i < 2; ++i) {
      if (markers[i].set) set.Lines.push_back({markers[i].x, 31, canvas.Height() - 1});
    }
    for (const PeakLabel& p : overlay.Peaks) {
      ticks.push_back({p.X, std::max(p.PeakRow - 8, 0), std::max(p.PeakRow - 3, 0)});
      set.Lines.push_back(ticks.back());
    }
    std::vector<LabelRequest> requests;
    for (int i = 0; i < 2; ++i) {
      LabelRequest r;
      r.Anchor = QPoint(column[i], 0);
      r.Side = LabelSide::Top;
      if (markers[i].set) {
        r.Forms.push_back(size[i]);
        // Shortened: the frequency alone.
        if (!overlay.Readout[i].isEmpty()) {
          r.Forms.emplace_back(canvas.TextWidth(frequency[i].View()), line);
        }
      }
      requests.push_back(r);
    }
    for (const PeakLabel& p : overlay.Peaks) {
      requests.push_back({.Anchor = QPoint(p.X, std::max(p.PeakRow - 9, 0)),
                          .Forms = {QSize(canvas.TextWidth(p.Text), line),
                                    QSize(canvas.TextWidth(p.Short), line)},
                          .Side = LabelSide::Above,
                          .Room = {},
                          .OwnLineX = p.X});
    }
    const std::vector<PlacedLabel> placed = PlaceLabelSet(set, requests);
    for (int i = 0; i < 2; ++i) {
      box[i] = placed[i].Box;
      shortened[i] = placed[i].Form > 0;
    }
    for (std::size_t k = 0; k < overlay.Peaks.size(); ++k) {
      overlay.PeakBoxes.push_back(placed[2 + k].Box);
    }
    // The connectors, as lines the markers' lines leave room for.
    for (std::size_t k = 0; k < overlay.Peaks.size(); ++k) {
      if (const auto joint = ConnectorOf(requests[2 + k], placed[2 + k].Box)) ticks.push_back(*joint);
    }
  }
  overlay.Boxes = box;

  // Everything the overlay draws on is kept before the first pixel is drawn:
  // each line's column (and one on either side) and the rows of each label
  // with a line's height above and below (room for a glyph's overhang).
  std::vector<QRect> areas;
  for (int i = 0; i < 2; ++i) {
    if (!markers[i].set) continue;
    areas.emplace_back(markers[i].x - 1, 0, 3, canvas.Height());
    if (box[i].isValid()) {
      areas.emplace_back(0, box[i].top() - line, canvas.Width(), box[i].height() + 2 * line);
    }
  }
  for (const QRect& b : overlay.PeakBoxes) {
    if (b.isValid()) areas.push_back(b.adjusted(-line, -line, line, line));
  }
  for (const VerticalLine& t : ticks) areas.emplace_back(t.X, t.Top, 1, t.Bottom - t.Top + 1);
  overlay.Beneath.resize(areas.size());
  for (std::size_t i = 0; i < areas.size(); ++i) {
    canvas.SavePixels(areas[i], overlay.Beneath[i].Pixels);
    overlay.Beneath[i].Area = areas[i];
  }
  overlay.BeneathOf = canvas.Image().size();
  overlay.Shown = true;

  // The peaks' marks and connectors, the markers' lines, then the labels.
  std::vector<QRect> labels;
  if (!legacy) {
    labels = plot.LabelBoxes;
    labels.insert(labels.end(), box.begin(), box.end());
    labels.insert(labels.end(), overlay.PeakBoxes.begin(), overlay.PeakBoxes.end());
  }
  canvas.SetPenColor(HarmonicColor);
  for (std::size_t k = 0; k < ticks.size(); ++k) {
    // The first ones are the small marks, the rest the dotted connectors.
    canvas.SetPenStyle(k < overlay.Peaks.size() ? PenStyle::Solid : PenStyle::Dot);
    LineAround(canvas, ticks[k].X, ticks[k].Top, ticks[k].Bottom, labels);
  }
  canvas.SetPenStyle(PenStyle::Solid);
  for (int i = 0; i < 2; ++i) {
    if (!markers[i].set) continue;
    if (legacy) {
      MarkerLine(canvas, markers[i].x, markers[i].colour);
    } else {
      canvas.SetPenColor(markers[i].colour);
      LineAround(canvas, markers[i].x, 31, canvas.Height() - 1, labels);
    }
  }
  canvas.SetBrushColor(BackgroundColor);
  for (std::size_t k = 0; k < overlay.Peaks.size(); ++k) {
    const QRect& b = overlay.PeakBoxes[k];
    if (!b.isValid()) continue;
    const PeakLabel& p = overlay.Peaks[k];
    const QString& text = b.width() == canvas.TextWidth(p.Text) ? p.Text : p.Short;
    canvas.SetFontColor(p.Colour);
    canvas.TextOut(b.left(), b.top(), text);
    overlay.Texts.push_back({QRect(b.topLeft(), QSize(canvas.TextWidth(text), line)), text,
                             p.Colour, -3 - static_cast<int>(k)});
  }
  for (int i = 0; i < 2; ++i) {
    if (!markers[i].set || !box[i].isValid()) continue;
    const QRect& b = box[i];
    canvas.SetFontColor(markers[i].colour);
    const QString f = frequency[i].View().toString();
    if (!overlay.Readout[i].isEmpty() && !shortened[i]) {
      canvas.FillRect(b.left(), b.top(), b.left() + b.width(), b.top() + b.height());
      canvas.TextOut(b.left(), b.top() + line, overlay.Readout[i]);
      overlay.Texts.push_back({QRect(b.left(), b.top() + line, canvas.TextWidth(overlay.Readout[i]),
                                     line),
                               overlay.Readout[i], markers[i].colour, -1 - i});
    }
    canvas.TextOut(b.left(), b.top(), frequency[i].View());
    overlay.Texts.push_back(
        {QRect(b.topLeft(), QSize(canvas.TextWidth(f), line)), f, markers[i].colour, -1 - i});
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

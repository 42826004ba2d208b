#include "display/label_layout.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace kalvaro {
namespace {

std::string Str(const QRect& r) {
  return std::to_string(r.x()) + "," + std::to_string(r.y()) + " " + std::to_string(r.width()) +
         "x" + std::to_string(r.height());
}

// Whether two boxes keep the scene's gaps between them.
bool Apart(const QRect& a, const QRect& b, const LabelScene& s) {
  return !a.adjusted(-s.GapX, -s.GapY, s.GapX, s.GapY).intersects(b);
}

// Labels crowded onto one place (peaks a few pixels apart, as the harmonics
// of a full span), among fixed texts: all of them placed, inside the area,
// apart from each other and from the fixed texts by the gaps.
TEST(LabelLayout, CrowdedLabelsAllFindPlacesApart) {
  const struct Case {
    const char* name;
    std::vector<int> columns;
    LabelSide side;
  } cases[] = {
      {"harmonics 6 pixels apart", {30, 36, 42, 48, 54, 60, 66, 72, 78}, LabelSide::Above},
      {"on one column", {200, 200, 200, 200}, LabelSide::Above},
      {"at the right edge", {510, 511, 512}, LabelSide::Above},
      {"markers side by side", {100, 103}, LabelSide::Top},
  };
  LabelScene scene;
  scene.Area = QRect(0, 0, 513, 300);
  scene.Fixed = {QRect(5, 15, 30, 13), QRect(107, 15, 40, 13), QRect(460, 35, 50, 13)};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    std::vector<LabelRequest> labels;
    for (const int x : c.columns) {
      LabelRequest r;
      r.Anchor = QPoint(x, 150);
      r.Forms = {QSize(70, 13), QSize(18, 13)};
      r.Side = c.side;
      labels.push_back(r);
    }
    const std::vector<PlacedLabel> placed = PlaceLabelSet(scene, labels);
    ASSERT_EQ(placed.size(), labels.size());
    for (std::size_t i = 0; i < placed.size(); ++i) {
      const QRect& a = placed[i].Box;
      ASSERT_TRUE(a.isValid()) << i << " left out";
      EXPECT_TRUE(scene.Area.contains(a)) << Str(a);
      for (const QRect& f : scene.Fixed) EXPECT_TRUE(Apart(a, f, scene)) << Str(a) << " " << Str(f);
      for (std::size_t j = 0; j < i; ++j) {
        EXPECT_TRUE(Apart(a, placed[j].Box, scene)) << Str(a) << " " << Str(placed[j].Box);
      }
    }
  }
}

// A label keeps off lines (its own excepted) and off the traces where there
// is room; where there is none it takes the place that covers the least.
TEST(LabelLayout, KeepsOffLinesAndTracesWhereThereIsRoom) {
  LabelScene scene;
  scene.Area = QRect(0, 0, 200, 100);
  LabelRequest r;
  r.Anchor = QPoint(100, 60);
  r.Forms = {QSize(40, 10)};
  r.OwnLineX = 100;
  // Alone: straight above its anchor, across its own line.
  EXPECT_EQ(PlaceLabelSet(scene, {r})[0].Box, QRect(80, 50, 40, 10));
  // Another line through that place: it moves off it.
  scene.Lines = {{110, 0, 99}};
  const QRect offLine = PlaceLabelSet(scene, {r})[0].Box;
  EXPECT_TRUE(offLine.right() + 1 < 110 || offLine.left() - 1 > 110) << Str(offLine);
  // A trace over the whole band above the anchor: the label goes where it
  // covers none.
  const QRect trace(0, 30, 200, 31);
  scene.Lines.clear();
  scene.Ink = [&](const QRect& box, int) { return box.intersected(trace).width() * box.intersected(trace).height(); };
  const QRect offTrace = PlaceLabelSet(scene, {r})[0].Box;
  EXPECT_FALSE(offTrace.adjusted(-1, -1, 1, 1).intersects(trace)) << Str(offTrace);
  // Traces everywhere: still placed, at the least covered place.
  scene.Ink = [](const QRect& box, int) { return box.left() < 150 ? 1000 : 1; };
  EXPECT_GE(PlaceLabelSet(scene, {r})[0].Box.left(), 150);
}

// No room for the whole text: the short form; no room for any: left out,
// never over another label.
TEST(LabelLayout, ShortensThenLeavesOutOnlyForWantOfRoom) {
  LabelScene scene;
  scene.Area = QRect(0, 0, 100, 14);
  LabelRequest r;
  r.Anchor = QPoint(50, 14);
  r.Forms = {QSize(90, 13), QSize(20, 13)};
  const std::vector<PlacedLabel> placed = PlaceLabelSet(scene, {r, r, r, r, r});
  EXPECT_EQ(placed[0].Form, 0);
  int shortOnes = 0;
  int leftOut = 0;
  for (std::size_t i = 1; i < placed.size(); ++i) {
    shortOnes += placed[i].Form == 1;
    leftOut += placed[i].Form < 0 && !placed[i].Box.isValid();
  }
  EXPECT_EQ(shortOnes, 0) << "the whole width is taken by the first";
  EXPECT_EQ(leftOut, 4);
  scene.Area = QRect(0, 0, 100, 30);
  r.Anchor = QPoint(50, 30);
  const std::vector<PlacedLabel> two = PlaceLabelSet(scene, {r, r, r});
  EXPECT_EQ(two[0].Form, 0);
  EXPECT_EQ(two[1].Form, 0);
  EXPECT_TRUE(Apart(two[0].Box, two[1].Box, scene));
  EXPECT_EQ(two[2].Form, -1);
  scene.Area = QRect(0, 0, 130, 30);
  const std::vector<PlacedLabel> three = PlaceLabelSet(scene, {r, r, r});
  EXPECT_EQ(three[2].Form, 1) << "the short form beside a whole one";
  EXPECT_TRUE(Apart(three[2].Box, three[0].Box, scene) && Apart(three[2].Box, three[1].Box, scene));
}

}  // namespace
}  // namespace kalvaro

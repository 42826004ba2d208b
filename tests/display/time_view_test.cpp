// The window's time view at any size: every sample lies in exactly one
// column, a press means a sample of the column pressed, levels land on the
// rows of their panel's range, and the markers' readout.
#include <gtest/gtest.h>

#include <QImage>

#include "display/time_view.h"

namespace kalvaro {
namespace {

TEST(TimeViewLayout, EverySampleHasOneColumnAtAnyWidth) {
  constexpr int N = static_cast<int>(SampleCount);
  // The narrowest width leaves a single column for the plot; the widest ones offer more pixels
  // than the column cap of N allows.
  for (const int width : {TimeViewLayout::Left + TimeViewLayout::Right + 1, 400, 513, 1000, 1300,
                          2048 + 76, 3000}) {
    SCOPED_TRACE(width);
    const TimeViewLayout layout(QSize(width, 300), 1);
    const int columns = layout.Columns();
    ASSERT_GE(columns, 1);
    ASSERT_LE(columns, N) << "never more columns than samples";
    EXPECT_EQ(layout.FirstSample(0), 0);
    EXPECT_EQ(layout.FirstSample(columns), N);
    // Strictly rising starts mean no column is empty; with the two ends at 0 and N, the columns
    // split the samples without gap or overlap.
    for (int c = 0; c < columns; ++c) ASSERT_LT(layout.FirstSample(c), layout.FirstSample(c + 1));
    for (int s = 0; s < N; ++s) {
      const int c = layout.ColumnOf(s);
      ASSERT_LE(layout.FirstSample(c), s) << s;
      ASSERT_LT(s, layout.FirstSample(c + 1)) << s;
    }
    for (int c = 0; c < columns; ++c) {
      // Only the column is compared, since a column holding several samples may answer a press
      // with whichever of them it picks.
      ASSERT_EQ(layout.ColumnOf(layout.SampleAt(TimeViewLayout::Left + c)), c);
    }
    // Beside the plot: its first and last sample.
    EXPECT_EQ(layout.SampleAt(0), layout.SampleAt(TimeViewLayout::Left));
    EXPECT_EQ(layout.ColumnOf(layout.SampleAt(width + 50)), columns - 1);
  }
}

TEST(TimeViewLayout, LevelsSpanTheirPanelsRows) {
  const TimeViewLayout layout(QSize(600, 500), 2);
  for (const int panel : {0, 1}) {
    const int top = layout.PanelTop(panel);
    const auto [low, high] = TimeViewLayout::RangeOf(TimePanelKind::Ch1);
    EXPECT_EQ(layout.RowOf(panel, 255, low, high), top);
    EXPECT_EQ(layout.RowOf(panel, 0, low, high), top + layout.PanelRows() - 1);
    EXPECT_EQ(layout.RowOf(panel, 300, low, high), top) << "clamped";
  }
  // Strictly greater, so at least one free row separates the last row of panel 0 from the first of
  // panel 1.
  EXPECT_GT(layout.PanelTop(1), layout.PanelTop(0) + layout.PanelRows());
  // Two 8-bit codes subtracted reach from 0 - 255 to 255 - 0.
  const auto [low, high] = TimeViewLayout::RangeOf(TimePanelKind::Difference);
  EXPECT_EQ(low, -255);
  EXPECT_EQ(high, 255);
}

TEST(TimeView, MarkerReadoutAndTinyPictures) {
  SampleBlock ch1{};
  SampleBlock ch2{};
  for (std::size_t n = 0; n < SampleCount; ++n) {
    // The ramp wraps at 256, so sample 200 holds 200 and sample 300 holds 44; less the constant
    // 100 of channel 2 that gives 100 and -56.
    ch1[n] = static_cast<std::uint8_t>(n % 256);
    ch2[n] = 100;
  }
  TimeViewInput in;
  in.Mode = ChannelMode::Difference;
  in.Ch1 = &ch1;
  in.Ch2 = &ch2;
  in.BinWidth = 97.65625;  // 5 µs a sample
  EXPECT_EQ(TimeMarkerText(in), "");
  // Sample numbers: at 5 µs each they lie at 1 ms and 1.5 ms, 500 µs apart, whose reciprocal is 2
  // kHz.
  in.Markers = {200, 300};
  EXPECT_EQ(TimeMarkerText(in).toStdString(),
            "A: 1 ms, CH1 - 2 100 codes; B: 1.5 ms, CH1 - 2 -56 codes; "
            "\u0394t 500 \u00b5s, 1/\u0394t 2 kHz");
  // Both markers on one sample: a zero distance has no reciprocal, so a dash stands in its place.
  in.Markers = {300, 300};
  EXPECT_TRUE(TimeMarkerText(in).endsWith(QString::fromUtf8("\u0394t 0 s, 1/\u0394t -")));
  // A Qt image of size 0 x 0 is null, so the picture can't just take over the size asked for.
  for (const QSize size : {QSize(0, 0), QSize(1, 1), QSize(70, 20)}) {
    EXPECT_FALSE(TimeViewPicture(in, size).isNull());
  }
}

}  // namespace
}  // namespace kalvaro

// Runs with LC_ALL=de_DE.UTF-8: labels take the German decimal comma.
#include <gtest/gtest.h>

#include "display/frequency_label.h"
#include "display/grid.h"
#include "display/plot.h"
#include "pixels.h"

namespace kalvaro {
namespace {

TEST(GermanLocale, LabelsUseTheDecimalComma) {
  EXPECT_EQ(testing::Str(FrequencyLabel(12.5, 5).View()), "12,5 Hz");
  Plot plot;
  EXPECT_EQ(plot.DecimalSeparator.toStdString(), ",");
  Gitter(plot, 5);  // the grid of 2 us per division: 2,5 MHz at x = 102
  EXPECT_TRUE(testing::CellShows(plot.Image1, 107, 15, u"2,5 MHz", LabelColor, BackgroundColor));
}

}  // namespace
}  // namespace kalvaro

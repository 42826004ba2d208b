// Runs with LC_ALL=de_DE.UTF-8: labels take the German decimal comma.
#include <gtest/gtest.h>

#include <QRegularExpression>
#include <algorithm>
#include <string>

#include "display/frequency_label.h"
#include "display/grid.h"
#include "display/instrument.h"
#include "display/plot.h"
#include "dsp/sound_spectrum.h"
#include "dsp/volts.h"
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

// Volts and levels on screen take the plot's separator as its frequencies
// do; in files (the default) they keep ".".
TEST(GermanLocale, VoltTextsTakeThePlotsSeparator) {
  const std::string comma = Plot().DecimalSeparator.toStdString();
  ASSERT_EQ(comma, ",");
  VerticalSettings v;  // 50 mV/div, x1, 25 codes/div measured
  v.Step = 5;
  v.StepCodesPerDiv[5] = 25;
  VerticalSettings uncalibrated;
  uncalibrated.Step = 5;
  const double magnitude = 50 / FullScaleAmplitude;  // 70.71 mVrms
  struct Case {
    std::string screen, file;
  };
  const Case cases[] = {
      {FormatVolts(0.0707107, 3, comma), "70.7 mV"},
      {FormatVolts(-3.16228, 3, comma), "-3.16 V"},
      {LevelText(LevelUnit::Volts, magnitude, uncalibrated, comma), "70.7 mV uncal."},
      {LevelText(LevelUnit::Dbv, magnitude, v, comma), "-23.01 dBV"},
      {LevelText(LevelUnit::Dbu, magnitude, uncalibrated, comma), "-20.79 dBu uncal."},
      {DeltaText(LevelUnit::Volts, magnitude / 10, magnitude, v, comma), "+63.6 mV"},
      {DeltaText(LevelUnit::Dbv, magnitude, magnitude / 10, v, comma), "-20.00 dB"},
      {DensityText(1e-6 / (FullScaleAmplitude * v.VoltsPerCode()), v, comma), "1.00 µV/√Hz"},
  };
  for (const Case& c : cases) {
    std::string want = c.file;
    std::replace(want.begin(), want.begin() + static_cast<std::ptrdiff_t>(want.find(' ')), '.', ',');
    EXPECT_EQ(c.screen, want);
  }
  EXPECT_EQ(FormatVolts(0.0707107), "70.7 mV");
  EXPECT_EQ(LevelText(LevelUnit::Volts, magnitude, uncalibrated), "70.7 mV uncal.");
  EXPECT_EQ(DeltaText(LevelUnit::Dbv, magnitude, magnitude / 10, v), "-20.00 dB");
  EXPECT_EQ(DensityText(1e-6 / (FullScaleAmplitude * v.VoltsPerCode()), v), "1.00 µV/√Hz");
}

// The window's level axis in V and the markers' readings in V and dBV take
// the comma its frequencies take (they wrote "70.7 mV" beside "2,5 kHz").
TEST(GermanLocale, TheLevelAxisAndTheMarkersReadVoltsWithTheComma) {
  Instrument instrument;
  instrument.Vertical[0].Step = *VoltsPerDivStep(0.05);
  InstrumentChoices c;
  c.Db = true;
  for (const LevelUnit unit : {LevelUnit::Volts, LevelUnit::Dbv}) {
    c.Unit = unit;
    instrument.Gitter(c, PlotWidth, PlotHeight);
    ASSERT_TRUE(instrument.Plot1.LevelText);
    const LevelFormat reading = instrument.ReadingFormat(unit, AnalysedChannel::Ch1);
    ASSERT_TRUE(reading.Level && reading.Delta);
    for (const QString& text : {instrument.Plot1.LevelText(-6.5), reading.Level(-6.5),
                                reading.Delta(-26.5, -6.5)}) {
      EXPECT_TRUE(text.contains(QRegularExpression("\\d,\\d")) &&
                  !text.contains(QRegularExpression("\\d\\.\\d")))
          << text.toStdString();
    }
  }
}

}  // namespace
}  // namespace kalvaro

// Reference traces against tones of known level: a reference of the unchanged
// spectrum reads the live level exactly, at the level a sine of that
// amplitude has; one of another timebase is drawn at its own frequencies and
// never read against bins it does not share.
#include "display/reference_traces.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>

#include "display/db_grid.h"
#include "display/view_span.h"
#include "dsp/sound_spectrum.h"
#include "kalvaro/record.h"
#include "pixels.h"

namespace kalvaro {
namespace {

constexpr double Bin13 = 97.65625;  // Hz per bin at timebase code 13 (1 ms/div)

// The spectrum of an exact sine of `amplitude` counts at `bins` (fractional).
SoundSpectrum ToneSpectrum(double bins, double amplitude, WindowKind window) {
  std::array<double, SoundPoints> record;
  for (int n = 0; n < SoundPoints; ++n) {
    record[n] = 128 + amplitude * std::sin(2 * M_PI * bins * n / SoundPoints + 0.3);
  }
  static SoundAnalyser analyser;
  SoundSpectrum s;
  analyser.Analyse(std::span<const double, SoundPoints>(record), window, s);
  return s;
}

ReferenceTrace ReferenceOf(const SoundSpectrum& s, double binWidth) {
  ReferenceTrace r;
  r.Name = "14:03:12 ch1";
  r.BinWidth = binWidth;
  r.Magnitude.assign(s.Magnitude.begin(), s.Magnitude.end());
  r.Colour = MutedColor(Channel1Color);
  r.Window = s.Window;
  r.TimebaseCode = 13;
  r.Channel = "ch1";
  r.Source = "scope";
  return r;
}

// A marker on a tone reads the refined peak; the reference of the same
// spectrum is read the same way at the same bin: the difference is 0 to the
// last bit, on and between bins and under every window, and both read the
// level of a sine of that amplitude, 20 log10(A / 127.5) dBFS. (Reading the
// reference's nearest bin at the refined frequency, as it once was, left up
// to the window's scalloping loss between the two: 0.3 dB for a Hann window
// with the tone 0.28 bins off.)
TEST(ReferenceTraces, UnchangedSpectrumReadsZeroDifferenceAtTheTrueLevel) {
  const double amplitude = 100;
  const double truth = 20 * std::log10(amplitude / FullScaleAmplitude);
  for (const WindowKind window : AllWindows) {
    for (const double bins : {31.0, 30.72, 30.4, 100.25}) {
      SCOPED_TRACE(InfoOf(window).Name + std::string(" tone at bin ") + std::to_string(bins));
      const SoundSpectrum s = ToneSpectrum(bins, amplitude, window);
      const ReferenceTrace ref = ReferenceOf(s, Bin13);
      const int peakBin = static_cast<int>(std::lround(bins + 1e-9));
      const ReadingSource source{.Sound = &s, .BinWidth = Bin13, .Db = true};
      const MarkerReading live = ReadMarker(2 * peakBin, source);
      ASSERT_TRUE(live.Refined);
      EXPECT_NEAR(live.Frequency, bins * Bin13, Bin13 / 10);
      const ReferenceLevel level = ReadReference(ref, live, Bin13, window);
      ASSERT_TRUE(level.Dbfs) << level.Reason.toStdString();
      EXPECT_EQ(live.Level - *level.Dbfs, 0.0);
      EXPECT_NEAR(*level.Dbfs, truth, 0.02);
    }
  }
}

// Read only on the same bins: another bin width or another window gives no
// difference but the reason; a reference of unknown window (a table of an
// earlier version) is read; a bin it does not hold is outside it.
TEST(ReferenceTraces, ReadOnlyOnTheSameBins) {
  const SoundSpectrum s = ToneSpectrum(30.72, 100, WindowKind::Hann);
  const ReadingSource source{.Sound = &s, .BinWidth = Bin13, .Db = true};
  const MarkerReading live = ReadMarker(62, source);
  struct Case {
    const char* what;
    double binWidth;
    std::optional<WindowKind> window;
    int firstBin;
    const char* reason;  // nullptr: read
  };
  const Case cases[] = {
      {"same", Bin13, WindowKind::Hann, 0, nullptr},
      {"same, through a table's last bit", Bin13 * (1 + 1e-15), WindowKind::Hann, 0, nullptr},
      {"unknown window", Bin13, std::nullopt, 0, nullptr},
      {"another timebase", 2 * Bin13, WindowKind::Hann, 0, "another timebase"},
      {"another window", Bin13, WindowKind::FlatTop, 0, "another window"},
      {"starts above the bin", Bin13, WindowKind::Hann, 40, "outside the reference"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ReferenceTrace ref = ReferenceOf(s, c.binWidth);
    ref.Window = c.window;
    ref.FirstBin = c.firstBin;
    ref.Magnitude.resize(SoundBins - c.firstBin);
    const ReferenceLevel level = ReadReference(ref, live, Bin13, WindowKind::Hann);
    EXPECT_EQ(SameBins(ref, Bin13, WindowKind::Hann),
              c.reason == nullptr || std::string(c.reason) == "outside the reference");
    if (c.reason == nullptr) {
      ASSERT_TRUE(level.Dbfs) << level.Reason.toStdString();
      EXPECT_DOUBLE_EQ(*level.Dbfs, live.Level);
    } else {
      EXPECT_FALSE(level.Dbfs);
      EXPECT_TRUE(level.Reason.contains(c.reason)) << level.Reason.toStdString();
    }
  }
}

// A reference of another timebase is drawn at its own frequencies: its tone
// at 3 kHz shows in the column of 3 kHz on the grid of timebase 13, not in the
// column of its bin number at the plot's bin width; the status names it and
// why it has no difference, and says what it is.
TEST(ReferenceTraces, AnotherTimebaseIsDrawnAtItsOwnFrequencies) {
  const double otherBin = BinWidthForCode(14);  // 48.828125 Hz
  const double tone = 3000;
  const SoundSpectrum s = ToneSpectrum(tone / otherBin, 100, WindowKind::Hann);
  ReferenceTrace ref = ReferenceOf(s, otherBin);
  ref.TimebaseCode = 14;
  const ViewSpan span = ViewSpan::OfBins(0, 256, Bin13, PlotWidth, PlotHeight, 10);
  Plot plot{QStringLiteral(".")};
  SpanDbGitter(plot, 13, span, 10);
  DrawReferences(plot, {ref});
  const auto painted = [&](int x) {
    return testing::CountInColumn(plot.Image1, x, 0, span.RowOf(-20), ref.Colour) > 0;
  };
  // (Dashed: some of the columns around the peak are gaps.)
  bool atTone = false;
  for (int dx = -4; dx <= 4; ++dx) atTone = atTone || painted(span.ColumnOf(tone) + dx);
  EXPECT_TRUE(atTone);
  EXPECT_FALSE(painted(span.ColumnOf(tone * Bin13 / otherBin)));

  const ReferenceStatus status = ReferenceStatusOf({ref}, plot, true, WindowKind::Hann);
  EXPECT_EQ(status.Text.toStdString(), "Reference 14:03:12 ch1 (another timebase: no \u0394)");
  EXPECT_EQ(status.Tip.toStdString(),
            "14:03:12 ch1: ch1, scope, Hann window, 48.828 Hz per bin, kept in dBFS");
  // On its own bins it is named alone; in the linear view it waits for the dB view.
  ref.BinWidth = Bin13;
  EXPECT_EQ(ReferenceStatusOf({ref}, plot, true, WindowKind::Hann).Text.toStdString(),
            "Reference 14:03:12 ch1");
  EXPECT_EQ(ReferenceStatusOf({ref, ref}, plot, false, std::nullopt).Text.toStdString(),
            "References 14:03:12 ch1, 14:03:12 ch1 (drawn in the dB view)");
  ref.Shown = false;
  EXPECT_TRUE(ReferenceStatusOf({ref}, plot, true, WindowKind::Hann).Text.isEmpty());
  // The grid it is drawn on before any record: its own timebase's.
  ref.Shown = true;
  ref.BinWidth = otherBin;
  ref.TimebaseCode.reset();
  EXPECT_EQ(ReferenceGridTimebase({ref}), std::optional<std::uint8_t>(14));
}

}  // namespace
}  // namespace kalvaro

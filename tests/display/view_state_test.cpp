#include "display/view_state.h"

#include <gtest/gtest.h>

#include <cmath>

#include "display/grid.h"
#include "display/plot.h"
#include "display/view_span.h"
#include "dsp/volts.h"

namespace kalvaro {
namespace {

constexpr double Bin = 97.65625;  // Hz per bin at 1 ms/div

// A marker keeps its bin through every picture: its label, the readout and
// its reading are those of the bin at every plot size and zoom. A marker put
// between two bins in the plot's own picture reads there, as its label always
// has (8.64 kHz for bin 88.5), not the next column's frequency of a picture
// of another size (8.68 kHz or 8.69 kHz).
TEST(ViewState, MarkersReadTheSameAtEverySizeAndZoom) {
  ComplexBuffer linear{};
  for (int k = 0; k < 256; ++k) linear[k].re = k;
  SoundSpectrum sound{};
  for (int k = 0; k < SoundBins; ++k) sound.Magnitude[k] = 1e-3 * (1 + k % 7);
  const struct {
    bool db;
    double start, stop;
    int w, h;
  } pictures[] = {{false, 0, 256, 513, 300}, {false, 0, 256, 1000, 700}, {false, 0, 256, 820, 480},
                  {false, 0, 256, 777, 301}, {true, 0, 256, 513, 300},   {true, 0, 1024, 513, 300},
                  {true, 0, 1024, 1200, 600}, {true, 40, 120, 513, 300}, {true, 40.3, 97.1, 901, 333}};
  QString linearTexts[2];
  QString dbTexts[2];
  for (const auto& p : pictures) {
    SCOPED_TRACE(testing::Message() << p.db << " " << p.start << ".." << p.stop << " " << p.w
                                    << "x" << p.h);
    ViewState state;
    state.Db = p.db;
    state.SetSpan(p.start, p.stop);
    state.Markers = {50.0, 88.5};
    Plot plot(".");
    plot.Image1.Resize(p.w, p.h);
    const ViewSpan span = state.SpanOf(Bin, p.w, p.h, 10);
    SpanGitter(plot, 13, span);
    const ReadingSource source{
        .Sound = &sound, .Linear = &linear, .BinWidth = Bin, .Db = p.db, .Span = &plot.Span};
    const MarkerTexts texts = MarkerTextsOf(state, source, ".");
    ShowMarkersOf(state, texts, plot);
    QString* seen = p.db ? dbTexts : linearTexts;
    for (int i = 0; i < 2; ++i) {
      ASSERT_TRUE(texts.Reading[i]);
      EXPECT_FALSE(texts.Reading[i]->Beyond);
      const QString frequency = ReadingFrequencyText(*texts.Reading[i], ".");
      const QString text = frequency + " " + ReadingLevelText(*texts.Reading[i], ".");
      if (seen[i].isEmpty()) seen[i] = text;
      EXPECT_EQ(text, seen[i]);
      EXPECT_EQ(plot.Overlay.Frequency[i], frequency);
      EXPECT_TRUE(texts.Readout.contains(QString(i == 0 ? "L " : "R ") + text))
          << texts.Readout.toStdString();
    }
    EXPECT_EQ(plot.Markers.MarkerRightX, plot.Span.ColumnOf(88.5 * Bin));
    if (!p.db) {
      EXPECT_EQ(plot.Overlay.Frequency[1], "8.64 kHz");
      EXPECT_EQ(texts.Reading[1]->Level, 88) << "of two bins as near, the even one";
    }
  }
}

// Beyond the span a marker says so and is not drawn; the linear view shows
// bins 0..256 only, the full span everything up to Nyquist.
TEST(ViewState, MarkersBeyondTheSpanSaySo) {
  ComplexBuffer linear{};
  SoundSpectrum sound{};
  ViewState state;
  state.Markers = {600.0, 100.0};
  Plot plot(".");
  SpanGitter(plot, 13, state.SpanOf(Bin, PlotWidth, PlotHeight, 10));
  ReadingSource source{.Sound = &sound, .Linear = &linear, .BinWidth = Bin, .Db = false,
                       .Span = &plot.Span};
  MarkerTexts texts = MarkerTextsOf(state, source, ".");
  ShowMarkersOf(state, texts, plot);
  EXPECT_TRUE(texts.Reading[0]->Beyond);
  EXPECT_FALSE(plot.Markers.LeftSet);
  EXPECT_TRUE(plot.Markers.RightSet);
  EXPECT_TRUE(texts.Readout.startsWith("L 58.6 kHz beyond the plotted span"))
      << texts.Readout.toStdString();
  EXPECT_FALSE(texts.Readout.contains(QString::fromUtf8("\u0394"))) << "no difference to it";

  state.Db = true;
  source.Db = true;
  state.SetSpan(0, NyquistBin);
  SpanGitter(plot, 13, state.SpanOf(Bin, PlotWidth, PlotHeight, 10));
  texts = MarkerTextsOf(state, source, ".");
  EXPECT_FALSE(texts.Reading[0]->Beyond);
  EXPECT_FALSE(texts.Reading[1]->Beyond);
  EXPECT_EQ(state.BinsShown(), std::make_pair(0, SoundBins - 1));
}

// The keys' steps: by bins from the nearer bin, at least a column where a
// column holds several bins, never beyond the bins shown; the other marker
// takes over while the active one is gone.
TEST(ViewState, ActiveMarkerStepsWithinTheSpan) {
  ViewState state;
  const ViewSpan own = state.SpanOf(Bin, PlotWidth, PlotHeight, 10);
  EXPECT_FALSE(state.MoveActive(1, own, Bin)) << "no marker to move";
  state.Place(1, 50.5);
  EXPECT_TRUE(state.MoveActive(1, own, Bin));
  EXPECT_EQ(state.Markers[1], 51.0);
  EXPECT_TRUE(state.MoveActive(-100, own, Bin));
  EXPECT_EQ(state.Markers[1], 0.0);
  EXPECT_TRUE(state.PlaceActive(400));
  EXPECT_EQ(state.Markers[1], 255.0) << "the linear view's last bin";

  state.Db = true;
  state.SetSpan(0, NyquistBin);
  const ViewSpan full = state.SpanOf(Bin, PlotWidth, PlotHeight, 10);
  state.Place(0, 100);
  state.Markers[1].reset();
  EXPECT_TRUE(state.MoveActive(1, full, Bin));
  EXPECT_NE(full.ColumnOf(*state.Markers[0] * Bin), full.ColumnOf(100 * Bin));
  state.Markers[0].reset();
  EXPECT_FALSE(state.PlaceActive(3));
  // The span is kept within 0..Nyquist and a few bins wide.
  state.SetSpan(100, 200);
  EXPECT_TRUE(state.SetSpan(-50, 2000));
  EXPECT_EQ(state.StartBin, 0);
  EXPECT_EQ(state.StopBin, NyquistBin);
  EXPECT_TRUE(state.SetSpan(10, 10));
  EXPECT_EQ(state.StopBin - state.StartBin, NarrowestSpanBins);
  EXPECT_FALSE(state.SetSpan(8, 12)) << "the same span";
}

}  // namespace
}  // namespace kalvaro

namespace kalvaro {
namespace {

// The level axis' steps: the wheel keeps the level under the pointer where it
// is and takes the next step of dB a row; a drag moves the top in tenths of a
// row; both stay within their bounds; the linear view has no level axis.
TEST(ViewState, LevelAxisZoomsAroundThePointerAndMovesInTenthsOfARow) {
  struct Zoom {
    std::optional<LevelRange> from;
    double steps, pivot;
    bool changed;
    LevelRange to;
  } zooms[] = {
      {std::nullopt, 1, -30.4, true, {-15, 5}},  // -30.4 + 30.4 / 2, on 0.5 dB
      {std::nullopt, -1, -30, true, {30, 20}},   // -30 + 30 * 2
      {std::nullopt, 2, 0, true, {0, 2}},        // two notches: 10 -> 5 -> 2
      {LevelRange{-3, 1}, 1, -4, false, {-3, 1}},  // the finest step already
      {LevelRange{0, 50}, -1, 0, false, {0, 50}},  // the coarsest
      {LevelRange{50, 10}, -1, -10, true, {60, 20}},  // 110 kept at the highest top
  };
  for (const Zoom& z : zooms) {
    SCOPED_TRACE(testing::Message() << z.steps << " at " << z.pivot);
    ViewState state;
    state.Db = true;
    state.Level = z.from;
    EXPECT_EQ(state.ZoomLevel(z.steps, z.pivot, 10), z.changed);
    EXPECT_EQ(state.LevelOf(10), z.to);
    const ViewSpan span = state.SpanOf(Bin, 513, 300, 10);
    EXPECT_EQ(span.TopDb, z.to.TopDb);
    EXPECT_EQ(span.BottomDb, z.to.TopDb - 6 * z.to.DbPerDivision);
  }

  ViewState state;
  state.Db = true;
  EXPECT_EQ(state.LevelOf(20), (LevelRange{0, 20})) << "auto: the menu's scale";
  EXPECT_TRUE(state.MoveLevel({0, 10}, 50, 300));  // a row of 50 pixels
  EXPECT_EQ(state.Level->TopDb, 10);
  EXPECT_TRUE(state.MoveLevel({0, 10}, 7, 300));  // 0.14 row: a tenth
  EXPECT_EQ(state.Level->TopDb, 1);
  EXPECT_TRUE(state.MoveLevel({0, 10}, -3000, 300));
  EXPECT_EQ(state.Level->TopDb, LowestTopDb);
  EXPECT_FALSE(state.SetLevel({0, 3})) << "3 dB a row is no step";
  EXPECT_FALSE(state.SetLevel({NAN, 10}));
  state.Db = false;
  const ViewSpan linear = state.SpanOf(Bin, 513, 300, 10);
  EXPECT_EQ(linear.TopDb, 0);
  EXPECT_EQ(linear.BottomDb, -60);
}

// The grid and trace follow the level axis: each label names its line's
// level, and a bin's level is drawn on the row its level has on that axis.
TEST(ViewState, GridAndTraceFollowTheLevelAxis) {
  ViewState state;
  state.Db = true;
  ASSERT_TRUE(state.SetLevel({5, 5}));
  Plot plot(".");
  const ViewSpan span = state.SpanOf(Bin, 513, 300, 10);
  SpanDbGitter(plot, 0x10, span, 10);
  EXPECT_EQ(plot.LevelLabels, (std::vector<QString>{"-25 dBFS", "-20 dBFS", "-15 dBFS",
                                                    "-10 dBFS", "-5 dBFS", "0 dBFS"}));
  std::vector<double> levels(SoundBins, -200.0);
  levels[40] = 2.0;  // above 0 dBFS: inside this axis, 3 dB below its top
  SpanDbGrafik(plot, plot.Span, levels, Channel1Color);
  // 3 dB of the 30 the picture's 300 rows stand for, less the two rows the
  // grid's top edge lies above row 0.
  EXPECT_EQ(plot.Image1.Pixel(plot.Span.ColumnOf(40 * plot.BinWidth), 28), Channel1Color);
  EXPECT_NE(plot.Image1.Pixel(plot.Span.ColumnOf(40 * plot.BinWidth), 0), Channel1Color);
}

}  // namespace
}  // namespace kalvaro

namespace kalvaro {
namespace {

// In V the level axis is linear: rows of 1, 2 or 5 times a power of ten
// volts, the top on a whole row, the bottom line never below zero volts;
// each line's label names its volts.
TEST(ViewState, LevelAxisInVoltsIsLinear) {
  const double k = 127.5 / 25 / std::sqrt(2.0);  // Vrms of full scale at 1 V/div
  const auto volts = [&](const LevelRange& r) {
    return std::pair{r.TopMagnitude * k, r.MagnitudePerDivision * k};
  };
  const auto dbfsOf = [&](double v) { return 20 * std::log10(v / k); };
  ViewState state;
  state.Db = true;
  state.VoltsAtFullScale = k;
  // The automatic axis (3.61 V at the top) made linear: 1 V a row, 6 rows.
  EXPECT_NEAR(volts(state.HandLevelOf(10)).first, 6, 1e-9);
  EXPECT_NEAR(volts(state.HandLevelOf(10)).second, 1, 1e-9);
  struct Zoom {
    double steps, pivotVolts, top, row;
  } zooms[] = {{1, 3, 4.5, 0.5},    // 3 + 3 / 2, on a whole row of 0.5 V
               {1, 0.1, 3, 0.5},    // 0.1 + 5.9 / 2 = 3.05 -> 3.0
               {-1, 1, 12, 2},      // 1 + 5 * 2 = 11, half way: to the even row
               {3, 6, 6, 0.1},      // three notches to 100 mV a row, around its top
               {3, 0, 0.6, 0.1}};   // around 0 V: the top kept 6 rows above it
  for (const Zoom& z : zooms) {
    SCOPED_TRACE(testing::Message() << z.steps << " at " << z.pivotVolts << " V");
    state.Level.reset();
    EXPECT_TRUE(state.ZoomLevel(z.steps, dbfsOf(z.pivotVolts), 10));
    ASSERT_TRUE(state.Level && state.Level->Linear());
    EXPECT_NEAR(volts(*state.Level).first, z.top, 1e-9);
    EXPECT_NEAR(volts(*state.Level).second, z.row, 1e-9);
  }
  // A drag: a tenth of a row at a time, the bottom line kept at zero.
  const LevelRange six{0, 10, 6 / k, 1 / k};
  EXPECT_TRUE(state.MoveLevel(six, 50, 300));
  EXPECT_NEAR(volts(*state.Level).first, 7, 1e-9);
  EXPECT_TRUE(state.MoveLevel(six, 13, 300));
  EXPECT_NEAR(volts(*state.Level).first, 6.3, 1e-9);
  EXPECT_TRUE(state.MoveLevel(six, -3000, 300));
  EXPECT_NEAR(volts(*state.Level).first, 6, 1e-9);

  // The picture: 1 V a row from 6 V down to 0 V; 3 V three rows down.
  ASSERT_TRUE(state.SetLevel({0, 10, 6 / k, 1 / k}) || state.Level == six);
  const ViewSpan span = state.SpanOf(Bin, 513, 300, 10);
  ASSERT_TRUE(span.Linear);
  EXPECT_EQ(span.RowOf(dbfsOf(3)), -2 + 150);
  EXPECT_EQ(span.RowOf(dbfsOf(7)), 0) << "above the top: on row 0";
  EXPECT_NEAR(span.LevelAt(148), dbfsOf(3), 1e-9);
  Plot plot(".");
  plot.LevelText = [&](double dbfs) {
    return QString::fromStdString(FormatVolts(k * std::pow(10.0, dbfs / 20)));
  };
  SpanDbGitter(plot, 0x10, span, 10);
  EXPECT_EQ(plot.LevelLabels, (std::vector<QString>{"0.00 V", "1.00 V", "2.00 V", "3.00 V",
                                                    "4.00 V", "5.00 V"}));

  // Another unit: the wheel works on the logarithmic axis again.
  state.VoltsAtFullScale = 0;
  EXPECT_FALSE(state.HandLevelOf(10).Linear());
  EXPECT_FALSE(state.SetLevel({0, 10, 1 / k, 1 / k})) << "a top under 6 rows";
}

}  // namespace
}  // namespace kalvaro

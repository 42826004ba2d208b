// The one state every view of the plot is drawn from: the view (linear or
// dB), the dB view's span, the unit its levels are named in and the markers,
// held in bins. The picture, the marker labels, the marker table, the readout
// in the status bar and the report all take their marker texts from it
// through MarkerTextsOf, so a marker reads the same at every zoom and plot
// size.
#pragma once

#include <QString>
#include <array>
#include <optional>
#include <utility>
#include <vector>

#include "display/marker_readout.h"
#include "display/view_span.h"
#include "dsp/measurements.h"

namespace kalvaro {

struct Plot;

// The dB view's level axis as the user zooms and moves it: the level at the
// top edge (dBFS) and the dB a grid row stands for.
struct LevelRange {
  double TopDb = 0;
  int DbPerDivision = 10;
  // A linear axis instead (levels in volts): the magnitudes, of full scale,
  // at the top edge and of a grid row; then TopDb and DbPerDivision are not
  // used. The bottom line never lies below zero.
  double TopMagnitude = 0;
  double MagnitudePerDivision = 0;
  bool Linear() const { return MagnitudePerDivision > 0; }
  bool operator==(const LevelRange&) const = default;
};

// The steps the level axis zooms through, and how far its top may move.
inline constexpr std::array<int, 6> LevelDbPerDivisionSteps{1, 2, 5, 10, 20, 50};
inline constexpr double LowestTopDb = -150;
inline constexpr double HighestTopDb = 60;

struct ViewState {
  bool Db = false;
  // The dB view's span in bins, and whether "Full span" is the preset that
  // "Reset zoom" returns to. The linear view always shows bins 0..256.
  double StartBin = 0;
  double StopBin = StandardStopBin;
  bool FullPreset = false;
  // How the dB view names a level: the unit chosen (empty: dBFS).
  LevelFormat Levels;
  // Each marker's place in bins, 0 the left one, 1 the right one; none: no
  // marker. A fraction is a place between two bins: in the plot's own
  // picture column x stands for bin x / 2.
  std::array<std::optional<double>, 2> Markers{};
  // The marker the keys move: the one placed or moved last.
  int Active = 0;
  // The dB view's level axis when zoomed or moved; none ("Auto level"): 0 dBFS
  // at the top and the menu's 10 or 20 dB a row, as the plot always was.
  std::optional<LevelRange> Level;
  // The RMS volts of a full-scale magnitude on the level axis while levels
  // are shown in V; 0 otherwise. In V the wheel and drags work on a linear
  // axis in volts, of 1, 2 or 5 times a power of ten a row.
  double VoltsAtFullScale = 0;

  // Sets the dB view's span, kept within 0..1024 and at least
  // NarrowestSpanBins wide; false when it stays as it was.
  bool SetSpan(double startBin, double stopBin);
  // The span of a picture of w x h pixels in the view chosen.
  ViewSpan SpanOf(double binWidth, int w, int h, int dbPerDivision) const;
  // The bins the view shows of its spectrum: 0..255 in the linear view, the
  // span's bins (up to Nyquist) in the dB view.
  std::pair<int, int> BinsShown() const;
  bool HasMarker() const { return Markers[0] || Markers[1]; }

  // The level axis in use: Level, or the automatic one at `dbPerDivision`.
  LevelRange LevelOf(int dbPerDivision) const;
  // The axis the wheel and drags work on: in V a linear one (the axis in
  // use made linear: a row of the step at or above a sixth of its top, the
  // top on a whole row, 6 rows at least), otherwise a logarithmic one (the
  // automatic one for a linear axis).
  LevelRange HandLevelOf(int dbPerDivision) const;
  // Sets the level axis: the top kept within LowestTopDb..HighestTopDb, the
  // dB a row one of LevelDbPerDivisionSteps; a linear axis with a positive
  // row, its top finite, above 6 rows and at most HighestTopDb; false when it
  // stays as it was or cannot be taken.
  bool SetLevel(LevelRange range);
  // `steps` wheel notches around the level `pivotDb`, which stays where it
  // is: each notch away from the user takes the next smaller step of dB (in
  // V of volts) a row, each towards the user the next larger; the top on a
  // tenth of a row (in V on a whole row).
  bool ZoomLevel(double steps, double pivotDb, int dbPerDivision);
  // The axis of `from` moved by `pixels` rows of a picture `height` pixels
  // high (down: the levels move down, the top level rises), in steps of a
  // tenth of a row; a linear axis keeps its bottom line at zero or above.
  bool MoveLevel(const LevelRange& from, int pixels, int height);

  // Puts marker 0 (left) or 1 (right) at `bin` and makes it the active one.
  void Place(int index, double bin);
  // Puts the active marker (or, while it has none, the other one) at `bin`,
  // kept within the bins shown; false while no marker is set.
  bool PlaceActive(int bin);
  // Moves it by `bins` bins from the bin nearest to it (of two as near, the
  // even one); where a column of `span` holds several bins, a step moves on
  // by one column at least.
  bool MoveActive(int bins, const ViewSpan& span, double binWidth);
};

// The volts a linear axis' row takes: 1, 2 or 5 times a power of ten, step
// `index` (0: 1 V, 1: 2 V, 2: 5 V, 3: 10 V, -1: 500 mV, ...).
double VoltsStep(int index);

// Where a press at column x puts a marker: MarkerBinAt, or with `snap` the
// highest bin within 3 bins of the press.
double PressedMarkerBin(int x, const ReadingSource& source, bool snap);

// What the marker tools search: the levels of a spectrum by bin (dBFS of the
// sound analysis in the dB view, the linear view's bin values in dB
// otherwise), with the dB view's spectrum and its figures, whose harmonics are
// marked.
struct MarkerSearch {
  std::vector<double> Levels;
  bool Db = false;
  const SoundSpectrum* Sound = nullptr;
  const Measurements* Figures = nullptr;
};
MarkerSearch MarkerSearchOf(const ReadingSource& source, const Measurements* figures);

// The notice written into the picture of strong content above what it shows:
// in the dB view the span's, in the linear view (when `folded` is chosen) the
// content its analysis folds into the band; levels in the state's unit.
QString PlotNoticeOf(const ViewState& state, const SoundSpectrum& spectrum, const ViewSpan& span,
                     double binWidth, const QString& separator, bool folded);

// What the pointer over column x reads, as a marker placed there would:
// "1.02 kHz -3.1 dBFS" in the dB view (the level in the state's unit), the
// frequency alone in the linear view.
QString PointerReadoutOf(const ViewState& state, const ReadingSource& source, int x,
                         const QString& separator);

// The readings of the markers that are set, for the view and span of `state`.
struct MarkerTexts {
  std::array<std::optional<MarkerReading>, 2> Reading;
  // The status bar's readout: "L 1.02 kHz -3.1 dBFS   R ...".
  QString Readout;
};
MarkerTexts MarkerTextsOf(const ViewState& state, const ReadingSource& source,
                          const QString& separator);

// The markers of the state into the plot's picture: each at its column (a
// marker beyond the span is not drawn) with the texts of its reading.
void ShowMarkersOf(const ViewState& state, const MarkerTexts& texts, Plot& plot);

}  // namespace kalvaro

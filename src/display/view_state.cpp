/*
 * Keeps the plot's span, level axis and marker places within their limits, and turns the markers
 * into texts and columns. ZoomLevel and MoveLevel work out a new axis and hand it to SetLevel,
 * which checks it, stores it and tells whether anything changed. ZoomLevel starts from
 * HandLevelOf, so the first notch in volts also turns a logarithmic axis into a linear one.
 * MoveActive picks a bin, PlaceActive clamps it to BinsShown, and Place stores it. For drawing,
 * MarkerTextsOf must run first: ShowMarkersOf takes its readings and the same state, and relies on
 * the plot's span and bin width being set.
 */
#include "display/view_state.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "display/db_grid.h"
#include "display/markers.h"
#include "display/plot.h"
#include "display/trace.h"

namespace kalvaro {

// A span that runs over an end is shifted back inside, not cut: -100..100 keeps its width of 200
// and becomes 0..200. The width is clamped around the centre first, because the limit for the
// start depends on it. Ends given in reverse are swapped; a NaN or infinite end leaves the span
// alone.
bool ViewState::SetSpan(double startBin, double stopBin) {
  if (!std::isfinite(startBin) || !std::isfinite(stopBin)) return false;
  if (stopBin < startBin) std::swap(startBin, stopBin);
  const double width = std::clamp(stopBin - startBin, NarrowestSpanBins, NyquistBin);
  const double centre = (startBin + stopBin) / 2;
  startBin = std::clamp(centre - width / 2, 0.0, NyquistBin - width);
  stopBin = startBin + width;
  if (startBin == StartBin && stopBin == StopBin) return false;
  StartBin = startBin;
  StopBin = stopBin;
  return true;
}

// The linear view ignores the stored span and the level axis. In the dB view a linear axis fills
// in the dB ends as well as the magnitudes; with the bottom line at zero magnitude BottomDb is
// minus infinity, so code that uses it has to expect a value that is not finite.
ViewSpan ViewState::SpanOf(double binWidth, int w, int h, int dbPerDivision) const {
  if (!Db) return ViewSpan::OfBins(0, StandardStopBin, binWidth, w, h, dbPerDivision);
  ViewSpan span = ViewSpan::OfBins(StartBin, StopBin, binWidth, w, h, dbPerDivision);
  if (Level && Level->Linear()) {
    span.Linear = true;
    span.TopMagnitude = Level->TopMagnitude;
    span.BottomMagnitude =
        std::max(0.0, Level->TopMagnitude - DbGridRows * Level->MagnitudePerDivision);
    span.TopDb = 20 * std::log10(span.TopMagnitude);
    span.BottomDb = span.BottomMagnitude > 0 ? 20 * std::log10(span.BottomMagnitude)
                                             : -std::numeric_limits<double>::infinity();
  } else if (Level) {
    span.TopDb = Level->TopDb;
    span.BottomDb = Level->TopDb - DbGridRows * static_cast<double>(Level->DbPerDivision);
  }
  return span;
}

double VoltsStep(int index) {
  static constexpr double Mantissa[] = {1, 2, 5};
  // Integer division rounds towards zero, so negative indices need their own form to round down
  // and keep the mantissa index within 0..2. Index -1 gives decade -1 and mantissa 5, which is
  // 0.5; index -4 gives decade -2 and 0.05.
  const int decade = index >= 0 ? index / 3 : -((2 - index) / 3);
  return Mantissa[index - 3 * decade] * std::pow(10.0, decade);
}

namespace {

// The step at or above `volts`.
int VoltsStepAtOrAbove(double volts) {
  // Starts a decade below the value and climbs: 0.3 V starts at index -6 (0.01 V) and stops at -1
  // (0.5 V). The value must be positive and finite, since its logarithm is cast to int. The small
  // tolerance in the loop keeps a value that is itself a step from being pushed to the next one by
  // rounding.
  int index = static_cast<int>(std::floor(std::log10(volts))) * 3 - 3;
  while (VoltsStep(index) < volts * (1 - 1e-9)) ++index;
  return index;
}

// A linear axis with its row of step `index` and its top near `topVolts`:
// on a whole row, so that every line has a round label, and at least 6 rows
// above zero.
LevelRange LinearRange(double topVolts, int index, double voltsAtFullScale) {
  const double row = VoltsStep(index);
  // With rows of 0.2 V a wanted top of 1.45 V is 7.25 rows and becomes 7 rows, 1.4 V; a wanted top
  // of 1 V would be 5 rows and is raised to 6, 1.2 V, which puts the bottom line at zero.
  const double top = std::max(std::nearbyint(topVolts / row) * row, DbGridRows * row);
  return {0, 10, top / voltsAtFullScale, row / voltsAtFullScale};
}

}  // namespace

LevelRange ViewState::LevelOf(int dbPerDivision) const {
  return Level.value_or(LevelRange{0, dbPerDivision});
}

// Without a positive VoltsAtFullScale nothing can be converted to volts, so a linear axis left
// over gives way to the automatic one. An axis that is already linear is returned as it is.
LevelRange ViewState::HandLevelOf(int dbPerDivision) const {
  const LevelRange now = LevelOf(dbPerDivision);
  if (!(VoltsAtFullScale > 0)) return now.Linear() ? LevelRange{0, dbPerDivision} : now;
  if (now.Linear()) return now;
  const double top = VoltsAtFullScale * std::pow(10.0, now.TopDb / 20);
  // The row is at least a sixth of the top, so the new axis comes out exactly 6 rows high with its
  // bottom line at zero. At 1 V full scale and a top of 0 dB, a sixth is 0.167 V, the row 0.2 V
  // and the top 1.2 V. At 60 dB the row would be 200 V and the top 1200 V, over the 1000 V
  // allowed, so the next smaller step gives 600 V.
  const int index = VoltsStepAtOrAbove(top / DbGridRows);
  const LevelRange linear = LinearRange(top, index, VoltsAtFullScale);
  // Rounding may not take the top higher than the rows allow.
  return linear.TopMagnitude <= std::pow(10.0, HighestTopDb / 20)
             ? linear
             : LevelRange{0, 10, DbGridRows * VoltsStep(index - 1) / VoltsAtFullScale,
                          VoltsStep(index - 1) / VoltsAtFullScale};
}

// A linear axis outside its limits is refused, whereas the top of a logarithmic one is clamped.
// False therefore means either refused or unchanged. While Level is empty nothing compares equal
// to it, so setting even the automatic values stores them and ends the automatic axis.
bool ViewState::SetLevel(LevelRange range) {
  if (range.Linear()) {
    const double highest = std::pow(10.0, HighestTopDb / 20);
    if (!std::isfinite(range.TopMagnitude) || !std::isfinite(range.MagnitudePerDivision) ||
        range.TopMagnitude > highest * (1 + 1e-9) ||
        range.TopMagnitude < DbGridRows * range.MagnitudePerDivision * (1 - 1e-9)) {
      return false;
    }
    // The fields a linear axis does not use get fixed values, since the comparison covers all
    // fields and would otherwise see a change where there is none.
    range.TopDb = 0;
    range.DbPerDivision = 10;
    if (Level == range) return false;
    Level = range;
    return true;
  }
  // Refuses a half-filled linear axis, a top magnitude without a positive row, rather than reading
  // it as a logarithmic one.
  if (range.MagnitudePerDivision < 0 || range.TopMagnitude != 0) return false;
  if (!std::isfinite(range.TopDb)) return false;
  const auto step = std::find(LevelDbPerDivisionSteps.begin(), LevelDbPerDivisionSteps.end(),
                              range.DbPerDivision);
  if (step == LevelDbPerDivisionSteps.end()) return false;
  range.TopDb = std::clamp(range.TopDb, LowestTopDb, HighestTopDb);
  if (Level == range) return false;
  Level = range;
  return true;
}

// Positive steps zoom in. The new top keeps the pivot the same number of rows below it, apart from
// the rounding of the top.
bool ViewState::ZoomLevel(double steps, double pivotDb, int dbPerDivision) {
  const LevelRange now = HandLevelOf(dbPerDivision);
  if (now.Linear()) {
    const double k = VoltsAtFullScale;
    const double row = now.MagnitudePerDivision * k;
    const int index = VoltsStepAtOrAbove(row);
    const int next = index - static_cast<int>(std::lround(steps));
    // Within 1 nV a row and the highest top.
    const double highest = std::pow(10.0, HighestTopDb / 20) * k;
    if (VoltsStep(next) < 1e-9 || DbGridRows * VoltsStep(next) > highest * (1 + 1e-9)) {
      // At a limit the step is not taken, but the axis is still stored: if HandLevelOf has just
      // made it linear, that change takes effect and the result is true.
      return SetLevel(now);
    }
    // The bottom line of an axis that reaches zero lies at minus infinity dB, so a pivot that is
    // not finite counts as 0 V here. With a top of 1.2 V, rows of 0.2 V and the pivot at 0.6 V,
    // one notch in gives rows of 0.1 V and a top of 0.6 + 0.6 * 0.5 = 0.9 V.
    const double pivot = std::isfinite(pivotDb) ? k * std::pow(10.0, pivotDb / 20) : 0;
    const double top = pivot + (now.TopMagnitude * k - pivot) * VoltsStep(next) / row;
    LevelRange range = LinearRange(std::min(top, highest), next, k);
    // Rounding to a whole row can lift the top past the highest one, which SetLevel would refuse;
    // one row less fits and still leaves at least 6 rows.
    if (range.TopMagnitude * k > highest * (1 + 1e-9)) {
      range.TopMagnitude -= range.MagnitudePerDivision;
    }
    return SetLevel(range);
  }
  const auto at = std::find(LevelDbPerDivisionSteps.begin(), LevelDbPerDivisionSteps.end(),
                            now.DbPerDivision);
  const int index = at == LevelDbPerDivisionSteps.end()
                        ? 3
                        : static_cast<int>(at - LevelDbPerDivisionSteps.begin());
  const int notches = static_cast<int>(std::lround(steps));
  const int next = std::clamp(index - notches, 0, static_cast<int>(LevelDbPerDivisionSteps.size()) - 1);
  if (next == index || !std::isfinite(pivotDb)) return false;
  const int div = LevelDbPerDivisionSteps[static_cast<std::size_t>(next)];
  // The pivot keeps its place on the axis; the top on a tenth of the new row.
  const double top = pivotDb + (now.TopDb - pivotDb) * div / now.DbPerDivision;
  return SetLevel({std::nearbyint(top * 10 / div) * div / 10, div});
}

// The shift counts from `from`, not from the stored axis, so a drag that passes its starting axis
// each time does not add up rounding errors. On 300 pixels a move of 12 is 0.24 rows, rounded to
// 0.2: 2 dB at 10 dB a row.
bool ViewState::MoveLevel(const LevelRange& from, int pixels, int height) {
  if (height <= 0) return false;
  const double rows = pixels * static_cast<double>(DbGridRows) / height;
  if (from.Linear()) {
    LevelRange range = from;
    const double tenth = from.MagnitudePerDivision / 10;
    const double highest = std::pow(10.0, HighestTopDb / 20);
    // The upper limit is rounded down to a tenth of a row and never falls below the lower one, as
    // std::clamp requires.
    range.TopMagnitude = std::clamp(from.TopMagnitude + std::nearbyint(rows * 10) * tenth,
                                    DbGridRows * from.MagnitudePerDivision,
                                    std::max(DbGridRows * from.MagnitudePerDivision,
                                             std::floor(highest / tenth) * tenth));
    return SetLevel(range);
  }
  const double top = from.TopDb + std::nearbyint(rows * 10) * from.DbPerDivision / 10;
  return SetLevel({top, from.DbPerDivision});
}

// Only whole bins inside the span count, so 10.5 to 20.5 gives 11..20. The tolerance of 1e-9 keeps
// an end bin that rounding has moved slightly past the edge.
std::pair<int, int> ViewState::BinsShown() const {
  // The linear view has bins 0..255; the dB view's wider spans reach Nyquist.
  const double start = Db ? StartBin : 0;
  const double stop = Db ? StopBin : StandardStopBin;
  const bool wide = Db && stop > StandardStopBin + 1e-9;
  const int first = std::max(0, static_cast<int>(std::ceil(start - 1e-9)));
  const int last = std::min(wide ? SoundBins - 1 : TraceBins - 1,
                            static_cast<int>(std::floor(stop + 1e-9)));
  return {first, last};
}

// `index` must be 0 or 1, as it is not checked; `bin` is stored without clamping.
void ViewState::Place(int index, double bin) {
  Markers[static_cast<std::size_t>(index)] = bin;
  Active = index;
}

bool ViewState::PlaceActive(int bin) {
  if (!Markers[static_cast<std::size_t>(Active)]) {
    if (!Markers[static_cast<std::size_t>(1 - Active)]) return false;
    Active = 1 - Active;
  }
  const auto [first, last] = BinsShown();
  Place(Active, std::clamp(bin, first, last));
  return true;
}

bool ViewState::MoveActive(int bins, const ViewSpan& span, double binWidth) {
  const std::optional<double>& active = Markers[static_cast<std::size_t>(Active)];
  const std::optional<double>& other = Markers[static_cast<std::size_t>(1 - Active)];
  if (!active && !other) return false;
  const double at = active ? *active : *other;
  const int column = span.ColumnOf(at * binWidth);
  int bin = static_cast<int>(std::nearbyint(at)) + bins;
  const auto [first, last] = BinsShown();
  // Without this loop a key press could leave the marker in the same column and seem to do
  // nothing. It also ends past the bins shown, from where PlaceActive brings the bin back to the
  // last one.
  while (bins != 0 && span.ColumnOf(bin * binWidth) == column && bin >= first && bin <= last) {
    bin += bins > 0 ? 1 : -1;
  }
  return PlaceActive(bin);
}

double PressedMarkerBin(int x, const ReadingSource& source, bool snap) {
  if (!snap) return MarkerBinAt(x, source);
  // Without a span a column is half a bin, so column 101 is 50.5 and rounds to the even bin 50. A
  // missing spectrum reads as zero at each bin.
  const int pressed = static_cast<int>(std::nearbyint(
      (source.Span != nullptr ? source.Span->HzAt(x) : x * source.BinWidth / 2) /
      source.BinWidth));
  return SnapToPeak(pressed, source.Db ? SoundBins : TraceBins, [&](int k) {
    if (source.Db) return source.Sound != nullptr ? source.Sound->Magnitude[k] : 0.0;
    return source.Linear != nullptr ? (*source.Linear)[k].re : 0.0;
  });
}

// The spectrum of the view chosen must be present, since it is read without a check. The result
// keeps pointers to the sound spectrum and the figures, which must outlive it.
MarkerSearch MarkerSearchOf(const ReadingSource& source, const Measurements* figures) {
  MarkerSearch search;
  search.Db = source.Db;
  if (source.Db) {
    search.Sound = source.Sound;
    search.Figures = figures;
    for (const double m : source.Sound->Magnitude) search.Levels.push_back(Dbfs(m));
  } else {
    for (int k = 0; k < TraceBins; ++k) {
      // The floor of 1e-12 keeps an empty bin at -240 dB instead of minus infinity.
      search.Levels.push_back(20 * std::log10(std::max((*source.Linear)[k].re, 1e-12)));
    }
  }
  return search;
}

QString PlotNoticeOf(const ViewState& state, const SoundSpectrum& spectrum, const ViewSpan& span,
                     double binWidth, const QString& separator, bool folded) {
  if (state.Db) return AboveSpanNotice(spectrum, span, binWidth, separator, state.Levels.Level);
  if (folded) return FoldedContentNotice(spectrum, binWidth, separator, state.Levels.Level);
  return {};
}

// Takes the same way through MarkerBinAt and ReadMarkerAt as a marker does, so that pointer and
// marker agree.
QString PointerReadoutOf(const ViewState& state, const ReadingSource& source, int x,
                         const QString& separator) {
  const MarkerReading r = ReadMarkerAt(MarkerBinAt(x, source), source);
  const QString frequency = ReadingFrequencyText(r, separator);
  if (!state.Db) return frequency;
  return frequency + " " + ReadingLevelText(r, separator, state.Levels);
}

MarkerTexts MarkerTextsOf(const ViewState& state, const ReadingSource& source,
                          const QString& separator) {
  MarkerTexts texts;
  const double start = state.Db ? state.StartBin : 0;
  const double stop = state.Db ? state.StopBin : StandardStopBin;
  for (int i = 0; i < 2; ++i) {
    if (!state.Markers[i]) continue;
    const double bin = *state.Markers[i];
    MarkerReading r = ReadMarkerAt(bin, source);
    // No level of a place the picture leaves out: the marker's frequency, as
    // it reads inside the span, and where it lies.
    r.Beyond = bin < start - 1e-9 || bin > stop + 1e-9;
    texts.Reading[i] = r;
  }
  const LevelFormat format = state.Db ? state.Levels : LevelFormat{};
  texts.Readout = ReadoutText(texts.Reading[0], texts.Reading[1], separator, format);
  return texts;
}

void ShowMarkersOf(const ViewState& state, const MarkerTexts& texts, Plot& plot) {
  bool* set[2] = {&plot.Markers.LeftSet, &plot.Markers.RightSet};
  int* column[2] = {&plot.Markers.MarkerLeftX, &plot.Markers.MarkerRightX};
  const LevelFormat format = state.Db ? state.Levels : LevelFormat{};
  for (int i = 0; i < 2; ++i) {
    plot.Overlay.Frequency[i].clear();
    plot.Overlay.Readout[i].clear();
    const std::optional<MarkerReading>& r = texts.Reading[i];
    const bool shown = r && !r->Beyond;
    // A reading exists only where the marker was set, so reading the marker here needs texts made
    // from this same state. The column is checked again against the width, and a marker not shown
    // gets column 0 and empty texts.
    const int x = shown ? plot.Span.ColumnOf(*state.Markers[i] * plot.BinWidth) : 0;
    *set[i] = shown && x >= 0 && x < plot.Span.Width;
    *column[i] = *set[i] ? x : 0;
    if (!*set[i]) continue;
    plot.Overlay.Frequency[i] = ReadingFrequencyText(*r, plot.DecimalSeparator);
    // The linear view's labels carry the frequency alone, as they always did;
    // the dB view's the level too.
    if (state.Db) plot.Overlay.Readout[i] = ReadingLevelText(*r, plot.DecimalSeparator, format);
  }
  ShowMarkers(plot);
}

}  // namespace kalvaro

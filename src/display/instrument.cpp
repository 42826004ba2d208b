// The instrument's steps of the measurement cycle and its drawing: the record
// taken, analysed, the grid and the traces of the view chosen.
#include "display/instrument.h"

#include <algorithm>
#include <cmath>

#include "display/db_grid.h"
#include "display/number_text.h"
#include "display/trace.h"
#include "display/view_span.h"

namespace kalvaro {
namespace {

double MagnitudeOfDbfs(double dbfs) {
  return std::pow(10.0, dbfs / 20);
}

// The channel a reference was made of, by its name ("ch1", "ch2",
// "ch1-ch2"); none: not known.
std::optional<AnalysedChannel> ReferenceChannel(const ReferenceTrace& reference) {
  for (const AnalysedChannel c :
       {AnalysedChannel::Ch1, AnalysedChannel::Ch2, AnalysedChannel::Difference}) {
    if (reference.Channel == ChannelName(c)) return c;
  }
  return std::nullopt;
}

}  // namespace

void Instrument::TakeRecord(const SampleRecord& record) {
  // Indices 0..2047 of the channels it brought, with its timebase and source.
  const auto store = [](const SampleBlock& from, SampleBlock& to) {
    std::copy_n(from.begin(), SampleCount, to.begin());
  };
  if (record.Has1) store(record.Samples1, Record.Samples1);
  if (record.Has2) store(record.Samples2, Record.Samples2);
  Record.Has1 = record.Has1;
  Record.Has2 = record.Has2;
  Record.TimebaseCode = record.TimebaseCode;
  Record.Source = record.Source;
  if (record.Has1) Newest1 = record;
  if (record.Has2) Newest2 = record;
}

void Instrument::UpdateSettings(const InstrumentChoices& c) {
  Pipeline.SetSettings({.Window = c.Window, .Average = c.Average});
}

void Instrument::Analyse(const InstrumentChoices& c, ChannelMode mode) {
  UpdateSettings(c);
  // A new channel mode starts the analysis afresh (the pipeline sees a new
  // timebase by its bin width).
  if (c.Mode != measuredMode_) {
    Pipeline.Clear();
    measuredMode_ = c.Mode;
  }
  Pipeline.Analyse(Record, {.Mode = mode, .Needs = AnalysisNeeds::All(), .Options = c.Options});
}

bool Instrument::AnalyseWindowAgain(const InstrumentChoices& c) {
  const auto had = [&](AnalysedChannel ch) { return Pipeline.Channel(ch).HasRecord(); };
  const bool ch1 = had(AnalysedChannel::Ch1);
  const bool ch2 = had(AnalysedChannel::Ch2);
  const ChannelMode mode = had(AnalysedChannel::Difference) ? ChannelMode::Difference
                           : ch1 && ch2                     ? ChannelMode::Both
                           : ch2                            ? ChannelMode::Ch2
                                                            : ChannelMode::Ch1;
  UpdateSettings(c);
  if (ch1 || ch2) Pipeline.Analyse(Record, {.Mode = mode, .Needs = {.Figures = true}});
  Memory.Reanalyse(c.Window, c.Options);
  return ch1 || ch2;
}

const AnalysisPipeline& Instrument::ShownPipeline() const {
  return PastRecordShown() ? Memory.RecalledAnalysis() : Pipeline;
}

const SampleRecord& Instrument::ShownRecord() const {
  return PastRecordShown() ? Memory.Recalled()->Record : Record;
}

const SampleRecord& Instrument::RecordToSave() const {
  return PastRecordShown() ? Memory.Recalled()->Record : Newest1;
}

bool Instrument::KeepInMemory(ChannelMode mode) {
  const AnalysedChannel channel = FirstChannel(mode);
  return Memory.Add(Record, mode, channel, Pipeline.Channel(channel).Record());
}

std::optional<ChannelMode> Instrument::RecallRecord(int age, WindowKind window,
                                                    const AnalyseOptions& options) {
  if (age < 0 || age >= Memory.Count()) return std::nullopt;
  if (!PastRecordShown()) liveDrawn_ = drawn_;
  Memory.Recall(age, window, options);
  const ChannelMode mode = Memory.Recalled()->Mode;
  redrawAxis_ = FirstChannel(mode);
  return mode;
}

bool Instrument::ReturnToLive() {
  if (!PastRecordShown()) return false;
  Memory.Return();
  drawn_ = liveDrawn_;
  return true;
}

std::vector<double> Instrument::FollowInMemory(const std::optional<WaterfallRange>& handRange) {
  const ViewSpan& span = Plot1.Span;
  Memory.SetSpan({span.StartHz, span.StopHz, span.Width});
  Memory.SetRange(handRange.value_or(WaterfallRange{span.TopDb, span.BottomDb}));
  std::vector<double> cursors;
  for (const std::optional<double>& bin : View.Markers) {
    if (bin) cursors.push_back(*bin * Plot1.BinWidth);
  }
  return cursors;
}

bool Instrument::PlaceCursorAtColumn(int x) {
  const MemorySpan& span = Memory.Span();
  if (span.Columns < 2 || Plot1.BinWidth <= 0) return false;
  const double hz = span.StartHz + (span.StopHz - span.StartHz) * x / (span.Columns - 1);
  View.Place(0, std::clamp(hz / Plot1.BinWidth, 0.0, NyquistBin));
  return true;
}

QImage Instrument::MemoryPicture(const QString& title) const {
  if (Memory.Count() == 0) return {};
  const MemorySpan& span = Memory.Span();
  return WaterfallPicture(Memory.Lines(), span.StartHz, span.StopHz, Memory.Range(), title);
}

bool Instrument::HasPicture(const InstrumentChoices& c) const {
  return gridDrawn_ || (c.Db && c.References != nullptr && ShownReference(*c.References));
}

std::vector<AnalysedChannel> Instrument::StartRedraw() {
  if (!drawn_.empty()) redrawAxis_ = drawn_.front();
  return drawn_;
}

void Instrument::Gitter(const InstrumentChoices& c, int w, int h) {
  drawn_.clear();
  linearRatio_.reset();
  linearScale_.reset();
  gridDrawn_ = true;
  const std::vector<ReferenceTrace> none;
  const std::vector<ReferenceTrace>& references = c.References ? *c.References : none;
  // Before any record, the grid of the references kept.
  const SampleRecord& shown = ShownRecord();
  const std::uint8_t code =
      shown.Empty() ? ReferenceGridTimebase(references).value_or(shown.TimebaseCode)
                    : shown.TimebaseCode;
  View.Db = c.Db;
  const ViewSpan span = View.SpanOf(BinWidthForCode(code), w, h, c.DbPerDivision);
  // The level labels name the levels of the channel drawn first.
  axisChannel_ = redrawAxis_.value_or(FirstChannel(c.Mode));
  redrawAxis_.reset();
  if (c.Db) {
    ApplyLevelUnit(c.Unit);
    SpanDbGitter(Plot1, code, span, c.DbPerDivision);
    // The references under the live traces.
    DrawReferencesOf(c);
  } else {
    SpanGitter(Plot1, code, span);
  }
}

void Instrument::Grafik(const InstrumentChoices& c, AnalysedChannel channel, TrackBar& trackBar) {
  if (c.Db) {
    std::array<double, SoundBins> levels;
    const SoundSpectrum& sound = SoundOf(channel);
    const double shift = TraceShiftDb(c.Unit, channel);
    for (int k = 0; k < SoundBins; ++k) levels[k] = Dbfs(sound.Magnitude[k]) + shift;
    SpanDbGrafik(Plot1, Plot1.Span, levels,
                 channel == AnalysedChannel::Ch2 ? Channel2Color : Channel1Color);
  } else {
    // "CH1 - 2" draws the difference in channel 1's place and colour.
    const bool difference = channel == AnalysedChannel::Difference;
    const double factor = kalvaro::Grafik(
        Plot1, channel == AnalysedChannel::Ch2 ? 2 : 1,
        ShownPipeline().Linear(difference ? AnalysedChannel::Difference : AnalysedChannel::Ch1),
        ShownPipeline().Linear(AnalysedChannel::Ch2), workData_, trackBar, c.AutoAmplitude);
    if (drawn_.empty()) {
      // The references lie on the first trace's scale: at its strongest bin
      // a reference of the same spectrum reaches the trace's height.
      const ComplexBuffer& linear = ShownPipeline().Linear(channel);
      int peak = 1;
      for (int i = 1; i < TraceBins; ++i) {
        if (linear[i].re > linear[peak].re) peak = i;
      }
      const double magnitude = SoundOf(channel).Magnitude[peak];
      if (linear[peak].re > 0 && magnitude > 0) {
        axisChannel_ = channel;
        linearRatio_ = linear[peak].re / magnitude;
        linearScale_ = *linearRatio_ * factor;
        drawn_.push_back(channel);
        DrawReferencesOf(c);
        return;
      }
    }
  }
  drawn_.push_back(channel);
}

void Instrument::DrawReferencesOf(const InstrumentChoices& c) {
  if (c.References == nullptr) return;
  const auto shift = [&](const ReferenceTrace& r) { return ReferenceShiftDb(c.Unit, r); };
  if (c.Db) {
    DrawReferences(Plot1, *c.References, shift);
  } else if (linearScale_) {
    DrawLinearReferences(Plot1, *c.References, *linearScale_, shift);
  }
}

const SoundSpectrum& Instrument::SoundOf(AnalysedChannel channel) const {
  return ShownPipeline().Channel(channel).Shown();
}

const VerticalSettings& Instrument::VerticalOf(AnalysedChannel channel) const {
  // "CH1 - 2" is read on channel 1's scale.
  return Vertical[channel == AnalysedChannel::Ch2 ? 1 : 0];
}

void Instrument::ApplyLevelUnit(LevelUnit unit) {
  // The level axis' volts at full scale (none in a unit of dB).
  View.VoltsAtFullScale = unit == LevelUnit::Volts ? Vrms(1.0, VerticalOf(axisChannel_)) : 0;
  if (unit == LevelUnit::Dbfs) {
    Plot1.LevelText = nullptr;
    Plot1.LevelMark.clear();
    return;
  }
  const VerticalSettings v = VerticalOf(axisChannel_);
  const QString separator = Plot1.DecimalSeparator;
  Plot1.LevelText = [unit, v, separator](double dbfs) {
    if (unit == LevelUnit::Volts) {
      return QString::fromStdString(
          FormatVolts(Vrms(MagnitudeOfDbfs(dbfs), v), 3, separator.toStdString()));
    }
    return NumberText(dbfs + DbOffset(unit, v), 1, UnitSymbol(unit), separator);
  };
  Plot1.LevelMark = Uncalibrated(unit, v) ? QString(UncalMark) : QString();
}

double Instrument::TraceShiftDb(LevelUnit unit, AnalysedChannel channel) const {
  if (unit == LevelUnit::Dbfs) return 0;
  return DbOffset(unit, VerticalOf(channel)) - DbOffset(unit, VerticalOf(axisChannel_));
}

double Instrument::ReferenceShiftDb(LevelUnit unit, const ReferenceTrace& reference) const {
  // A reference kept in dBFS names no volts: it is drawn as it is. One kept
  // in a level of volts lies where its channel's trace would lie.
  const std::optional<AnalysedChannel> channel = ReferenceChannel(reference);
  if (reference.Unit == LevelUnit::Dbfs || !channel) return 0;
  return TraceShiftDb(unit, *channel);
}

LevelFormat Instrument::ReadingFormat(LevelUnit unit, AnalysedChannel channel) const {
  if (unit == LevelUnit::Dbfs) return {};
  // On screen, in the plot's separator as the frequencies beside them.
  const VerticalSettings v = VerticalOf(channel);
  const std::string separator = Plot1.DecimalSeparator.toStdString();
  return {[unit, v, separator](double dbfs) {
            return QString::fromStdString(LevelText(unit, MagnitudeOfDbfs(dbfs), v, separator));
          },
          [unit, v, separator](double from, double to) {
            return QString::fromStdString(
                DeltaText(unit, MagnitudeOfDbfs(from), MagnitudeOfDbfs(to), v, separator));
          }};
}

ReadingSource Instrument::ReadingOf(AnalysedChannel channel, bool db) const {
  return {.Sound = &SoundOf(channel),
          .Linear = &ShownPipeline().Linear(channel),
          .BinWidth = Plot1.BinWidth,
          .Db = db,
          .Span = &Plot1.Span};
}

std::optional<MarkerSearch> Instrument::MarkerSource(bool db) const {
  if (drawn_.empty()) return std::nullopt;
  const AnalysedChannel channel = drawn_.front();
  return MarkerSearchOf(ReadingOf(channel, db), &ShownPipeline().Channel(channel).Figures());
}

double Instrument::PressedBin(int x, bool db, bool snap) const {
  const AnalysedChannel channel = drawn_.empty() ? AnalysedChannel::Ch1 : drawn_.front();
  // Snapped: to the highest bin of the first channel shown near the press.
  return PressedMarkerBin(x, ReadingOf(channel, db), snap && !drawn_.empty());
}

QString Instrument::PlotNotice(const InstrumentChoices& c) {
  // The picture says where strong content above the band lies: the dB view
  // leaves it out (or shows it in a wider span), the linear view folds it into
  // the plot as a false peak.
  QString& notice = notice_;
  notice.clear();
  View.Db = c.Db;
  for (const AnalysedChannel channel : drawn_) {
    // Its level in the unit the readouts and the level axis use.
    View.Levels = ReadingFormat(c.Unit, channel);
    notice = PlotNoticeOf(View, SoundOf(channel), Plot1.Span, Plot1.BinWidth,
                          Plot1.DecimalSeparator, c.FoldedNotice);
    if (!notice.isEmpty()) break;
  }
  DrawPlotNotice(Plot1, notice);
  return notice;
}

ReferenceStatus Instrument::ReferencesStatus(const InstrumentChoices& c) const {
  if (c.References == nullptr) return {};
  return ReferenceStatusOf(
      *c.References, Plot1, c.Db || linearScale_.has_value(),
      drawn_.empty() ? std::nullopt : std::optional(SoundOf(drawn_.front()).Window));
}

MarkerTexts Instrument::Readouts(const InstrumentChoices& c) {
  const AnalysedChannel channel = drawn_.empty() ? AnalysedChannel::Ch1 : drawn_.front();
  View.Db = c.Db;
  View.Levels = ReadingFormat(c.Unit, channel);
  return MarkerTextsOf(View, ReadingOf(channel, c.Db), Plot1.DecimalSeparator);
}

}  // namespace kalvaro

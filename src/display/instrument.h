// The instrument behind the window: the records held, the analysis of them,
// the view state, the plot and the channels drawn, with the steps of the
// measurement cycle (after an exchange or a "Load", and the redraw) and the
// presenters of what the widgets show (panel, volts lines, the average, the
// references' status, the readouts, the report, the export's table). No
// widgets: the window passes in what its controls choose (InstrumentChoices)
// and shows what comes back.
#pragma once

#include <QCoreApplication>
#include <QImage>
#include <QString>
#include <array>
#include <optional>
#include <string>
#include <vector>

#include "display/marker_readout.h"
#include "display/peak_markers.h"
#include "display/plot.h"
#include "display/record_memory.h"
#include "display/reference_traces.h"
#include "display/report_page.h"
#include "display/track_bar.h"
#include "display/view_state.h"
#include "dsp/analyse.h"
#include "dsp/analysis_pipeline.h"
#include "dsp/measurements.h"
#include "dsp/sound_csv.h"
#include "dsp/volts.h"
#include "kalvaro/record.h"

namespace kalvaro {

// What the window's controls choose now.
struct InstrumentChoices {
  ChannelMode Mode = ChannelMode::Ch1;
  bool Db = false;  // "dB view"
  int DbPerDivision = 10;
  WindowKind Window = WindowKind::Hann;
  AverageMode Average = AverageMode::Off;
  LevelUnit Unit = LevelUnit::Dbfs;
  AnalyseOptions Options;     // the Setup menu's three options
  bool AutoAmplitude = true;  // "AAR"
  int Amplitude = 8;          // the track bar's position
  bool FoldedNotice = false;  // "Name folded content"
  const std::vector<ReferenceTrace>* References = nullptr;
};

class Instrument {
  // Its texts are the window's and keep the window's translations.
  Q_DECLARE_TR_FUNCTIONS(kalvaro::TSpec)

 public:
  // The record in: the newest complete exchange or loaded file, with its
  // timebase and source. The samples of a channel it did not bring are those
  // of the last record that did (the linear view redraws their spectrum).
  SampleRecord Record;
  // The newest record that brought channel 1 (what Save writes, with its own
  // timebase code and source), and the newest that brought channel 2 (what
  // the vertical settings calibrate channel 2 on); empty until one came.
  SampleRecord Newest1;
  SampleRecord Newest2;
  Plot Plot1;  // the picture, BinWidth, TraceColor, the markers drawn
  // The view, its span and unit and the markers, which every view is drawn from.
  ViewState View;
  // The analysis of the records (channels 1, 2 and 1 - 2): the linear view's
  // spectra, the sound spectra of the dB view, their averages, figures and
  // history.
  AnalysisPipeline Pipeline;
  // The oscilloscope's vertical settings of channel 1 and 2; the unit's axis
  // belongs to one channel.
  std::array<VerticalSettings, 2> Vertical{};
  // Where the data shown came from: "file ..." or "port ..., ... baud".
  QString DataSource;
  // The records that reached the plot while the waterfall was shown, one of
  // which can be brought back into every view in place of the live one.
  RecordMemory Memory;

  // The record every view shows: a past one brought back from the memory, or
  // the live one; its analysis; and the record a save writes (the past one,
  // or the newest with channel 1).
  bool PastRecordShown() const { return Memory.Recalled() != nullptr; }
  const AnalysisPipeline& ShownPipeline() const;
  const SampleRecord& ShownRecord() const;
  const SampleRecord& RecordToSave() const;
  // The live record that reached the plot in `mode`, kept in the memory;
  // false when the memory took nothing.
  bool KeepInMemory(ChannelMode mode);
  // Kept record `age` (0: the newest) brought back, analysed alone with the
  // window and options chosen now; its channels are the next Gitter's axis.
  // None when there is no such record.
  std::optional<ChannelMode> RecallRecord(int age, WindowKind window, const AnalyseOptions& options);
  // Back to the live record, with the channels it had drawn; false when no
  // past record was shown.
  bool ReturnToLive();
  // The memory follows the plot: its span and columns, and the level axis's
  // range unless `handRange` is set. The markers' frequencies, the cursors
  // its lines show, come back.
  std::vector<double> FollowInMemory(const std::optional<WaterfallRange>& handRange);
  // The left marker, the cursor the plot and the waterfall share, on the
  // frequency of column `x` of the memory's lines; false when it has none.
  bool PlaceCursorAtColumn(int x);
  // The memory's lines as the report shows them, titled `title`; null while
  // the memory is empty.
  QImage MemoryPicture(const QString& title) const;

  // A record in: the channels it brought replace those held.
  void TakeRecord(const SampleRecord& record);
  // The settings chosen, into the pipeline.
  void UpdateSettings(const InstrumentChoices& c);
  // The record's channels that `mode` analyses; a new channel mode (c.Mode)
  // starts the analysis afresh.
  void Analyse(const InstrumentChoices& c, ChannelMode mode);
  // The channels analysed so far, analysed again alone with the window
  // chosen now (the linear spectra do not depend on it), and so the past
  // record shown. False when nothing had been analysed.
  bool AnalyseWindowAgain(const InstrumentChoices& c);

  // The grid of a w x h picture in the view chosen, with the references
  // under the traces to come; the channels drawn start afresh.
  void Gitter(const InstrumentChoices& c, int w, int h);
  // A channel's trace: the linear view's regulated on `trackBar`, or the dB
  // view's lifted onto the axis channel's scale.
  void Grafik(const InstrumentChoices& c, AnalysedChannel channel, TrackBar& trackBar);
  // The channels drawn since the last Gitter, in order; the first is the one
  // markers read and the tools search.
  const std::vector<AnalysedChannel>& Drawn() const { return drawn_; }
  bool GridDrawn() const { return gridDrawn_; }
  // What Redraw draws: the channels drawn, the first giving the axis of the
  // next Gitter. Empty with nothing drawn yet.
  std::vector<AnalysedChannel> StartRedraw();
  // Whether there is a picture to draw again: a grid drawn, or references to
  // show before any record.
  bool HasPicture(const InstrumentChoices& c) const;

  const SoundSpectrum& SoundOf(AnalysedChannel channel) const;
  const VerticalSettings& VerticalOf(AnalysedChannel channel) const;
  // What a trace is lifted by to lie on the axis channel's scale: a channel's,
  // or a reference kept in a level of volts on the channel it was made of.
  double TraceShiftDb(LevelUnit unit, AnalysedChannel channel) const;
  double ReferenceShiftDb(LevelUnit unit, const ReferenceTrace& reference) const;
  AnalysedChannel AxisChannel() const { return axisChannel_; }
  // How a reading of a channel is named in the unit chosen.
  LevelFormat ReadingFormat(LevelUnit unit, AnalysedChannel channel) const;
  // What the markers read of a channel, on the picture's span.
  ReadingSource ReadingOf(AnalysedChannel channel, bool db) const;
  // What the marker tools search: the first channel drawn.
  std::optional<MarkerSearch> MarkerSource(bool db) const;
  // A press at column x: the marker's bin (snapped to the highest bin near it).
  double PressedBin(int x, bool db, bool snap) const;

  // Presenters.
  // The notice of content above the band, also written into the picture.
  QString PlotNotice(const InstrumentChoices& c);
  const QString& Notice() const { return notice_; }
  ReferenceStatus ReferencesStatus(const InstrumentChoices& c) const;
  // The marker texts of the first channel drawn, in the state's unit.
  MarkerTexts Readouts(const InstrumentChoices& c);
  // The measurements of the channels shown, as the panel shows them, under
  // the heading of a past record brought back from the memory.
  std::string MeasurementsBody(LevelUnit unit, const Words& words) const;
  // The measurements panel's levels in volts of a channel; empty in dBFS.
  std::string VoltsLines(LevelUnit unit, AnalysedChannel channel) const;
  // "Linear 16: 3 records"; empty while averaging is off.
  QString AverageText(const InstrumentChoices& c) const;
  // What the report shows of the window now.
  ReportContent Report(const InstrumentChoices& c, const std::vector<HarmonicMark>& harmonics) const;
  // The export's table of the channels drawn over the span shown.
  SoundCsvSetup ExportSetup(const InstrumentChoices& c) const;
  // What a save of RecordToSave wrote, in words.
  QString SaveNote() const;

 private:
  ComplexBuffer workData_{};  // where the linear trace is regulated and drawn
  std::vector<AnalysedChannel> drawn_;
  std::vector<AnalysedChannel> liveDrawn_;  // the live channels while a past record is shown
  bool gridDrawn_ = false;
  std::optional<ChannelMode> measuredMode_;
  AnalysedChannel axisChannel_ = AnalysedChannel::Ch1;
  // The channel a redraw draws first, for its Gitter.
  std::optional<AnalysedChannel> redrawAxis_;
  // The linear view's scale of the first live trace: its bin value of a
  // magnitude of 1 in the sound spectrum, and its drawn height (with the
  // amplitude's factor); none until a trace is drawn.
  std::optional<double> linearRatio_;
  std::optional<double> linearScale_;
  QString notice_;
  void ApplyLevelUnit(LevelUnit unit);
  // The references in the picture's view, on the scale of the axis channel
  // (the linear view: after the first live trace, on its scale).
  void DrawReferencesOf(const InstrumentChoices& c);
};

}  // namespace kalvaro

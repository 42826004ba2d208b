// TSpec, the main window: it owns the controls and the measurement state for
// the whole run and drives the scope link, the analysis, the plot and the
// waveform file in the order of the measurement cycle.
#pragma once

#include <QImage>
#include <QMainWindow>
#include <array>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "app/marker_tools.h"
#include "app/slider_track_bar.h"
#include "app/status_sections.h"
#include "display/markers.h"
#include "display/plot.h"
#include "display/record_memory.h"
#include "display/view_state.h"
#include "dsp/analysis_pipeline.h"
#include "dsp/sound_spectrum.h"
#include "dsp/volts.h"
#include "kalvaro/record.h"
#include "kalvaro/types.h"
#include "scope/acquisition_worker.h"
#include "scope/port_settings.h"
#include "scope/serial_setup.h"

class QAction;
class QButtonGroup;
class QCheckBox;
class QGroupBox;
class QLabel;
class QMenu;
class QMenuBar;
class QPrinter;
class QPushButton;
class QScrollArea;
class QShortcut;
class QSlider;
class QStatusBar;

namespace kalvaro {

class AnalysisMenu;
class LevelAxisControl;
class MeasurementsPanel;
class PlotHand;
class DialogHost;
class MeasurementControl;
class PlotView;
class ViewSettings;
struct ReportContent;
class WindowKeys;
class ReferenceMenu;
class SpanControl;
class TimeViewDock;
class WaterfallDock;
struct LevelFormat;

class TSpec : public QMainWindow {
  Q_OBJECT
 public:
  // Creating the window runs FormCreate; `dialogs` must outlive the window.
  // `makeLink` makes the serial port (empty: the system's serial port).
  explicit TSpec(DialogHost& dialogs, QWidget* parent = nullptr,
                 AcquisitionWorker::LinkFactory makeLink = {});
  ~TSpec() override;

  // Handlers.
  void FormCreate();
  void FormDestroy();
  // Starts the exchange on the acquisition worker and returns at once; the
  // rest of the cycle runs when its outcome is in (CycleEnded follows).
  void FFTButtonClick();
  // Starts a continuous run, or stops the running one.
  void RunButtonClick();
  void TrackBar1Change();
  void AvrCheckBoxClick();
  void Button2Click();
  void End1Click();
  void Print1Click();
  void Printer1Click();
  void Save1Click();
  void Load1Click();
  void Port1Click();
  void Image1MouseDown(Qt::MouseButton button, int x, int y);
  // The marker placed or moved last moves by `bins` bins, within the span;
  // false (nothing moves) while no marker is set.
  bool MoveActiveMarker(int bins);
  // The same, to the span's first bin, or its last one.
  bool MoveActiveMarkerToEnd(bool last);
  // The "Analysis" menu's handlers.
  void AnalysisViewChange();
  void AnalysisWindowChange();
  void RemoveMarkersClick();
  void ExportSpectrumClick();
  void MeasurementsToggle(bool shown);
  void AverageChange();
  // "Reset view": every choice of the view, the window's size and place, the
  // amplitude, the markers and the Setup options as at first start.
  void ResetView();
  // "Print report..." and "Export report (PDF)..." (window_report.cpp).
  void PrintReportClick();
  void ExportReportClick();
  // "Vertical settings..." and a new unit of levels (window_volts.cpp).
  void VerticalSettingsClick();
  void UnitChange();
  const std::array<VerticalSettings, 2>& Vertical() const { return vertical_; }
  // What the report shows of the window now.
  ReportContent Report() const;
  // The records the averaged spectra hold, as the status bar shows them ("Linear
  // 16: 3 records"); empty while averaging is off.
  QString AverageText() const;

  // The operations of the measurement cycle. ReadHameg takes the outcome of
  // the worker's exchange (which opened a closed port first, and closed the
  // port after a serial error): it stores the data of a complete one and
  // shows the message of a failed one. It is true only for a complete
  // exchange: after a failed one (an error of the serial port, no answer, an
  // answer cut short) the cycle ends with its message and nothing is analysed
  // or drawn again.
  bool ReadHameg(const AcquisitionResult& exchange);
  void Gitter();
  // The record's channels that `mode` analyses, through the pipeline's front.
  void Analyse(ChannelMode mode);
  // Grafik of channel 1 or 2 (the channel number its callers have always passed).
  void Grafik(int channel);
  // Grafik of "CH1 - 2": the difference in channel 1's place and colour.
  void GrafikDifference();
  // The Grafik calls of a channel mode, in their order.
  void GrafikOf(ChannelMode mode);

  ChannelMode Mode() const;
  // True while an exchange or a continuous run is under way.
  bool Measuring() const;
  // Measurements drawn by the current or the last continuous run.
  long RunCount() const;
  // The window's client area as it looks now: controls, plot and status bar,
  // without the menu bar.
  QImage ClientImage();
  // The plot's picture; null until something has been drawn.
  QImage PlotImage() const { return plotShown_ ? Plot1.Image1.Image() : QImage(); }
  QString StatusText() const;
  // A section of the status bar beside the first panel; empty while hidden.
  QString StatusSectionText(StatusSection section) const;
  // The marker readout beside the status text (empty while no marker is set)
  // and the notice of strong content above the displayed band that the dB
  // view writes into the plot.
  QString ReadoutText() const;
  QString AboveBandText() const;
  // The measurements panel's text; empty while it is hidden.
  QString MeasurementsText() const;
  // The printer that "Printer" sets up and "Print" prints on, kept for the run.
  QPrinter& Printer();

  // The measurement state, kept for the whole run.
  // The record in: the newest complete exchange or loaded file, with its
  // timebase and source. The samples of a channel it did not bring are those
  // of the last record that did (the linear view redraws their spectrum).
  SampleRecord Record;
  // The newest record that brought channel 1 (what Save writes, with its own
  // timebase code and source), and the newest that brought channel 2 (what
  // the vertical settings calibrate channel 2 on); empty until one came.
  SampleRecord Newest1;
  SampleRecord Newest2;
  Plot Plot1;        // the picture of Image1, BinWidth, TraceColor, the markers drawn
  // The view, its span and unit and the markers, which every view is drawn from.
  ViewState View;
  PortSettings ComPortSettings;
  AcquisitionWorker ComPort1;  // the serial port, on a thread of its own
  // The analysis of the records (channels 1, 2 and 1 - 2), reached by one call
  // (Analyse): the linear view's spectra, the sound spectra shown in the dB
  // view, read by the markers and the export, their averages, figures and
  // history.
  AnalysisPipeline Pipeline;

  // Controls, in their declaration order.
  QScrollArea* ScrollBox1 = nullptr;
  PlotView* Image1 = nullptr;
  QSlider* TrackBar1 = nullptr;
  QPushButton* Button2 = nullptr;
  QCheckBox* AvrCheckBox = nullptr;
  QMenuBar* MainMenu1 = nullptr;
  QMenu* File1 = nullptr;
  QAction* Save1 = nullptr;
  QAction* Load1 = nullptr;
  QAction* End1 = nullptr;
  QMenu* Setup1 = nullptr;
  QAction* Port1 = nullptr;
  QAction* InputAVR1 = nullptr;
  QAction* Highpassfilter1 = nullptr;
  QAction* Printer1 = nullptr;
  QAction* Print1 = nullptr;
  QStatusBar* StatusBar1 = nullptr;
  QAction* removeDC1 = nullptr;
  QGroupBox* ModeRadioGroup = nullptr;
  QPushButton* FFTButton = nullptr;
  QPushButton* RunButton = nullptr;
  QPushButton* CancelButton = nullptr;
  AnalysisMenu* Analysis1 = nullptr;
  QAction* ResetView1 = nullptr;
  QAction* PrintReport1 = nullptr;
  QAction* ExportReport1 = nullptr;
  // "Texts": original texts, English, Deutsch (window_texts.cpp).
  QMenu* Texts1 = nullptr;
  std::array<QAction*, 3> TextItems{};

  // The dB view's span and zoom ("Analysis" > "Span").
  SpanControl* Span1 = nullptr;
  // Marker to peak, next peaks, harmonic markers and the marker table.
  MarkerTools* Markers1 = nullptr;
  // Stored and loaded reference traces ("Analysis" > "References").
  ReferenceMenu* References1 = nullptr;
  // The dB view's level axis ("Analysis" > "Level"), the readout under the
  // pointer and the copies ("Edit").
  LevelAxisControl* Level1 = nullptr;
  PlotHand* Hand1 = nullptr;
  // "Name folded content": the linear view names strong content above its
  // band, which its analysis folds into the band as a false peak.
  QAction* FoldedNotice1 = nullptr;
  // The waveform of the record shown ("Analysis" > "Time view").
  TimeViewDock* TimeView1 = nullptr;

  // The waterfall under the plot and going back in it (window_waterfall.cpp):
  // "Analysis" > "Waterfall", the dock, the records kept.
  QAction* Waterfall1 = nullptr;
  WaterfallDock* WaterfallDock1 = nullptr;
  RecordMemory Memory;
  void WaterfallToggle(bool shown);
  // Brings back the record of waterfall line `age` (0: the newest).
  void RecallLine(int age);
  // Back to the live record ("Live", Escape, Start).
  void ShowLive();
  bool PastRecordShown() const;

 protected:
  // A new language: every text again (window_texts.cpp).
  void changeEvent(QEvent* event) override;

 signals:
  // The outcome of an exchange has been handled (drawn or reported), or a
  // cancelled exchange or a run has ended.
  void CycleEnded();
  // The record shown changed: a live record reached the plot, a past one was
  // brought back, or the live one returned.
  void RecordShown(const kalvaro::SampleRecord& record);

 private:
  // The rest of the cycle once the exchange's outcome is in; a failed exchange
  // shows its one message and nothing more.
  void ExchangeEnded(const AcquisitionResult& exchange, bool run);
  void BuildControls();
  void BuildMenus();
  void SetStatusText(const QString& text);
  // Shows an error of the serial port in the standard error box.
  void ShowComPortError(const std::exception& error);
  ShowSetupDialog SetupDialog();
  // Marks the plot as drawn so that it shows from now on.
  void PlotChanged();
  // The status bar's section on the references shown.
  void UpdateReferenceStatus();
  // The Setup menu's three options.
  AnalyseOptions SetupOptions() const;
  // The settings of the Analysis menu, into the pipeline.
  void UpdateAnalysisSettings();
  // The picture of the last drawing again, in the view chosen now.
  void Redraw();
  // The readouts of the markers, in the plot and beside the status text.
  void UpdateReadouts();
  void UpdateAboveBand();
  void UpdateMeasurements();
  const SoundSpectrum& SoundOf(AnalysedChannel channel) const;
  const ComplexBuffer& LinearOf(AnalysedChannel channel) const;
  // What the marker tools search: the first channel drawn.
  std::optional<MarkerTools::Source> MarkerSource() const;
  // The dB trace of a channel's sound analysis (3: the difference).
  void DbGrafikOf(AnalysedChannel channel);
  void UpdateAmplitudeControls();

  DialogHost& dialogs_;
  QButtonGroup* modeButtons_ = nullptr;
  StatusSections* status_ = nullptr;
  QLabel* statusPanel_ = nullptr;  // the first panel
  std::unique_ptr<QPrinter> printer_;
  MeasurementControl* measurement_ = nullptr;
  SliderTrackBar trackBar_{TrackBar1};
  ComplexBuffer workData_{};  // where the linear trace is regulated and drawn
  QString aboveBand_;
  MeasurementsPanel* measurementsPanel_ = nullptr;
  std::optional<ChannelMode> measuredMode_;
  void UpdateAverageText();
  bool plotShown_ = false;
  bool gridDrawn_ = false;
  // The channels drawn since the last Gitter, in order.
  std::vector<AnalysedChannel> drawn_;
  bool destroyed_ = false;
  WindowKeys* keys_ = nullptr;
  // What the markers read of a channel, on the picture's span.
  ReadingSource ReadingOf(AnalysedChannel channel) const;
  void ClearFileTexts();
  // The window's size and place at first start.
  void PlaceAtStart();
  // The view settings kept between runs (window_view.cpp).
  void AddViewKeys();
  // The "Texts" menu, and every text of the window in the language in use
  // (window_texts.cpp).
  void BuildTextsMenu();
  void ChooseTexts(int item);
  void RetranslateUi();
  std::unique_ptr<ViewSettings> viewSettings_;
  // The oscilloscope's vertical settings of channel 1 and 2; the unit's axis
  // belongs to one channel (window_volts.cpp).
  std::array<VerticalSettings, 2> vertical_{};
  AnalysedChannel axisChannel_ = AnalysedChannel::Ch1;
  // The channel Redraw draws first, for its Gitter.
  std::optional<AnalysedChannel> redrawAxis_;
  const VerticalSettings& VerticalOf(AnalysedChannel channel) const;
  // The plot's level labels in the unit chosen, for the axis channel.
  void ApplyLevelUnit();
  // What a channel's trace is lifted by to lie on the axis channel's scale.
  double TraceShiftDb(AnalysedChannel channel) const;
  LevelFormat ReadingFormat(AnalysedChannel channel) const;
  // The measurements panel's levels in volts of a channel; empty in dBFS.
  std::string VoltsLines(AnalysedChannel channel) const;
  void AddVoltsViewKeys();
  // Where the data shown came from: "file ..." or "port ..., ... baud".
  QString dataSource_;
  // The measurements of the channels shown, as the panel shows them.
  std::string MeasurementsBody() const;
  // A record in: the channels it brought replace those held.
  void TakeRecord(const SampleRecord& record);
  // The waterfall's hooks in the cycle (window_waterfall.cpp).
  void BuildWaterfall();
  bool WaterfallShown() const;
  void RecordReached(ChannelMode mode);
  bool KeepBehindPastRecord(const AcquisitionResult& exchange, ChannelMode mode);
  const AnalysisPipeline& ShownPipeline() const;
  const SampleRecord& ShownRecord() const;
  const SampleRecord& RecordToSave() const;
  void LeavePastRecord();
  void ShowPastState();
  std::string PastRecordHeading() const;
  void FollowInWaterfall();
  void PlacePastLabel();
  // The waterfall as the report shows it; null while hidden or empty.
  QImage WaterfallPictureShown() const;
  void AddWaterfallViewKeys();
  void PlaceCursorFromWaterfall(int column);
  std::vector<AnalysedChannel> liveDrawn_;
  QShortcut* pastEscape_ = nullptr;
  QLabel* pastLabel_ = nullptr;  // over the plot while a past record is shown
  int waterfallHeight_ = 200;  // the dock's height when shown
  int waterfallHandle_ = 0;
};

}  // namespace kalvaro

// TSpec, the main window: it wires its controls and menus (MainWidgets) to the
// instrument (display/instrument.h), which holds the records, their analysis,
// the view state and the plot, and drives the scope link, the instrument and
// the files in the order of the measurement cycle.
#pragma once

#include <QImage>
#include <QMainWindow>
#include <memory>

#include "app/file_commands.h"
#include "app/main_widgets.h"
#include "app/slider_track_bar.h"
#include "app/status_sections.h"
#include "display/instrument.h"
#include "scope/acquisition_worker.h"
#include "scope/port_settings.h"
#include "scope/serial_setup.h"

class QLabel;
class QPrinter;

namespace kalvaro {

class MeasurementsPanel;
class DialogHost;
class MeasurementControl;
class ViewSettings;
class WindowKeys;

class TSpec : public QMainWindow, public MainWidgets {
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
  // "Print report..." and "Export report (PDF)..." (window_analysis.cpp).
  void PrintReportClick();
  void ExportReportClick();
  // "Vertical settings..." and a new unit of levels (window_analysis.cpp).
  void VerticalSettingsClick();
  void UnitChange();
  const std::array<VerticalSettings, 2>& Vertical() const { return Session.Vertical; }
  // What the report shows of the window now.
  ReportContent Report() const;
  // A language of the "Texts" menu: 0 original texts, 1 English, 2 Deutsch.
  void ChooseTexts(int item);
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

  // Going back in the waterfall under the plot (window_waterfall.cpp).
  // Brings back the record of waterfall line `age` (0: the newest).
  void RecallLine(int age);
  // Back to the live record ("Live", Escape, Start).
  void ShowLive();
  bool PastRecordShown() const { return Session.PastRecordShown(); }

  // The measurement state, kept for the whole run: the records, their
  // analysis, the view state and the plot (display/instrument.h). The names
  // below are the instrument's own members.
  Instrument Session;
  SampleRecord& Record = Session.Record;
  SampleRecord& Newest1 = Session.Newest1;
  SampleRecord& Newest2 = Session.Newest2;
  Plot& Plot1 = Session.Plot1;
  ViewState& View = Session.View;
  AnalysisPipeline& Pipeline = Session.Pipeline;
  RecordMemory& Memory = Session.Memory;
  PortSettings ComPortSettings;
  AcquisitionWorker ComPort1;  // the serial port, on a thread of its own

 protected:
  // A new language: every text again (window_analysis.cpp).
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
  // Marks the plot as drawn so that it shows from now on.
  void PlotChanged();
  // Grafik of one channel of the record's analysis, the difference included.
  void GrafikChannel(AnalysedChannel channel);
  // The status bar's section on the references shown.
  void UpdateReferenceStatus();
  // What the controls choose now, for the instrument.
  InstrumentChoices Choices() const;
  // The Setup menu's three options.
  AnalyseOptions SetupOptions() const;
  // The picture of the last drawing again, in the view chosen now.
  void Redraw();
  // The readouts of the markers, in the plot and beside the status text.
  void UpdateReadouts();
  void UpdateMeasurements();
  void UpdateAmplitudeControls();

  DialogHost& dialogs_;
  QLabel* statusPanel_ = nullptr;  // the first panel
  FileCommands files_;  // after Session, which it reads and fills
  // What a file command leaves in the status bar; a record loaded is drawn.
  void Show(const FileOutcome& outcome);
  MeasurementControl* measurement_ = nullptr;
  SliderTrackBar trackBar_{TrackBar1};
  MeasurementsPanel* measurementsPanel_ = nullptr;
  void UpdateAverageText();
  bool plotShown_ = false;
  bool destroyed_ = false;
  WindowKeys* keys_ = nullptr;
  void ClearFileTexts();
  // Every text of the window in the language in use (window_analysis.cpp).
  void RetranslateUi();
  // The view settings kept between runs (view_keys.cpp).
  std::unique_ptr<ViewSettings> viewSettings_;

  // The waterfall's hooks in the cycle (window_waterfall.cpp).
  void BuildWaterfall();
  void RecordReached(ChannelMode mode);
  bool KeepBehindPastRecord(const AcquisitionResult& exchange, ChannelMode mode);
  void LeavePastRecord();
  void ShowPastState();
};

}  // namespace kalvaro

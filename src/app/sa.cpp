#include "app/sa.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPushButton>
#include <QScrollArea>
#include <QSlider>
#include <QStatusBar>

#include "app/analysis_menu.h"
#include "app/dialog_host.h"
#include "app/level_axis.h"
#include "app/marker_tools.h"
#include "app/measurement_control.h"
#include "app/measurements_panel.h"
#include "app/plot_hand.h"
#include "app/plot_layout.h"
#include "app/plot_view.h"
#include "app/reference_menu.h"
#include "app/shortcuts.h"
#include "app/span_control.h"
#include "app/status_sections.h"
#include "app/texts.h"
#include "app/time_view_dock.h"
#include "app/view_keys.h"
#include "app/view_settings.h"
#include "app/waterfall_dock.h"
#include "display/view_span.h"
#include "scope/port_device.h"
#include "scope/protocol.h"

namespace kalvaro {
TSpec::TSpec(DialogHost& dialogs, QWidget* parent, AcquisitionWorker::LinkFactory makeLink)
    : QMainWindow(parent), ComPort1(std::move(makeLink)), dialogs_(dialogs), files_(dialogs, *this, Session) {
  BuildControls();
  BuildMenus();
  PlaceAtStart(*this);
  FormCreate();
  // The view as the last run left it.
  viewSettings_ = std::make_unique<ViewSettings>(ViewSettings::DefaultPath());
  AddViewKeys(*viewSettings_, *this, *this, Session.Vertical, [this](int item) { ChooseTexts(item); },
              [this] { PlaceAtStart(*this); }, [this](ViewSettings& v) { WaterfallDock1->AddKeys(v); });
  const ViewSettings::Note note = viewSettings_->Load();
  Status->Set(StatusSection::Note, note.text, note.tip);
  // The references kept are drawn (and named) at once, in the view kept.
  Redraw();
}

TSpec::~TSpec() {
  if (viewSettings_) viewSettings_->StoreAtExit();
  FormDestroy();
}

void TSpec::BuildControls() {
  MainWidgets::BuildControls(*this);
  statusPanel_ = Status->First();
  connect(Image1, &PlotView::Pressed, this, &TSpec::Image1MouseDown);
  connect(Layout1, &PlotLayout::PlotResized, this, &TSpec::Redraw);
  connect(TrackBar1, &QSlider::valueChanged, this, &TSpec::TrackBar1Change);
  connect(Button2, &QPushButton::clicked, this, &TSpec::Button2Click);
  connect(AvrCheckBox, &QCheckBox::clicked, this, &TSpec::AvrCheckBoxClick);
  connect(FFTButton, &QPushButton::clicked, this, &TSpec::FFTButtonClick);

  measurement_ = new MeasurementControl(
      ComPort1, this, centralWidget(), *Status,
      [this](const AcquisitionResult& exchange, bool run) { ExchangeEnded(exchange, run); });
  RunButton = measurement_->RunButton;
  CancelButton = measurement_->CancelButton;
  connect(RunButton, &QPushButton::clicked, this, &TSpec::RunButtonClick);
  connect(measurement_, &MeasurementControl::Handled, this, &TSpec::CycleEnded);
  SetTabOrder();
}

void TSpec::BuildMenus() {
  BuildFileMenus(*this);
  const std::pair<QAction*, void (TSpec::*)()> handlers[] = {
      {Save1, &TSpec::Save1Click}, {Load1, &TSpec::Load1Click},   {Print1, &TSpec::Print1Click},
      {End1, &TSpec::End1Click},   {Port1, &TSpec::Port1Click},   {Printer1, &TSpec::Printer1Click}};
  for (const auto& [item, handler] : handlers) connect(item, &QAction::triggered, this, handler);

  // What would change the data or the port in the middle of an exchange.
  measurement_->LockWhileBusy({FFTButton, ModeRadioGroup},
                              {Load1, Port1, InputAVR1, removeDC1, Highpassfilter1});

  Analysis1 = new AnalysisMenu(MainMenu1, this);
  connect(Analysis1, &AnalysisMenu::ViewChanged, this, &TSpec::AnalysisViewChange);
  connect(Analysis1, &AnalysisMenu::WindowChanged, this, &TSpec::AnalysisWindowChange);
  connect(Analysis1, &AnalysisMenu::RemoveMarkersChosen, this, &TSpec::RemoveMarkersClick);
  connect(Analysis1, &AnalysisMenu::ExportChosen, this, &TSpec::ExportSpectrumClick);
  Span1 = new SpanControl(Analysis1->Menu, Analysis1->Snap1, Image1, Plot1, View, this);
  connect(Span1, &SpanControl::Changed, this, &TSpec::Redraw);
  Level1 = new LevelAxisControl(Analysis1->Menu, Analysis1->Snap1, Image1, Plot1, View,
                                *Analysis1, this);
  connect(Level1, &LevelAxisControl::Changed, this, &TSpec::Redraw);
  const QList<QAction*> analysisItems = Analysis1->Menu->actions();
  Markers1 = new MarkerTools(
      Analysis1->Menu, analysisItems.value(analysisItems.indexOf(Analysis1->RemoveMarkers1) + 1),
      this, Plot1, [this] { return Session.MarkerSource(Analysis1->DbView()); }, [this](double bin) {
        View.Place(0, bin);
        PlotChanged();
      });
  connect(Markers1, &MarkerTools::HarmonicsToggled, this, &TSpec::Redraw);
  References1 = new ReferenceMenu(
      Analysis1->Menu, analysisItems.value(analysisItems.indexOf(Analysis1->RemoveMarkers1) + 1),
      dialogs_, this, [this] { return ReferenceMenu::LiveOf(Session, Analysis1->Unit()); });
  connect(References1, &ReferenceMenu::Changed, this, &TSpec::Redraw);
  BuildFoldedNotice(this, analysisItems.value(analysisItems.indexOf(Analysis1->RemoveMarkers1) + 1));
  connect(FoldedNotice1, &QAction::toggled, this, &TSpec::Redraw);
  connect(Analysis1, &AnalysisMenu::UnitChanged, this, &TSpec::UnitChange);
  connect(Analysis1, &AnalysisMenu::VerticalChosen, this, &TSpec::VerticalSettingsClick);
  measurementsPanel_ = new MeasurementsPanel(this);
  addDockWidget(Qt::RightDockWidgetArea, measurementsPanel_);
  // Side by side, each with the client area's height.
  splitDockWidget(measurementsPanel_, Markers1->TablePanel, Qt::Horizontal);
  connect(Analysis1, &AnalysisMenu::MeasurementsToggled, this, &TSpec::MeasurementsToggle);
  TimeView1 = AddTimeView(*this, *this, Session);
  connect(this, &TSpec::RecordShown, TimeView1, &TimeViewDock::Show);
  connect(Analysis1, &AnalysisMenu::AverageChanged, this, &TSpec::AverageChange);
  connect(Analysis1, &AnalysisMenu::ClearAverageChosen, this, [this] {
    // The averages restart from the newest records, shown at once.
    Pipeline.ClearAverage();
    UpdateAverageText();
    Redraw();
  });
  BuildAnalysisEnd(this);
  connect(PrintReport1, &QAction::triggered, this, &TSpec::PrintReportClick);
  connect(ExportReport1, &QAction::triggered, this, &TSpec::ExportReportClick);
  connect(ResetView1, &QAction::triggered, this, &TSpec::ResetView);
  for (int i = 0; i < 3; ++i) {
    connect(TextItems[static_cast<std::size_t>(i)], &QAction::triggered, this, [this, i] { ChooseTexts(i); });
  }
  AddPlotHand(*this, *this, Session, [this] { return PlotImage(); });
  BuildWaterfall();
  keys_ = new WindowKeys(
      *this, *this, [this](int bins) { return MoveActiveMarker(bins); },
      [this](bool last) { return MoveActiveMarkerToEnd(last); });
}

void TSpec::FormCreate() {
  View.Markers = {};
  Plot1.Markers = {};
  ScrollBox1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  ScrollBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // A failure here leaves the port closed; the window opens all the same and
  // each "Start" tries to open the port again (see ReadHameg).
  measurement_->OpenPortAtStart(ComPortSettings, dialogs_);
}

void TSpec::FormDestroy() {
  if (destroyed_) return;
  destroyed_ = true;
  measurement_->ClosePort();
}

ChannelMode TSpec::Mode() const {
  return static_cast<ChannelMode>(ModeButtons->checkedId());
}

bool TSpec::Measuring() const {
  return measurement_->Busy();
}

long TSpec::RunCount() const {
  return measurement_->RunCount();
}

void TSpec::FFTButtonClick() {
  if (measurement_->Busy()) return;
  ShowLive();
  // The plot and its frame are painted before the exchange starts.
  ScrollBox1->repaint();
  measurement_->Start(FetchedChannels(Mode()), ComPortSettings, false);
}

void TSpec::ClearFileTexts() {
  // The first panel names the file of the data shown (or the last save), the
  // note what a save wrote: a measurement brings other data.
  if (!statusPanel_->text().isEmpty()) SetStatusText({});
  Status->Set(StatusSection::Note, {});
}

void TSpec::RunButtonClick() {
  if (measurement_->Running()) {
    measurement_->Cancel();
    return;
  }
  if (measurement_->Busy()) return;
  ScrollBox1->repaint();
  measurement_->Start(FetchedChannels(Mode()), ComPortSettings, true);
}

void TSpec::ExchangeEnded(const AcquisitionResult& exchange, bool /*run*/) {
  // "Start" and the mode stay disabled until this returns.
  // A failed exchange shows its message and nothing more: the picture, the
  // panel, the averages, the history and the status bar keep the data shown.
  const ChannelMode mode = Mode();
  if (ReadHameg(exchange)) {
    if (KeepBehindPastRecord(exchange, mode)) return;
    ClearFileTexts();
    Gitter();
    if (!IsDigitalMode(exchange.Status)) {
      dialogs_.ShowMessage(this, tr("Scope bitte im Digitalmode betreiben"),
                           tr("Falscher Scope-Mode"));
    } else {
      Analyse(mode);
      GrafikOf(mode);
      RecordReached(mode);
    }
  }
}

void TSpec::TrackBar1Change() {
  // The automatic regulation moves the track bar while it draws: those moves
  // must not start a redraw of their own.
  if (AvrCheckBox->isChecked()) return;
  Gitter();
  GrafikOf(Mode());
}

void TSpec::GrafikOf(ChannelMode mode) {
  for (const AnalysedChannel channel : ChannelsDrawnBy(mode)) GrafikChannel(channel);
}

void TSpec::AvrCheckBoxClick() {
  UpdateAmplitudeControls();
}

// The amplitude regulation and the track bar act on the linear view only; in
// the dB view both are disabled and the scale is fixed.
void TSpec::UpdateAmplitudeControls() {
  const bool db = Analysis1 != nullptr && Analysis1->DbView();
  AvrCheckBox->setEnabled(!db);
  TrackBar1->setEnabled(!db && !AvrCheckBox->isChecked());
}

void TSpec::Button2Click() {
  close();
}

void TSpec::End1Click() {
  close();
}

QPrinter& TSpec::Printer() {
  return files_.Printer();
}

void TSpec::Print1Click() {
  files_.Print(ClientImage());
}

void TSpec::Printer1Click() {
  dialogs_.ExecPageSetupDialog(this, Printer());
}

void TSpec::Save1Click() {
  Show(files_.Save());
}

void TSpec::Show(const FileOutcome& outcome) {
  if (outcome.Loaded) LeavePastRecord();
  if (outcome.Note) Status->Set(StatusSection::Note, *outcome.Note);
  if (outcome.Loaded) {
    // Another file's records say nothing about this one's.
    Pipeline.Clear();
    Gitter();
    Analyse(ChannelMode::Ch1);
    Grafik(1);
    RecordReached(ChannelMode::Ch1);
  }
  if (outcome.StatusText) SetStatusText(*outcome.StatusText);
}

void TSpec::Load1Click() {
  Show(files_.Load());
}

void TSpec::Port1Click() {
  measurement_->SetUpPort(ComPortSettings, dialogs_);
}

void TSpec::ExportSpectrumClick() {
  Show(files_.ExportSpectrum(Choices()));
}

void TSpec::Image1MouseDown(Qt::MouseButton button, int x, int /*y*/) {
  // The middle and any further buttons place no marker.
  if (button != Qt::LeftButton && button != Qt::RightButton) return;
  View.Place(button == Qt::RightButton ? 1 : 0,
             Session.PressedBin(x, Analysis1->DbView(), Analysis1->Snap()));
  PlotChanged();
}

AnalyseOptions TSpec::SetupOptions() const {
  // The Setup menu's check marks are the only store of the three options.
  return {.InputAVR = InputAVR1->isChecked(),
          .HighPass = Highpassfilter1->isChecked(),
          .RemoveDC = removeDC1->isChecked()};
}

void TSpec::Analyse(ChannelMode mode) {
  Session.Analyse(Choices(), mode);
  UpdateAverageText();
}

InstrumentChoices TSpec::Choices() const {
  return {.Mode = Mode(),
          .Db = Analysis1->DbView(),
          .DbPerDivision = Analysis1->DbPerDivision(),
          .Window = Analysis1->Window(),
          .Average = Analysis1->Average(),
          .Unit = Analysis1->Unit(),
          .Options = SetupOptions(),
          .AutoAmplitude = AvrCheckBox->isChecked(),
          .Amplitude = TrackBar1->value(),
          .FoldedNotice = FoldedNotice1->isChecked(),
          .References = &References1->References()};
}

void TSpec::Redraw() {
  // Nothing drawn yet but markers, unless the dB view has kept references to show.
  if (!Session.HasPicture(Choices())) {
    UpdateReferenceStatus();
    return;
  }
  const std::vector<AnalysedChannel> channels = Session.StartRedraw();
  Gitter();
  for (const AnalysedChannel channel : channels) GrafikChannel(channel);
}

bool TSpec::ReadHameg(const AcquisitionResult& exchange) {
  if (!exchange.error.empty()) {
    dialogs_.ShowError(this, ExchangeFailureText(exchange, ComPortSettings));
    return false;
  }
  if (exchange.result == HamegResult::Ok) {
    Session.TakeRecord(exchange.Record);
    Session.DataSource = tr("port %1, %2 baud")
                      .arg(QString::fromStdString(ComPortSettings.Port))
                      .arg(LineSpeed(ComPortSettings));
    return true;
  }
  dialogs_.ShowMessage(this, ExchangeFailureText(exchange, ComPortSettings),
                       TranslatedMessage(CommunicationErrorCaption));
  // The samples held may pair records of different origins (a loaded file's
  // channel 1 with an older measurement's channel 2): nothing is analysed again.
  return false;
}

void TSpec::Gitter() {
  Session.Gitter(Choices(), Image1->width(), Image1->height());
  PlotChanged();
}

void TSpec::Grafik(int channel) {
  GrafikChannel(channel == 2 ? AnalysedChannel::Ch2 : AnalysedChannel::Ch1);
}

void TSpec::GrafikDifference() {
  GrafikChannel(AnalysedChannel::Difference);
}

void TSpec::GrafikChannel(AnalysedChannel channel) {
  Session.Grafik(Choices(), channel, trackBar_);
  PlotChanged();
}

void TSpec::PlotChanged() {
  // The markers lie over every new picture, with readouts of its data.
  Session.PlotNotice(Choices());
  UpdateReferenceStatus();
  if (Analysis1->DbView() && Session.GridDrawn()) {
    // Harmonic marks (over the picture with the markers), then the picture's
    // labels written again over the traces.
    Markers1->DrawInto(Plot1);
    FinishDbLabels(Plot1, View.Level.has_value());
  }
  UpdateReadouts();
  UpdateMeasurements();
  WaterfallDock1->Follow(Session);
  if (!plotShown_) {
    plotShown_ = true;
    Image1->SetImage(&Plot1.Image1.Image());
  }
  Image1->update();
}

QImage TSpec::ClientImage() {
  const int top = centralWidget()->y();
  return grab(QRect(0, top, width(), height() - top)).toImage();
}

QString TSpec::StatusText() const {
  return statusPanel_->text();
}

void TSpec::SetStatusText(const QString& text) {
  statusPanel_->setText(text);
  StatusBar1->repaint();
}

}  // namespace kalvaro

#include "app/sa.h"

#include <QAction>
#include <QButtonGroup>
#include <QCheckBox>
#include <QFile>
#include <QFileInfo>
#include <QGroupBox>
#include <QLabel>
#include <QMenu>
#include <QMenuBar>
#include <QPrinter>
#include <QPushButton>
#include <QRadioButton>
#include <QScrollArea>
#include <QSlider>
#include <QStatusBar>
#include <QDateTime>
#include <QTime>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <span>

#include "app/analysis_menu.h"
#include "app/dialog_host.h"
#include "app/marker_tools.h"
#include "app/measurement_control.h"
#include "app/measurements_panel.h"
#include "app/plot_layout.h"
#include "app/plot_view.h"
#include "app/reference_menu.h"
#include "app/screen_fit.h"
#include "app/shortcuts.h"
#include "app/span_control.h"
#include "app/status_sections.h"
#include "app/termination_signals.h"
#include "app/texts.h"
#include "app/view_keys.h"
#include "app/view_settings.h"
#include "app/window_print.h"
#include "display/db_grid.h"
#include "display/frequency_label.h"
#include "display/grid.h"
#include "display/marker_readout.h"
#include "display/reference_traces.h"
#include "display/markers.h"
#include "display/plot_png.h"
#include "display/trace.h"
#include "display/view_span.h"
#include "display/view_state.h"
#include "dsp/analyse.h"
#include "dsp/sound_csv.h"
#include "files/save_file.h"
#include "files/waveform_file.h"
#include "scope/com_port_error.h"
#include "scope/port_device.h"
#include "scope/protocol.h"
#include "scope/settings_file.h"

namespace kalvaro {
namespace {

constexpr int ClientWidth = 685;
constexpr int StatusBarTop = 335;

const char* const WaveformPattern = "*.hmg";

QString FromLocal(const std::string& text) {
  return QString::fromLocal8Bit(text);
}

}  // namespace

TSpec::TSpec(DialogHost& dialogs, QWidget* parent, AcquisitionWorker::LinkFactory makeLink)
    : QMainWindow(parent), ComPort1(std::move(makeLink)), dialogs_(dialogs) {
  setWindowTitle("Kalvaro V0.2");
  QFont font;
  font.setFamilies({"MS Sans Serif", "Microsoft Sans Serif", "DejaVu Sans", "Sans Serif"});
  font.setPixelSize(11);
  setFont(font);
  BuildControls();
  BuildMenus();
  PlaceAtStart();
  FormCreate();
  // The view as the last run left it.
  viewSettings_ = std::make_unique<ViewSettings>(ViewSettings::DefaultPath());
  AddViewKeys(*viewSettings_, *this);
  const ViewSettings::Note note = viewSettings_->Load();
  Status->Set(StatusSection::Note, note.text, note.tip);
  // The references kept are drawn (and named) at once, in the view kept.
  Redraw();
}

TSpec::~TSpec() {
  if (viewSettings_) {
    // The window is going: the only place left to say so.
    const QString failed = viewSettings_->Store();
    if (!failed.isEmpty()) {
      std::fprintf(stderr, "kalvaro: view settings not saved: %s: %s\n",
                   QFile::encodeName(viewSettings_->Path()).constData(),
                   failed.toLocal8Bit().constData());
    }
  }
  FormDestroy();
}

void TSpec::PlaceAtStart() {
  // Outer size 693 x 398 on a frame of 4 pixels a side: the client area of
  // 685 pixels below the menu bar.
  resize(ClientWidth, menuBar()->sizeHint().height() + StatusBarTop + StatusBarHeight);
  MoveOntoScreen(*this, {203, 110});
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

  setTabOrder(ScrollBox1, TrackBar1);
  setTabOrder(TrackBar1, Button2);
  setTabOrder(Button2, AvrCheckBox);
  QWidget* previous = AvrCheckBox;
  for (QAbstractButton* item : ModeButtons->buttons()) {
    setTabOrder(previous, item);
    previous = item;
  }
  setTabOrder(previous, FFTButton);
  setTabOrder(FFTButton, RunButton);
  setTabOrder(RunButton, CancelButton);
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
      dialogs_, this,
      [this] {
        std::vector<ReferenceMenu::Live> live;
        for (const AnalysedChannel channel : Session.Drawn()) {
          live.push_back({ChannelName(channel),
                          channel == AnalysedChannel::Ch2 ? Channel2Color : Channel1Color,
                          &Session.SoundOf(channel), Analysis1->Unit(), Record.TimebaseCode,
                          Record.Source});
        }
        return live;
      });
  connect(References1, &ReferenceMenu::Changed, this, &TSpec::Redraw);
  FoldedNotice1 = new QAction("Name folded content", this);
  FoldedNotice1->setObjectName("FoldedNotice1");
  FoldedNotice1->setCheckable(true);
  Analysis1->Menu->insertAction(
      analysisItems.value(analysisItems.indexOf(Analysis1->RemoveMarkers1) + 1), FoldedNotice1);
  connect(FoldedNotice1, &QAction::toggled, this, &TSpec::Redraw);
  connect(Analysis1, &AnalysisMenu::UnitChanged, this, &TSpec::UnitChange);
  connect(Analysis1, &AnalysisMenu::VerticalChosen, this, &TSpec::VerticalSettingsClick);
  measurementsPanel_ = new MeasurementsPanel(this);
  addDockWidget(Qt::RightDockWidgetArea, measurementsPanel_);
  connect(Analysis1, &AnalysisMenu::MeasurementsToggled, this, &TSpec::MeasurementsToggle);
  connect(Analysis1, &AnalysisMenu::AverageChanged, this, &TSpec::AverageChange);
  connect(Analysis1, &AnalysisMenu::ClearAverageChosen, this, [this] {
    // The averages restart from the newest records, shown at once.
    Pipeline.ClearAverage();
    UpdateAverageText();
    Redraw();
  });
  PrintReport1 = Analysis1->Menu->addAction("Print report...", this, &TSpec::PrintReportClick);
  PrintReport1->setObjectName("PrintReport1");
  ExportReport1 =
      Analysis1->Menu->addAction("Export report (PDF)...", this, &TSpec::ExportReportClick);
  ExportReport1->setObjectName("ExportReport1");
  Analysis1->Menu->addSeparator();
  ResetView1 = Analysis1->Menu->addAction("Reset view", this, &TSpec::ResetView);
  ResetView1->setObjectName("ResetView1");
  BuildTextsMenu(this);
  for (int i = 0; i < 3; ++i) {
    connect(TextItems[static_cast<std::size_t>(i)], &QAction::triggered, this, [this, i] { ChooseTexts(i); });
  }
  keys_ = new WindowKeys(*this);
}

void TSpec::FormCreate() {
  View.Markers = {};
  Plot1.Markers = {};
  ScrollBox1->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  ScrollBox1->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
  // A failure here leaves the port closed; the window opens all the same and
  // each "Start" tries to open the port again (see ReadHameg).
  try {
    SerialStartup(ComPortSettings, SettingsFilePath(), ComPort1, SetupDialog());
  } catch (const EComPort& error) {
    ShowComPortError(error);
  }
}

void TSpec::FormDestroy() {
  if (destroyed_) return;
  destroyed_ = true;
  try {
    // A running exchange is cancelled first, so the port closes at once.
    ComPort1.Shutdown();
    SerialShutdown(ComPort1);
  } catch (const EComPort&) {
    // The program is ending; there is no window left to report it in.
  }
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
    ClearFileTexts();
    Gitter();
    if (!IsDigitalMode(exchange.Status)) {
      dialogs_.ShowMessage(this, tr("Scope bitte im Digitalmode betreiben"),
                           tr("Falscher Scope-Mode"));
    } else {
      Analyse(mode);
      GrafikOf(mode);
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
  // "CH1 u 2" draws channel 2 over channel 1; "CH1 - 2" the difference alone.
  if (mode == ChannelMode::Difference) {
    GrafikDifference();
    return;
  }
  if (mode != ChannelMode::Ch2) Grafik(1);
  if (mode != ChannelMode::Ch1) Grafik(2);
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
  // Made at first use: a printer asks the print system (CUPS) for its
  // default printer, which would otherwise hold up every start.
  if (!printer_) printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
  return *printer_;
}

void TSpec::Print1Click() {
  QPrinter& printer = Printer();
  if (!dialogs_.ExecPrintDialog(this, printer)) return;
  if (!PrintImage(printer, ClientImage())) {
    const QString target =
        printer.outputFileName().isEmpty() ? printer.printerName() : printer.outputFileName();
    dialogs_.ShowError(this, tr("Could not print on \"%1\".").arg(target));
  }
}

void TSpec::Printer1Click() {
  dialogs_.ExecPageSetupDialog(this, Printer());
}

void TSpec::Save1Click() {
  const std::optional<QString> name =
      dialogs_.GetSaveFileName(this, {WaveformPattern, WaveformPattern, {}});
  if (!name) return;
  // Confirming the dialog with the pattern still in the name field must not
  // create a file of that name.
  if (*name == WaveformPattern || QFileInfo(*name).fileName() == WaveformPattern) {
    SetStatusText(tr("!! file save ERROR !!"));
    return;
  }
  // A name typed without a suffix gets the one that "Load" and the export
  // look for.
  QString path = *name;
  if (QFileInfo(path).suffix().isEmpty() && !QFileInfo(path).isDir()) path += WaveformPattern + 1;
  const FileResult result =
      SaveWaveformFile(QFile::encodeName(path).toStdString(), Newest1.TimebaseCode, Newest1.Samples1);
  if (!result.ok()) {
    dialogs_.ShowError(this, TranslatedFileMessage(FromLocal(result.message)));
    return;
  }
  SetStatusText(path);
  Status->Set(StatusSection::Note, Session.SaveNote());
}

void TSpec::Load1Click() {
  const std::optional<QString> name =
      dialogs_.GetOpenFileName(this, {WaveformPattern, WaveformPattern, tr("Oszi file")});
  if (!name) return;
  SampleRecord loaded;
  const FileResult result = LoadWaveformFile(QFile::encodeName(*name).toStdString(), loaded);
  if (result.status == FileStatus::CannotOpen) {
    SetStatusText(tr("!! file load ERROR !!"));
    return;
  }
  if (!result.ok()) {
    dialogs_.ShowError(this, TranslatedFileMessage(FromLocal(result.message)));
    return;
  }
  Session.TakeRecord(loaded);
  Session.DataSource = tr("file %1").arg(*name);
  // A longer file is taken as ever, from its first bytes; the user is told.
  Status->Set(StatusSection::Note,
               QFileInfo(*name).size() > static_cast<qint64>(WaveformFileSize)
                   ? tr("%1: %2 bytes, the first %3 used")
                         .arg(QFileInfo(*name).fileName())
                         .arg(QFileInfo(*name).size())
                         .arg(WaveformFileSize)
                   : QString());
  // Another file's records say nothing about this one's.
  Pipeline.Clear();
  Gitter();
  Analyse(ChannelMode::Ch1);
  Grafik(1);
  SetStatusText(*name);
}

void TSpec::Port1Click() {
  try {
    kalvaro::Port1Click(ComPortSettings, SettingsFilePath(), ComPort1, SetupDialog());
  } catch (const EComPort& error) {
    ShowComPortError(error);
  }
}

ShowSetupDialog TSpec::SetupDialog() {
  return [this](PortSettings& settings) {
    const bool ok = dialogs_.ExecPortSetup(this, settings);
    // A termination signal ends the dialog's loop: the user confirmed nothing.
    if (TerminationRequested()) return SetupAnswer::Abandoned;
    return ok ? SetupAnswer::Ok : SetupAnswer::Cancel;
  };
}

void TSpec::ExportSpectrumClick() {
  if (Session.Drawn().empty()) {
    dialogs_.ShowError(this, tr("There is no spectrum to export yet."));
    return;
  }
  const std::optional<QString> name =
      dialogs_.GetSaveFileName(this, {"*.csv", "spectrum.csv", tr("Export spectrum")});
  if (!name) return;
  QString csvPath = *name;
  if (!csvPath.endsWith(".csv", Qt::CaseInsensitive)) csvPath += ".csv";
  const QString pngPath = csvPath.left(csvPath.size() - 4) + ".png";
  const std::string csv = FormatSoundCsv(Session.ExportSetup(Choices()));
  PlotPngEncoder encoder;
  const QByteArray& png = encoder.Encode(Plot1.Image1.Image());

  // Both files or neither: a table without its picture is no export.
  const SaveOutcome saved =
      SaveFiles({{QFile::encodeName(csvPath).toStdString(), {csv.data(), csv.size()}},
                 {QFile::encodeName(pngPath).toStdString(),
                  {png.constData(), static_cast<std::size_t>(png.size())}}});
  if (!saved.ok) {
    dialogs_.ShowError(this, tr("Could not write \"%1\": %2")
                                .arg(FromLocal(saved.path), TranslatedFileReason(FromLocal(saved.reason))));
    return;
  }
  SetStatusText(csvPath);
}

void TSpec::ShowComPortError(const std::exception& error) {
  const auto* port = dynamic_cast<const EComPort*>(&error);
  dialogs_.ShowError(this, SerialErrorMessage(error.what(), port ? port->Failure() : std::nullopt));
}

void TSpec::Image1MouseDown(Qt::MouseButton button, int x, int /*y*/) {
  // The middle and any further buttons place no marker.
  if (button != Qt::LeftButton && button != Qt::RightButton) return;
  View.Place(button == Qt::RightButton ? 1 : 0,
             Session.PressedBin(x, Analysis1->DbView(), Analysis1->Snap()));
  PlotChanged();
}

bool TSpec::MoveActiveMarker(int bins) {
  if (!View.MoveActive(bins, Plot1.Span, Plot1.BinWidth)) return false;
  PlotChanged();
  return true;
}

bool TSpec::MoveActiveMarkerToEnd(bool last) {
  const auto [first, end] = View.BinsShown();
  if (!View.PlaceActive(last ? end : first)) return false;
  PlotChanged();
  return true;
}

void TSpec::RemoveMarkersClick() {
  View.Markers = {};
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

void TSpec::AverageChange() {
  Session.UpdateSettings(Choices());
  UpdateAverageText();
}

QString TSpec::AverageText() const {
  return Status->Text(StatusSection::Average);
}

void TSpec::UpdateAverageText() {
  Status->Set(StatusSection::Average, Session.AverageText(Choices()));
}

void TSpec::MeasurementsToggle(bool shown) {
  if (shown == measurementsPanel_->isVisible()) return;
  // The window grows by the panel's width, so that the plot and the controls
  // keep their places, and shrinks back when it goes.
  KeepClientSize(this, [&] { measurementsPanel_->setVisible(shown); });
  if (shown) UpdateMeasurements();
}

QString TSpec::MeasurementsText() const {
  return measurementsPanel_->isVisible() ? measurementsPanel_->Text() : QString();
}

void TSpec::UpdateMeasurements() {
  if (measurementsPanel_ == nullptr || !measurementsPanel_->isVisible()) return;
  const std::string text = Session.MeasurementsBody(Analysis1->Unit(), FigureWords);
  measurementsPanel_->SetText(text.empty() ? tr("No record analysed yet.").toStdString() : text);
}

void TSpec::Redraw() {
  // Nothing drawn yet but markers, unless the dB view has kept references to show.
  if (!Session.HasPicture(Choices())) {
    UpdateReferenceStatus();
    return;
  }
  const std::vector<AnalysedChannel> channels = Session.StartRedraw();
  Gitter();
  for (const AnalysedChannel channel : channels) {
    if (channel == AnalysedChannel::Difference) {
      GrafikDifference();
    } else {
      Grafik(channel == AnalysedChannel::Ch2 ? 2 : 1);
    }
  }
}

void TSpec::AnalysisViewChange() {
  Span1->SetDbView(Analysis1->DbView());
  UpdateAmplitudeControls();
  Redraw();
}

void TSpec::AnalysisWindowChange() {
  // The channels analysed so far, analysed again alone with the new window.
  if (Session.AnalyseWindowAgain(Choices())) UpdateAverageText();
  Redraw();
}

void TSpec::UpdateReadouts() {
  const MarkerTexts texts = Session.Readouts(Choices());
  Status->Set(StatusSection::Readout, texts.Readout);
  Markers1->UpdateTable(texts.Reading[0], texts.Reading[1], References1->References(),
                        Plot1.DecimalSeparator, View.Levels);
  ShowMarkersOf(View, texts, Plot1);
}

QString TSpec::ReadoutText() const {
  return Status->Label(StatusSection::Readout)->text();
}

QString TSpec::StatusSectionText(StatusSection section) const {
  return Status->Text(section);
}

QString TSpec::AboveBandText() const {
  return Session.Notice();
}

bool TSpec::ReadHameg(const AcquisitionResult& exchange) {
  if (!exchange.error.empty()) {
    dialogs_.ShowError(this, SerialErrorMessage(exchange.error, exchange.failure));
    return false;
  }
  if (exchange.result == HamegResult::Ok) {
    Session.TakeRecord(exchange.Record);
    Session.DataSource = tr("port %1, %2 baud")
                      .arg(QString::fromStdString(ComPortSettings.Port))
                      .arg(LineSpeed(ComPortSettings));
    return true;
  }
  const QString text = exchange.result == HamegResult::NoAnswer
                           ? NoAnswerMessage(DevicePath(ComPortSettings.Port),
                                             LineSpeed(ComPortSettings), exchange.wakeUp)
                           : TranslatedMessage(ResultText(exchange.result));
  dialogs_.ShowMessage(this, text, TranslatedMessage(CommunicationErrorCaption));
  // The samples held may pair records of different origins (a loaded file's
  // channel 1 with an older measurement's channel 2): nothing is analysed again.
  return false;
}

void TSpec::Gitter() {
  Session.Gitter(Choices(), Image1->width(), Image1->height());
  PlotChanged();
}

void TSpec::Grafik(int channel) {
  Session.Grafik(Choices(), channel == 2 ? AnalysedChannel::Ch2 : AnalysedChannel::Ch1, trackBar_);
  PlotChanged();
}

void TSpec::GrafikDifference() {
  Session.Grafik(Choices(), AnalysedChannel::Difference, trackBar_);
  PlotChanged();
}

void TSpec::UpdateReferenceStatus() {
  const ReferenceStatus status = Session.ReferencesStatus(Choices());
  Status->Set(StatusSection::Reference, status.Text, status.Tip);
}

void TSpec::PlotChanged() {
  // The markers lie over every new picture, with readouts of its data.
  Session.PlotNotice(Choices());
  UpdateReferenceStatus();
  if (Analysis1->DbView() && Session.GridDrawn()) {
    // Harmonic marks, then the level labels over the traces (the plot's own
    // picture keeps its labels as they always were).
    Markers1->DrawInto(Plot1);
    if (!IsStandardPicture(Plot1.Span, Plot1.BinWidth)) DrawLevelLabelsOnTop(Plot1, Plot1.Span);
  }
  UpdateReadouts();
  UpdateMeasurements();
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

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
#include "app/level_axis.h"
#include "app/plot_hand.h"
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
#include "app/time_view_dock.h"
#include "app/termination_signals.h"
#include "app/texts.h"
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
constexpr int StatusBarHeight = 17;

const char* const WaveformPattern = "*.hmg";

QPushButton* MakeButton(QWidget* parent, const QString& caption, QRect geometry,
                        const QString& tip) {
  auto* button = new QPushButton(caption, parent);
  button->setGeometry(geometry);
  button->setToolTip(tip);
  return button;
}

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
  AddViewKeys();
  const ViewSettings::Note note = viewSettings_->Load();
  status_->Set(StatusSection::Note, note.text, note.tip);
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
  auto* client = new QWidget(this);
  setCentralWidget(client);

  ScrollBox1 = new QScrollArea(client);
  ScrollBox1->setObjectName("ScrollBox1");
  ScrollBox1->setGeometry(15, 16, 520, 307);
  auto* plotHolder = new QWidget;
  plotHolder->resize(PlotWidth + 2, PlotHeight + 2);
  Image1 = new PlotView(plotHolder);
  Image1->setObjectName("Image1");
  Image1->setGeometry(2, 2, PlotWidth, PlotHeight);
  Image1->setToolTip("Mausklick zur Frequenzmessung");
  ScrollBox1->setWidget(plotHolder);
  connect(Image1, &PlotView::Pressed, this, &TSpec::Image1MouseDown);
  auto* layout = new PlotLayout(client, ScrollBox1, plotHolder, Image1);
  connect(layout, &PlotLayout::PlotResized, this, &TSpec::Redraw);

  TrackBar1 = new QSlider(Qt::Vertical, client);
  TrackBar1->setObjectName("TrackBar1");
  TrackBar1->setGeometry(632, 128, 45, 129);
  TrackBar1->setRange(1, 10);
  TrackBar1->setPageStep(2);
  // Position 1 at the top end; the arrow keys and the wheel move the thumb
  // the way they point.
  TrackBar1->setInvertedAppearance(true);
  TrackBar1->setInvertedControls(true);
  TrackBar1->setTickPosition(QSlider::TicksRight);
  TrackBar1->setTickInterval(1);
  TrackBar1->setValue(8);
  TrackBar1->setEnabled(false);
  TrackBar1->setToolTip("manuelle Amplitudenregelung");
  connect(TrackBar1, &QSlider::valueChanged, this, &TSpec::TrackBar1Change);

  Button2 = MakeButton(client, "Ende", {560, 296, 113, 25}, "Programm beenden");
  Button2->setObjectName("Button2");
  connect(Button2, &QPushButton::clicked, this, &TSpec::Button2Click);

  AvrCheckBox = new QCheckBox("AAR", client);
  AvrCheckBox->setObjectName("AvrCheckBox");
  AvrCheckBox->setGeometry(632, 256, 41, 17);
  AvrCheckBox->setChecked(true);
  AvrCheckBox->setToolTip("Amplitudenautomatik");
  // Keeps the caption inside the box with a font wider than the one it was
  // laid out for.
  AvrCheckBox->setStyleSheet("QCheckBox { spacing: 2px; }");
  connect(AvrCheckBox, &QCheckBox::clicked, this, &TSpec::AvrCheckBoxClick);

  ModeRadioGroup = new QGroupBox("Mode", client);
  ModeRadioGroup->setObjectName("ModeRadioGroup");
  ModeRadioGroup->setGeometry(552, 16, 81, 97);
  ModeRadioGroup->setToolTip("Kanalauswahl");
  modeButtons_ = new QButtonGroup(this);
  auto* modeLayout = new QVBoxLayout(ModeRadioGroup);
  modeLayout->setContentsMargins(8, 4, 2, 4);
  modeLayout->setSpacing(0);
  const char* const items[] = {"CH 1", "CH 2", "CH1 u 2", "CH1 - 2"};
  for (int i = 0; i < 4; ++i) {
    auto* item = new QRadioButton(items[i], ModeRadioGroup);
    if (i == static_cast<int>(ChannelMode::Difference)) {
      item->setToolTip(
          "Linear view: channel 1's spectrum less channel 2's, bin by bin (below the zero "
          "line where channel 2 is stronger). dB view: the spectrum of the difference "
          "signal, channel 1 minus channel 2, sample by sample.");
    }
    modeButtons_->addButton(item, i);
    modeLayout->addWidget(item);
  }
  modeButtons_->button(static_cast<int>(ChannelMode::Ch1))->setChecked(true);

  FFTButton = MakeButton(client, "Start", {640, 24, 33, 89}, "Start der FFT");
  FFTButton->setObjectName("FFTButton");
  connect(FFTButton, &QPushButton::clicked, this, &TSpec::FFTButtonClick);

  StatusBar1 = new QStatusBar(this);
  StatusBar1->setObjectName("StatusBar1");
  StatusBar1->setFixedHeight(StatusBarHeight);
  status_ = new StatusSections(StatusBar1);
  statusPanel_ = status_->First();
  setStatusBar(StatusBar1);

  measurement_ = new MeasurementControl(
      ComPort1, this, client, *status_,
      [this](const AcquisitionResult& exchange, bool run) { ExchangeEnded(exchange, run); });
  RunButton = measurement_->RunButton;
  CancelButton = measurement_->CancelButton;
  connect(RunButton, &QPushButton::clicked, this, &TSpec::RunButtonClick);
  connect(measurement_, &MeasurementControl::Handled, this, &TSpec::CycleEnded);

  setTabOrder(ScrollBox1, TrackBar1);
  setTabOrder(TrackBar1, Button2);
  setTabOrder(Button2, AvrCheckBox);
  QWidget* previous = AvrCheckBox;
  for (QAbstractButton* item : modeButtons_->buttons()) {
    setTabOrder(previous, item);
    previous = item;
  }
  setTabOrder(previous, FFTButton);
  setTabOrder(FFTButton, RunButton);
  setTabOrder(RunButton, CancelButton);
}

void TSpec::BuildMenus() {
  MainMenu1 = menuBar();
  MainMenu1->setObjectName("MainMenu1");
  // No captions with '&': the menus carry no access letters and no shortcuts.
  File1 = MainMenu1->addMenu("File");
  Save1 = File1->addAction("Save", this, &TSpec::Save1Click);
  Load1 = File1->addAction("Load", this, &TSpec::Load1Click);
  Print1 = File1->addAction("Print", this, &TSpec::Print1Click);
  End1 = File1->addAction("End", this, &TSpec::End1Click);

  Setup1 = MainMenu1->addMenu("Setup");
  Port1 = Setup1->addAction("Port", this, &TSpec::Port1Click);
  // The three options live in the check marks alone: a checkable item
  // inverts its own mark when chosen, and Analyse reads the marks.
  InputAVR1 = Setup1->addAction("Input-AVR");
  removeDC1 = Setup1->addAction("remove DC");
  Highpassfilter1 = Setup1->addAction("high pass filter");
  for (QAction* option : {InputAVR1, removeDC1, Highpassfilter1}) option->setCheckable(true);
  InputAVR1->setChecked(true);
  removeDC1->setChecked(true);
  Printer1 = Setup1->addAction("Printer", this, &TSpec::Printer1Click);

  const std::pair<QObject*, const char*> names[] = {
      {File1, "File1"},         {Save1, "Save1"},
      {Load1, "Load1"},         {Print1, "Print1"},
      {End1, "End1"},           {Setup1, "Setup1"},
      {Port1, "Port1"},         {InputAVR1, "InputAVR1"},
      {removeDC1, "removeDC1"}, {Highpassfilter1, "Highpassfilter1"},
      {Printer1, "Printer1"}};
  for (const auto& [object, name] : names) object->setObjectName(name);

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
      this, Plot1, [this] { return MarkerSource(); }, [this](double bin) {
        View.Place(0, bin);
        PlotChanged();
      });
  connect(Markers1, &MarkerTools::HarmonicsToggled, this, &TSpec::Redraw);
  References1 = new ReferenceMenu(
      Analysis1->Menu, analysisItems.value(analysisItems.indexOf(Analysis1->RemoveMarkers1) + 1),
      dialogs_, this,
      [this] {
        std::vector<ReferenceMenu::Live> live;
        for (const AnalysedChannel channel : drawn_) {
          live.push_back({ChannelName(channel),
                          channel == AnalysedChannel::Ch2 ? Channel2Color : Channel1Color,
                          &SoundOf(channel), Analysis1->Unit(), ShownRecord().TimebaseCode,
                          ShownRecord().Source});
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
  // Side by side, each with the client area's height.
  splitDockWidget(measurementsPanel_, Markers1->TablePanel, Qt::Horizontal);
  connect(Analysis1, &AnalysisMenu::MeasurementsToggled, this, &TSpec::MeasurementsToggle);
  TimeView1 = AddTimeView(*this);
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
  Hand1 = new PlotHand(*this, Image1, *status_, View, *Markers1, Pipeline,
                       {[this]() -> std::optional<ReadingSource> {
                          if (drawn_.empty()) return std::nullopt;
                          return ReadingOf(drawn_.front());
                        },
                        [this] { return drawn_; }, [this] { return PlotImage(); },
                        [this] { return Plot1.DecimalSeparator; }});
  BuildWaterfall();
  BuildTextsMenu();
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
  return static_cast<ChannelMode>(modeButtons_->checkedId());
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
  status_->Set(StatusSection::Note, {});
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
  const SampleRecord& saved = RecordToSave();
  const FileResult result =
      SaveWaveformFile(QFile::encodeName(path).toStdString(), saved.TimebaseCode, saved.Samples1);
  if (!result.ok()) {
    dialogs_.ShowError(this, TranslatedFileMessage(FromLocal(result.message)));
    return;
  }
  SetStatusText(path);
  // The file holds channel 1 only: say which record that is.
  const RecordSource& source = saved.Source;
  QString note = !saved.Has1 ? tr("no channel 1 captured yet: the file holds zeros")
                 : source.From == RecordSource::Kind::File
                     ? tr("channel 1 loaded from %1")
                           .arg(QFileInfo(QFile::decodeName(source.Name.c_str())).fileName())
                     : tr("channel 1 of the measurement at %1")
                           .arg(QDateTime::fromMSecsSinceEpoch(
                                    std::chrono::duration_cast<std::chrono::milliseconds>(
                                        source.At.time_since_epoch())
                                        .count())
                                    .time()
                                    .toString("HH:mm:ss"));
  const bool channel1Shown = std::find_if(drawn_.begin(), drawn_.end(), [](AnalysedChannel channel) {
                               return channel != AnalysedChannel::Ch2;
                             }) != drawn_.end();
  if (!drawn_.empty() && !channel1Shown && saved.Has1) {
    note += tr(" (the last channel 1 record, not the channel 2 record shown)");
  }
  status_->Set(StatusSection::Note, note);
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
  TakeRecord(loaded);
  LeavePastRecord();
  dataSource_ = tr("file %1").arg(*name);
  // A longer file is taken as ever, from its first bytes; the user is told.
  status_->Set(StatusSection::Note,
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
  RecordReached(ChannelMode::Ch1);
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
  if (drawn_.empty()) {
    dialogs_.ShowError(this, tr("There is no spectrum to export yet."));
    return;
  }
  const std::optional<QString> name =
      dialogs_.GetSaveFileName(this, {"*.csv", "spectrum.csv", tr("Export spectrum")});
  if (!name) return;
  QString csvPath = *name;
  if (!csvPath.endsWith(".csv", Qt::CaseInsensitive)) csvPath += ".csv";
  const QString pngPath = csvPath.left(csvPath.size() - 4) + ".png";

  SoundCsvSetup setup;
  setup.Window = Analysis1->Window();
  setup.Options = SetupOptions();
  setup.TimebaseCode = ShownRecord().TimebaseCode;
  setup.BinWidth = ShownRecord().BinWidth();
  setup.View = Analysis1->DbView() ? "dB, " + std::to_string(Analysis1->DbPerDivision()) + " dB/div"
                                   : "linear";
  const bool volts = Analysis1->Unit() != LevelUnit::Dbfs;
  for (const AnalysedChannel channel : drawn_) {
    setup.Channels.push_back(
        {ChannelName(channel), &SoundOf(channel), volts ? &VerticalOf(channel) : nullptr});
  }
  if (volts) setup.Unit = Analysis1->Unit();
  if (Analysis1->DbView() && (Span1->StartBin() != 0 || Span1->StopBin() != StandardStopBin)) {
    // A chosen span: the rows of the bins it shows.
    setup.FirstBin = static_cast<int>(std::ceil(Span1->StartBin() - 1e-9));
    setup.LastBin = static_cast<int>(std::floor(Span1->StopBin() + 1e-9));
  }
  const std::string csv = FormatSoundCsv(setup);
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
  const AnalysedChannel channel = drawn_.empty() ? AnalysedChannel::Ch1 : drawn_.front();
  // Snapped: to the highest bin of the first channel shown near the press.
  View.Place(button == Qt::RightButton ? 1 : 0,
             PressedMarkerBin(x, ReadingOf(channel), Analysis1->Snap() && !drawn_.empty()));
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

const SoundSpectrum& TSpec::SoundOf(AnalysedChannel channel) const {
  return ShownPipeline().Channel(channel).Shown();
}

void TSpec::UpdateAnalysisSettings() {
  Pipeline.SetSettings({.Window = Analysis1->Window(), .Average = Analysis1->Average()});
}

AnalyseOptions TSpec::SetupOptions() const {
  // The Setup menu's check marks are the only store of the three options.
  return {.InputAVR = InputAVR1->isChecked(),
          .HighPass = Highpassfilter1->isChecked(),
          .RemoveDC = removeDC1->isChecked()};
}

void TSpec::Analyse(ChannelMode mode) {
  UpdateAnalysisSettings();
  // A new channel mode starts the analysis afresh (the pipeline sees a new
  // timebase by its bin width).
  if (Mode() != measuredMode_) {
    Pipeline.Clear();
    measuredMode_ = Mode();
  }
  Pipeline.Analyse(Record, {.Mode = mode, .Needs = AnalysisNeeds::All(), .Options = SetupOptions()});
  UpdateAverageText();
}

void TSpec::AverageChange() {
  UpdateAnalysisSettings();
  UpdateAverageText();
}

QString TSpec::AverageText() const {
  return status_->Text(StatusSection::Average);
}

void TSpec::UpdateAverageText() {
  const AverageMode mode = Analysis1->Average();
  QString text;
  if (mode != AverageMode::Off && !PastRecordShown()) {
    const AnalysedChannel channel = drawn_.empty() ? FirstChannel(Mode()) : drawn_.front();
    const int count = Pipeline.Channel(channel).Records();
    text = (count == 1 ? tr("%1: %2 record") : tr("%1: %2 records"))
               .arg(TranslatedCaption(AverageCaption(mode)))
               .arg(count);
  }
  status_->Set(StatusSection::Average, text);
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
  const std::string text = MeasurementsBody();
  measurementsPanel_->SetText(text.empty() ? tr("No record analysed yet.").toStdString() : text);
}

std::string TSpec::MeasurementsBody() const {
  std::string text = PastRecordHeading();
  std::vector<AnalysedChannel> shown;
  for (const AnalysedChannel channel : drawn_) {
    if (std::find(shown.begin(), shown.end(), channel) != shown.end()) continue;
    shown.push_back(channel);
    static const char* const Names[] = {QT_TR_NOOP("Channel 1"), QT_TR_NOOP("Channel 2"),
                                        QT_TR_NOOP("Channel 1 - 2")};
    if (shown.size() > 1) text += "\n";
    const ChannelAnalysis& analysis = ShownPipeline().Channel(channel);
    text += MeasurementsReport(tr(Names[static_cast<int>(channel)]).toStdString(), analysis.Figures(),
                               analysis.History(), FigureWords);
    text += VoltsLines(channel);
  }
  return text;
}

void TSpec::Redraw() {
  // Nothing drawn yet but markers, unless the dB view has kept references to show.
  if (!gridDrawn_ && !(Analysis1->DbView() && ShownReference(References1->References()))) {
    UpdateReferenceStatus();
    return;
  }
  const std::vector<AnalysedChannel> channels = drawn_;
  if (!channels.empty()) redrawAxis_ = channels.front();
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
  // The channels analysed so far, analysed again alone with the new window
  // (the linear spectra do not depend on it).
  const auto had = [&](AnalysedChannel c) { return Pipeline.Channel(c).HasRecord(); };
  const bool ch1 = had(AnalysedChannel::Ch1);
  const bool ch2 = had(AnalysedChannel::Ch2);
  const ChannelMode mode = had(AnalysedChannel::Difference) ? ChannelMode::Difference
                           : ch1 && ch2                     ? ChannelMode::Both
                           : ch2                            ? ChannelMode::Ch2
                                                            : ChannelMode::Ch1;
  UpdateAnalysisSettings();
  if (ch1 || ch2) {
    Pipeline.Analyse(Record, {.Mode = mode, .Needs = {.Figures = true}});
    UpdateAverageText();
  }
  Memory.Reanalyse(Analysis1->Window(), SetupOptions());
  Redraw();
}

ReadingSource TSpec::ReadingOf(AnalysedChannel channel) const {
  return {.Sound = &SoundOf(channel),
          .Linear = &LinearOf(channel),
          .BinWidth = Plot1.BinWidth,
          .Db = Analysis1->DbView(),
          .Span = &Plot1.Span};
}

void TSpec::UpdateReadouts() {
  const AnalysedChannel channel = drawn_.empty() ? AnalysedChannel::Ch1 : drawn_.front();
  View.Db = Analysis1->DbView();
  View.Levels = ReadingFormat(channel);
  const MarkerTexts texts = MarkerTextsOf(View, ReadingOf(channel), Plot1.DecimalSeparator);
  status_->Set(StatusSection::Readout, texts.Readout);
  Markers1->UpdateTable(texts.Reading[0], texts.Reading[1], References1->References(),
                        Plot1.DecimalSeparator, View.Levels);
  ShowMarkersOf(View, texts, Plot1);
  if (Hand1 != nullptr) Hand1->Refresh();
}

QString TSpec::ReadoutText() const {
  return status_->Label(StatusSection::Readout)->text();
}

QString TSpec::StatusSectionText(StatusSection section) const {
  return status_->Text(section);
}

QString TSpec::AboveBandText() const {
  return aboveBand_;
}

void TSpec::UpdateAboveBand() {
  // The picture says where strong content above the band lies: the dB view
  // leaves it out (or shows it in a wider span), the linear view folds it into
  // the plot as a false peak.
  aboveBand_.clear();
  View.Db = Analysis1->DbView();
  for (const AnalysedChannel channel : drawn_) {
    // Its level in the unit the readouts and the level axis use.
    View.Levels = ReadingFormat(channel);
    aboveBand_ = PlotNoticeOf(View, SoundOf(channel), Plot1.Span, Plot1.BinWidth,
                              Plot1.DecimalSeparator, FoldedNotice1->isChecked());
    if (!aboveBand_.isEmpty()) break;
  }
  DrawPlotNotice(Plot1, aboveBand_);
}

bool TSpec::ReadHameg(const AcquisitionResult& exchange) {
  if (!exchange.error.empty()) {
    dialogs_.ShowError(this, SerialErrorMessage(exchange.error, exchange.failure));
    return false;
  }
  if (exchange.result == HamegResult::Ok) {
    TakeRecord(exchange.Record);
    dataSource_ = tr("port %1, %2 baud")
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

void TSpec::TakeRecord(const SampleRecord& record) {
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

void TSpec::Gitter() {
  drawn_.clear();
  gridDrawn_ = true;
  const bool db = Analysis1->DbView();
  // Before any record, the grid of the references kept.
  const SampleRecord& shown = ShownRecord();
  const std::uint8_t code =
      shown.Empty()
          ? ReferenceGridTimebase(References1->References()).value_or(shown.TimebaseCode)
          : shown.TimebaseCode;
  View.Db = db;
  const ViewSpan span = View.SpanOf(BinWidthForCode(code), Image1->width(), Image1->height(),
                                    Analysis1->DbPerDivision());
  if (db) {
    // The level labels name the levels of the channel drawn first.
    axisChannel_ = redrawAxis_.value_or(FirstChannel(Mode()));
    redrawAxis_.reset();
    ApplyLevelUnit();
    SpanDbGitter(Plot1, code, span, Analysis1->DbPerDivision());
    // The references under the live traces.
    DrawReferences(Plot1, References1->References());
  } else {
    SpanGitter(Plot1, code, span);
  }
  PlotChanged();
}

void TSpec::Grafik(int channel) {
  const AnalysedChannel drawn = channel == 2 ? AnalysedChannel::Ch2 : AnalysedChannel::Ch1;
  if (Analysis1->DbView()) {
    DbGrafikOf(drawn);
  } else {
    kalvaro::Grafik(Plot1, channel, ShownPipeline().Linear(AnalysedChannel::Ch1),
                    ShownPipeline().Linear(AnalysedChannel::Ch2), workData_, trackBar_,
                    AvrCheckBox->isChecked());
  }
  drawn_.push_back(drawn);
  PlotChanged();
}

void TSpec::GrafikDifference() {
  if (Analysis1->DbView()) {
    DbGrafikOf(AnalysedChannel::Difference);
  } else {
    kalvaro::Grafik(Plot1, 1, ShownPipeline().Linear(AnalysedChannel::Difference),
                    ShownPipeline().Linear(AnalysedChannel::Ch2), workData_, trackBar_,
                    AvrCheckBox->isChecked());
  }
  drawn_.push_back(AnalysedChannel::Difference);
  PlotChanged();
}

void TSpec::DbGrafikOf(AnalysedChannel channel) {
  std::array<double, SoundBins> levels;
  const SoundSpectrum& sound = SoundOf(channel);
  const double shift = TraceShiftDb(channel);
  for (int k = 0; k < SoundBins; ++k) levels[k] = Dbfs(sound.Magnitude[k]) + shift;
  SpanDbGrafik(Plot1, Plot1.Span, levels,
               channel == AnalysedChannel::Ch2 ? Channel2Color : Channel1Color);
}

std::optional<MarkerTools::Source> TSpec::MarkerSource() const {
  if (drawn_.empty()) return std::nullopt;
  const AnalysedChannel channel = drawn_.front();
  return MarkerSearchOf(ReadingOf(channel), &ShownPipeline().Channel(channel).Figures());
}

const ComplexBuffer& TSpec::LinearOf(AnalysedChannel channel) const {
  return ShownPipeline().Linear(channel);
}

void TSpec::UpdateReferenceStatus() {
  const ReferenceStatus status = ReferenceStatusOf(
      References1->References(), Plot1, Analysis1->DbView(),
      drawn_.empty() ? std::nullopt : std::optional(SoundOf(drawn_.front()).Window));
  status_->Set(StatusSection::Reference, status.Text, status.Tip);
}

void TSpec::PlotChanged() {
  // The markers lie over every new picture, with readouts of its data.
  UpdateAboveBand();
  UpdateReferenceStatus();
  if (Analysis1->DbView() && gridDrawn_) {
    // Harmonic marks (over the picture with the markers), then the picture's
    // labels written again over the traces.
    Markers1->DrawInto(Plot1);
    FinishDbLabels(Plot1, View.Level.has_value());
  }
  UpdateReadouts();
  UpdateMeasurements();
  FollowInWaterfall();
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

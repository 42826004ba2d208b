// The window with its waterfall shown, at 1920 x 1080 on the offscreen
// platform, the dB view over the full span:
// - waterfall_frame_ms: a record loaded (analysed, the plot drawn, its line
//   added to a waterfall holding 1,000 lines) and the whole window repainted
//   at once (wall-clock, median of 50);
// - waterfall_rss_mb: the resident memory that 1,000 kept records and their
//   lines add (the window before the waterfall is shown against after 1,000
//   records reached it);
// - redraw_large_waterfall_us: processor time of one redraw of that window's
//   plot (the 1920 x 1080 dB view over the full span, with the waterfall
//   following its span and range; median of 50), beside the same without the
//   waterfall (redraw_large_window_us);
// - zoom_waterfall_ms: a zoom step of the span, every kept line made again
//   for it and the window repainted (wall-clock, median of 50), beside the
//   same without the waterfall (zoom_window_ms);
// - ui_stall_waterfall_ms and run_rate_waterfall_vs_line: the cycle bench's
//   ui_stall_ms and run_rate_vs_line against the simulator paced at 115200
//   baud 8N2 in the mode "CH1 u 2", with the waterfall shown and full;
//   ui_stall_run_waterfall_ms the longest turn of the event loop over the
//   whole run of 15 measurements.
#include <time.h>

#include <QAction>
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "../event_loop_stall.h"
#include "app/analysis_menu.h"
#include "app/dialog_host.h"
#include "app/sa.h"
#include "app/span_control.h"
#include "display/view_span.h"
#include "files/waveform_file.h"
#include "scope_sim_process.h"

namespace kalvaro {
namespace {

using Clock = std::chrono::steady_clock;
// "CH1 u 2": (35 + 4141) bytes of 11 bits at 115200 baud.
constexpr double LineBoundMs = (35.0 + 4141.0) * 11.0 / 115200.0 * 1000.0;
constexpr int Kept = 1000;
constexpr int Frames = 50;
constexpr int PacedCycles = 15;
constexpr int RunMeasurements = 15;

[[noreturn]] void Fail(const std::string& why) {
  std::fprintf(stderr, "waterfall_bench: %s\n", why.c_str());
  std::exit(1);
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

double CpuUs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return t.tv_sec * 1e6 + t.tv_nsec / 1e3;
}

double ResidentMb() {
  std::ifstream statm("/proc/self/statm");
  long size = 0;
  long resident = 0;
  statm >> size >> resident;
  return resident * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

std::unique_ptr<ScopeSimProcess> StartSim(const std::vector<std::string>& args) {
  auto sim = std::make_unique<ScopeSimProcess>(args);
  if (!sim->ok()) Fail("scope-sim: " + sim->error());
  return sim;
}

class Dialogs : public DialogHost {
 public:
  QString file;
  std::vector<QString> messages;
  void ShowMessage(QWidget*, const QString& text, const QString&) override {
    messages.push_back(text);
  }
  void ShowError(QWidget*, const QString& text) override { messages.push_back(text); }
  std::optional<QString> GetOpenFileName(QWidget*, const FileDialogSetup&) override {
    return file;
  }
  std::optional<QString> GetSaveFileName(QWidget*, const FileDialogSetup&) override { return {}; }
  bool ExecPrintDialog(QWidget*, QPrinter&) override { return false; }
  void ExecPageSetupDialog(QWidget*, QPrinter&) override {}
  bool ExecPortSetup(QWidget*, PortSettings&) override {
    messages.push_back("port setup dialog");
    return false;
  }
};

void WriteSettings(const QString& configDir, const std::string& device) {
  QDir().mkpath(configDir + "/kalvaro");
  QFile ini(configDir + "/kalvaro/morvane.ini");
  if (!ini.open(QIODevice::WriteOnly | QIODevice::Truncate)) Fail("cannot write morvane.ini");
  ini.write(QString("[ComPort1]\nPort=%1\nBaudRate=115200\nStopBits=2\nDataBits=8\n"
                    "Parity=None\nFlowControl=None\n")
                .arg(QString::fromStdString(device))
                .toUtf8());
}

// Waveform files of a tone that moves, with noise: every record differs.
std::vector<QString> WriteFiles(const QString& dir, int count) {
  std::vector<QString> files;
  unsigned seed = 1;
  for (int i = 0; i < count; ++i) {
    SampleBlock samples{};
    const double bin = 20.25 + 9 * i;
    for (std::size_t n = 0; n < SampleCount; ++n) {
      seed = seed * 1103515245u + 12345u;
      const double noise = ((seed >> 16) & 0xff) / 64.0 - 2;
      samples[n] = static_cast<std::uint8_t>(std::clamp(
          std::lround(127.5 + 80 * std::sin(2 * M_PI * bin * static_cast<double>(n) / 2048) + noise),
          0L, 255L));
    }
    files.push_back(dir + QString("/r%1.hmg").arg(i));
    if (!SaveWaveformFile(QFile::encodeName(files.back()).toStdString(), 13, samples).ok()) {
      Fail("cannot write a waveform file");
    }
  }
  return files;
}

class Window {
 public:
  Window(const QString& configDir, const std::string& device) {
    WriteSettings(configDir, device);
    spec_ = std::make_unique<TSpec>(dialogs_);
    if (!dialogs_.messages.empty()) Fail("start-up: " + dialogs_.messages.front().toStdString());
    for (QRadioButton* item : spec_->ModeRadioGroup->findChildren<QRadioButton*>()) {
      if (item->text() == "CH1 u 2") item->click();
    }
    spec_->show();
    spec_->resize(1920, 1080);
    spec_->Analysis1->DbView1->trigger();
    spec_->Span1->SetSpan(0, NyquistBin);
    const auto until = Clock::now() + std::chrono::seconds(10);
    while (!(spec_->windowHandle() && spec_->windowHandle()->isExposed())) {
      if (Clock::now() > until) Fail("the window was never exposed");
      QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    QApplication::processEvents();
  }
  TSpec& Spec() { return *spec_; }

  void ShowWaterfall() {
    spec_->Waterfall1->trigger();
    // Back to the full size: the window grew by the waterfall's height.
    spec_->resize(1920, 1080);
    QApplication::processEvents();
  }
  void Load(const QString& file) {
    dialogs_.file = file;
    spec_->Load1->trigger();
    if (!dialogs_.messages.empty()) Fail("load: " + dialogs_.messages.front().toStdString());
  }
  // A record loaded and the whole window painted, in ms.
  double Frame(const QString& file) {
    const auto start = Clock::now();
    Load(file);
    spec_->repaint();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  }
  // One zoom step of the span (drawn again, and the waterfall's lines made
  // again for it), wall-clock ms.
  double Zoom(int step) {
    const auto start = Clock::now();
    spec_->Span1->SetSpan(step, NyquistBin - step);
    spec_->repaint();
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
  }
  // Processor time of one redraw of the plot, in us.
  double Redraw() {
    const double start = CpuUs();
    spec_->AnalysisViewChange();
    return CpuUs() - start;
  }
  void WaitUntilIdle() {
    while (spec_->Measuring()) QApplication::processEvents(QEventLoop::AllEvents, 5);
  }
  double Stall() {
    EventLoopStall stall;
    stall.Start();
    spec_->FFTButtonClick();
    WaitUntilIdle();
    QApplication::processEvents();
    const double longest = stall.Stop();
    if (!dialogs_.messages.empty()) Fail("cycle: " + dialogs_.messages.front().toStdString());
    return longest;
  }
  // Measurements a second of "Run"; `stall`: the longest the event loop went
  // without turning meanwhile, in ms.
  double RunRate(int count, double& stall) {
    EventLoopStall loopStall;
    std::vector<Clock::time_point> drawn;
    QEventLoop loop;
    const auto connection = QObject::connect(spec_.get(), &TSpec::CycleEnded, [&] {
      if (spec_->Measuring()) drawn.push_back(Clock::now());
      if (static_cast<int>(drawn.size()) == count) loop.quit();
    });
    loopStall.Start();
    spec_->RunButton->click();
    loop.exec();
    stall = loopStall.Stop();
    QObject::disconnect(connection);
    spec_->RunButton->click();
    WaitUntilIdle();
    if (!dialogs_.messages.empty()) Fail("run: " + dialogs_.messages.front().toStdString());
    return (drawn.size() - 1) / std::chrono::duration<double>(drawn.back() - drawn.front()).count();
  }

 private:
  Dialogs dialogs_;
  std::unique_ptr<TSpec> spec_;
};

}  // namespace
}  // namespace kalvaro

int main(int argc, char** argv) {
  using namespace kalvaro;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QTemporaryDir config;
  QTemporaryDir files;
  if (!config.isValid() || !files.isValid()) Fail("no temporary folder");
  qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
  QApplication application(argc, argv);
  QApplication::setApplicationName("kalvaro");
  const std::vector<QString> records = WriteFiles(files.path(), 40);

  const auto sim = StartSim({"--pace", "115200:11"});
  Window window(config.path(), sim->device());
  for (int i = 0; i < 10; ++i) window.Load(records[static_cast<std::size_t>(i)]);
  std::vector<double> plainRedraws;
  for (int i = 0; i < Frames; ++i) plainRedraws.push_back(window.Redraw());
  std::vector<double> plainZooms;
  for (int i = 0; i < Frames; ++i) plainZooms.push_back(window.Zoom(1 + i % 20));
  window.Zoom(0);

  const double before = ResidentMb();
  window.ShowWaterfall();
  for (int i = 0; i < Kept; ++i) window.Load(records[static_cast<std::size_t>(i) % records.size()]);
  QApplication::processEvents();
  const double after = ResidentMb();
  if (window.Spec().Memory.Count() != Kept) Fail("the waterfall does not hold 1,000 records");
  const int columns = window.Spec().Memory.Lines().Columns();

  std::vector<double> frames;
  for (int i = 0; i < Frames; ++i) {
    frames.push_back(window.Frame(records[static_cast<std::size_t>(i) % records.size()]));
  }
  std::vector<double> redraws;
  for (int i = 0; i < Frames; ++i) redraws.push_back(window.Redraw());
  std::vector<double> zooms;
  for (int i = 0; i < Frames; ++i) zooms.push_back(window.Zoom(1 + i % 20));
  window.Zoom(0);

  std::vector<double> stalls;
  window.Stall();  // the first exchange opens the port
  for (int i = 0; i < PacedCycles; ++i) stalls.push_back(window.Stall());
  double runStall = 0;
  const double runRate = window.RunRate(RunMeasurements, runStall);

  std::printf("waterfall_frame_ms: %.2f\n", Median(frames));
  std::printf("waterfall_rss_mb: %.1f\n", after - before);
  std::printf("redraw_large_waterfall_us: %.1f\n", Median(redraws));
  std::printf("redraw_large_window_us: %.1f\n", Median(plainRedraws));
  std::printf("zoom_waterfall_ms: %.2f\n", Median(zooms));
  std::printf("zoom_window_ms: %.2f\n", Median(plainZooms));
  std::printf("ui_stall_waterfall_ms: %.2f\n", Median(stalls));
  std::printf("ui_stall_run_waterfall_ms: %.2f\n", runStall);
  std::printf("run_rate_waterfall_vs_line: %.3f\n", runRate * LineBoundMs / 1000.0);
  std::printf("Window %d x %d, plot %d columns, waterfall %d lines of %d columns\n",
              window.Spec().width(), window.Spec().height(), window.Spec().Plot1.Span.Width,
              window.Spec().Memory.Count(), columns);
  std::printf("Frame (Load, line added, whole window painted), median of %d: %.2f ms (max %.2f)\n",
              Frames, Median(frames), *std::max_element(frames.begin(), frames.end()));
  std::printf("Resident: %.1f MB before the waterfall, %.1f MB with 1,000 records\n", before, after);
  std::printf("Run at 115200 baud, %d measurements: %.3f per second\n", RunMeasurements, runRate);
  return 0;
}

// The measurement cycle behind "Start" in the mode "CH1 u 2", run through the
// real main window, its QSerialPort link, both analyses, the grid and both
// traces, up to the plot painted on the (offscreen) screen.
//
// Paced: the simulator sends at 115200 baud with 8 data bits and 2 stop bits,
// so the line alone needs (35 + 4141) bytes x 11 bits / 115200 baud; the
// figure is how far the cycle stays above that. The plain exchange below, on a
// paced simulator too, shows how much of the excess is the simulator's own.
// Unpaced: the simulator answers at once; the figure compares the cycle with
// a plain POSIX loop (no Qt, no analysis) that makes the same exchange with
// the same reads on a pseudo-terminal, the least the system itself needs.
//
// The exchange runs on the acquisition worker: a timer on the window's thread
// measures the longest the window's event loop goes without turning during a
// paced cycle; "Run" measures back to back, and its rate is set against the
// line time of one exchange; "Cancel" in the middle of a paced exchange and
// closing the window while the oscilloscope is silent are timed until the
// window is idle again, or gone.
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QFile>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QSlider>
#include <QTemporaryDir>
#include <QTimer>
#include <QWindow>
#include <algorithm>
#include <array>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "../event_loop_stall.h"
#include "app/dialog_host.h"
#include "app/sa.h"
#include "app/time_view_dock.h"
#include "scope/protocol.h"
#include "scope_sim_process.h"

namespace kalvaro {
namespace {

using Clock = std::chrono::steady_clock;

constexpr double LineBits = 11.0;  // start bit, 8 data bits, 2 stop bits
constexpr double LineBaud = 115200.0;
constexpr double BytesSent = 35;
constexpr double BytesReceived = 4141;
constexpr double LineBoundMs = (BytesSent + BytesReceived) * LineBits / LineBaud * 1000.0;

constexpr int PacedCycles = 15;
constexpr int UnpacedPairs = 300;
constexpr int RunMeasurements = 15;
constexpr int CancelRounds = 5;

// Answers every dialog as a user who cancels; any message box makes the run
// invalid, since a cycle that shows one did not measure what it should.
class SilentDialogs : public DialogHost {
 public:
  std::vector<QString> messages;
  void ShowMessage(QWidget*, const QString& text, const QString&) override {
    messages.push_back(text);
  }
  void ShowError(QWidget*, const QString& message) override { messages.push_back(message); }
  std::optional<QString> GetOpenFileName(QWidget*, const FileDialogSetup&) override { return {}; }
  std::optional<QString> GetSaveFileName(QWidget*, const FileDialogSetup&) override { return {}; }
  bool ExecPrintDialog(QWidget*, QPrinter&) override { return false; }
  void ExecPageSetupDialog(QWidget*, QPrinter&) override {}
  bool ExecPortSetup(QWidget*, PortSettings&) override {
    messages.push_back("port setup dialog");
    return false;
  }
};

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

double Us(Clock::duration d) {
  return std::chrono::duration<double, std::micro>(d).count();
}

[[noreturn]] void Fail(const std::string& why) {
  std::fprintf(stderr, "cycle_bench: %s\n", why.c_str());
  std::exit(1);
}

void WriteSettings(const QString& configDir, const std::string& device) {
  QDir().mkpath(configDir + "/kalvaro");
  QFile ini(configDir + "/kalvaro/morvane.ini");
  if (!ini.open(QIODevice::WriteOnly | QIODevice::Truncate)) Fail("cannot write morvane.ini");
  ini.write(QString("[ComPort1]\nPort=%1\nBaudRate=115200\nStopBits=2\nDataBits=8\n"
                    "Parity=None\nFlowControl=None\n")
                .arg(QString::fromStdString(device))
                .toUtf8());
}

// Measurements a second over the times they came in.
double RatePerSecond(const std::vector<Clock::time_point>& drawn) {
  if (drawn.size() < 2) return 0;
  return static_cast<double>(drawn.size() - 1) /
         std::chrono::duration<double>(drawn.back() - drawn.front()).count();
}

// A shown main window in the mode "CH1 u 2" on the simulator's port.
class Window {
 public:
  Window(const QString& configDir, const std::string& device) {
    WriteSettings(configDir, device);
    spec_ = std::make_unique<TSpec>(dialogs_);
    if (!dialogs_.messages.empty()) Fail("start-up: " + dialogs_.messages.front().toStdString());
    for (QRadioButton* item : spec_->ModeRadioGroup->findChildren<QRadioButton*>()) {
      if (item->text() == "CH1 u 2") item->click();
    }
    if (spec_->Mode() != ChannelMode::Both) Fail("the mode \"CH1 u 2\" was not found");
    spec_->show();
    const auto until = Clock::now() + std::chrono::seconds(10);
    while (!(spec_->windowHandle() && spec_->windowHandle()->isExposed())) {
      if (Clock::now() > until) Fail("the window was never exposed");
      QApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    QApplication::processEvents();
  }

  // One press of "Start" until the plot stands on the screen: the exchange on
  // the worker, the rest of the cycle, then the paint it leaves pending.
  Clock::duration Cycle() {
    const auto start = Clock::now();
    spec_->FFTButtonClick();
    WaitUntilIdle();
    QApplication::processEvents();
    const auto end = Clock::now();
    if (!dialogs_.messages.empty()) Fail("cycle: " + dialogs_.messages.front().toStdString());
    if (spec_->PlotImage().isNull()) Fail("cycle: nothing was drawn");
    return end - start;
  }

  // The same, with a timer on the window's thread due every millisecond: the
  // longest gap between two of its turns, in ms.
  double Stall() {
    EventLoopStall stall;
    stall.Start();
    Cycle();
    return stall.Stop();
  }

  // The window at 1920 x 1080 with the time view shown under the plot.
  void ShowTimeView() {
    spec_->resize(1920, 1080);
    spec_->TimeView1->Toggle1->trigger();
    QApplication::processEvents();
    if (!spec_->TimeView1->isVisible()) Fail("the time view was not shown");
  }

  // "Run" until `count` measurements are drawn; the times they came in.
  // With `stall`: the longest gap between two turns of a timer due every
  // millisecond on the window's thread over the whole run, in ms.
  std::vector<Clock::time_point> Run(int count, double* stall = nullptr) {
    std::vector<Clock::time_point> drawn;
    EventLoopStall loopStall;
    if (stall != nullptr) loopStall.Start();
    QEventLoop loop;
    const auto connection = QObject::connect(spec_.get(), &TSpec::CycleEnded, [&] {
      if (spec_->Measuring()) drawn.push_back(Clock::now());
      if (static_cast<int>(drawn.size()) == count) loop.quit();
    });
    spec_->RunButton->click();
    loop.exec();
    const double longest = loopStall.Stop();
    if (stall != nullptr) *stall = longest;
    QObject::disconnect(connection);
    spec_->RunButton->click();
    WaitUntilIdle();
    if (!dialogs_.messages.empty()) Fail("run: " + dialogs_.messages.front().toStdString());
    return drawn;
  }

  // "Start", and "Cancel" after `after`; the time from the cancel until the
  // window is idle again.
  Clock::duration Cancel(std::chrono::milliseconds after) {
    spec_->FFTButtonClick();
    QEventLoop wait;
    QTimer::singleShot(after, &wait, &QEventLoop::quit);
    wait.exec();
    if (!spec_->Measuring()) {
      Fail("cancel: the exchange had already ended" +
           (dialogs_.messages.empty() ? "" : ": " + dialogs_.messages.front().toStdString()));
    }
    const auto start = Clock::now();
    spec_->CancelButton->click();
    WaitUntilIdle();
    const auto end = Clock::now();
    if (!dialogs_.messages.empty()) Fail("cancel: " + dialogs_.messages.front().toStdString());
    return end - start;
  }

  // "Start", then after `after` the window is closed and destroyed as at the
  // program's end; the time that takes.
  Clock::duration CloseDuringExchange(std::chrono::milliseconds after) {
    spec_->FFTButtonClick();
    QEventLoop wait;
    QTimer::singleShot(after, &wait, &QEventLoop::quit);
    wait.exec();
    if (!spec_->Measuring()) Fail("close: the exchange had already ended");
    const auto start = Clock::now();
    spec_->close();
    spec_.reset();
    return Clock::now() - start;
  }

  // One step of the track bar with "AAR" off, until the plot stands redrawn
  // on the screen: the grid, both traces, the paint.
  Clock::duration TrackBarStep() {
    if (spec_->AvrCheckBox->isChecked()) spec_->AvrCheckBox->click();
    const int next = spec_->TrackBar1->value() == 5 ? 6 : 5;
    const auto start = Clock::now();
    spec_->TrackBar1->setValue(next);
    QApplication::processEvents();
    return Clock::now() - start;
  }

 private:
  void WaitUntilIdle() {
    QEventLoop loop;
    QObject::connect(spec_.get(), &TSpec::CycleEnded, &loop, [&] {
      if (!spec_->Measuring()) loop.quit();
    });
    if (spec_->Measuring()) loop.exec();
  }

  SilentDialogs dialogs_;
  std::unique_ptr<TSpec> spec_;
};

// The same exchange as ReadHameg(3), on a raw pseudo-terminal with plain
// system calls: purge with tcflush, one write per command, the dropped answer
// bytes read one at a time and the data in one read, each read waiting with
// poll for what has not arrived yet.
class PosixExchange {
 public:
  explicit PosixExchange(const std::string& device) {
    fd_ = open(device.c_str(), O_RDWR | O_NOCTTY | O_NONBLOCK | O_CLOEXEC);
    if (fd_ < 0) Fail("cannot open " + device);
    termios tio{};
    tcgetattr(fd_, &tio);
    cfmakeraw(&tio);
    cfsetspeed(&tio, B115200);
    tio.c_cflag |= CLOCAL | CREAD | CSTOPB;
    tcsetattr(fd_, TCSANOW, &tio);
  }
  ~PosixExchange() { close(fd_); }

  Clock::duration Cycle() {
    const auto start = Clock::now();
    tcflush(fd_, TCIOFLUSH);
    Send(WakeUpCommand);
    Discard(WakeUpAnswerSize);
    if (discard_ != LF) Fail("reference: no answer to the wake-up");
    Waveform(WaveformCommand1, samples1_);
    Waveform(WaveformCommand2, samples2_);
    tcflush(fd_, TCIOFLUSH);
    Send(StatusCommand);
    Discard(StatusHeaderSize);
    Read(status_);
    Send(ClosingCommand);
    Discard(ClosingAnswerSize);
    const auto end = Clock::now();
    if ((status_[5] & 0x10) == 0) Fail("reference: no status record");
    return end - start;
  }

 private:
  void Waveform(std::span<const std::uint8_t> command, std::span<std::uint8_t> samples) {
    tcflush(fd_, TCIOFLUSH);
    Send(command);
    Discard(WaveformHeaderSize);
    Read(samples);
  }
  void Send(std::span<const std::uint8_t> bytes) {
    if (write(fd_, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size())) {
      Fail("reference: write failed");
    }
  }
  void Discard(std::size_t count) {
    for (std::size_t i = 0; i < count; ++i) Read(std::span(&discard_, 1));
  }
  void Read(std::span<std::uint8_t> into) {
    std::size_t got = 0;
    while (got < into.size()) {
      const ssize_t n = read(fd_, into.data() + got, into.size() - got);
      if (n > 0) {
        got += static_cast<std::size_t>(n);
        continue;
      }
      pollfd pfd{fd_, POLLIN, 0};
      if (poll(&pfd, 1, 2000) <= 0) Fail("reference: an answer did not arrive");
    }
  }

  int fd_ = -1;
  std::uint8_t discard_ = 0;
  std::array<std::uint8_t, 2048> samples1_{};
  std::array<std::uint8_t, 2048> samples2_{};
  std::array<std::uint8_t, 13> status_{};
};

std::unique_ptr<ScopeSimProcess> StartSim(const std::vector<std::string>& args) {
  auto sim = std::make_unique<ScopeSimProcess>(args);
  if (!sim->ok()) Fail("scope-sim: " + sim->error());
  return sim;
}

}  // namespace
}  // namespace kalvaro

int main(int argc, char** argv) {
  using namespace kalvaro;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  // The window's settings file lives in a folder of this run alone.
  QTemporaryDir config;
  if (!config.isValid()) Fail("no temporary folder");
  qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
  QApplication application(argc, argv);
  QApplication::setApplicationName("kalvaro");

  // Paced, beside the plain exchange on a paced simulator of its own: what
  // the simulator itself adds to the line time. Then the same cycles with
  // the window's timer, a run, and cancels.
  std::vector<double> paced;
  std::vector<double> pacedFloor;
  std::vector<double> stalls;
  std::vector<double> cancels;
  std::vector<double> timeViewStalls;
  double timeViewRunStall = 0;
  double timeViewRunRate = 0;
  double runRate = 0;
  {
    const auto windowSim = StartSim({"--pace", "115200:11"});
    const auto floorSim = StartSim({"--pace", "115200:11"});
    Window window(config.path(), windowSim->device());
    PosixExchange reference(floorSim->device());
    window.Cycle();  // the first cycle pays for fonts and caches once
    reference.Cycle();
    for (int i = 0; i < PacedCycles; ++i) {
      paced.push_back(Us(window.Cycle()) / 1000.0);
      pacedFloor.push_back(Us(reference.Cycle()) / 1000.0);
    }
    for (int i = 0; i < PacedCycles; ++i) stalls.push_back(window.Stall());
    const std::vector<Clock::time_point> drawn = window.Run(RunMeasurements);
    runRate =
        (drawn.size() - 1) / std::chrono::duration<double>(drawn.back() - drawn.front()).count();
    // Within channel 1's waveform.
    for (int i = 0; i < CancelRounds; ++i) {
      cancels.push_back(Us(window.Cancel(std::chrono::milliseconds(100))) / 1000.0);
    }
    window.Cycle();  // the next Start works
    // "Run" at 1920 x 1080 with the time view shown, under the same timer.
    window.ShowTimeView();
    window.Cycle();
    for (int i = 0; i < PacedCycles; ++i) timeViewStalls.push_back(window.Stall());
    timeViewRunRate = RatePerSecond(window.Run(RunMeasurements, &timeViewRunStall));
  }

  // Closing the window while the oscilloscope stays silent.
  std::vector<double> closes;
  {
    const auto silentSim = StartSim({"--fault", "silent"});
    for (int i = 0; i < CancelRounds; ++i) {
      Window window(config.path(), silentSim->device());
      closes.push_back(Us(window.CloseDuringExchange(std::chrono::milliseconds(300))) / 1000.0);
    }
  }

  std::vector<double> unpaced;
  std::vector<double> floor;
  std::vector<double> trackBar;
  {
    const auto windowSim = StartSim({});
    const auto floorSim = StartSim({});
    Window window(config.path(), windowSim->device());
    PosixExchange reference(floorSim->device());
    for (int i = 0; i < 20; ++i) {
      window.Cycle();
      reference.Cycle();
    }
    // Alternated, so that both see the same load of the machine.
    for (int i = 0; i < UnpacedPairs; ++i) {
      unpaced.push_back(Us(window.Cycle()));
      floor.push_back(Us(reference.Cycle()));
    }
    for (int i = 0; i < UnpacedPairs; ++i) trackBar.push_back(Us(window.TrackBarStep()));
  }

  const double pacedMs = Median(paced);
  const double unpacedUs = Median(unpaced);
  const double floorUs = Median(floor);
  std::printf("cycle_vs_line: %.3f\n", pacedMs / LineBoundMs);
  std::printf("cycle_vs_os_floor: %.2f\n", unpacedUs / floorUs);
  std::printf("ui_stall_ms: %.2f\n", Median(stalls));
  std::printf("ui_stall_time_view_ms: %.2f\n", Median(timeViewStalls));
  std::printf("ui_stall_run_time_view_ms: %.2f\n", timeViewRunStall);
  std::printf("run_rate_time_view_vs_line: %.3f\n", timeViewRunRate * LineBoundMs / 1000.0);
  std::printf("run_rate_vs_line: %.3f\n", runRate * LineBoundMs / 1000.0);
  std::printf("cancel_ms: %.1f\n", Median(cancels));
  std::printf("close_ms: %.1f\n", Median(closes));
  std::printf(
      "Paced cycle (115200 baud, 11 bits a byte), median of %d: %.2f ms (min %.2f, max %.2f)\n",
      PacedCycles, pacedMs, *std::min_element(paced.begin(), paced.end()),
      *std::max_element(paced.begin(), paced.end()));
  std::printf("POSIX exchange on a paced pty, median of %d: %.2f ms\n", PacedCycles,
              Median(pacedFloor));
  std::printf("Line time of 35 + 4141 bytes: %.2f ms\n", LineBoundMs);
  std::printf("Unpaced cycle, median of %d: %.1f us\n", UnpacedPairs, unpacedUs);
  std::printf("POSIX exchange on a pty, median of %d: %.1f us\n", UnpacedPairs, floorUs);
  std::printf("Track bar step with AAR off, to the plot on the screen, median of %d: %.1f us\n",
              UnpacedPairs, Median(trackBar));
  std::printf(
      "Longest turn of the window's event loop during a paced cycle, median of %d: %.2f ms "
      "(max %.2f)\n",
      PacedCycles, Median(stalls), *std::max_element(stalls.begin(), stalls.end()));
  std::printf("Run at 115200 baud, %d measurements: %.3f per second, %.1f ms each\n",
              RunMeasurements, runRate, 1000.0 / runRate);
  std::printf("Cancel within channel 1's waveform until idle, median of %d: %.1f ms (max %.1f)\n",
              CancelRounds, Median(cancels), *std::max_element(cancels.begin(), cancels.end()));
  std::printf(
      "Closing the window during a silent exchange until it is destroyed, median of %d: %.1f ms "
      "(max %.1f)\n",
      CancelRounds, Median(closes), *std::max_element(closes.begin(), closes.end()));
  return 0;
}

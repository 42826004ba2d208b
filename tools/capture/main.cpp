// kalvaro-capture: records from the oscilloscope for scripts and test
// stations, as waveform files and measurement rows, held against limits.
#include <unistd.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <memory>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "capture_limits.h"
#include "capture_options.h"
#include "capture_run.h"
#include "files/bounded_read.h"
#include "scope/com_port_error.h"
#include "scope/port_device.h"
#include "scope/serial_error_text.h"
#include "scope/serial_port_link.h"
#include "scope/settings_file.h"

namespace {

std::atomic<int> stopSignal{0};

// The first signal lets the exchange in hand finish; a second one ends the
// program at once.
extern "C" void OnStopSignal(int sig) {
  int expected = 0;
  if (!stopSignal.compare_exchange_strong(expected, sig)) {
    std::signal(sig, SIG_DFL);
    std::raise(sig);
  }
}

void CatchStopSignals() {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int sig : {SIGINT, SIGTERM}) ::sigaction(sig, &action, nullptr);
}

// Qt's own notes are no news to the user of a command-line tool; its errors are.
void QtMessage(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtCriticalMsg || type == QtFatalMsg) {
    std::fprintf(stderr, "kalvaro-capture: %s\n", message.toLocal8Bit().constData());
  }
}

int Fault(const std::string& text) {
  const std::string line = "kalvaro-capture: " + text + "\n";
  std::fwrite(line.data(), 1, line.size(), stderr);
  return kalvaro::ExitFault;
}

}  // namespace

int main(int argc, char** argv) {
  using namespace kalvaro;
  const std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  const std::optional<CaptureOptions> options = ParseCaptureArgs(args, &error);
  // Outside text in a message (an argument, a file's name or its lines) is
  // escaped, so that it can neither cut the line short nor forge one.
  if (!options) return Fault(EscapedText(error) + " (kalvaro-capture --help lists the options)");
  if (options->Help) {
    std::fputs(CaptureHelpText().c_str(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }
  // Signals that come before the run starts end it at once, with nothing begun.
  CatchStopSignals();

  // The serial port wants an application object; its event loop never runs.
  qInstallMessageHandler(QtMessage);
  int qtArgc = 1;
  char name[] = "kalvaro-capture";
  char* qtArgv[] = {name, nullptr};
  // The report's and the waterfall's text need the font database, hence a GUI
  // application; the offscreen platform needs no display.
  std::unique_ptr<QCoreApplication> app;
  if (options->Report.empty() && options->Waterfall.empty()) {
    app = std::make_unique<QCoreApplication>(qtArgc, qtArgv);
  } else {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    app = std::make_unique<QGuiApplication>(qtArgc, qtArgv);
  }

  // The window's settings, read and never written: 110 baud there means
  // "nothing stored yet", as the window takes it.
  PortSettings line;
  line.BaudRate = TBaudRate::br110;
  try {
    LoadPortSettings(SettingsFilePath(), line);
  } catch (const EComPort& e) {
    return Fault(SerialErrorText(e));
  }
  if (line.BaudRate == TBaudRate::br110) line.BaudRate = TBaudRate::br115200;
  ApplyOverrides(options->Line, line);

  MeasureTable table(true, options->Vertical.Given);
  std::vector<LimitRule> rules;
  if (!options->LimitsFile.empty()) {
    // A limits file is a few lines a figure; a megabyte is far more than any.
    const BoundedRead read = ReadBounded(options->LimitsFile, 1 << 20);
    const std::string name = "\"" + EscapedText(options->LimitsFile) + "\"";
    if (read.status != ReadStatus::Read) {
      return Fault("could not read the limits file " + name + ": " +
                   (read.status == ReadStatus::Missing ? std::string("No such file or directory")
                                                       : read.reason));
    }
    const std::string& text = read.bytes;
    const auto parsed = ParseLimits(text, table, &error);
    if (!parsed) return Fault("limits file " + name + " " + EscapedText(error));
    rules = *parsed;
  }

  // Nothing is made before the port is open: a run that cannot start leaves
  // no folder behind.
  const std::string device = DevicePath(line.Port);
  SerialPortLink port;
  try {
    port.OpenPort(line);
  } catch (const EComPort& e) {
    return Fault(SerialErrorText(e));
  }
  // And the outputs are known to take files before the first record.
  if (const std::string why = OutputFilesProblem(*options); !why.empty()) {
    port.ClosePort();
    return Fault(why);
  }
  if (!options->OutDir.empty()) {
    if (const std::string why = MakeOutputFolder(options->OutDir); !why.empty()) {
      port.ClosePort();
      return Fault("could not use the output folder \"" + EscapedText(options->OutDir) +
                   "\": " + why);
    }
  }

  CaptureOutput out;
  out.Progress = ::isatty(STDERR_FILENO) == 1;
  const int status = stopSignal.load() != 0 ? ExitPassed
                                            : RunCapture(*options, rules, port, device,
                                                         LineSpeed(line), out, stopSignal);
  port.Drain(1000);
  port.ClosePort();

  if (const int sig = stopSignal.load(); sig != 0) {
    std::fflush(stdout);
    std::fflush(stderr);
    // Ends by the signal, so that a calling shell or script stops too; the
    // shell shows 128 + its number (130, 143) as the exit status.
    std::signal(sig, SIG_DFL);
    std::raise(sig);
  }
  return status;
}

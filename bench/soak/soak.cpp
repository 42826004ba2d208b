// Soak of the measurement cycle: `soak [cycles]` (default 10000) presses
// "Start" in the mode "CH1 u 2" that many times, unpaced, against the
// simulated oscilloscope, through the main window as the user would, then
// lets "Run" measure as many times back to back, and prints:
//   soak_cycles, soak_errors, rss_after_100_kb, rss_after_last_kb,
//   rss_growth_kb, soak_seconds, and the same for the run:
//   run_measurements, run_errors, run_rss_after_100_kb,
//   run_rss_after_last_kb, run_rss_growth_kb, run_seconds
// A cycle is an error when it shows any box or leaves other data than the
// simulator sent. The exit code is 0 when there was no error and resident
// memory grew by less than 1 MB from cycle 100 to the last, in both.
#include <QApplication>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QGroupBox>
#include <QPushButton>
#include <QRadioButton>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "app/dialog_host.h"
#include "app/sa.h"
#include "scope_sim_process.h"
#include "sim_options.h"
#include "sim_status.h"

namespace {

using namespace kalvaro;

// Answers every dialog at once and counts the boxes.
class CountingDialogs final : public DialogHost {
 public:
  int boxes = 0;
  QString last;
  void ShowMessage(QWidget*, const QString& text, const QString&) override { Count(text); }
  void ShowError(QWidget*, const QString& message) override { Count(message); }
  std::optional<QString> GetOpenFileName(QWidget*, const FileDialogSetup&) override { return {}; }
  std::optional<QString> GetSaveFileName(QWidget*, const FileDialogSetup&) override { return {}; }
  bool ExecPrintDialog(QWidget*, QPrinter&) override { return false; }
  void ExecPageSetupDialog(QWidget*, QPrinter&) override {}
  bool ExecPortSetup(QWidget*, PortSettings&) override { return false; }

 private:
  void Count(const QString& text) {
    ++boxes;
    last = text;
  }
};

long ResidentKb() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmRSS:", 0) == 0) return std::strtol(line.c_str() + 6, nullptr, 10);
  }
  return -1;
}

}  // namespace

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  const long cycles = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 10000;
  if (cycles < 100) {
    std::fprintf(stderr, "usage: soak [cycles, at least 100]\n");
    return 2;
  }
  // A settings file of its own, naming the simulator's port.
  QTemporaryDir config;
  qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
  QApplication application(argc, argv);

  ScopeSimProcess sim({});
  if (!sim.ok()) {
    std::fprintf(stderr, "scope-sim: %s\n", sim.error().c_str());
    return 2;
  }
  QDir().mkpath(config.filePath("kalvaro"));
  QFile ini(config.filePath("kalvaro/morvane.ini"));
  if (!ini.open(QIODevice::WriteOnly)) return 2;
  ini.write(("[ComPort1]\nPort=" + sim.device() +
             "\nBaudRate=115200\nStopBits=2\nDataBits=8\nParity=None\nFlowControl=None\n")
                .c_str());
  ini.close();

  const sim::SimOptions options;
  const sim::SampleRecord ch1 = sim::ChannelSamples(options, 1);
  const sim::SampleRecord ch2 = sim::ChannelSamples(options, 2);
  const ScopeStatus status = sim::MakeStatus(options.timebase, options.digital);

  CountingDialogs dialogs;
  TSpec spec(dialogs);
  spec.show();
  spec.ModeRadioGroup->findChildren<QRadioButton*>()[static_cast<int>(ChannelMode::Both)]->setChecked(true);
  QApplication::processEvents();
  if (dialogs.boxes != 0) {
    std::fprintf(stderr, "start-up: %s\n", qPrintable(dialogs.last));
    return 2;
  }

  long errors = 0;
  long rssAfter100 = 0;
  const auto start = std::chrono::steady_clock::now();
  for (long cycle = 1; cycle <= cycles; ++cycle) {
    // Marks the data so that a cycle that does not replace them shows.
    spec.Record.Samples1.fill(0);
    spec.Record.Samples2.fill(0);
    spec.Record.TimebaseCode = 0;
    const int boxesBefore = dialogs.boxes;
    spec.FFTButtonClick();
    // The user waits for the outcome; then the event loop paints, tidies up.
    if (spec.Measuring()) {
      QEventLoop wait;
      QObject::connect(&spec, &TSpec::CycleEnded, &wait, &QEventLoop::quit);
      wait.exec();
    }
    QApplication::processEvents();
    const bool ok = dialogs.boxes == boxesBefore && spec.FFTButton->isEnabled() &&
                    std::equal(ch1.begin(), ch1.end(), spec.Record.Samples1.begin()) &&
                    std::equal(ch2.begin(), ch2.end(), spec.Record.Samples2.begin()) &&
                    spec.Record.TimebaseCode == TimebaseCode(status);
    if (!ok) {
      if (errors == 0 && dialogs.boxes != boxesBefore) {
        std::fprintf(stderr, "cycle %ld: %s\n", cycle, qPrintable(dialogs.last));
      }
      ++errors;
    }
    if (cycle == 100) rssAfter100 = ResidentKb();
  }
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  const long rssAfterLast = ResidentKb();
  const long growth = rssAfterLast - rssAfter100;

  // "Run": every measurement is checked as it is drawn, then marked again.
  long measured = 0;
  long runErrors = 0;
  long runRssAfter100 = 0;
  const int boxesBeforeRun = dialogs.boxes;
  spec.Record.Samples1.fill(0);
  spec.Record.Samples2.fill(0);
  spec.Record.TimebaseCode = 0;
  QEventLoop run;
  QObject::connect(&spec, &TSpec::CycleEnded, [&] {
    if (!spec.Measuring()) {
      run.quit();
      return;
    }
    ++measured;
    const bool ok = std::equal(ch1.begin(), ch1.end(), spec.Record.Samples1.begin()) &&
                    std::equal(ch2.begin(), ch2.end(), spec.Record.Samples2.begin()) &&
                    spec.Record.TimebaseCode == TimebaseCode(status);
    runErrors += !ok;
    spec.Record.Samples1.fill(0);
    spec.Record.Samples2.fill(0);
    spec.Record.TimebaseCode = 0;
    if (measured == 100) runRssAfter100 = ResidentKb();
    if (measured == cycles) spec.RunButtonClick();  // stop
  });
  const auto runStart = std::chrono::steady_clock::now();
  spec.RunButtonClick();
  run.exec();
  const double runSeconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - runStart).count();
  const long runRssAfterLast = ResidentKb();
  const long runGrowth = runRssAfterLast - runRssAfter100;
  if (dialogs.boxes != boxesBeforeRun) {
    std::fprintf(stderr, "run: %s\n", qPrintable(dialogs.last));
    runErrors += dialogs.boxes - boxesBeforeRun;
  }
  // Measurements that came in after the stop was pressed are not drawn.
  if (measured < cycles) runErrors += cycles - measured;

  std::printf("soak_cycles: %ld\n", cycles);
  std::printf("soak_errors: %ld\n", errors);
  std::printf("rss_after_100_kb: %ld\n", rssAfter100);
  std::printf("rss_after_last_kb: %ld\n", rssAfterLast);
  std::printf("rss_growth_kb: %ld\n", growth);
  std::printf("soak_seconds: %.1f\n", seconds);
  std::printf("run_measurements: %ld\n", measured);
  std::printf("run_errors: %ld\n", runErrors);
  std::printf("run_rss_after_100_kb: %ld\n", runRssAfter100);
  std::printf("run_rss_after_last_kb: %ld\n", runRssAfterLast);
  std::printf("run_rss_growth_kb: %ld\n", runGrowth);
  std::printf("run_seconds: %.1f\n", runSeconds);
  return errors == 0 && growth < 1024 && runErrors == 0 && runGrowth < 1024 ? 0 : 1;
}

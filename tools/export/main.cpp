// kalvaro-export: the window's "Load" for any number of waveform files, with
// no display, writing the plot as PNG and the spectrum as CSV.
#include <unistd.h>

#include <QGuiApplication>
#include <atomic>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "export_batch.h"
#include "export_options.h"

namespace {

std::atomic<int> stopSignal{0};

// The first signal lets the files in hand finish; a second one ends the
// program at once.
extern "C" void OnStopSignal(int sig) {
  int expected = 0;
  if (!stopSignal.compare_exchange_strong(expected, sig)) {
    std::signal(sig, SIG_DFL);
    std::raise(sig);
  }
}

// Qt's own notes (a missing runtime folder on a headless machine and the
// like) are no news to the user of a command-line tool; its errors are.
void QtMessage(QtMsgType type, const QMessageLogContext&, const QString& message) {
  if (type == QtCriticalMsg || type == QtFatalMsg) {
    std::fprintf(stderr, "kalvaro-export: %s\n", message.toLocal8Bit().constData());
  }
}

void CatchStopSignals() {
  struct sigaction action {};
  action.sa_handler = OnStopSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (const int sig : {SIGINT, SIGTERM, SIGHUP}) ::sigaction(sig, &action, nullptr);
}

}  // namespace

int main(int argc, char** argv) {
  using namespace kalvaro;
  // Read before Qt sees the arguments: it would take options such as
  // "-platform" out of them.
  const std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  const std::optional<ExportOptions> options = ParseExportArgs(args, &error);
  if (!options) {
    std::fprintf(stderr, "kalvaro-export: %s\nTry 'kalvaro-export --help' for more information.\n",
                 error.c_str());
    return 2;
  }
  if (options->Help) {
    std::fputs(ExportHelpText().c_str(), stdout);
    return std::fflush(stdout) == 0 ? 0 : 1;
  }

  // The plot's and the report's text need the font database, hence an
  // application; the offscreen platform needs no display. The spectrum tables need neither.
  qInstallMessageHandler(QtMessage);
  int qtArgc = 1;
  char name[] = "kalvaro-export";
  char* qtArgv[] = {name, nullptr};
  std::optional<QGuiApplication> app;
  if (options->Png || !options->Report.empty() || !options->Waterfall.empty() ||
      !options->Time.empty()) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    app.emplace(qtArgc, qtArgv);
  }

  if (!options->OutDir.empty()) {
    std::error_code ec;
    std::filesystem::create_directories(options->OutDir, ec);
    if (ec || !std::filesystem::is_directory(options->OutDir)) {
      std::fprintf(stderr, "kalvaro-export: Could not use the output folder \"%s\": %s\n",
                   options->OutDir.c_str(), ec ? ec.message().c_str() : "it is not a folder");
      return 1;
    }
  }

  std::vector<BatchItem> items = ExpandInputs(options->Inputs);
  PlanOutputs(items, *options);

  CatchStopSignals();
  const BatchSummary summary =
      RunBatch(*options, std::move(items), stderr, ::isatty(STDERR_FILENO) == 1, stopSignal);

  if (summary.Failed > 0) {
    std::fprintf(stderr, "kalvaro-export: %d of %d files failed\n", summary.Failed, summary.Files);
  }
  if (const int sig = stopSignal.load(); sig != 0 && summary.Interrupted) {
    std::fprintf(stderr, "kalvaro-export: interrupted; %d of %d files done\n", summary.Done,
                 summary.Files);
    std::fflush(stderr);
    // Ends by the signal, so that a calling shell or script stops too.
    std::signal(sig, SIG_DFL);
    std::raise(sig);
  }
  return ExitStatus(summary);
}

// Processor time of one drawing of the window's time view as a record reaches
// it: both channels' panels (a noisy sine, a square), the window function over
// them and two markers, across a 1920-pixel-wide window (1844 columns).
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <cmath>
#include <iomanip>
#include <iostream>

#include "display/time_view.h"

namespace kalvaro {
namespace {

void BM_TimeViewPicture(benchmark::State& state) {
  SampleBlock ch1{};
  SampleBlock ch2{};
  for (std::size_t n = 0; n < SampleCount; ++n) {
    ch1[n] = static_cast<std::uint8_t>(
        std::lround(128 + 120 * std::sin(2 * M_PI * 20.25 * n / 2048.0) + (n * 7919 % 5) - 2));
    ch2[n] = (n / 200) % 2 == 0 ? 188 : 68;
  }
  TimeViewInput in;
  in.Mode = ChannelMode::Both;
  in.Ch1 = &ch1;
  in.Ch2 = &ch2;
  in.BinWidth = 97.65625;
  in.Window = WindowKind::Hann;
  in.Markers = {300, 1200};
  const QSize size(1920, 400);
  for (auto _ : state) {
    const QImage picture = TimeViewPicture(in, size);
    benchmark::DoNotOptimize(picture.constBits());
  }
}
BENCHMARK(BM_TimeViewPicture)->Unit(benchmark::kMicrosecond);

class Reporter : public benchmark::ConsoleReporter {
 public:
  Reporter() : ConsoleReporter(OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration) draw_us = run.GetAdjustedCPUTime();
    }
  }
  double draw_us = -1;
};

}  // namespace
}  // namespace kalvaro

int main(int argc, char** argv) {
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  kalvaro::Reporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::cout << "time_view_draw_us: " << std::fixed << std::setprecision(1) << reporter.draw_us
            << "\n";
  return reporter.draw_us < 0 ? 1 : 0;
}

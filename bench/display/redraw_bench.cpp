// Time of one full plot redraw: grid with labels and both channels' traces
// with the amplitude regulation, on one 513 x 300 image.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <cmath>
#include <iomanip>
#include <iostream>
#include <vector>

#include "display/grid.h"
#include "display/plot.h"
#include "display/trace.h"
#include "display/track_bar.h"

namespace kalvaro {
namespace {

// A spectrum with a few lines over a noise floor, scaled so that regulation
// from position 8 takes one step down before it settles.
ComplexBuffer MakeSpectrum(double line_bin, double height) {
  ComplexBuffer s{};
  for (int i = 0; i < 257; ++i) {
    const double noise = 3000.0 + 1500.0 * std::sin(i * 0.37) * std::sin(i * 1.91);
    const double d = i - line_bin;
    s[i].re = noise + height * std::exp(-d * d / 4.0);
  }
  return s;
}

struct Fixture {
  Plot plot{QStringLiteral(".")};
  ComplexBuffer spectrum1 = MakeSpectrum(40, 150000);
  ComplexBuffer spectrum2 = MakeSpectrum(120, 90000);
  ComplexBuffer work{};
  TrackBarModel track_bar;
};

void Redraw(Fixture& f) {
  f.track_bar.SetPosition(8);
  Gitter(f.plot, 13);
  Grafik(f.plot, 1, f.spectrum1, f.spectrum2, f.work, f.track_bar, true);
  Grafik(f.plot, 2, f.spectrum1, f.spectrum2, f.work, f.track_bar, true);
}

void BM_Redraw(benchmark::State& state) {
  static Fixture f;
  for (auto _ : state) {
    Redraw(f);
    benchmark::DoNotOptimize(f.plot.Image1.Image().constBits());
  }
}
BENCHMARK(BM_Redraw)->Unit(benchmark::kMicrosecond);

// Keeps the redraw's processor time per iteration for the summary line: on a
// machine shared with other work it is steadier than the wall-clock time.
class Reporter : public benchmark::ConsoleReporter {
 public:
  Reporter() : ConsoleReporter(OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Iteration && run.run_name.function_name == "BM_Redraw") {
        redraw_us = run.GetAdjustedCPUTime();
      }
    }
  }
  double redraw_us = -1;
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
  std::cout << "redraw_us: " << std::fixed << std::setprecision(1) << reporter.redraw_us << "\n";
  return 0;
}

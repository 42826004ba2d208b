// Time of one full plot redraw: grid with labels and both channels' traces
// with the amplitude regulation, on one 513 x 300 image.
#include <benchmark/benchmark.h>

#include <QGuiApplication>
#include <QPainter>
#include <array>
#include <cmath>
#include <iomanip>
#include <iostream>
#include <vector>

#include "display/db_grid.h"
#include "display/grid.h"
#include "display/markers.h"
#include "display/plot.h"
#include "display/reference_traces.h"
#include "display/view_span.h"
#include "display/waterfall.h"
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

// The same in the dB view: grid with level labels and both channels' levels
// (from magnitudes relative to full scale), markers over the picture.
struct DbFixture {
  Plot plot{QStringLiteral(".")};
  std::array<double, 256> magnitude1{};
  std::array<double, 256> magnitude2{};
  std::array<double, 256> levels{};
  DbFixture() {
    for (int k = 0; k < 256; ++k) {
      magnitude1[k] = 1e-4 * (1.5 + std::sin(k * 0.37)) + std::exp(-(k - 40.0) * (k - 40.0) / 4);
      magnitude2[k] =
          1e-5 * (1.5 + std::sin(k * 1.91)) + 0.1 * std::exp(-(k - 120.0) * (k - 120.0) / 4);
    }
    plot.Markers = {80, 240, true, true};
  }
};

void RedrawDb(DbFixture& f) {
  DbGitter(f.plot, 13, FineDbPerDivision);
  for (int k = 0; k < 256; ++k) f.levels[k] = 20 * std::log10(f.magnitude1[k]);
  DbGrafik(f.plot, f.levels, Channel1Color, FineDbPerDivision);
  for (int k = 0; k < 256; ++k) f.levels[k] = 20 * std::log10(f.magnitude2[k]);
  DbGrafik(f.plot, f.levels, Channel2Color, FineDbPerDivision);
  ShowMarkers(f.plot);
}

void BM_RedrawDb(benchmark::State& state) {
  static DbFixture f;
  for (auto _ : state) {
    RedrawDb(f);
    benchmark::DoNotOptimize(f.plot.Image1.Image().constBits());
  }
}
BENCHMARK(BM_RedrawDb)->Unit(benchmark::kMicrosecond);

// The dB view on a large plot (1920 x 1080, full span to Nyquist): grid with
// level labels, a stored reference dashed under both channels' traces of
// all 1025 bins, the level labels over them, two markers with readouts.
struct LargeFixture {
  Plot plot{QStringLiteral(".")};
  std::array<double, SoundBins> magnitude1{};
  std::array<double, SoundBins> magnitude2{};
  std::array<double, SoundBins> levels{};
  std::vector<ReferenceTrace> references;
  double binWidth = BinWidthForCode(13);
  LargeFixture() {
    for (int k = 0; k < SoundBins; ++k) {
      magnitude1[k] = 1e-4 * (1.5 + std::sin(k * 0.37)) + std::exp(-(k - 40.0) * (k - 40.0) / 4);
      magnitude2[k] =
          1e-5 * (1.5 + std::sin(k * 1.91)) + 0.1 * std::exp(-(k - 320.0) * (k - 320.0) / 4);
    }
    ReferenceTrace r;
    r.Name = "reference";
    r.BinWidth = binWidth;
    r.Magnitude.assign(magnitude1.begin(), magnitude1.end());
    for (double& m : r.Magnitude) m *= 0.5;
    r.Colour = MutedColor(Channel1Color);
    references.push_back(r);
    plot.Markers = {300, 1200, true, true};
    plot.Overlay.Readout = {QStringLiteral("-3.1 dBFS"), QStringLiteral("-22.4 dBFS")};
    plot.Overlay.Frequency = {QStringLiteral("3.906 kHz"), QStringLiteral("31.25 kHz")};
  }
  void Redraw(const ViewSpan& span) {
    SpanDbGitter(plot, 13, span, FineDbPerDivision);
    DrawReferences(plot, references);
    for (int k = 0; k < SoundBins; ++k) levels[k] = 20 * std::log10(magnitude1[k]);
    SpanDbGrafik(plot, span, levels, Channel1Color);
    for (int k = 0; k < SoundBins; ++k) levels[k] = 20 * std::log10(magnitude2[k]);
    SpanDbGrafik(plot, span, levels, Channel2Color);
    DrawLevelLabelsOnTop(plot, span);
    ShowMarkers(plot);
  }
};

void BM_RedrawLarge(benchmark::State& state) {
  static LargeFixture f;
  const ViewSpan span = ViewSpan::OfBins(0, NyquistBin, f.binWidth, 1920, 1080);
  for (auto _ : state) {
    f.Redraw(span);
    benchmark::DoNotOptimize(f.plot.Image1.Image().constBits());
  }
}
BENCHMARK(BM_RedrawLarge)->Unit(benchmark::kMicrosecond);

// One step of a drag zoom on that plot: the span of the dragged columns, the
// picture drawn again at it and painted onto a screen-sized surface, as the
// plot's widget paints it. The steps go in and out by turns.
void BM_ZoomFrame(benchmark::State& state) {
  static LargeFixture f;
  QImage screen(1920, 1080, QImage::Format_RGB32);
  const ViewSpan full = ViewSpan::OfBins(0, NyquistBin, f.binWidth, 1920, 1080);
  bool in = true;
  for (auto _ : state) {
    const ViewSpan& now = in ? full : f.plot.Span;
    const double start = now.HzAt(400) / f.binWidth;
    const double stop = now.HzAt(1100) / f.binWidth;
    const ViewSpan next =
        in ? ViewSpan::OfBins(start, stop, f.binWidth, 1920, 1080) : full;
    f.Redraw(next);
    QPainter painter(&screen);
    painter.drawImage(0, 0, f.plot.Image1.Image());
    painter.end();
    benchmark::DoNotOptimize(screen.constBits());
    in = !in;
  }
}
BENCHMARK(BM_ZoomFrame)->Unit(benchmark::kMillisecond)->UseRealTime();

// One record's line added to a 1920-column waterfall over the full span (the
// colours of its columns; the kept lines form a ring, so nothing scrolls).
void BM_WaterfallLine(benchmark::State& state) {
  Waterfall waterfall(1920, 1000);
  std::vector<double> levels(NyquistBin + 1);
  for (std::size_t k = 0; k < levels.size(); ++k) levels[k] = -90.0 + (k % 97 == 0 ? 80 : k % 7);
  const QString label = QStringLiteral("14:02:31.123");
  for (auto _ : state) {
    waterfall.AddLine(levels, 0, NyquistBin, {0, -80}, label);
    benchmark::DoNotOptimize(waterfall.Line(0));
  }
}
BENCHMARK(BM_WaterfallLine)->Unit(benchmark::kMicrosecond);

// Keeps the redraw's processor time per iteration for the summary line: on a
// machine shared with other work it is steadier than the wall-clock time.
class Reporter : public benchmark::ConsoleReporter {
 public:
  Reporter() : ConsoleReporter(OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration) continue;
      if (run.run_name.function_name == "BM_Redraw") redraw_us = run.GetAdjustedCPUTime();
      if (run.run_name.function_name == "BM_RedrawDb") redraw_db_us = run.GetAdjustedCPUTime();
      if (run.run_name.function_name == "BM_RedrawLarge") {
        redraw_large_us = run.GetAdjustedCPUTime();
      }
      if (run.run_name.function_name == "BM_ZoomFrame") zoom_frame_ms = run.GetAdjustedRealTime();
      if (run.run_name.function_name == "BM_WaterfallLine") {
        waterfall_line_us = run.GetAdjustedCPUTime();
      }
    }
  }
  double redraw_us = -1;
  double redraw_db_us = -1;
  double redraw_large_us = -1;
  double zoom_frame_ms = -1;
  double waterfall_line_us = -1;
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
  std::cout << "redraw_db_us: " << std::fixed << std::setprecision(1) << reporter.redraw_db_us
            << "\n";
  std::cout << "redraw_large_us: " << std::fixed << std::setprecision(1)
            << reporter.redraw_large_us << "\n";
  std::cout << "zoom_frame_ms: " << std::fixed << std::setprecision(2) << reporter.zoom_frame_ms
            << "\n";
  std::cout << "waterfall_line_us: " << std::fixed << std::setprecision(1)
            << reporter.waterfall_line_us << "\n";
  return 0;
}

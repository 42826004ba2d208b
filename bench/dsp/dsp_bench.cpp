// Times the analysis of one channel against a reference path built on FFTW, and
// the bare table-driven transform against FFTW's bare transform; prints the two
// ratios at the end. Also times the sound analysis of one channel and the
// measurements of two channels after their analyses, and one record of two
// channels through the analysis pipeline, in microseconds.
#include <benchmark/benchmark.h>
#include <fftw3.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <map>
#include <memory>
#include <numbers>
#include <random>
#include <string>
#include <vector>

#include "dsp/analyse.h"
#include "dsp/analysis_pipeline.h"
#include "dsp/fft_engine.h"
#include "dsp/measurements.h"
#include "dsp/sound_spectrum.h"

namespace kalvaro {
namespace {

constexpr int kPoints = 512;

// Everything lives for the whole run, as in the program.
struct BenchState {
  FftEngine engine;
  SampleBlock samples{};
  alignas(64) ComplexBuffer spectrum{};
  alignas(64) ComplexBuffer input{};      // conditioned points of the record
  alignas(64) ComplexBuffer reference{};  // the FFTW path's work buffer
  alignas(64) ComplexBuffer estimates{};
  fftw_plan plan = nullptr;
  // Two channels for the sound analysis and the measurements: the record above
  // and a sine with harmonics off the bin grid.
  SoundAnalyser sound;
  std::array<SampleBlock, 2> channels{};
  std::array<SoundSpectrum, 2> spectra{};
  std::array<Measurements, 2> figures{};

  BenchState() {
    engine.FFTinit(FFTorder);
    // A noisy two-tone record, as an oscilloscope would deliver it.
    std::mt19937 rng(42);
    std::normal_distribution<double> noise(0.0, 3.0);
    for (std::size_t t = 0; t < SampleCount; ++t) {
      const double v = 40 * std::cos(2 * std::numbers::pi * 20 * t / 2048) +
                       25 * std::sin(2 * std::numbers::pi * 133 * t / 2048) + noise(rng);
      samples[t] = static_cast<std::uint8_t>(std::clamp(128 + std::lround(v), 0L, 255L));
    }
    channels[0] = samples;
    for (std::size_t t = 0; t < SampleCount; ++t) {
      const double phase = 2 * std::numbers::pi * 61.3 * t / 2048;
      const double v = 90 * std::sin(phase) + 0.9 * std::sin(2 * phase) +
                       0.3 * std::sin(3 * phase) + noise(rng) / 6;
      channels[1][t] = static_cast<std::uint8_t>(std::clamp(128 + std::lround(v), 0L, 255L));
    }
    for (int c = 0; c < 2; ++c) sound.Analyse(channels[c], WindowKind::BlackmanHarris, spectra[c]);
    SamplesToPoints(samples, input);
    ConditionPoints(AnalyseOptions{}, input);
    auto* data = reinterpret_cast<fftw_complex*>(reference.data());
    plan = fftw_plan_dft_1d(kPoints, data, data, FFTW_FORWARD, FFTW_MEASURE);
  }
  ~BenchState() { fftw_destroy_plan(plan); }
};

BenchState& State() {
  static BenchState state;
  return state;
}

void BM_Analyse(benchmark::State& st) {
  BenchState& s = State();
  for (auto _ : st) {
    Analyse(s.engine, s.samples, AnalyseOptions{}, s.spectrum);
    benchmark::DoNotOptimize(s.spectrum.data());
    benchmark::ClobberMemory();
  }
}

// The same preparation, FFTW's transform and the same estimate and fold.
void BM_ReferencePath(benchmark::State& st) {
  BenchState& s = State();
  for (auto _ : st) {
    SamplesToPoints(s.samples, s.reference);
    ConditionPoints(AnalyseOptions{}, s.reference);
    fftw_execute(s.plan);
    EstimateAndFold(s.reference, s.estimates, kPoints);
    benchmark::DoNotOptimize(s.reference.data());
    benchmark::ClobberMemory();
  }
}

// Both bare transforms work in place, so each pass first puts the same 512 input
// points back.
void BM_truFFT(benchmark::State& st) {
  BenchState& s = State();
  for (auto _ : st) {
    std::copy_n(s.input.begin(), kPoints, s.engine.WorkData.begin());
    s.engine.truFFT(FFTorder);
    benchmark::DoNotOptimize(s.engine.WorkData.data());
    benchmark::ClobberMemory();
  }
}

void BM_FftwForward(benchmark::State& st) {
  BenchState& s = State();
  for (auto _ : st) {
    std::copy_n(s.input.begin(), kPoints, s.reference.begin());
    fftw_execute(s.plan);
    benchmark::DoNotOptimize(s.reference.data());
    benchmark::ClobberMemory();
  }
}

void BM_SoundAnalyse(benchmark::State& st) {
  BenchState& s = State();
  for (auto _ : st) {
    s.sound.Analyse(s.samples, WindowKind::Hann, s.spectra[0]);
    benchmark::DoNotOptimize(s.spectra[0].Magnitude.data());
    benchmark::ClobberMemory();
  }
}

// Every figure and warning of both channels, as after each analysis.
void BM_Measure(benchmark::State& st) {
  BenchState& s = State();
  for (int c = 0; c < 2; ++c)
    s.sound.Analyse(s.channels[c], WindowKind::BlackmanHarris, s.spectra[c]);
  for (auto _ : st) {
    for (int c = 0; c < 2; ++c)
      Measure(s.spectra[c], 1953.125, TouchesRail(s.channels[c]), s.figures[c]);
    benchmark::DoNotOptimize(s.figures.data());
    benchmark::ClobberMemory();
  }
}

// One record of two channels ("CH1 u 2") through the analysis front with
// averaging and measurements on, as kalvaro-capture asks for it: the sound
// analysis, the average, the figures of the record and of the average, the
// history (no linear spectra).
// The record of both channels the pipeline benchmarks take.
const SampleRecord& PipelineRecord() {
  BenchState& s = State();
  static const SampleRecord record = [&] {
    SampleRecord r;
    r.Has1 = r.Has2 = true;
    r.Samples1 = s.channels[0];
    r.Samples2 = s.channels[1];
    r.TimebaseCode = 13;
    return r;
  }();
  return record;
}

void BM_Pipeline(benchmark::State& st) {
  static AnalysisPipeline pipeline(
      {.Window = WindowKind::BlackmanHarris, .Average = AverageMode::Linear16});
  const SampleRecord& record = PipelineRecord();
  for (auto _ : st) {
    pipeline.Analyse(record, {.Mode = ChannelMode::Both, .Needs = {.Figures = true}});
    benchmark::DoNotOptimize(&pipeline.Channel(AnalysedChannel::Ch2).Figures());
    benchmark::ClobberMemory();
  }
}

// The same under the view's window at start, Hann: the figures are measured
// on a Blackman-Harris spectrum of their own (FigureWindow), so each channel
// is analysed under both windows and averaged twice.
void BM_PipelineHannView(benchmark::State& st) {
  static AnalysisPipeline pipeline({.Window = WindowKind::Hann, .Average = AverageMode::Linear16});
  const SampleRecord& record = PipelineRecord();
  for (auto _ : st) {
    pipeline.Analyse(record, {.Mode = ChannelMode::Both, .Needs = {.Figures = true}});
    benchmark::DoNotOptimize(&pipeline.Channel(AnalysedChannel::Ch2).Figures());
    benchmark::ClobberMemory();
  }
}

// The machine is shared, so each figure is the best of several repetitions: the
// one least disturbed by other work.
double Fastest(const std::vector<double>& v) {
  return *std::min_element(v.begin(), v.end());
}

void Repeated(benchmark::internal::Benchmark* b) {
  b->Repetitions(9)->MinTime(0.1)->ComputeStatistics("min", Fastest);
}
BENCHMARK(BM_Analyse)->Apply(Repeated);
BENCHMARK(BM_ReferencePath)->Apply(Repeated);
BENCHMARK(BM_truFFT)->Apply(Repeated);
BENCHMARK(BM_FftwForward)->Apply(Repeated);
BENCHMARK(BM_SoundAnalyse)->Apply(Repeated);
BENCHMARK(BM_Measure)->Apply(Repeated);
BENCHMARK(BM_Pipeline)->Apply(Repeated);
BENCHMARK(BM_PipelineHannView)->Apply(Repeated);

// Keeps the best CPU time of each benchmark for the ratios.
class RatioReporter : public benchmark::ConsoleReporter {
 public:
  RatioReporter() : ConsoleReporter(OO_Tabular) {}
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs)
      if (run.run_type == Run::RT_Aggregate && run.aggregate_name == "min")
        fastest_[run.run_name.function_name] = run.GetAdjustedCPUTime();
  }
  // The best CPU time in microseconds (the benchmarks report nanoseconds).
  void PrintMicroseconds(const char* label, const std::string& a) const {
    const auto x = fastest_.find(a);
    if (x == fastest_.end())
      std::printf("%s: n/a\n", label);
    else
      std::printf("%s: %.2f\n", label, x->second / 1000);
  }
  void PrintRatio(const char* label, const std::string& a, const std::string& b) const {
    const auto x = fastest_.find(a);
    const auto y = fastest_.find(b);
    if (x == fastest_.end() || y == fastest_.end() || y->second <= 0)
      std::printf("%s: n/a\n", label);
    else
      std::printf("%s: %.2f\n", label, x->second / y->second);
  }

 private:
  std::map<std::string, double> fastest_;
};

}  // namespace
}  // namespace kalvaro

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  kalvaro::RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  std::fflush(stdout);
  reporter.PrintRatio("analyse_vs_reference", "BM_Analyse", "BM_ReferencePath");
  reporter.PrintRatio("trufft_vs_fftw", "BM_truFFT", "BM_FftwForward");
  reporter.PrintMicroseconds("sound_analyse_us", "BM_SoundAnalyse");
  reporter.PrintMicroseconds("measure_us", "BM_Measure");
  reporter.PrintMicroseconds("pipeline_us", "BM_Pipeline");
  reporter.PrintMicroseconds("pipeline_hann_view_us", "BM_PipelineHannView");
  return 0;
}

// Where kalvaro-export's processor time goes, stage by stage, on generated
// waveform files: reading a file, the analysis, the CSV text, the output file
// (made, written and linked under its name), and the plot with its PNG. Each
// stage runs over all files on its own, timed by the processor clock of this
// thread; prints one line a stage in microseconds a file.
//
//   export_stages_bench [--files N]
#include <time.h>
#include <unistd.h>

#include <QGuiApplication>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "display/plot_png.h"
#include "dsp/spectrum_csv.h"
#include "files/output_file.h"
#include "files/waveform_file.h"
#include "dsp/analysis_pipeline.h"
#include "export_plot.h"
#include "sim_signal.h"

namespace {

namespace fs = std::filesystem;
using namespace kalvaro;

// Counts only the processor time of the calling thread, so time spent blocked on the disk and work
// done by other threads are left out. Only the difference of two calls means anything.
double CpuSeconds() {
  timespec t{};
  clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

// Generation fills just the samples of the record; the read stage then loads the file back into
// the same record, and the later stages work on that.
struct Input {
  std::string path;
  SampleRecord record;
};

}  // namespace

int main(int argc, char** argv) {
  int files = 2000;
  // A trailing --files without a number is ignored, and text that is no number, zero or a negative
  // count becomes 1, so the division by files in perFile is never by zero.
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::string(argv[i]) == "--files") files = std::max(1, std::atoi(argv[i + 1]));
  }
  // Has to precede the QGuiApplication, which picks its platform when constructed; unlike a
  // default, this replaces a value already in the environment.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QGuiApplication app(argc, argv);

  std::string templ = (fs::temp_directory_path() / "kalvaro-export-stages-XXXXXX").string();
  if (::mkdtemp(templ.data()) == nullptr) {
    std::perror("export_stages_bench: temporary folder");
    return 1;
  }
  const fs::path root = templ;
  fs::create_directories(root / "in");
  std::vector<Input> inputs(static_cast<std::size_t>(files));
  // The fixed seed gives the same inputs on each run with the same file count, so results can be
  // compared.
  sim::SimRandom random(7);
  for (int i = 0; i < files; ++i) {
    Input& in = inputs[static_cast<std::size_t>(i)];
    const int code = i % 32;
    sim::SignalSpec s;
    s.frequency = (3 + 297 * random.Uniform()) / (sim::TimePerDivision(code) * 2048 / 200);
    s.amplitude = 20 + 100 * random.Uniform();
    const sim::SampleRecord record = sim::GenerateSamples(s, code, random.Next());
    std::copy(record.begin(), record.end(), in.record.Samples1.begin());
    const WaveformBytes bytes = EncodeWaveform(static_cast<std::uint8_t>(code), in.record.Samples1);
    in.path = (root / "in" / ("w" + std::to_string(i) + ".hmg")).string();
    std::ofstream(in.path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }

  // Seconds for a whole stage to microseconds a file: 0.5 s over 2000 files gives 250.
  const auto perFile = [&](double seconds) { return seconds / files * 1e6; };
  AnalysisPipeline pipeline;
  ExportPlot plot({}, QStringLiteral("."));
  // What kalvaro-export asks of the analysis for the linear CSV and PNG.
  const auto analyse = [&](const Input& in) {
    // All stages share this one pipeline, so a result has to be used before the next file is
    // analysed.
    pipeline.Analyse(in.record, {.Mode = ChannelMode::Ch1, .Needs = {.Linear = true}});
  };
  // The explicit return type hands out a reference; without it the lambda would copy the buffer
  // inside the timed loops.
  const auto spectrum = [&]() -> const ComplexBuffer& { return pipeline.Linear(AnalysedChannel::Ch1); };
  SpectrumCsvWriter csv;
  PlotPngEncoder png;
  // Collects output sizes and decides the exit code, so that the formatting and encoding have a
  // visible use and can't be optimised away.
  std::size_t sink = 0;

  double t = CpuSeconds();
  for (Input& in : inputs) {
    if (!LoadWaveformFile(in.path, in.record).ok()) return 1;
  }
  const double read = perFile(CpuSeconds() - t);

  t = CpuSeconds();
  for (const Input& in : inputs) analyse(in);
  const double analysis = perFile(CpuSeconds() - t);

  t = CpuSeconds();
  for (const Input& in : inputs) {
    analyse(in);
    sink += csv.Format(spectrum(), in.record.BinWidth()).size();
  }
  // The loop had to repeat the analysis for each file, so its time from the stage before is taken
  // off: 60 us in all less 40 us of analysis leaves 20. Being a difference of two measurements, it
  // carries the noise of both.
  const double csvText = perFile(CpuSeconds() - t) - analysis;

  // The texts are made before the clock is read, so the output stage is charged for file work
  // alone.
  std::vector<std::string> texts;
  texts.reserve(inputs.size());
  for (const Input& in : inputs) {
    analyse(in);
    texts.emplace_back(csv.Format(spectrum(), in.record.BinWidth()));
  }
  fs::create_directories(root / "out");
  t = CpuSeconds();
  for (std::size_t i = 0; i < inputs.size(); ++i) {
    const std::string out = (root / "out" / ("w" + std::to_string(i) + ".csv")).string();
    if (WriteOutputFile(out, texts[i], false).outcome != WriteOutcome::Written) return 1;
  }
  const double output = perFile(CpuSeconds() - t);

  t = CpuSeconds();
  for (const Input& in : inputs) {
    analyse(in);
    plot.Draw(in.record, pipeline);
  }
  const double plotTime = perFile(CpuSeconds() - t);

  t = CpuSeconds();
  for (const Input& in : inputs) {
    analyse(in);
    plot.Draw(in.record, pipeline);
    sink += static_cast<std::size_t>(png.Encode(plot.Image()).size());
  }
  // plotTime covers the analysis and the drawing, both repeated in this loop, so what remains is
  // the encoding.
  const double pngCode = perFile(CpuSeconds() - t) - plotTime;

  std::error_code ec;
  fs::remove_all(root, ec);
  std::printf("processor time a file, %d files, one thread (us):\n", files);
  std::printf("  read the waveform file        %6.1f\n", read);
  std::printf("  analysis                      %6.1f\n", analysis);
  std::printf("  CSV text                      %6.1f\n", csvText);
  std::printf("  output file, made and linked  %6.1f\n", output);
  std::printf("  plot (grid and trace)         %6.1f\n", plotTime);
  std::printf("  PNG encoding                  %6.1f\n", pngCode);
  // With at least one file, a sum of zero means that neither CSV text nor PNG data came out, which
  // counts as failure.
  return sink > 0 ? 0 : 1;
}

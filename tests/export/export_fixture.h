// Shared by the export tests: a scratch folder, waveform files made with the
// simulated oscilloscope's generator, kalvaro-export run as a separate
// process, and the window's "Load" road built from the library calls.
#pragma once

#include <gtest/gtest.h>
#include <stdlib.h>

#include <QImage>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>
#include <QStringList>
#include <algorithm>
#include <charconv>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "display/frequency_label.h"
#include "display/grid.h"
#include "display/plot.h"
#include "display/trace.h"
#include "display/track_bar.h"
#include "dsp/analyse.h"
#include "dsp/fft_engine.h"
#include "files/waveform_file.h"
#include "sim_signal.h"

namespace kalvaro::testing {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

inline Bytes ReadBytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return Bytes(std::istreambuf_iterator<char>(in), {});
}

inline std::string ReadText(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

inline void WriteBytes(const fs::path& path, const Bytes& bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()),
            static_cast<std::streamsize>(bytes.size()));
}

// The bytes of a waveform file holding `signal` (see sim::ParseSignal) at `code`.
inline Bytes WaveformBytesOf(const char* signal, int code, std::uint64_t seed = 1) {
  const sim::SampleRecord record = sim::GenerateSamples(*sim::ParseSignal(signal), code, seed);
  SampleBlock samples{};
  std::copy(record.begin(), record.end(), samples.begin());
  const WaveformBytes bytes = EncodeWaveform(static_cast<std::uint8_t>(code), samples);
  return Bytes(bytes.begin(), bytes.end());
}

// Names in a folder, sorted; hidden ones too, so leftover temporary files show.
inline std::vector<std::string> Listing(const fs::path& dir) {
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// The settings of the window's controls that a "Load" runs with.
struct Controls {
  AnalyseOptions Options;
  bool Aar = true;
  int Position = 8;
};

// What the window holds after "Load" of a file, built here from the library
// calls in the order "Load" makes them, from the state at program start.
struct LoadedPlot {
  QImage Image;
  ComplexBuffer Spectrum1{};
  double BinWidth = 0;
};

inline LoadedPlot LibraryLoad(const fs::path& file, const Controls& controls, QString separator) {
  std::uint8_t code = 0;
  SampleBlock samples{};
  const FileResult read = LoadWaveformFile(file.string(), code, samples);
  EXPECT_TRUE(read.ok()) << read.message;
  auto engine = std::make_unique<FftEngine>();
  engine->FFTinit(FFTorder);
  Plot plot(std::move(separator));
  TrackBarModel trackBar(1, 10, controls.Position);
  auto spectrum1 = std::make_unique<ComplexBuffer>();
  auto spectrum2 = std::make_unique<ComplexBuffer>();
  Gitter(plot, code);
  Analyse(*engine, samples, controls.Options, *spectrum1);
  Grafik(plot, 1, *spectrum1, *spectrum2, engine->WorkData, trackBar, controls.Aar);
  LoadedPlot out;
  out.Image = plot.Image1.Image().copy();
  out.Spectrum1 = *spectrum1;
  out.BinWidth = plot.BinWidth;
  return out;
}

// The PNG as the plot's pixel format, or a null image.
inline QImage ReadPng(const fs::path& path) {
  QImage image(QString::fromStdString(path.string()), "PNG");
  return image.isNull() ? image : image.convertToFormat(QImage::Format_RGB32);
}

struct CsvRow {
  int Bin = -1;
  double Frequency = -1;
  double Magnitude = -1;
};

// The rows of an exported spectrum; fails the test on any malformed line.
inline std::vector<CsvRow> ParseCsv(const std::string& text) {
  std::vector<CsvRow> rows;
  std::size_t pos = text.find('\n');
  EXPECT_EQ(text.substr(0, pos), "bin,frequency_hz,magnitude");
  if (pos == std::string::npos) return rows;
  ++pos;
  while (pos < text.size()) {
    const std::size_t end = text.find('\n', pos);
    EXPECT_NE(end, std::string::npos) << "the last line has no line end";
    const std::string line = text.substr(pos, end - pos);
    CsvRow row;
    const char* p = line.data();
    const char* const last = line.data() + line.size();
    auto r = std::from_chars(p, last, row.Bin);
    bool ok = r.ec == std::errc() && r.ptr < last && *r.ptr == ',';
    if (ok) r = std::from_chars(r.ptr + 1, last, row.Frequency);
    ok = ok && r.ec == std::errc() && r.ptr < last && *r.ptr == ',';
    if (ok) r = std::from_chars(r.ptr + 1, last, row.Magnitude);
    ok = ok && r.ec == std::errc() && r.ptr == last;
    EXPECT_TRUE(ok) << "malformed row \"" << line << "\"";
    rows.push_back(row);
    if (end == std::string::npos) break;
    pos = end + 1;
  }
  return rows;
}

struct RunResult {
  int ExitCode = -1;
  bool Crashed = false;  // ended by a signal (or did not finish)
  std::string Out;
  std::string Err;
};

class ExportTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string templ = (fs::temp_directory_path() / "kalvaro-export-XXXXXX").string();
    ASSERT_NE(::mkdtemp(templ.data()), nullptr);
    dir_ = templ;
  }
  void TearDown() override {
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  const fs::path& Dir() const { return dir_; }
  fs::path At(const std::string& name) const { return dir_ / name; }

  fs::path WriteWaveform(const std::string& name, const char* signal, int code,
                         std::uint64_t seed = 1) {
    const fs::path path = At(name);
    fs::create_directories(path.parent_path());
    WriteBytes(path, WaveformBytesOf(signal, code, seed));
    return path;
  }

  // Runs kalvaro-export in the scratch folder with no display and no Qt
  // platform set, as from a plain terminal session; `env` adds variables.
  RunResult Run(const std::vector<std::string>& args,
                const std::vector<std::pair<QString, QString>>& env = {}) {
    QProcess process;
    Start(process, args, env);
    RunResult r;
    r.Crashed = !process.waitForFinished(120000) || process.exitStatus() != QProcess::NormalExit;
    r.ExitCode = process.exitCode();
    r.Out = process.readAllStandardOutput().toStdString();
    r.Err = process.readAllStandardError().toStdString();
    return r;
  }

  void Start(QProcess& process, const std::vector<std::string>& args,
             const std::vector<std::pair<QString, QString>>& env = {}) {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"QT_QPA_PLATFORM", "DISPLAY", "WAYLAND_DISPLAY"}) {
      environment.remove(name);
    }
    for (const auto& [name, value] : env) environment.insert(name, value);
    QStringList arguments;
    for (const std::string& a : args) arguments << QString::fromStdString(a);
    process.setProcessEnvironment(environment);
    process.setWorkingDirectory(QString::fromStdString(dir_.string()));
    process.start(QStringLiteral(KALVARO_EXPORT_PATH), arguments);
    ASSERT_TRUE(process.waitForStarted()) << process.errorString().toStdString();
  }

 private:
  fs::path dir_;
};

// Lines of a text, without their line ends.
inline std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t pos = 0;
  while (pos < text.size()) {
    std::size_t end = text.find('\n', pos);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(pos, end - pos));
    pos = end + 1;
  }
  return lines;
}

}  // namespace kalvaro::testing

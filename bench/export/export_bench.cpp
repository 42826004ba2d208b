// Throughput of kalvaro-export --csv against export_numpy.py, the same
// analysis written plainly with numpy, on 10,000 generated waveform files.
// Prints "export_vs_numpy: R", R being kalvaro-export's files per second over
// numpy's, and "export_cpu_vs_numpy: C", C being numpy's processor time over
// kalvaro-export's, after checking that the two agree on a few files.
//
//   export_bench [--files N] [--repeat R] [--jobs J]
//
// Each program runs R times (alternating, so that a busy machine hurts both
// alike; 5 unless given) into a fresh output folder, and its best time counts.
// The times are wall-clock and processor times of whole runs, start-up
// included, with kalvaro-export's outputs made durable on the disk this
// program lies on (KALVARO_BENCH_DIR chooses another folder); the file
// system's type and the time kalvaro-export spent flushing are printed; kalvaro-export uses one thread per processor unless --jobs says
// otherwise.
#include <spawn.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/statfs.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "files/waveform_file.h"
#include "sim_signal.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using namespace kalvaro;

// Files of every timebase code: tones, squares, triangles, two tones and
// noise at frequencies the record resolves, and some bytes at random.
void Generate(const fs::path& dir, int count) {
  fs::create_directories(dir);
  sim::SimRandom random(2024);
  for (int i = 0; i < count; ++i) {
    const int code = static_cast<int>(random.Next() % 32);
    // 2048 samples span 2048 / 200 divisions; ask for 3..300 periods of them.
    const double span = sim::TimePerDivision(code) * 2048 / 200;
    const double f = (3 + 297 * random.Uniform()) / span;
    sim::SignalSpec s;
    s.frequency = f;
    s.frequency2 = f * (1.5 + random.Uniform());
    s.amplitude = 20 + 100 * random.Uniform();
    s.offset = -20 + 40 * random.Uniform();
    const sim::Waveform shapes[] = {sim::Waveform::Sine, sim::Waveform::Square,
                                    sim::Waveform::Triangle, sim::Waveform::TwoTone,
                                    sim::Waveform::Noise};
    s.shape = shapes[i % 5];
    SampleBlock samples{};
    if (i % 7 == 6) {
      for (std::size_t t = 0; t < SampleCount; ++t) samples[t] = random.Next() & 0xFF;
    } else {
      const sim::SampleRecord record = sim::GenerateSamples(s, code, random.Next());
      std::copy(record.begin(), record.end(), samples.begin());
    }
    const WaveformBytes bytes = EncodeWaveform(static_cast<std::uint8_t>(code), samples);
    char name[32];
    std::snprintf(name, sizeof name, "w%05d.hmg", i);
    std::ofstream(dir / name, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  }
}

struct Timing {
  double wall = -1;  // seconds; -1 when the program could not run or failed
  double cpu = -1;   // user + system seconds of all its threads
};

// The name of the file system `path` is on.
// Writes back what is still dirty on the file system of `path` (the generated
// inputs, the previous run's numpy outputs), so that the export's own syncfs
// is charged only for the export's own files.
void SettleFileSystem(const fs::path& path) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return;
  ::syncfs(fd);
  ::close(fd);
}

std::string FileSystemType(const fs::path& path) {
  struct statfs info {};
  if (::statfs(path.c_str(), &info) != 0) return "unknown";
  switch (static_cast<unsigned long>(info.f_type)) {
    case 0xEF53: return "ext2/ext3/ext4";
    case 0x01021994: return "tmpfs (nothing to flush)";
    case 0x58465342: return "xfs";
    case 0x9123683E: return "btrfs";
    case 0x794C7630: return "overlayfs";
    case 0x6969: return "nfs";
    default: {
      char hex[32];
      std::snprintf(hex, sizeof hex, "type 0x%lx", static_cast<unsigned long>(info.f_type));
      return hex;
    }
  }
}

// Runs a program to its end; with `errFile`, its standard error goes there.
Timing TimedRun(const std::vector<std::string>& args, const char* errFile = nullptr) {
  std::vector<char*> argv;
  for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  ::posix_spawn_file_actions_init(&actions);
  if (errFile != nullptr) {
    ::posix_spawn_file_actions_addopen(&actions, 2, errFile, O_WRONLY | O_CREAT | O_TRUNC, 0644);
  }
  const auto start = std::chrono::steady_clock::now();
  pid_t pid = 0;
  const int spawned = ::posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  ::posix_spawn_file_actions_destroy(&actions);
  if (spawned != 0) return {};
  int status = 0;
  rusage usage{};
  if (::wait4(pid, &status, 0, &usage) != pid || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    return {};
  }
  Timing t;
  t.wall = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  t.cpu = static_cast<double>(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec) +
          static_cast<double>(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) * 1e-6;
  return t;
}

struct Table {
  std::vector<double> frequency;
  std::vector<double> magnitude;
};

Table ReadCsv(const fs::path& path) {
  std::ifstream in(path);
  const std::string text((std::istreambuf_iterator<char>(in)), {});
  Table t;
  std::size_t pos = text.find('\n');
  while (pos != std::string::npos && pos + 1 < text.size()) {
    const char* p = text.data() + pos + 1;
    const char* end = text.data() + text.size();
    int bin = 0;
    double f = 0, m = 0;
    auto r = std::from_chars(p, end, bin);
    r = std::from_chars(r.ptr + 1, end, f);
    r = std::from_chars(r.ptr + 1, end, m);
    if (r.ec != std::errc() || bin != static_cast<int>(t.frequency.size())) return {};
    t.frequency.push_back(f);
    t.magnitude.push_back(m);
    pos = text.find('\n', pos + 1);
  }
  return t;
}

// The largest difference of the magnitudes relative to the file's largest
// magnitude, over `samples` files spread across the batch; -1 when a table is
// missing or the frequencies differ.
double Disagreement(const fs::path& ours, const fs::path& theirs, int files, int samples) {
  double worst = 0;
  for (int s = 0; s < samples; ++s) {
    char name[32];
    std::snprintf(name, sizeof name, "w%05d.csv",
                  static_cast<int>(s * (files - 1LL) / std::max(1, samples - 1)));
    const Table a = ReadCsv(ours / name);
    const Table b = ReadCsv(theirs / name);
    if (a.frequency.size() != 256 || b.frequency.size() != 256) return -1;
    double scale = 1;
    for (double m : b.magnitude) scale = std::max(scale, std::fabs(m));
    for (std::size_t k = 0; k < 256; ++k) {
      if (std::fabs(a.frequency[k] - b.frequency[k]) > 1e-12 * std::fabs(b.frequency[k])) return -1;
      worst = std::max(worst, std::fabs(a.magnitude[k] - b.magnitude[k]) / scale);
    }
  }
  return worst;
}

int ArgValue(int argc, char** argv, const char* name, int fallback) {
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::string(argv[i]) == name) return std::max(1, std::atoi(argv[i + 1]));
  }
  return fallback;
}

}  // namespace

int main(int argc, char** argv) {
  const int files = ArgValue(argc, argv, "--files", 10000);
  const int repeat = ArgValue(argc, argv, "--repeat", 5);
  const int jobs = ArgValue(argc, argv, "--jobs", 0);

  // The outputs go to the build's own disk, beside this program, and are
  // made durable there as a user's would be: a tmpfs would flush nothing.
  std::error_code here;
  fs::path home = fs::absolute(fs::path(argv[0]), here).parent_path();
  if (const char* dir = std::getenv("KALVARO_BENCH_DIR")) home = dir;
  std::string templ = (home / "kalvaro-export-bench-XXXXXX").string();
  if (::mkdtemp(templ.data()) == nullptr) {
    std::perror("export_bench: temporary folder");
    return 1;
  }
  const fs::path root = templ;
  std::printf("generating %d waveform files in %s (file system: %s)\n", files, root.c_str(),
              FileSystemType(root).c_str());
  std::fflush(stdout);
  Generate(root / "in", files);

  double ours = 1e300, numpy = 1e300, oursCpu = 1e300, numpyCpu = 1e300, flushSeconds = 1e300;
  bool failed = false;
  for (int r = 0; r < repeat && !failed; ++r) {
    const std::string n = std::to_string(r);
    std::vector<std::string> exportArgs = {KALVARO_EXPORT_PATH, "--csv", "--out",
                                           (root / ("ours" + n)).string()};
    if (jobs > 0) exportArgs.insert(exportArgs.end(), {"--jobs", std::to_string(jobs)});
    exportArgs.push_back((root / "in").string());
    // kalvaro-export says how long making the batch durable took.
    ::setenv("KALVARO_REPORT_FLUSH", "1", 1);
    const std::string errFile = (root / "export-stderr.txt").string();
    SettleFileSystem(root);
    const Timing a = TimedRun(exportArgs, errFile.c_str());
    ::unsetenv("KALVARO_REPORT_FLUSH");
    std::ifstream said(errFile);
    const std::string saidText((std::istreambuf_iterator<char>(said)), {});
    const std::size_t flushAt = saidText.find("flushing took ");
    if (flushAt != std::string::npos) {
      flushSeconds = std::min(flushSeconds, std::atof(saidText.c_str() + flushAt + 14));
    }
    SettleFileSystem(root);
    const Timing b = TimedRun({NUMPY_PYTHON, EXPORT_NUMPY_SCRIPT, "--out",
                               (root / ("numpy" + n)).string(), (root / "in").string()});
    std::printf(
        "run %d: kalvaro-export %.3f s (processor %.3f s), numpy %.3f s (processor %.3f s)\n",
        r + 1, a.wall, a.cpu, b.wall, b.cpu);
    std::fflush(stdout);
    failed = a.wall < 0 || b.wall < 0;
    ours = std::min(ours, a.wall);
    numpy = std::min(numpy, b.wall);
    oursCpu = std::min(oursCpu, a.cpu);
    numpyCpu = std::min(numpyCpu, b.cpu);
  }

  const double difference = failed ? -1 : Disagreement(root / "ours0", root / "numpy0", files, 20);
  std::error_code ec;
  fs::remove_all(root, ec);
  if (failed) {
    std::fprintf(stderr, "export_bench: a run failed (is numpy there for %s?)\n", NUMPY_PYTHON);
    return 1;
  }
  if (difference < 0 || difference > 1e-9) {
    std::fprintf(stderr, "export_bench: the CSVs disagree (%g)\n", difference);
    return 1;
  }
  std::printf("20 CSVs agree: largest magnitude difference %.2g of the file's largest value\n",
              difference);
  std::printf("kalvaro-export: %.0f files/s (%s)\n", files / ours,
              jobs > 0 ? ("--jobs " + std::to_string(jobs)).c_str() : "one job per processor");
  std::printf("numpy: %.0f files/s\n", files / numpy);
  if (flushSeconds < 1e300) {
    std::printf("kalvaro-export flushing (syncfs, renames, folder fsync), least of the runs: %.3f s\n",
                flushSeconds);
  } else {
    std::printf("flushing: not reported by kalvaro-export\n");
  }
  // Beside the figure: the processor time of each whole run, which a machine
  // busy with other work disturbs less than the wall-clock time.
  std::printf("processor time per file: kalvaro-export %.1f us, numpy %.1f us\n",
              oursCpu / files * 1e6, numpyCpu / files * 1e6);
  std::printf("export_vs_numpy: %.2f\n", numpy / ours);
  // The same comparison in processor time: numpy's over kalvaro-export's, all
  // threads of each counted, so the machine's load and the number of
  // processors decide it much less than the wall-clock figure.
  std::printf("export_cpu_vs_numpy: %.2f\n", numpyCpu / oursCpu);
  return 0;
}

// How kalvaro-capture's resident memory grows with the length of a run:
// `--measure` over 1,000 and over 20,000 records of a noisy tone (every row
// different) from the unpaced simulator, rows to /dev/null. The growth of the
// peak resident set from the short run to the long one is what the run keeps
// per record; its summaries are running sums, so it should stay near nothing.
// Then `--waterfall` over 1,000 and 5,000 records: its ring holds the last
// 1,000 lines, so the longer run keeps no more, and the lines of 1,000
// records cost what the peak grows by over the run without it.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "scope_sim_process.h"

namespace {

[[noreturn]] void Fail(const std::string& why) {
  std::fprintf(stderr, "capture_memory_bench: %s\n", why.c_str());
  std::exit(1);
}

struct Run {
  long PeakKb = 0;
  double Seconds = 0;
};

// One run of `records` records; its peak resident set in KiB.
Run Capture(long records, const std::vector<std::string>& extra = {}) {
  kalvaro::ScopeSimProcess sim({"--ch1", "sine:2000:100,h2=-40,noise=0.5", "--timebase", "12"});
  if (!sim.ok()) Fail("scope-sim: " + sim.error());
  std::vector<std::string> args{KALVARO_CAPTURE_PATH, "--port",    sim.device(),
                                "--flow",             "none",      "--count",
                                std::to_string(records), "--measure"};
  args.insert(args.end(), extra.begin(), extra.end());
  const auto start = std::chrono::steady_clock::now();
  const pid_t pid = ::fork();
  if (pid < 0) Fail("fork failed");
  if (pid == 0) {
    const int null = ::open("/dev/null", O_WRONLY);
    if (null >= 0) ::dup2(null, STDOUT_FILENO);
    std::vector<char*> argv;
    for (const std::string& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  if (::wait4(pid, &status, 0, &usage) != pid) Fail("wait4 failed");
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    Fail("kalvaro-capture ended with status " + std::to_string(status));
  Run run;
  run.PeakKb = usage.ru_maxrss;
  run.Seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  return run;
}

}  // namespace

int main() {
  constexpr long Short = 1000;
  constexpr long Long = 20000;
  const Run few = Capture(Short);
  const Run many = Capture(Long);
  char folder[] = "/tmp/kalvaro-capture-memory-XXXXXX";
  if (::mkdtemp(folder) == nullptr) Fail("mkdtemp failed");
  const std::string png = std::string(folder) + "/";
  const Run lines = Capture(Short, {"--waterfall", png + "1000.png"});
  const Run moreLines = Capture(5000, {"--waterfall", png + "5000.png"});
  for (const char* name : {"1000.png", "5000.png"}) std::remove((png + name).c_str());
  ::rmdir(folder);
  std::printf("capture_rss_growth_kb: %ld\n", many.PeakKb - few.PeakKb);
  std::printf("capture_waterfall_kb: %ld\n", lines.PeakKb - few.PeakKb);
  std::printf("capture_waterfall_growth_kb: %ld\n", moreLines.PeakKb - lines.PeakKb);
  std::printf(
      "kalvaro-capture --measure, peak resident set: %ld records %ld KiB (%.1f s), %ld records "
      "%ld KiB (%.1f s)\n",
      Short, few.PeakKb, few.Seconds, Long, many.PeakKb, many.Seconds);
  std::printf(
      "with --waterfall: %ld records %ld KiB (%.1f s), 5000 records %ld KiB (%.1f s)\n", Short,
      lines.PeakKb, lines.Seconds, moreLines.PeakKb, moreLines.Seconds);
  return 0;
}

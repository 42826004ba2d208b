// Start-up of the program against a bare Qt window program, turn by turn:
// the time from fork until the main window is on the screen with the event
// loop idle, and the peak resident memory (ru_maxrss of the child). The bare
// program runs twice a round: as an empty window (startup_vs_bare_qt) and
// showing one line in the plot's font (startup_vs_bare_qt_text), which starts
// the font system as the program must. Both run
// on the offscreen platform; the program's probe reads a settings file of this
// run that points at a simulated oscilloscope, so its port opens and no
// first-run dialog comes up.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <string>
#include <vector>

#include "scope_sim_process.h"

namespace {

constexpr int Rounds = 20;
constexpr int TimeoutMs = 20'000;

struct Start {
  double ms = 0;      // fork to idle mark
  double rssMiB = 0;  // peak resident set
  double cpuMs = 0;   // user and system time of the whole run
};

[[noreturn]] void Fail(const std::string& why) {
  std::fprintf(stderr, "startup_bench: %s\n", why.c_str());
  std::exit(1);
}

long long NowNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec;
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  const std::size_t n = v.size();
  return n % 2 == 1 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2.0;
}

std::string ReadFile(const std::string& path) {
  std::ifstream in(path);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Runs `program` (with `option` unless that is null) to its end with the environment of a probe and
// returns when it reported idle and how much memory it held at most.
Start RunProbe(const char* program, const char* option, const std::string& errorLog) {
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) Fail("pipe");
  const long long forkedAt = NowNs();
  const pid_t pid = fork();
  if (pid < 0) Fail("fork");
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    const int err = open(errorLog.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (err >= 0) dup2(err, STDERR_FILENO);
    execl(program, program, option, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);

  std::string text;
  const long long deadline = forkedAt + TimeoutMs * 1'000'000LL;
  for (;;) {
    const long long left = (deadline - NowNs()) / 1'000'000;
    pollfd pfd{out[0], POLLIN, 0};
    if (left <= 0 || poll(&pfd, 1, static_cast<int>(left)) <= 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      Fail(std::string(program) +
           " did not become idle within 20 s (a dialog?): " + ReadFile(errorLog));
    }
    char buffer[256];
    const ssize_t n = read(out[0], buffer, sizeof buffer);
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  close(out[0]);

  int status = 0;
  rusage usage{};
  if (wait4(pid, &status, 0, &usage) != pid) Fail("wait4");
  long long idleAt = 0;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
      std::sscanf(text.c_str(), "IDLE %lld", &idleAt) != 1) {
    Fail(std::string(program) + " failed: " + ReadFile(errorLog));
  }
  const auto ms = [](const timeval& t) { return t.tv_sec * 1e3 + t.tv_usec / 1e3; };
  return {(idleAt - forkedAt) / 1e6, usage.ru_maxrss / 1024.0,
          ms(usage.ru_utime) + ms(usage.ru_stime)};
}

}  // namespace

int main() {
  char dirTemplate[] = "/tmp/kalvaro-startup-XXXXXX";
  const char* dir = mkdtemp(dirTemplate);
  if (dir == nullptr) Fail("mkdtemp");
  const std::string config = dir;

  kalvaro::ScopeSimProcess sim({});
  if (!sim.ok()) Fail("scope-sim: " + sim.error());
  mkdir((config + "/kalvaro").c_str(), 0700);
  {
    std::ofstream ini(config + "/kalvaro/morvane.ini");
    ini << "[ComPort1]\nPort=" << sim.device()
        << "\nBaudRate=115200\nStopBits=2\nDataBits=8\nParity=None\nFlowControl=None\n";
  }
  setenv("QT_QPA_PLATFORM", "offscreen", 1);
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  setenv("XDG_RUNTIME_DIR", config.c_str(), 1);
  const std::string errorLog = config + "/stderr.txt";

  struct Probe {
    const char* program;
    const char* option;
    std::vector<double> ms, rss, cpu;
  };
  Probe probes[] = {{KALVARO_IDLE_PATH, nullptr, {}, {}, {}},
                    {BARE_QT_PATH, nullptr, {}, {}, {}},
                    {BARE_QT_PATH, "--text", {}, {}, {}}};
  Probe& own = probes[0];
  Probe& bare = probes[1];
  Probe& text = probes[2];
  // One start of each first, so that all find their files in the page cache.
  for (const Probe& p : probes) RunProbe(p.program, p.option, errorLog);
  // Round by round, each round in another order, so that all see the same machine.
  for (int i = 0; i < Rounds; ++i) {
    for (int k = 0; k < 3; ++k) {
      Probe& p = probes[(i + k) % 3];
      const Start s = RunProbe(p.program, p.option, errorLog);
      p.ms.push_back(s.ms);
      p.rss.push_back(s.rssMiB);
      p.cpu.push_back(s.cpuMs);
    }
  }
  sim.stop();
  unlink(errorLog.c_str());
  unlink((config + "/kalvaro/morvane.ini").c_str());
  unlink((config + "/kalvaro/view.ini").c_str());
  rmdir((config + "/kalvaro").c_str());
  rmdir(dir);

  std::printf("startup_vs_bare_qt: %.2f\n", Median(own.ms) / Median(bare.ms));
  std::printf("startup_vs_bare_qt_text: %.2f\n", Median(own.ms) / Median(text.ms));
  std::printf("rss_vs_bare_qt: %.2f\n", Median(own.rss) / Median(bare.rss));
  std::printf("Medians of %d starts each, offscreen platform:\n", Rounds);
  for (const auto& [name, p] : {std::pair<const char*, const Probe&>{"kalvaro", own},
                                {"bare Qt window", bare},
                                {"bare Qt window with one line in the plot's font", text}}) {
    std::printf("  %s: %.1f ms to idle, %.1f MiB peak resident, %.1f ms processor time\n", name,
                Median(p.ms), Median(p.rss), Median(p.cpu));
  }
  std::printf("  (processor time is of the whole run, exit included)\n");
  return 0;
}

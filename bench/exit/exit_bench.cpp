// How long the program's process lives on after its window has closed: the
// probe (the program with a closing mark, kalvaro_close.cpp) closes its window
// once it is idle with the port open to a simulated oscilloscope, and the time
// runs from that mark until the process has ended. Two cases, each the median
// of its rounds: right after start-up (exit_ms) and after one measurement
// (exit_after_measurement_ms). No exchange runs when the window closes.
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "scope_sim_process.h"

namespace {

constexpr int Rounds = 10;
constexpr int TimeoutMs = 30'000;

[[noreturn]] void Fail(const std::string& why) {
  std::fprintf(stderr, "exit_bench: %s\n", why.c_str());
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

// Milliseconds from the probe's closing mark to the end of its process.
double RunProbe(const char* option, const std::string& errorLog) {
  int out[2];
  if (pipe2(out, O_CLOEXEC) != 0) Fail("pipe");
  const long long startedAt = NowNs();
  const pid_t pid = fork();
  if (pid < 0) Fail("fork");
  if (pid == 0) {
    dup2(out[1], STDOUT_FILENO);
    const int err = open(errorLog.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (err >= 0) dup2(err, STDERR_FILENO);
    execl(KALVARO_CLOSE_PATH, KALVARO_CLOSE_PATH, option, static_cast<char*>(nullptr));
    _exit(127);
  }
  close(out[1]);
  std::string text;
  const long long deadline = startedAt + TimeoutMs * 1'000'000LL;
  for (;;) {
    const long long left = (deadline - NowNs()) / 1'000'000;
    pollfd pfd{out[0], POLLIN, 0};
    if (left <= 0 || poll(&pfd, 1, static_cast<int>(left)) <= 0) {
      kill(pid, SIGKILL);
      waitpid(pid, nullptr, 0);
      Fail("the probe did not end within 30 s: " + ReadFile(errorLog));
    }
    char buffer[256];
    const ssize_t n = read(out[0], buffer, sizeof buffer);
    if (n <= 0) break;
    text.append(buffer, static_cast<std::size_t>(n));
  }
  close(out[0]);
  int status = 0;
  if (waitpid(pid, &status, 0) != pid) Fail("waitpid");
  const long long endedAt = NowNs();
  long long closedAt = 0;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 ||
      std::sscanf(text.c_str(), "CLOSE %lld", &closedAt) != 1) {
    Fail("the probe failed: " + ReadFile(errorLog));
  }
  return (endedAt - closedAt) / 1e6;
}

}  // namespace

int main() {
  char dirTemplate[] = "/tmp/kalvaro-exit-XXXXXX";
  const char* dir = mkdtemp(dirTemplate);
  if (dir == nullptr) Fail("mkdtemp");
  const std::string config = dir;

  kalvaro::ScopeSimProcess sim(getenv("EXIT_SIM_PACE") ? std::vector<std::string>{"--pace", getenv("EXIT_SIM_PACE")} : std::vector<std::string>{});
  if (!sim.ok()) Fail("scope-sim: " + sim.error());
  mkdir((config + "/kalvaro").c_str(), 0700);
  {
    std::ofstream ini(config + "/kalvaro/morvane.ini");
    ini << "[ComPort1]\nPort=" << sim.device()
        << "\nBaudRate=115200\nStopBits=2\nDataBits=8\nParity=None\nFlowControl=None\n";
  }
  // Offscreen unless the caller chose a platform (QT_QPA_PLATFORM=xcb under
  // xvfb-run measures the same on an X server).
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("XDG_CONFIG_HOME", config.c_str(), 1);
  setenv("XDG_RUNTIME_DIR", config.c_str(), 1);
  const std::string errorLog = config + "/stderr.txt";

  std::vector<double> idle, measured;
  // One start first, so that the files are in the page cache.
  RunProbe(nullptr, errorLog);
  for (int i = 0; i < Rounds; ++i) {
    idle.push_back(RunProbe(nullptr, errorLog));
    measured.push_back(RunProbe("--measure", errorLog));
  }
  sim.stop();
  unlink(errorLog.c_str());
  unlink((config + "/kalvaro/morvane.ini").c_str());
  unlink((config + "/kalvaro/view.ini").c_str());
  rmdir((config + "/kalvaro").c_str());
  rmdir(dir);

  std::printf("exit_ms: %.1f\n", Median(idle));
  std::printf("exit_after_measurement_ms: %.1f\n", Median(measured));
  std::printf("From the window's close to the end of the process, medians of %d runs each,\n",
              Rounds);
  std::printf("%s platform, port open to a simulated oscilloscope, no exchange running:\n",
              getenv("QT_QPA_PLATFORM"));
  std::printf("  after start-up: %.1f ms (slowest %.1f ms)\n", Median(idle),
              *std::max_element(idle.begin(), idle.end()));
  std::printf("  after one measurement: %.1f ms (slowest %.1f ms)\n", Median(measured),
              *std::max_element(measured.begin(), measured.end()));
  return 0;
}

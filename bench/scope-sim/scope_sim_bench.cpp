// How long a whole exchange for both channels takes through the simulator's
// pty: paced like a real line (the ideal is the line time of 35 + 4141 bytes)
// and unpaced (the simulator's own overhead).
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <termios.h>
#include <unistd.h>

#include <cstdint>
#include <string>
#include <vector>

#include "scope_sim_process.h"

namespace {

using Bytes = std::vector<std::uint8_t>;

struct Step {
  Bytes command;
  std::size_t answer;
};

const Step Exchange[] = {
    {{' ', '\r'}, 3},
    {{'R', 'D', 'W', 'F', 'M', '1', ':', 0, 0, 0, 8, '\r'}, 11 + 2048},
    {{'R', 'D', 'W', 'F', 'M', '2', ':', 0, 0, 0, 8, '\r'}, 11 + 2048},
    {{'D', 'D', 'F', '?', '\r'}, 4 + 13},
    {{'R', 'M', '0', '\r'}, 3},
};

// Purge, send, read the whole answer; false on a time-out.
bool RunExchange(int fd) {
  std::uint8_t buffer[4096];
  for (const Step& s : Exchange) {
    tcflush(fd, TCIOFLUSH);
    if (write(fd, s.command.data(), s.command.size()) != static_cast<ssize_t>(s.command.size())) {
      return false;
    }
    std::size_t got = 0;
    while (got < s.answer) {
      pollfd pfd{fd, POLLIN, 0};
      if (poll(&pfd, 1, 5000) <= 0) return false;
      const ssize_t n = read(fd, buffer, std::min(sizeof buffer, s.answer - got));
      if (n <= 0) return false;
      got += static_cast<std::size_t>(n);
    }
  }
  return true;
}

void BM_Exchange(benchmark::State& state, std::vector<std::string> args, double idealSeconds) {
  kalvaro::ScopeSimProcess sim(args);
  if (!sim.ok()) {
    state.SkipWithError(sim.error().c_str());
    return;
  }
  const int fd = open(sim.device().c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  termios tio{};
  tcgetattr(fd, &tio);
  cfmakeraw(&tio);
  tcsetattr(fd, TCSANOW, &tio);
  for (auto _ : state) {
    if (!RunExchange(fd)) {
      state.SkipWithError("exchange timed out");
      break;
    }
  }
  close(fd);
  if (idealSeconds > 0) state.counters["ideal_ms"] = idealSeconds * 1000.0;
}

// 35 bytes sent and 4141 received, 11 bits each at 115200 baud: 398.75 ms.
BENCHMARK_CAPTURE(BM_Exchange, paced_115200, std::vector<std::string>{"--pace", "115200"},
                  (35 + 4141) * 11.0 / 115200.0)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->Iterations(5);
BENCHMARK_CAPTURE(BM_Exchange, unpaced, std::vector<std::string>{}, 0.0)
    ->Unit(benchmark::kMicrosecond)
    ->UseRealTime();

}  // namespace

BENCHMARK_MAIN();

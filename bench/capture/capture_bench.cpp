// kalvaro-capture taking records back to back from the simulator paced at
// 115200 baud with 8 data bits and 2 stop bits, every record written as a
// waveform file and measured. Each record's row is timed as it arrives on
// the program's standard output; the rate between the first and the last
// row, times the line time of one exchange, is how much of the line's time
// the program uses (1 would be a line never idle).
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "scope_sim_process.h"

namespace {

using Clock = std::chrono::steady_clock;

constexpr double LineBits = 11.0;  // start bit, 8 data bits, 2 stop bits
constexpr double LineBaud = 115200.0;
constexpr int Records = 25;

[[noreturn]] void Fail(const std::string& why) {
  std::fprintf(stderr, "capture_bench: %s\n", why.c_str());
  std::exit(1);
}

struct Mode {
  const char* Name;
  const char* Channel;  // the row that stands for a record
  double Bytes;         // sent and received in one exchange
};

// Records a second of one run of `Records` records in `mode`.
double Rate(const Mode& mode, const std::string& folder) {
  kalvaro::ScopeSimProcess sim({"--pace", "115200:11"});
  if (!sim.ok()) Fail("scope-sim: " + sim.error());
  std::filesystem::remove_all(folder);
  const std::string command = std::string(KALVARO_CAPTURE_PATH) + " --port " + sim.device() +
                              " --flow none --mode " + mode.Name + " --count " +
                              std::to_string(Records) + " --measure --out " + folder;
  std::FILE* rows = ::popen(command.c_str(), "r");
  if (rows == nullptr) Fail("cannot start kalvaro-capture");
  std::vector<Clock::time_point> arrived;
  char line[4096];
  const std::string marker = std::string(",") + mode.Channel + ",";
  while (std::fgets(line, sizeof line, rows) != nullptr) {
    const std::string text(line);
    if (text.find(marker) != std::string::npos && !text.starts_with("summary,")) {
      arrived.push_back(Clock::now());
    }
  }
  const int status = ::pclose(rows);
  if (status != 0) Fail("kalvaro-capture ended with status " + std::to_string(status));
  if (arrived.size() != static_cast<std::size_t>(Records)) {  // the summary is not counted
    Fail("kalvaro-capture printed " + std::to_string(arrived.size()) + " rows");
  }
  return (arrived.size() - 1) /
         std::chrono::duration<double>(arrived.back() - arrived.front()).count();
}

}  // namespace

int main() {
  char folder[] = "/tmp/kalvaro-capture-bench-XXXXXX";
  if (::mkdtemp(folder) == nullptr) Fail("no temporary folder");
  const Mode modes[] = {{"both", "ch1", 35 + 4141}, {"ch1", "ch1", 23 + 2082}};
  double ratio[2] = {};
  double rate[2] = {};
  for (int m = 0; m < 2; ++m) {
    rate[m] = Rate(modes[m], std::string(folder) + "/" + modes[m].Name);
    ratio[m] = rate[m] * modes[m].Bytes * LineBits / LineBaud;
  }
  std::filesystem::remove_all(folder);
  std::printf("capture_rate_vs_line: %.3f\n", ratio[0]);
  for (int m = 0; m < 2; ++m) {
    std::printf(
        "--mode %s, %d records written and measured: %.3f per second, %.1f ms each; line time of "
        "%.0f bytes %.2f ms; ratio %.3f\n",
        modes[m].Name, Records, rate[m], 1000.0 / rate[m], modes[m].Bytes,
        modes[m].Bytes * LineBits / LineBaud * 1000.0, ratio[m]);
  }
  return 0;
}

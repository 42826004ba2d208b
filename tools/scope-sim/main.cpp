// scope-sim: a simulated Hameg HM407 on a pseudo-terminal, for the demo
// without hardware and as the peer of the end-to-end tests.
#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "pty_server.h"
#include "sim_options.h"

namespace {

using kalvaro::sim::SimOptions;

// Writes the waveform file through a temporary name, so that a failure never
// leaves a half-written file under the chosen name.
bool WriteWaveformFile(const SimOptions& options) {
  std::uint8_t record[1 + kalvaro::SampleCount];
  record[0] = options.timebase;
  const kalvaro::sim::SampleRecord samples = kalvaro::sim::ChannelSamples(options, 1);
  std::memcpy(record + 1, samples.data(), samples.size());

  const std::string temp = options.writeFile + ".tmp" + std::to_string(getpid());
  const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  bool ok = fd >= 0;
  std::size_t done = 0;
  while (ok && done < sizeof record) {
    const ssize_t n = write(fd, record + done, sizeof record - done);
    if (n < 0 && errno == EINTR) continue;
    ok = n > 0;
    if (ok) done += static_cast<std::size_t>(n);
  }
  const int savedErrno = errno;
  if (fd >= 0 && close(fd) != 0) ok = false;
  if (ok && rename(temp.c_str(), options.writeFile.c_str()) != 0) ok = false;
  if (!ok) {
    std::fprintf(stderr, "scope-sim: cannot write %s: %s\n", options.writeFile.c_str(),
                 std::strerror(errno != 0 ? errno : savedErrno));
    if (fd >= 0) unlink(temp.c_str());
  }
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  const std::vector<std::string> args(argv + 1, argv + argc);
  std::string error;
  const auto options = kalvaro::sim::ParseSimArgs(args, &error);
  if (!options) {
    std::fprintf(stderr, "scope-sim: %s\n%s", error.c_str(), kalvaro::sim::SimUsage());
    return 2;
  }
  if (options->help) {
    std::fputs(kalvaro::sim::SimUsage(), stdout);
    return 0;
  }
  if (!options->writeFile.empty()) return WriteWaveformFile(*options) ? 0 : 1;

  kalvaro::sim::PtyServer server(*options);
  if (!server.Open(error)) {
    std::fprintf(stderr, "scope-sim: %s\n", error.c_str());
    return 1;
  }
  std::printf("PTY %s\n", server.SlavePath().c_str());
  std::fflush(stdout);
  return server.Serve();
}

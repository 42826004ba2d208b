// Runs the built scope-sim executable for tests and benchmarks: starts it,
// learns its pty from the "PTY <path>" line and stops it again.
#pragma once

#include <sys/types.h>

#include <chrono>
#include <string>
#include <vector>

namespace kalvaro {

// Path of the scope-sim executable of this build.
inline const char* ScopeSimPath() {
  return SCOPE_SIM_PATH;
}

// A running simulator; stopped (SIGTERM, then waited for) by stop() or the
// destructor. It is also stopped if the process that started it dies.
class ScopeSimProcess {
 public:
  // `args` are the command-line options (see scope-sim --help). Waits up to
  // `startTimeout` for the "PTY" line; on failure ok() is false and error()
  // says why.
  explicit ScopeSimProcess(std::vector<std::string> args,
                           std::chrono::milliseconds startTimeout = std::chrono::seconds(10));
  ~ScopeSimProcess();
  ScopeSimProcess(const ScopeSimProcess&) = delete;
  ScopeSimProcess& operator=(const ScopeSimProcess&) = delete;

  bool ok() const { return !device_.empty(); }
  const std::string& device() const { return device_; }  // the pty slave path
  const std::string& error() const { return error_; }
  pid_t pid() const { return pid_; }

  // Whether the simulator is still running (it ends by itself after a hang-up fault).
  bool running();
  // Waits up to `timeout` for the simulator to end by itself; true if it has.
  bool waitForExit(std::chrono::milliseconds timeout);
  // SIGTERM and wait (SIGKILL after 5 s); idempotent. Returns the exit code,
  // 128 + signal number if it was killed, or -1 if it never started.
  int stop();

 private:
  pid_t pid_ = -1;
  int status_ = -1;  // exit code once reaped
  std::string device_;
  std::string error_;
};

// Runs scope-sim with `args` to its end (e.g. --write-file, or a bad option)
// and returns its exit code as stop() does; stdout goes to `output` if given.
int RunScopeSim(const std::vector<std::string>& args, std::string* output = nullptr,
                std::chrono::milliseconds timeout = std::chrono::seconds(10));

}  // namespace kalvaro

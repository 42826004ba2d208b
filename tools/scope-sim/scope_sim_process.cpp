/*
 * Starts scope-sim as a child process, reads its standard output through a pipe and turns its end
 * into an exit code. Both entry points go through Spawn and ReadUntil: the constructor reads until
 * the first newline and leaves the child running, while RunScopeSim reads to the end of the output
 * and then reaps the child. The pid stays valid until waitpid has collected the child, so pid_ is
 * set to -1 at that moment and later calls no longer signal or wait.
 */
#include "scope_sim_process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <thread>

namespace kalvaro {
namespace {

using Clock = std::chrono::steady_clock;

// Starts scope-sim with its stdout on a pipe; returns the pid (or -1 with
// `error` set) and the pipe's read end in `out`.
pid_t Spawn(const std::vector<std::string>& args, int& out, std::string& error) {
  // Everything the child needs is prepared before fork: after fork in a
  // threaded process only async-signal-safe calls are allowed.
  std::vector<std::string> all;
  all.push_back(ScopeSimPath());
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  // argv points into the strings of `all`, so `all` must not change from here on.
  for (std::string& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);

  int fds[2];
  if (pipe2(fds, O_CLOEXEC) != 0) {
    error = std::string("pipe: ") + std::strerror(errno);
    return -1;
  }
  const pid_t parent = getpid();
  const pid_t pid = fork();
  if (pid < 0) {
    error = std::string("fork: ") + std::strerror(errno);
    close(fds[0]);
    close(fds[1]);
    return -1;
  }
  if (pid == 0) {
    // A simulator must not outlive a test program that crashed.
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // If the parent died before prctl took effect, no death signal would come, so the changed
    // parent pid is checked here.
    if (getppid() != parent) _exit(127);
    if (dup2(fds[1], STDOUT_FILENO) < 0) _exit(127);
    close_range(3, ~0U, 0);
    // The signal mask survives execv; a SIGTERM blocked in the calling thread would stay blocked
    // in the simulator and stop() would have to wait for SIGKILL.
    sigset_t none;
    sigemptyset(&none);
    sigprocmask(SIG_SETMASK, &none, nullptr);
    execv(argv[0], argv.data());
    // _exit skips the exit handlers and stdio buffers copied from the parent.
    _exit(127);
  }
  // While the parent held a write end, read() could not report EOF. The read end now belongs to
  // the caller, who must close it.
  close(fds[1]);
  out = fds[0];
  return pid;
}

// A child ended by SIGTERM (15) gives 128 + 15 = 143.
int ExitCode(int status) {
  if (WIFEXITED(status)) return WEXITSTATUS(status);
  if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
  return -1;
}

// Reaps `pid` if it ends within `timeout`; returns its exit code or -1.
int WaitFor(pid_t pid, std::chrono::milliseconds timeout) {
  const auto end = Clock::now() + timeout;
  while (true) {
    int status = 0;
    // The child is polled before the clock is checked, so a timeout of 0 still makes one attempt.
    const pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) return ExitCode(status);
    if (r < 0 && errno != EINTR) return -1;
    if (Clock::now() >= end) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
}

int Terminate(pid_t pid) {
  kill(pid, SIGTERM);
  int code = WaitFor(pid, std::chrono::seconds(5));
  if (code < 0) {
    kill(pid, SIGKILL);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    code = ExitCode(status);
  }
  return code;
}

// Reads from `fd` until `stop` returns true for the text so far, EOF, or the deadline.
template <typename Stop>
void ReadUntil(int fd, std::string& text, Clock::time_point deadline, Stop stop) {
  char buffer[256];
  while (!stop(text)) {
    // The remaining time is computed anew in each round, so output arriving in pieces cannot
    // extend the deadline.
    const auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
    if (left.count() <= 0) return;
    pollfd pfd{fd, POLLIN, 0};
    const int r = poll(&pfd, 1, static_cast<int>(left.count()));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return;
    const ssize_t n = read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    text.append(buffer, static_cast<std::size_t>(n));
  }
}

}  // namespace

ScopeSimProcess::ScopeSimProcess(std::vector<std::string> args,
                                 std::chrono::milliseconds startTimeout) {
  int out = -1;
  pid_ = Spawn(args, out, error_);
  if (pid_ < 0) return;
  std::string text;
  ReadUntil(out, text, Clock::now() + startTimeout,
            [](const std::string& t) { return t.find('\n') != std::string::npos; });
  close(out);
  const std::size_t eol = text.find('\n');
  // "PTY /dev/pts/5" has its newline at index 14, so the path is the 10 characters from index 4;
  // an empty path is refused.
  if (eol != std::string::npos && text.starts_with("PTY ") && eol > 4) {
    device_ = text.substr(4, eol - 4);
    return;
  }
  error_ = text.empty() ? "scope-sim did not report its pty" : "scope-sim printed '" + text + "'";
  const int code = stop();
  error_ += " (exit code " + std::to_string(code) + ")";
}

ScopeSimProcess::~ScopeSimProcess() {
  stop();
}

bool ScopeSimProcess::running() {
  // A zero wait also reaps a simulator that has ended, which updates pid_ and status_.
  return !waitForExit(std::chrono::milliseconds(0));
}

bool ScopeSimProcess::waitForExit(std::chrono::milliseconds timeout) {
  if (pid_ < 0) return true;
  const int code = WaitFor(pid_, timeout);
  if (code < 0) return false;
  status_ = code;
  pid_ = -1;
  return true;
}

int ScopeSimProcess::stop() {
  if (pid_ >= 0) {
    status_ = Terminate(pid_);
    pid_ = -1;
  }
  return status_;
}

int RunScopeSim(const std::vector<std::string>& args, std::string* output,
                std::chrono::milliseconds timeout) {
  std::string error;
  int out = -1;
  const pid_t pid = Spawn(args, out, error);
  if (pid < 0) return -1;
  const auto deadline = Clock::now() + timeout;
  std::string text;
  // The stop condition is never met, so the pipe is drained until EOF or the deadline.
  ReadUntil(out, text, deadline, [](const std::string&) { return false; });
  close(out);
  if (output) *output = text;
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now());
  const int code = WaitFor(pid, std::max(left, std::chrono::milliseconds(0)));
  return code >= 0 ? code : Terminate(pid);
}

}  // namespace kalvaro

// kalvaro-capture (or another program of the build) run as a separate
// process, its standard output and error read as they come, so that a test
// can wait for a row before it sends a signal.
#pragma once

#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <functional>
#include <string>
#include <utility>
#include <vector>

extern char** environ;

namespace kalvaro::testing {

struct ProcessEnd {
  bool Finished = false;  // false: still running when the time was up (then killed)
  int ExitCode = -1;      // when it exited
  int Signal = 0;         // when a signal ended it
  std::string Out;
  std::string Err;
  // The status a shell shows: the exit code, or 128 + the signal.
  int ShellStatus() const { return Signal != 0 ? 128 + Signal : ExitCode; }
};

class ChildProcess {
 public:
  // Starts `program` with `args` in `dir`, the environment of the test with
  // `env` ("NAME=VALUE") added or replaced; standard error on a terminal of
  // its own with `errOnTerminal`, else on a pipe as standard output.
  ChildProcess(const std::string& program, const std::vector<std::string>& args,
               const std::string& dir, const std::vector<std::string>& env = {},
               bool errOnTerminal = false) {
    std::vector<std::string> all{program};
    all.insert(all.end(), args.begin(), args.end());
    std::vector<char*> argv;
    for (std::string& a : all) argv.push_back(a.data());
    argv.push_back(nullptr);
    std::vector<std::string> environment;
    for (char** e = environ; *e != nullptr; ++e) {
      const std::string entry(*e);
      const std::string name = entry.substr(0, entry.find('='));
      bool replaced = false;
      for (const std::string& add : env) replaced = replaced || add.substr(0, add.find('=')) == name;
      if (!replaced) environment.push_back(entry);
    }
    environment.insert(environment.end(), env.begin(), env.end());
    std::vector<char*> envp;
    for (std::string& e : environment) envp.push_back(e.data());
    envp.push_back(nullptr);

    int out[2];
    int err[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return;
    if (errOnTerminal) {
      if (::openpty(&err[0], &err[1], nullptr, nullptr, nullptr) != 0) return;
      ::fcntl(err[0], F_SETFD, FD_CLOEXEC);
      ::fcntl(err[1], F_SETFD, FD_CLOEXEC);
    } else if (::pipe2(err, O_CLOEXEC) != 0) {
      return;
    }
    const pid_t parent = ::getpid();
    pid_ = ::fork();
    if (pid_ == 0) {
      ::prctl(PR_SET_PDEATHSIG, SIGKILL);
      if (::getppid() != parent) ::_exit(127);
      ::dup2(out[1], STDOUT_FILENO);
      ::dup2(err[1], STDERR_FILENO);
      sigset_t none;
      sigemptyset(&none);
      ::sigprocmask(SIG_SETMASK, &none, nullptr);
      if (::chdir(dir.c_str()) != 0) ::_exit(127);
      ::execve(argv[0], argv.data(), envp.data());
      ::_exit(127);
    }
    ::close(out[1]);
    ::close(err[1]);
    out_ = out[0];
    err_ = err[0];
  }
  ~ChildProcess() {
    if (pid_ > 0 && !reaped_) {
      ::kill(pid_, SIGKILL);
      int status = 0;
      ::waitpid(pid_, &status, 0);
    }
    if (out_ >= 0) ::close(out_);
    if (err_ >= 0) ::close(err_);
  }
  ChildProcess(const ChildProcess&) = delete;
  ChildProcess& operator=(const ChildProcess&) = delete;

  bool Started() const { return pid_ > 0; }
  pid_t Pid() const { return pid_; }
  const std::string& Out() const { return end_.Out; }

  // Reads what comes until `done(standard output so far)` holds or both
  // outputs are closed; false if the time ran out first.
  bool WaitForOutput(const std::function<bool(const std::string&)>& done,
                     std::chrono::milliseconds limit) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (!done(end_.Out)) {
      if (out_ < 0 && err_ < 0) return false;
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          until - std::chrono::steady_clock::now());
      if (left.count() <= 0) return false;
      ReadSome(static_cast<int>(left.count()));
    }
    return true;
  }

  void Signal(int sig) { ::kill(pid_, sig); }

  // Reads both outputs to their end and waits for the process; kills it when
  // it has not ended within `limit` (Finished false then).
  ProcessEnd Finish(std::chrono::milliseconds limit = std::chrono::seconds(120)) {
    const auto until = std::chrono::steady_clock::now() + limit;
    while (out_ >= 0 || err_ >= 0) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
          until - std::chrono::steady_clock::now());
      if (left.count() <= 0) break;
      ReadSome(static_cast<int>(left.count()));
    }
    end_.Finished = out_ < 0 && err_ < 0;
    if (!end_.Finished) ::kill(pid_, SIGKILL);
    int status = 0;
    ::waitpid(pid_, &status, 0);
    reaped_ = true;
    if (WIFEXITED(status)) end_.ExitCode = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) end_.Signal = WTERMSIG(status);
    return end_;
  }

 private:
  void ReadSome(int timeoutMs) {
    pollfd fds[2] = {{out_, POLLIN, 0}, {err_, POLLIN, 0}};
    if (::poll(fds, 2, timeoutMs) <= 0) return;
    std::pair<int*, std::string*> streams[2] = {{&out_, &end_.Out}, {&err_, &end_.Err}};
    for (int i = 0; i < 2; ++i) {
      if (*streams[i].first < 0 || fds[i].revents == 0) continue;
      char buffer[4096];
      const ssize_t n = ::read(*streams[i].first, buffer, sizeof buffer);
      if (n > 0) {
        streams[i].second->append(buffer, static_cast<std::size_t>(n));
      } else if (n == 0 || errno != EINTR) {
        ::close(*streams[i].first);
        *streams[i].first = -1;
      }
    }
  }

  pid_t pid_ = -1;
  bool reaped_ = false;
  int out_ = -1;
  int err_ = -1;
  ProcessEnd end_;
};

}  // namespace kalvaro::testing

// Runs one operation of a test as an ordinary user, so that access rights,
// quotas and ownership hold for it as they would for a user, also where the
// tests run as root (as in CI): the set-up stays root's, and only the
// operation runs in a child process that has become nobody:nogroup with no
// other groups. The child shares the calling thread's mount namespace (a
// SmallDisk is seen). Run by an ordinary user, the operation runs in place.
//
// An operation of the window cannot leave its process: its work runs on the
// window's threads. For it the whole process becomes nobody for a while
// (ProcessAsNobody).
#pragma once

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace kalvaro::test {

inline constexpr uid_t NobodyUid = 65534;
inline constexpr gid_t NogroupGid = 65534;

// What `operation` (a callable returning std::string) returned as nobody;
// nullopt when the child could not become nobody or did not finish.
template <class Operation>
std::optional<std::string> AsNobody(Operation&& operation) {
  if (::geteuid() != 0) return operation();
  int pipeFds[2];
  if (::pipe(pipeFds) != 0) return std::nullopt;
  const pid_t child = ::fork();
  if (child < 0) {
    ::close(pipeFds[0]);
    ::close(pipeFds[1]);
    return std::nullopt;
  }
  if (child == 0) {
    ::close(pipeFds[0]);
    if (::setgroups(0, nullptr) != 0 || ::setresgid(NogroupGid, NogroupGid, NogroupGid) != 0 ||
        ::setresuid(NobodyUid, NobodyUid, NobodyUid) != 0) {
      ::_exit(2);
    }
    const std::string said = operation();
    std::size_t at = 0;
    while (at < said.size()) {
      const ssize_t n = ::write(pipeFds[1], said.data() + at, said.size() - at);
      if (n <= 0) ::_exit(3);
      at += static_cast<std::size_t>(n);
    }
    ::_exit(0);
  }
  ::close(pipeFds[1]);
  std::string said;
  char buffer[4096];
  for (;;) {
    const ssize_t n = ::read(pipeFds[0], buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    said.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(pipeFds[0]);
  int status = 0;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return std::nullopt;
  return said;
}

// The whole process, every thread of it, as nobody:nogroup with no other
// groups while this lives: real and effective user and group are nobody's, so
// every access check (access(2) too) and every capability goes as for that
// user. Only the saved user and group stay root's, which is what lets the
// destructor come back to root (and root's capabilities with it) for the
// checks and the clean-up. Run by an ordinary user, nothing changes: the
// access rights hold anyway.
class ProcessAsNobody {
 public:
  ProcessAsNobody() {
    if (::geteuid() != 0) {
      held_ = true;
      return;
    }
    const int count = ::getgroups(0, nullptr);
    if (count < 0) return;
    groups_.resize(static_cast<std::size_t>(count));
    if (::getgroups(count, groups_.data()) != count) return;
    if (::setgroups(0, nullptr) != 0) return;
    if (::setresgid(NogroupGid, NogroupGid, 0) != 0) {
      ::setgroups(groups_.size(), groups_.data());
      return;
    }
    if (::setresuid(NobodyUid, NobodyUid, 0) != 0) {
      ::setresgid(0, 0, 0);
      ::setgroups(groups_.size(), groups_.data());
      return;
    }
    switched_ = held_ = true;
  }
  ~ProcessAsNobody() {
    if (!switched_) return;
    // Allowed by the saved user; root's capabilities come back with it.
    if (::setresuid(0, 0, 0) != 0 || ::setresgid(0, 0, 0) != 0 ||
        ::setgroups(groups_.size(), groups_.data()) != 0) {
      std::abort();  // the rest of the tests would run as nobody
    }
    // A change of user made the process undumpable; what reads /proc/self
    // (the sanitizers) wants it back.
    ::prctl(PR_SET_DUMPABLE, 1);
  }
  ProcessAsNobody(const ProcessAsNobody&) = delete;
  ProcessAsNobody& operator=(const ProcessAsNobody&) = delete;

  // False when the system would not let the process become nobody.
  bool held() const { return held_; }

 private:
  std::vector<gid_t> groups_;
  bool switched_ = false;
  bool held_ = false;
};

// True in CI, where every row of a test must set itself up: one that cannot
// fails there instead of skipping.
inline bool SetUpRequired() {
  const char* ci = std::getenv("CI");
  return ci != nullptr && std::string(ci) == "true";
}

}  // namespace kalvaro::test

// Leaves the test when its set-up cannot be made here: a skip, a failure in CI.
#define KALVARO_CANNOT_SET_UP(why)                                           \
  do {                                                                       \
    if (::kalvaro::test::SetUpRequired()) FAIL() << "cannot set up: " << why; \
    GTEST_SKIP() << "cannot set up here: " << why;                           \
  } while (false)

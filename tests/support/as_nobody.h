// Runs one operation of a test as an ordinary user, so that access rights,
// quotas and ownership hold for it as they would for a user, also where the
// tests run as root (as in CI): the set-up stays root's, and only the
// operation runs in a child process that has become nobody:nogroup with no
// other groups. The child shares the calling thread's mount namespace (a
// SmallDisk is seen). Run by an ordinary user, the operation runs in place.
#pragma once

#include <grp.h>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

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

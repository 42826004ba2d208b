#include "pty_server.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/prctl.h>
#include <sys/stat.h>
#include <termios.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>

namespace kalvaro::sim {
namespace {

constexpr std::int64_t Never = std::numeric_limits<std::int64_t>::max();
// While paced, due bytes are written in batches at most this often, except
// that the last byte of an answer always leaves on time.
constexpr std::int64_t BatchNs = 500'000;
// Output that nobody reads for this long is dropped, as bytes on a line with
// nobody listening would be, so that the simulator never stalls for good.
constexpr std::int64_t StallNs = 5'000'000'000;
constexpr std::int64_t HangupPollNs = 1'000'000;
constexpr std::int64_t HangupWaitNs = 3'000'000'000;
// Written bytes can take several milliseconds to reach the client's queue on a
// busy machine: the queue must stay empty this many polls in a row.
constexpr int EmptyPollsBeforeHangup = 50;

volatile sig_atomic_t stopRequested = 0;
sigset_t waitMask;  // the signal mask while waiting: stop signals let through

extern "C" void OnStopSignal(int) {
  stopRequested = 1;
}

std::int64_t Now() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return std::int64_t{ts.tv_sec} * 1'000'000'000 + ts.tv_nsec;
}

timespec ToTimespec(std::int64_t ns) {
  return timespec{static_cast<time_t>(ns / 1'000'000'000), static_cast<long>(ns % 1'000'000'000)};
}

// Stop signals stay blocked except while waiting in ppoll, so that a stop is
// never lost between the check and the wait.
void CatchStopSignals() {
  struct sigaction sa {};
  sa.sa_handler = OnStopSignal;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGTERM, &sa, nullptr);
  sigaction(SIGINT, &sa, nullptr);
  signal(SIGPIPE, SIG_IGN);
  sigset_t stops;
  sigemptyset(&stops);
  sigaddset(&stops, SIGTERM);
  sigaddset(&stops, SIGINT);
  sigprocmask(SIG_BLOCK, &stops, &waitMask);
  sigdelset(&waitMask, SIGTERM);
  sigdelset(&waitMask, SIGINT);
}

std::string Errno(const char* what) {
  return std::string(what) + ": " + std::strerror(errno);
}

bool WriteAll(int fd, const std::uint8_t* data, std::size_t size) {
  while (size > 0) {
    const ssize_t n = write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

}  // namespace

PtyServer::PtyServer(const SimOptions& options)
    : options_(options),
      device_(options),
      paced_(options.pace.has_value()),
      rxClock_(paced_ ? options.pace->baud : 1, paced_ ? options.pace->frameBits : 1),
      txClock_(paced_ ? options.pace->baud : 1, paced_ ? options.pace->frameBits : 1) {}

PtyServer::~PtyServer() {
  CloseAll();
}

bool PtyServer::Open(std::string& error) {
  CatchStopSignals();
  // The default timer slack (50 us) is half a byte at 115200 baud.
  if (paced_) prctl(PR_SET_TIMERSLACK, 1UL);
  master_ = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master_ < 0) {
    error = Errno("posix_openpt");
    return false;
  }
  if (grantpt(master_) != 0 || unlockpt(master_) != 0) {
    error = Errno("grantpt/unlockpt");
    return false;
  }
  const char* name = ptsname(master_);
  if (name == nullptr) {
    error = Errno("ptsname");
    return false;
  }
  slavePath_ = name;
  slave_ = open(slavePath_.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (slave_ < 0) {
    error = Errno(("open " + slavePath_).c_str());
    return false;
  }
  termios tio{};
  if (tcgetattr(slave_, &tio) != 0) {
    error = Errno("tcgetattr");
    return false;
  }
  cfmakeraw(&tio);
  tio.c_cflag |= CLOCAL | CREAD;
  tio.c_cc[VMIN] = 1;
  tio.c_cc[VTIME] = 0;
  if (tcsetattr(slave_, TCSANOW, &tio) != 0) {
    error = Errno("tcsetattr");
    return false;
  }
  const int flags = fcntl(master_, F_GETFL);
  if (flags < 0 || fcntl(master_, F_SETFL, flags | O_NONBLOCK) != 0) {
    error = Errno("fcntl");
    return false;
  }
  if (!options_.logPath.empty()) {
    log_ = open(options_.logPath.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);
    if (log_ < 0) {
      error = Errno(("open " + options_.logPath).c_str());
      return false;
    }
  }
  if (!options_.link.empty()) {
    // A link left behind by a simulator that was killed is replaced; anything
    // else at that path is not ours to remove.
    struct stat st {};
    if (lstat(options_.link.c_str(), &st) == 0) {
      if (!S_ISLNK(st.st_mode)) {
        error = options_.link + " exists and is not a symbolic link";
        return false;
      }
      unlink(options_.link.c_str());
    }
    if (symlink(slavePath_.c_str(), options_.link.c_str()) != 0) {
      error = Errno(("symlink " + options_.link).c_str());
      return false;
    }
    linkMade_ = true;
  }
  return true;
}

int PtyServer::Serve() {
  std::string error;
  while (stopRequested == 0) {
    std::int64_t now = Now();
    Deliver(now);
    if (!writeBlocked_) SendDue(now);
    if (outPos_ == outBytes_.size() && device_.HangupDue() && ClientHasRead(now)) {
      HangUp();
      return 0;
    }
    if (writeBlocked_ && now - blockedSince_ >= StallNs) DropStalledOutput();

    const std::int64_t deadline = NextDeadline();
    pollfd pfd{master_, static_cast<short>(POLLIN | (writeBlocked_ ? POLLOUT : 0)), 0};
    timespec timeout{};
    if (deadline != Never) timeout = ToTimespec(std::max<std::int64_t>(0, deadline - now));
    const int ready = ppoll(&pfd, 1, deadline == Never ? nullptr : &timeout, &waitMask);
    if (ready < 0) {
      if (errno == EINTR) continue;
      std::fprintf(stderr, "scope-sim: %s\n", Errno("ppoll").c_str());
      return 1;
    }
    if (ready == 0) {
      // The schedule is absolute: finish the wait on the deadline itself.
      const timespec until = ToTimespec(deadline);
      while (Now() < deadline &&
             clock_nanosleep(CLOCK_MONOTONIC, TIMER_ABSTIME, &until, nullptr) == EINTR) {
      }
      continue;
    }
    now = Now();
    if (pfd.revents & POLLOUT) writeBlocked_ = false;
    if (pfd.revents & POLLIN) {
      if (!ReadInput(now, error)) {
        std::fprintf(stderr, "scope-sim: %s\n", error.c_str());
        return 1;
      }
    } else if (pfd.revents & (POLLERR | POLLHUP | POLLNVAL)) {
      std::fprintf(stderr, "scope-sim: the pty reported an error\n");
      return 1;
    }
  }
  return 0;
}

void PtyServer::Deliver(std::int64_t now) {
  while (inPos_ < inBytes_.size() && inDue_[inPos_] <= now) {
    answer_.clear();
    device_.Receive(inBytes_[inPos_], answer_);
    if (!answer_.empty()) {
      // The answer starts when the command's last byte is complete, however
      // late this loop got to it.
      const std::int64_t ready = paced_ ? inDue_[inPos_] : 0;
      for (std::uint8_t b : answer_) {
        outBytes_.push_back(b);
        outDue_.push_back(paced_ ? txClock_.Next(ready) : 0);
      }
    }
    ++inPos_;
  }
  if (inPos_ == inBytes_.size()) {
    inBytes_.clear();
    inDue_.clear();
    inPos_ = 0;
  }
}

void PtyServer::SendDue(std::int64_t now) {
  std::size_t end = outPos_;
  while (end < outBytes_.size() && outDue_[end] <= now) ++end;
  while (outPos_ < end) {
    const ssize_t n = write(master_, outBytes_.data() + outPos_, end - outPos_);
    if (n > 0) {
      outPos_ += static_cast<std::size_t>(n);
      lastSend_ = now;
      stalling_ = false;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    // EAGAIN: the client's side is full; wait for room.
    writeBlocked_ = true;
    if (!stalling_) blockedSince_ = now;
    stalling_ = true;
    break;
  }
  if (outPos_ == outBytes_.size()) {
    outBytes_.clear();
    outDue_.clear();
    outPos_ = 0;
  }
}

bool PtyServer::ReadInput(std::int64_t now, std::string& error) {
  std::uint8_t buffer[4096];
  while (true) {
    const ssize_t n = read(master_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    if (n <= 0) {
      error = n == 0 ? std::string("the pty was closed") : Errno("read");
      return false;
    }
    if (log_ >= 0 && !WriteAll(log_, buffer, static_cast<std::size_t>(n))) {
      error = Errno(("write " + options_.logPath).c_str());
      return false;
    }
    for (ssize_t i = 0; i < n; ++i) {
      inBytes_.push_back(buffer[i]);
      inDue_.push_back(paced_ ? rxClock_.Next(now) : now);
    }
  }
}

// Closing the master discards what the client has not read yet, so the line
// is dropped only once the answer bytes before it have been taken (or the
// client has had ample time for them).
bool PtyServer::ClientHasRead(std::int64_t now) {
  if (hangupSince_ == 0) hangupSince_ = now;
  int unread = 0;
  if (ioctl(slave_, FIONREAD, &unread) != 0) unread = 0;
  // Written bytes reach the client's queue a moment later; an empty queue
  // counts only when it stays empty over many poll intervals.
  emptySeen_ = unread == 0 ? emptySeen_ + 1 : 0;
  return emptySeen_ >= EmptyPollsBeforeHangup || now - hangupSince_ >= HangupWaitNs;
}

std::int64_t PtyServer::NextDeadline() const {
  std::int64_t deadline = Never;
  if (hangupSince_ != 0) deadline = Now() + HangupPollNs;
  if (inPos_ < inBytes_.size()) deadline = inDue_[inPos_];
  if (outPos_ < outBytes_.size()) {
    if (writeBlocked_) {
      deadline = std::min(deadline, blockedSince_ + StallNs);
    } else {
      std::int64_t send = std::max(outDue_[outPos_], lastSend_ + BatchNs);
      send = std::min(send, outDue_.back());
      deadline = std::min(deadline, send);
    }
  }
  return deadline;
}

void PtyServer::DropStalledOutput() {
  std::fprintf(stderr, "scope-sim: nobody reads the port; %zu answer bytes dropped\n",
               outBytes_.size() - outPos_);
  outBytes_.clear();
  outDue_.clear();
  outPos_ = 0;
  tcflush(slave_, TCIFLUSH);
  writeBlocked_ = false;
  stalling_ = false;
}

void PtyServer::HangUp() {
  std::fprintf(stderr, "scope-sim: hanging up the line\n");
  CloseAll();
}

void PtyServer::CloseAll() {
  if (linkMade_) {
    // Only remove the link while it is still ours.
    char target[4096];
    const ssize_t n = readlink(options_.link.c_str(), target, sizeof target - 1);
    if (n >= 0 && std::string(target, static_cast<std::size_t>(n)) == slavePath_) {
      unlink(options_.link.c_str());
    }
    linkMade_ = false;
  }
  for (int* fd : {&master_, &slave_, &log_}) {
    if (*fd >= 0) close(*fd);
    *fd = -1;
  }
}

}  // namespace kalvaro::sim

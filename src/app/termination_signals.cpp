#include "app/termination_signals.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QSocketNotifier>
#include <csignal>

namespace kalvaro {
namespace {

// A signal handler may only write to a descriptor; the event loop reads the
// other end and does the real work on the window's thread.
int wakeFds[2] = {-1, -1};
volatile std::sig_atomic_t requested = 0;

void OnSignal(int) {
  requested = 1;
  const char byte = 1;
  [[maybe_unused]] ssize_t n = ::write(wakeFds[1], &byte, 1);
}

}  // namespace

void InstallTerminationHandlers() {
  if (wakeFds[0] >= 0) return;
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, wakeFds) != 0) return;
  auto* notifier =
      new QSocketNotifier(wakeFds[0], QSocketNotifier::Read, QCoreApplication::instance());
  QObject::connect(notifier, &QSocketNotifier::activated, [] {
    char buffer[16];
    [[maybe_unused]] ssize_t n = ::read(wakeFds[0], buffer, sizeof buffer);
    // Ends the main loop and any modal loop inside it.
    QCoreApplication::exit(0);
  });
  struct sigaction action {};
  action.sa_handler = OnSignal;
  sigemptyset(&action.sa_mask);
  action.sa_flags = SA_RESTART;
  for (int signal : {SIGTERM, SIGINT, SIGHUP}) ::sigaction(signal, &action, nullptr);
}

bool TerminationRequested() {
  return requested != 0;
}

}  // namespace kalvaro

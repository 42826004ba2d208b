// For the start-up benchmark's probe programs: once the main window is on the
// screen and nothing is left pending, "IDLE <CLOCK_MONOTONIC ns>" goes to
// standard output and the program quits.
#pragma once

#include <time.h>

#include <QApplication>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <cstdio>

namespace kalvaro::bench {

// Call after window.show(), before the event loop runs. A zero timer keeps
// looking until the window is exposed (and so painted) and no modal box is
// up; what is still posted then is handled before the mark, as the event loop
// would before it could wait.
inline void QuitWhenIdle(QWidget& window) {
  auto* timer = new QTimer(&window);
  timer->setInterval(0);
  QObject::connect(timer, &QTimer::timeout, &window, [&window, timer] {
    const QWindow* handle = window.windowHandle();
    if (handle == nullptr || !handle->isExposed() || QApplication::activeModalWidget() != nullptr) {
      return;
    }
    QCoreApplication::sendPostedEvents();
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    std::printf("IDLE %lld\n", static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec);
    std::fflush(stdout);
    timer->stop();
    QApplication::quit();
  });
  timer->start();
}

}  // namespace kalvaro::bench

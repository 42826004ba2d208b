// For the start-up benchmark's probe programs: once the main window is on the
// screen and nothing is left pending, "IDLE <CLOCK_MONOTONIC ns>" goes to
// standard output and the program quits.
#pragma once

#include <time.h>

#include <QApplication>
#include <QMainWindow>
#include <QString>
#include <QTimer>
#include <QWindow>
#include <cstdio>
#include <functional>

namespace kalvaro::bench {

// Call as soon as the application exists (Q_COREAPP_STARTUP_FUNCTION). A zero
// timer keeps looking until a shown main window is exposed (and so painted)
// with no modal box up; what is still posted then is handled before the mark,
// as the event loop would before it could wait. `check` may then refuse the
// window with a reason: the program ends with exit code 2 instead of a mark.
inline void QuitWhenIdle(std::function<QString(QMainWindow&)> check = {}) {
  auto* timer = new QTimer(QCoreApplication::instance());
  timer->setInterval(0);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, check] {
    if (QApplication::activeModalWidget() != nullptr) return;
    QMainWindow* shown = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* main = qobject_cast<QMainWindow*>(w);
      const QWindow* handle = w->windowHandle();
      if (main && main->isVisible() && handle && handle->isExposed()) shown = main;
    }
    if (shown == nullptr) return;
    QCoreApplication::sendPostedEvents();
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    timer->stop();
    if (check) {
      const QString refused = check(*shown);
      if (!refused.isEmpty()) {
        std::fprintf(stderr, "%s\n", qPrintable(refused));
        QCoreApplication::exit(2);
        return;
      }
    }
    std::printf("IDLE %lld\n", static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec);
    std::fflush(stdout);
    QCoreApplication::quit();
  });
  timer->start();
}

}  // namespace kalvaro::bench

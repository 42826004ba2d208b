// The probe is the program itself: src/app/sa1.cpp with its main is built into
// it unchanged. This file adds, registered to start with the application, a
// timer that waits until the main window is on the screen with its port open
// and the event loop idle, optionally lets one measurement run first
// ("--measure" presses "Start" and waits for its end), then writes
// "CLOSE <CLOCK_MONOTONIC ns>" to standard output and closes the window as a
// user would. The benchmark takes the time from that mark to the end of the
// process.
#include <time.h>

#include <QApplication>
#include <QMainWindow>
#include <QPushButton>
#include <QTimer>
#include <QWindow>
#include <cstdio>

#include "app/sa.h"

namespace {

long long NowNs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<long long>(now.tv_sec) * 1'000'000'000LL + now.tv_nsec;
}

void CloseWhenIdle() {
  const bool measure = QCoreApplication::arguments().contains("--measure");
  auto* timer = new QTimer(QCoreApplication::instance());
  timer->setInterval(0);
  QObject::connect(timer, &QTimer::timeout, timer, [timer, measure] {
    if (QApplication::activeModalWidget() != nullptr) return;
    kalvaro::TSpec* spec = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets()) {
      auto* main = qobject_cast<kalvaro::TSpec*>(w);
      const QWindow* handle = w->windowHandle();
      if (main && main->isVisible() && handle && handle->isExposed()) spec = main;
    }
    if (spec == nullptr) return;
    timer->stop();
    if (!spec->ComPort1.IsOpen()) {
      std::fprintf(stderr, "kalvaro_close: the serial port is not open\n");
      QCoreApplication::exit(2);
      return;
    }
    const auto close = [spec] {
      QCoreApplication::sendPostedEvents();
      std::printf("CLOSE %lld\n", NowNs());
      std::fflush(stdout);
      spec->close();
    };
    if (!measure) {
      close();
      return;
    }
    QObject::connect(spec, &kalvaro::TSpec::CycleEnded, spec, [spec, close] {
      if (!spec->Measuring()) QTimer::singleShot(0, spec, close);
    });
    spec->FFTButton->click();
  });
  timer->start();
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(CloseWhenIdle)

// The longest the event loop of the calling thread goes without turning: a
// timer on it due every millisecond, and the longest gap between two of its
// turns (from Start to the first turn, too).
#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>
#include <algorithm>

namespace kalvaro {

class EventLoopStall {
 public:
  EventLoopStall() {
    tick_.setTimerType(Qt::PreciseTimer);
    tick_.setInterval(1);
    QObject::connect(&tick_, &QTimer::timeout, [this] {
      const qint64 now = clock_.nsecsElapsed();
      longest_ = std::max(longest_, now - last_);
      last_ = now;
    });
  }
  void Start() {
    last_ = longest_ = 0;
    clock_.start();
    tick_.start();
  }
  // Stops the timer; the longest gap since Start, in ms.
  double Stop() {
    tick_.stop();
    return longest_ / 1e6;
  }

 private:
  QElapsedTimer clock_;
  qint64 last_ = 0;
  qint64 longest_ = 0;
  QTimer tick_;
};

}  // namespace kalvaro

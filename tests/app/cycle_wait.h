// Waiting for the window's measurement: "Start" hands the exchange to the
// acquisition worker and returns at once, so a test runs the event loop, as
// the user waits, until the outcome has been handled.
#pragma once

#include <QTest>

#include "app/sa.h"

namespace kalvaro {

// False when the exchange or run is still under way after `timeoutMs`.
inline bool WaitUntilIdle(const TSpec& spec, int timeoutMs = 30000) {
  return QTest::qWaitFor([&] { return !spec.Measuring(); }, timeoutMs);
}

}  // namespace kalvaro

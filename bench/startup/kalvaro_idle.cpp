// The probe is the program itself: src/app/sa1.cpp with its main is built
// into it unchanged, and this file only adds the idle mark (see idle_mark.h),
// registered to start with the application.
#include "app/sa.h"
#include "idle_mark.h"

namespace {

void MarkIdle() {
  kalvaro::bench::QuitWhenIdle([](QMainWindow& window) -> QString {
    const auto* spec = qobject_cast<kalvaro::TSpec*>(&window);
    if (spec == nullptr) return "kalvaro_idle: the main window is not the program's";
    // Start-up is measured only with the port open: a closed one means the
    // settings did not reach the window.
    if (!spec->ComPort1.IsOpen()) return "kalvaro_idle: the serial port is not open";
    return {};
  });
}

}  // namespace

Q_COREAPP_STARTUP_FUNCTION(MarkIdle)

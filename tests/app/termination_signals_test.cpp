#include "app/termination_signals.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <csignal>

namespace kalvaro {
namespace {

// A logout or kill must end every loop, also a modal one inside a handler,
// so the window is destroyed in order and the port is closed.
TEST(TerminationSignals, EndTheMainLoopAndANestedOne) {
  InstallTerminationHandlers();
  EXPECT_FALSE(TerminationRequested());
  bool nestedEnded = false;
  QTimer::singleShot(0, [&] {
    QEventLoop modal;  // stands for a message box's loop
    QTimer::singleShot(0, [] { std::raise(SIGTERM); });
    QTimer::singleShot(5000, &modal, [&] { modal.exit(1); });
    nestedEnded = modal.exec() == 0;
  });
  QTimer watchdog;
  watchdog.setSingleShot(true);
  QObject::connect(&watchdog, &QTimer::timeout, [] { QCoreApplication::exit(2); });
  watchdog.start(10000);
  EXPECT_EQ(QCoreApplication::exec(), 0);
  EXPECT_TRUE(nestedEnded);
  EXPECT_TRUE(TerminationRequested());
}

}  // namespace
}  // namespace kalvaro

int main(int argc, char** argv) {
  // Listing the tests at build time must not need a display either.
  if (!qEnvironmentVariableIsSet("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

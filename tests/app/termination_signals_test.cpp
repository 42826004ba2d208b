#include "app/termination_signals.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QEventLoop>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>
#include <csignal>

#include "app/sa.h"
#include "recording_dialogs.h"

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

// A logout or kill while the first-run setup dialog is open ends the program
// there: the user confirmed nothing, so nothing is stored and no port opened.
TEST(TerminationSignals, DuringTheFirstRunSetupNothingIsStored) {
  InstallTerminationHandlers();
  QTemporaryDir config;
  qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
  RecordingDialogs dialogs;
  dialogs.portAnswer = [](PortSettings& settings) {
    settings.Port = "ttyUSB0";
    std::raise(SIGTERM);
    return false;  // the signal ends the dialog's loop as a Cancel would
  };
  {
    TSpec spec(dialogs);
    EXPECT_EQ(dialogs.portSetups, 1);
    EXPECT_TRUE(dialogs.boxes.empty());
    EXPECT_FALSE(spec.ComPort1.IsOpen());
  }
  EXPECT_FALSE(QFile::exists(config.filePath("kalvaro/morvane.ini")));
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

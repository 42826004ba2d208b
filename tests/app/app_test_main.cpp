// One QApplication for all window tests, on the offscreen platform unless
// the caller chose another.
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QTemporaryDir>

int main(int argc, char** argv) {
  // The plain offscreen platform gets a screen of 1280 x 1024, on which the
  // window has room at its own place (the platform's own is 800 x 600).
  QTemporaryDir screens;
  const QByteArray platform = qgetenv("QT_QPA_PLATFORM");
  if (platform.isEmpty() || platform == "offscreen") {
    QFile json(screens.filePath("screen.json"));
    if (json.open(QIODevice::WriteOnly)) {
      json.write(R"({"screens": [{"name": "screen", "x": 0, "y": 0, "width": 1280,)"
                 R"( "height": 1024, "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})");
      json.close();
      qputenv("QT_QPA_PLATFORM", "offscreen:configfile=" + json.fileName().toUtf8());
    } else {
      qputenv("QT_QPA_PLATFORM", "offscreen");
    }
  }
  // The window reads and writes its settings file in the configuration
  // folder: a private one, so that no test touches the user's own.
  QTemporaryDir config;
  qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
  QApplication application(argc, argv);
  ::testing::InitGoogleTest(&argc, argv);
  return RUN_ALL_TESTS();
}

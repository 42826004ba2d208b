// A shown main window with a recording dialog host, talking to a simulated
// oscilloscope through a settings file of the test's own, made anew for each
// test.
#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>
#include <memory>
#include <string>
#include <vector>

#include "app/sa.h"
#include "recording_dialogs.h"
#include "scope_sim_process.h"

namespace kalvaro {

class WindowFixture : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(config.isValid());
    // The program finds "morvane.ini" in the configuration folder: never the
    // user's own here.
    qputenv("XDG_CONFIG_HOME", config.path().toUtf8());
    StartSimulator(SimArgs());
    Recreate();
  }
  void TearDown() override { spec.reset(); }

  // The simulator's options for the whole test.
  virtual std::vector<std::string> SimArgs() const { return {}; }

  void StartSimulator(const std::vector<std::string>& args) {
    spec.reset();
    sim = std::make_unique<ScopeSimProcess>(args);
    ASSERT_TRUE(sim->ok()) << sim->error();
    WriteSettings(QString::fromStdString(sim->device()));
  }

  void WriteSettings(const QString& port, int baud = 115200) {
    QDir().mkpath(config.filePath("kalvaro"));
    QFile ini(config.filePath("kalvaro/morvane.ini"));
    ASSERT_TRUE(ini.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ini.write(QString("[ComPort1]\nPort=%1\nBaudRate=%2\nStopBits=2\nDataBits=8\n"
                      "Parity=None\nFlowControl=None\n")
                  .arg(port)
                  .arg(baud)
                  .toUtf8());
  }

  // A new window, as at program start; what its start-up showed is forgotten.
  void Recreate() {
    spec.reset();
    dialogs.boxes.clear();
    spec = std::make_unique<TSpec>(dialogs);
    startupBoxes = dialogs.boxes;
    dialogs.boxes.clear();
    spec->show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(spec.get()));
  }

  QTemporaryDir config;
  std::unique_ptr<ScopeSimProcess> sim;
  RecordingDialogs dialogs;
  std::vector<RecordingDialogs::Box> startupBoxes;
  std::unique_ptr<TSpec> spec;
};

}  // namespace kalvaro

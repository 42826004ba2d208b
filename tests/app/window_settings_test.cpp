// The serial settings through the main window: a settings file that cannot
// be read, and a choice in "Port" that the port refuses.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <QAction>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QPushButton>
#include <QTest>

#include "app/sa.h"
#include "cycle_wait.h"
#include "scope/port_settings.h"
#include "scope/serial_setup.h"
#include "window_fixture.h"

namespace kalvaro {
namespace {

using WindowSettingsTest = WindowFixture;

// The contents of a regular file; empty for anything else (a pipe would block).
QByteArray ReadAll(const QString& path) {
  QFile file(path);
  if (!QFileInfo(path).isFile() || !file.open(QIODevice::ReadOnly)) return {};
  return file.readAll();
}

// A file that is there but cannot be read: the run goes on with the settings
// of a first run (not the 110 baud that marks "nothing stored"), the message
// says so, and the file is never overwritten.
TEST_F(WindowSettingsTest, UnreadableSettingsFileGivesTheFirstRunSettingsForThisRun) {
  const QString path = config.filePath("kalvaro/morvane.ini");
  struct Case {
    const char* name;
    void (*make)(const QString& path);
    const char* why;
  } cases[] = {
      {"a folder", [](const QString& p) { QDir().mkpath(p); }, "Is a directory"},
      {"bad bytes",
       [](const QString& p) {
         QFile f(p);
         ASSERT_TRUE(f.open(QIODevice::WriteOnly));
         f.write(QByteArray("[ComPort1]\nBaudRate=9600\n\0\0\x7f", 28));
       },
       "not a text file"},
      {"a named pipe", [](const QString& p) { ::mkfifo(QFile::encodeName(p).constData(), 0644); },
       "a named pipe, not a file"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    QFile::remove(path);
    QDir(path).removeRecursively();
    c.make(path);
    const QByteArray before = ReadAll(path);
    dialogs.portSetups = 0;
    Recreate();
    EXPECT_EQ(dialogs.portSetups, 0);
    ASSERT_EQ(startupBoxes.size(), 1u);
    EXPECT_TRUE(startupBoxes[0].error);
    EXPECT_EQ(startupBoxes[0].text,
              QString("Failed to load settings: %1: %2").arg(path, c.why) + DefaultsInUseText);
    EXPECT_EQ(spec->ComPortSettings, PortSettings{});
    EXPECT_EQ(LineSpeed(spec->ComPortSettings), 115200);

    spec->Port1->trigger();  // Cancel: would store the settings again
    ASSERT_EQ(dialogs.boxes.size(), 1u);
    EXPECT_TRUE(dialogs.boxes[0].text.startsWith("Failed to store settings: " + path + ": "));
    EXPECT_EQ(ReadAll(path), before);
    struct stat st {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &st), 0);
    EXPECT_EQ(S_ISREG(st.st_mode), std::string(c.name) == "bad bytes");
  }
}

// "OK" with a choice the port refuses: its error, and the last settings that
// worked stay in force, in the window and in the file, so the next dialog
// offers them, a Cancel there stores them, and "Start" goes on working.
TEST_F(WindowSettingsTest, RefusedChoiceKeepsTheSettingsThatWorked) {
  const PortSettings working = spec->ComPortSettings;
  const QString path = config.filePath("kalvaro/morvane.ini");
  const QByteArray stored = ReadAll(path);
  dialogs.portAnswer = [](PortSettings& settings) {
    settings.StopBits = TStopBits::sbOne5StopBits;
    return true;
  };
  spec->Port1->trigger();
  ASSERT_EQ(dialogs.boxes.size(), 1u);
  EXPECT_EQ(dialogs.boxes[0].text,
            QString("SetCommState function failed (win error code: 22): %1: 1.5 stop bits are not "
                    "available on this system")
                .arg(QString::fromStdString(sim->device())));
  EXPECT_EQ(spec->ComPortSettings, working);
  EXPECT_EQ(ReadAll(path), stored);

  dialogs.boxes.clear();
  std::optional<PortSettings> offered;
  dialogs.portAnswer = [&](PortSettings& settings) {
    offered = settings;
    return false;
  };
  spec->Port1->trigger();
  EXPECT_EQ(offered, working);
  EXPECT_TRUE(ReadAll(path).contains("StopBits=2"));
  spec->FFTButton->click();
  ASSERT_TRUE(WaitUntilIdle(*spec));
  EXPECT_TRUE(dialogs.boxes.empty());
}

}  // namespace
}  // namespace kalvaro

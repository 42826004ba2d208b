// The serial start-up, the "Port" menu item and the shut-down, with a port and
// a setup dialog that record what is done to them.
#include "scope/serial_setup.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <optional>
#include <string>

#include "file_size_limit.h"
#include "scope/com_port_error.h"
#include "scope/settings_text.h"

namespace kalvaro {
namespace {

class RecordingPort : public ComPort {
 public:
  void OpenPort(const PortSettings& settings) override {
    log += "open " + settings.Port + ";";
    open = true;
    applied = settings;
  }
  void ClosePort() override {
    log += "close;";
    open = false;
  }
  bool IsOpen() const override { return open; }
  void ApplySettings(const PortSettings& settings) override {
    log += "apply;";
    if (failApply) throw EComPort(WithErrorCode(SetCommStateFailedText, 22), 22);
    if (open) applied = settings;
  }
  void PurgeBuffers() override {}
  std::size_t SendText(std::span<const std::uint8_t> bytes) override { return bytes.size(); }
  std::size_t ReceiveBytes(std::span<std::uint8_t>) override { return 0; }

  std::string log;
  bool open = false;
  bool failApply = false;
  std::optional<PortSettings> applied;
};

// A dialog that notes what it was shown and then either applies a choice (OK)
// or changes nothing (Cancel).
struct ScriptedDialog {
  std::optional<PortSettings> choice;  // nothing: Cancel
  int shown = 0;
  std::optional<PortSettings> seen;

  ShowSetupDialog Callable(std::string* log = nullptr) {
    return [this, log](PortSettings& settings) {
      ++shown;
      seen = settings;
      if (log != nullptr) *log += "dialog;";
      if (!choice) return false;
      settings = *choice;
      return true;
    };
  }
};

class SerialSetupTest : public ::testing::Test {
 protected:
  void WriteSettings(const QByteArray& text) {
    QFile file(path_);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(text);
  }
  QByteArray SettingsText() const {
    QFile file(path_);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
  }

  QTemporaryDir dir_;
  QString path_ = dir_.filePath("kalvaro/morvane.ini");
  RecordingPort port_;
  ScriptedDialog dialog_;
  PortSettings settings_;  // as the window starts
};

TEST_F(SerialSetupTest, FirstRunShowsTheDialogStoresAndOpens) {
  const char* const shownValues =
      "BaudRate=115200\nStopBits=2\nDataBits=8\nParity=None\nFlowControl=Hardware\n";
  struct Case {
    const char* name;
    std::optional<QByteArray> file;
    PortSettings offered;  // 115200 baud with whatever was loaded
    std::string stored;
  } cases[] = {
      {"no file", std::nullopt, PortSettings{},
       std::string("[ComPort1]\nPort=COM1\n") + shownValues},
      {"BaudRate 110", "[ComPort1]\nBaudRate=110\nParity=Odd\n",
       [] {
         PortSettings s;
         s.Parity.Bits = TParityBits::prOdd;
         return s;
       }(),
       "[ComPort1]\nBaudRate=115200\nParity=Odd\nPort=COM1\nStopBits=2\nDataBits=8\n"
       "FlowControl=Hardware\n"},
      {"no BaudRate key", "[ComPort1]\nPort=COM3\n",
       [] {
         PortSettings s;
         s.Port = "COM3";
         return s;
       }(),
       std::string("[ComPort1]\nPort=COM3\n") + shownValues},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    QDir(dir_.path()).removeRecursively();
    QDir().mkpath(dir_.path() + "/kalvaro");
    if (c.file) WriteSettings(*c.file);
    RecordingPort port;
    ScriptedDialog dialog;  // Cancel: the shown values are stored all the same
    PortSettings settings;
    SerialStartup(settings, path_, port, dialog.Callable(&port.log));

    EXPECT_EQ(dialog.shown, 1);
    EXPECT_EQ(dialog.seen, c.offered);
    EXPECT_EQ(port.log, "dialog;open " + c.offered.Port + ";");
    EXPECT_EQ(port.applied, c.offered);
    EXPECT_EQ(SettingsText().toStdString(), c.stored);
  }
}

TEST_F(SerialSetupTest, OrdinaryStartOpensWithTheStoredSettingsWithoutDialog) {
  QDir().mkpath(dir_.path() + "/kalvaro");
  WriteSettings("[ComPort1]\nPort=/dev/pts/9\nBaudRate=9600\n");
  SerialStartup(settings_, path_, port_, dialog_.Callable());
  EXPECT_EQ(dialog_.shown, 0);
  EXPECT_EQ(port_.log, "open /dev/pts/9;");
  EXPECT_EQ(settings_.BaudRate, TBaudRate::br9600);
  EXPECT_EQ(SettingsText(), "[ComPort1]\nPort=/dev/pts/9\nBaudRate=9600\n");  // not rewritten
}

TEST_F(SerialSetupTest, FailedLoadOrStoreEndsTheStartUpWithThePortClosed) {
  // Loading fails: no dialog, no port.
  QDir().mkpath(path_);  // a folder where the file should be
  EXPECT_THROW(
      try {
        SerialStartup(settings_, path_, port_, dialog_.Callable());
      } catch (const EComPort& e) {
        EXPECT_STREQ(e.what(), "Failed to load settings");
        throw;
      },
      EComPort);
  EXPECT_EQ(dialog_.shown, 0);
  EXPECT_EQ(port_.log, "");

  // Storing fails on the first run (the disk is full): the dialog was shown,
  // the port stays closed.
  QDir().rmdir(path_);
  EXPECT_THROW(
      {
        test::FileSizeLimit full(8);
        try {
          SerialStartup(settings_, path_, port_, dialog_.Callable());
        } catch (const EComPort& e) {
          EXPECT_STREQ(e.what(), "Failed to store settings");
          throw;
        }
      },
      EComPort);
  EXPECT_EQ(dialog_.shown, 1);
  EXPECT_EQ(port_.log, "");
}

TEST_F(SerialSetupTest, PortMenuStoresAfterOkAndCancelButNotAfterARefusal) {
  QDir().mkpath(dir_.path() + "/kalvaro");
  PortSettings chosen;
  chosen.Port = "ttyUSB0";
  chosen.BaudRate = TBaudRate::br57600;

  // Cancel: the unchanged settings are written again; the line is not touched.
  WriteSettings("[ComPort1]\nPort=COM2\nForeign=1\n");
  settings_.Port = "COM2";
  port_.open = true;
  Port1Click(settings_, path_, port_, dialog_.Callable());
  EXPECT_EQ(port_.log, "");
  EXPECT_EQ(settings_.Port, "COM2");
  EXPECT_EQ(SettingsText(),
            "[ComPort1]\nPort=COM2\nForeign=1\nBaudRate=115200\nStopBits=2\nDataBits=8\n"
            "Parity=None\nFlowControl=Hardware\n");

  // OK: the open port takes the choice at once, then it is stored.
  dialog_.choice = chosen;
  Port1Click(settings_, path_, port_, dialog_.Callable());
  EXPECT_EQ(port_.log, "apply;");
  EXPECT_EQ(port_.applied, chosen);
  PortSettings stored;
  LoadPortSettingsFromText(SettingsText().toStdString(), stored);
  EXPECT_EQ(stored, chosen);

  // The port refuses the choice: the error comes out and nothing is stored.
  const QByteArray before = SettingsText();
  auto refused = chosen;
  refused.StopBits = TStopBits::sbOne5StopBits;
  dialog_.choice = refused;
  port_.failApply = true;
  EXPECT_THROW(Port1Click(settings_, path_, port_, dialog_.Callable()), EComPort);
  EXPECT_EQ(SettingsText(), before);

  SerialShutdown(port_);
  EXPECT_FALSE(port_.IsOpen());
}

}  // namespace
}  // namespace kalvaro

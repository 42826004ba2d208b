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
  bool abandon = false;                // the program ends while the dialog is open
  int shown = 0;
  std::optional<PortSettings> seen;

  ShowSetupDialog Callable(std::string* log = nullptr) {
    return [this, log](PortSettings& settings) {
      ++shown;
      seen = settings;
      if (log != nullptr) *log += "dialog;";
      if (choice) settings = *choice;
      if (abandon) return SetupAnswer::Abandoned;
      return choice ? SetupAnswer::Ok : SetupAnswer::Cancel;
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
  // Loading fails: no dialog, no port, and the first run's settings, not the
  // 110-baud marker, for the rest of the run; the message says so.
  QDir().mkpath(path_);  // a folder where the file should be
  settings_.Parity.Bits = TParityBits::prOdd;
  EXPECT_THROW(
      try {
        SerialStartup(settings_, path_, port_, dialog_.Callable());
      } catch (const EComPort& e) {
        EXPECT_EQ(e.what(), "Failed to load settings: " + path_.toStdString() + ": Is a directory" +
                                DefaultsInUseText);
        throw;
      },
      EComPort);
  EXPECT_EQ(dialog_.shown, 0);
  EXPECT_EQ(port_.log, "");
  EXPECT_EQ(settings_, PortSettings{});
  EXPECT_EQ(LineSpeed(settings_), 115200);

  // Storing fails on the first run (the disk is full): the dialog was shown,
  // the port stays closed.
  QDir().rmdir(path_);
  EXPECT_THROW(
      {
        test::FileSizeLimit full(8);
        try {
          SerialStartup(settings_, path_, port_, dialog_.Callable());
        } catch (const EComPort& e) {
          EXPECT_TRUE(std::string(e.what()).starts_with("Failed to store settings: ")) << e.what();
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

  // The port refuses the choice: the error comes out, and the last settings
  // that worked stay in memory, so the next dialog offers them and a Cancel
  // there stores them again.
  const QByteArray before = SettingsText();
  auto refused = chosen;
  refused.StopBits = TStopBits::sbOne5StopBits;
  dialog_.choice = refused;
  port_.failApply = true;
  EXPECT_THROW(Port1Click(settings_, path_, port_, dialog_.Callable()), EComPort);
  EXPECT_EQ(SettingsText(), before);
  EXPECT_EQ(settings_, chosen);
  dialog_.choice.reset();
  port_.failApply = false;
  Port1Click(settings_, path_, port_, dialog_.Callable());
  EXPECT_EQ(dialog_.seen, chosen);
  EXPECT_EQ(SettingsText(), before);

  SerialShutdown(port_);
  EXPECT_FALSE(port_.IsOpen());
}

// The program ends while the setup dialog is open: whatever the dialog held,
// nothing is stored, applied or opened.
TEST_F(SerialSetupTest, AbandonedDialogStoresNothing) {
  QDir().mkpath(dir_.path() + "/kalvaro");
  PortSettings chosen;
  chosen.Port = "ttyUSB0";
  dialog_.choice = chosen;
  dialog_.abandon = true;
  SerialStartup(settings_, path_, port_, dialog_.Callable(&port_.log));
  EXPECT_EQ(dialog_.shown, 1);
  EXPECT_EQ(port_.log, "dialog;");
  EXPECT_FALSE(QFile::exists(path_));

  WriteSettings("[ComPort1]\nPort=COM2\n");
  settings_.Port = "COM2";
  port_.open = true;
  EXPECT_EQ(Port1Click(settings_, path_, port_, dialog_.Callable()), SetupAnswer::Abandoned);
  EXPECT_EQ(settings_.Port, "COM2");
  EXPECT_EQ(SettingsText(), "[ComPort1]\nPort=COM2\n");
}

}  // namespace
}  // namespace kalvaro

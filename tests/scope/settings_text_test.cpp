// Reading and writing the port settings in INI text, and port names to devices.
#include "scope/settings_text.h"

#include <gtest/gtest.h>

#include "scope/port_device.h"

namespace kalvaro {
namespace {

// The settings as the serial start-up has them before loading: 110 baud marks
// that nothing has been stored yet.
PortSettings BeforeLoading() {
  PortSettings s;
  // Only the speed departs from a default PortSettings. The first row of the store test shows
  // those defaults: COM1, 115200 baud, 2 stop bits, 8 data bits, no parity, hardware flow control.
  // An expected value below has them wherever its row sets nothing else.
  s.BaudRate = TBaudRate::br110;
  return s;
}

// `change` must take its argument by reference, as the lambdas below do; one taking it by value
// would alter a copy, and the row would expect the unchanged start. Each call starts afresh, so
// rows cannot affect each other.
PortSettings With(auto change) {
  auto s = BeforeLoading();
  change(s);
  return s;
}

TEST(LoadPortSettingsFromTextTest, TakesKnownValuesAndLeavesTheRest) {
  // Rows of NamedFlowRows are picked by position: 1 has to be the state that loads from "Software"
  // and 2 the one from "None". Reordering that table breaks the expectations here.
  const TComFlowControl software = NamedFlowRows[1];
  struct Case {
    const char* name;
    std::string text;
    PortSettings expected;
  } cases[] = {
      {"no text: first run", "", BeforeLoading()},
      {"110 baud counts as no settings", "[ComPort1]\nBaudRate=110\n", BeforeLoading()},
      {"no BaudRate key: the others are used", "[ComPort1]\nPort=COM3\nDataBits=7\n",
       With([](auto& s) {
         // The speed stays at 110 here, yet the other keys are taken: an absent BaudRate does not
         // stop the loading.
         s.Port = "COM3";
         s.DataBits = TDataBits::dbSeven;
       })},
      {"every key",
       "[ComPort1]\nPort=COM2\nBaudRate=9600\nStopBits=1\nDataBits=7\nParity=Even\n"
       "FlowControl=Software\n",
       With([&](auto& s) {
         // Each value differs from the one the settings start with, so a key that was not read
         // shows up as a mismatch.
         s.Port = "COM2";
         s.BaudRate = TBaudRate::br9600;
         s.StopBits = TStopBits::sbOneStopBit;
         s.DataBits = TDataBits::dbSeven;
         s.Parity.Bits = TParityBits::prEven;
         s.FlowControl = software;
       })},
      {"names and values in any letter case",
       "[comPORT1]\nPARITY=none\nparity=Odd\nbaudrate=1200\n"
       "FLOWCONTROL=NONE\nStopBits=1.5\n",
       With([](auto& s) {
         // Parity is not set here because PARITY=none comes before parity=Odd: the two spellings
         // are one key, the first wins, and None is already the starting value.
         s.BaudRate = TBaudRate::br1200;
         s.StopBits = TStopBits::sbOne5StopBits;
         s.FlowControl = NamedFlowRows[2];
       })},
      {"blanks, CR LF and a byte order mark",
       "\xEF\xBB\xBF[ ComPort1 ]\r\n  Port = /dev/pts/3 \r\n",
       With([](auto& s) { s.Port = "/dev/pts/3"; })},
      {"FlowControl Custom keeps the fields", "[ComPort1]\nFlowControl=Custom\n", BeforeLoading()},
      {"custom line speed", "[ComPort1]\nBaudRate=Custom\nCustomBaudRate=31250\n",
       With([](auto& s) {
         // The speed takes two keys: BaudRate selects Custom, and CustomBaudRate gives the number.
         s.BaudRate = TBaudRate::brCustom;
         s.CustomBaudRate = 31250;
       })},
      {"CustomBaudRate ignored unless BaudRate is Custom",
       "[ComPort1]\nCustomBaudRate=31250\nBaudRate=4800\n",
       With([](auto& s) { s.BaudRate = TBaudRate::br4800; })},
      {"unknown values and a bad CustomBaudRate change nothing",
       "[ComPort1]\nBaudRate=Custom\nCustomBaudRate=12ab\nStopBits=3\nParity=\nDataBits=8x\n",
       With([](auto& s) { s.BaudRate = TBaudRate::brCustom; })},
      {"negative CustomBaudRate", "[ComPort1]\nBaudRate=Custom\nCustomBaudRate=-5\n",
       With([](auto& s) { s.BaudRate = TBaudRate::brCustom; })},
      {"other sections and foreign keys are not read",
       "[Other]\nPort=COM7\n[ComPort1]\nComPort1=x\nPortX=COM8\n[ComPort2]\nBaudRate=9600\n",
       BeforeLoading()},
      {"the first section and the first key win",
       "[ComPort1]\nPort=COM4\nPort=COM5\n[ComPort1]\nPort=COM6\nBaudRate=600\n",
       With([](auto& s) { s.Port = "COM4"; })},
      {"lines without '=' and unclosed headers are skipped",
       "[ComPort1]\ngarbage\n[Broken\nPort=COM2\n", With([](auto& s) { s.Port = "COM2"; })},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // The loader changes its argument in place, so each row needs settings of its own.
    auto settings = BeforeLoading();
    LoadPortSettingsFromText(c.text, settings);
    // Comparing the whole struct also catches a field that the row's text should have left alone.
    EXPECT_EQ(settings, c.expected);
  }

  // Custom flow control keeps fields that match no named state, too.
  PortSettings odd;
  // Unlike the hardware default of the rows above, this combination would be lost if Custom reset
  // the fields or picked a named state.
  odd.FlowControl = {TRTSFlowControl::rtsEnable, false, false, false};
  LoadPortSettingsFromText("[ComPort1]\nFlowControl=custom\n", odd);
  // The parentheses around the braced value are needed: without them the preprocessor would split
  // it at its commas into extra macro arguments.
  EXPECT_EQ(odd.FlowControl, (TComFlowControl{TRTSFlowControl::rtsEnable, false, false, false}));
  // ...and a named state replaces them.
  LoadPortSettingsFromText("[ComPort1]\nFlowControl=Software\n", odd);
  // This load works on what the previous one left in `odd`, so the order of the two matters.
  EXPECT_EQ(odd.FlowControl, software);
}

// Each row goes through three steps: store and compare the exact text, load that text back, then
// store once more over it.
TEST(StorePortSettingsToTextTest, WritesKeysInOrderAndKeepsEverythingElseInPlace) {
  const PortSettings defaults;
  auto custom = defaults;
  custom.BaudRate = TBaudRate::brCustom;
  // The number is written only along with BaudRate=Custom; the rows with default settings expect
  // no new CustomBaudRate line.
  custom.CustomBaudRate = 31250;
  custom.Parity.Bits = TParityBits::prMark;
  auto odd = defaults;
  odd.FlowControl = {TRTSFlowControl::rtsEnable, false, false, false};
  struct Case {
    const char* name;
    std::string before;
    PortSettings settings;
    std::string after;
  } cases[] = {
      {"first run", "", defaults,
       "[ComPort1]\nPort=COM1\nBaudRate=115200\nStopBits=2\nDataBits=8\nParity=None\n"
       "FlowControl=Hardware\n"},
      {"custom line speed after BaudRate", "", custom,
       "[ComPort1]\nPort=COM1\nBaudRate=Custom\nCustomBaudRate=31250\nStopBits=2\nDataBits=8\n"
       "Parity=Mark\nFlowControl=Hardware\n"},
      {"a CustomBaudRate stays when the speed leaves Custom",
       "[ComPort1]\nBaudRate=Custom\nCustomBaudRate=31250\n", defaults,
       "[ComPort1]\nBaudRate=115200\nCustomBaudRate=31250\nPort=COM1\nStopBits=2\nDataBits=8\n"
       "Parity=None\nFlowControl=Hardware\n"},
      {"foreign keys and sections stay where they were",
       "; settings\n[Before]\nx=1\n\n[comport1]\nflowcontrol=None\nForeign=keep\nport=COM9\n\n"
       "[After]\nPort=COM5\n",
       defaults,
       "; settings\n[Before]\nx=1\n\n[comport1]\nFlowControl=Hardware\nForeign=keep\nPort=COM1\n"
       "BaudRate=115200\nStopBits=2\nDataBits=8\nParity=None\n\n[After]\nPort=COM5\n"},
      {"CR LF lines and no final line break", "[ComPort1]\r\nPort=COM2\r\nStopBits=1", defaults,
       "[ComPort1]\r\nPort=COM1\r\nStopBits=2\r\nBaudRate=115200\r\nDataBits=8\r\nParity=None\r\n"
       "FlowControl=Hardware\r\n"},
      // Found by fuzzing: the LF of the last line's CR LF break was missing,
      // and each store wrote the file differently.
      {"a CR LF file cut after the last line's CR", "[ComPort1]\r\nport = COM2\r", defaults,
       "[ComPort1]\r\nPort=COM1\r\nBaudRate=115200\r\nStopBits=2\r\nDataBits=8\r\n"
       "Parity=None\r\nFlowControl=Hardware\r\n"},
      {"the same without the section", "[Other]\r\na=1\r", defaults,
       "[Other]\r\na=1\r\n[ComPort1]\r\nPort=COM1\r\nBaudRate=115200\r\nStopBits=2\r\n"
       "DataBits=8\r\nParity=None\r\nFlowControl=Hardware\r\n"},
      {"section appended after other text", "[Other]\na=1", defaults,
       "[Other]\na=1\n[ComPort1]\nPort=COM1\nBaudRate=115200\nStopBits=2\nDataBits=8\n"
       "Parity=None\nFlowControl=Hardware\n"},
      {"fields of no named state are written as Custom", "", odd,
       "[ComPort1]\nPort=COM1\nBaudRate=115200\nStopBits=2\nDataBits=8\nParity=None\n"
       "FlowControl=Custom\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const auto after = StorePortSettingsToText(c.before, c.settings);
    // The comparison is byte for byte, so key order, the spelling of rewritten keys and the kind
    // of line break all count.
    EXPECT_EQ(after, c.after);
    // What is stored loads back (Custom flow control keeps the loader's fields).
    PortSettings loaded;
    // FlowControl=Custom carries no field values, so the loader must already hold the right ones.
    // For a named state the text supplies the same fields again.
    loaded.FlowControl = c.settings.FlowControl;
    LoadPortSettingsFromText(after, loaded);
    // This holds as well where an old CustomBaudRate=31250 remains beside BaudRate=115200: the
    // loader ignores it, and the field keeps its default.
    EXPECT_EQ(loaded, c.settings);
    // Storing the same settings again changes nothing.
    EXPECT_EQ(StorePortSettingsToText(after, c.settings), after);
  }
}

// COM numbers count from 1 and ttyS numbers from 0, so COM1 gives ttyS0 and com12 gives ttyS11.
// COM0 has no counterpart and, like COM1x, is treated as a plain name under /dev/. A name that is
// already an absolute path comes back unchanged.
TEST(DevicePathTest, MapsComNamesSystemNamesAndPaths) {
  const struct {
    const char* name;
    const char* device;
  } cases[] = {
      {"COM1", "/dev/ttyS0"},       {"com12", "/dev/ttyS11"},     {"COM0", "/dev/COM0"},
      {"COM1x", "/dev/COM1x"},      {"COM", "/dev/COM"},          {"ttyUSB0", "/dev/ttyUSB0"},
      {"/dev/pts/3", "/dev/pts/3"}, {"/tmp/scope", "/tmp/scope"},
  };
  // The name is streamed into the failure message because this loop sets no SCOPED_TRACE.
  for (const auto& c : cases) EXPECT_EQ(DevicePath(c.name), c.device) << c.name;
}

}  // namespace
}  // namespace kalvaro

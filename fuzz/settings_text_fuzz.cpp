// Any text as the settings file: loading must never crash, what is stored from
// the loaded settings must load back to the same settings (a round trip), and
// storing them a second time must change nothing (the program stores at every
// first run and every "Port" dialog).
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "scope/settings_text.h"

namespace {

using namespace kalvaro;

void Check(bool condition) {
  if (!condition) std::abort();
}

// Settings a load may start from: the program's defaults, the first-run
// marker of the serial start-up, and settings far from both (custom line
// speed, custom flow fields, a device path).
PortSettings Start(int which) {
  PortSettings s;
  if (which == 1) s.BaudRate = TBaudRate::br110;
  if (which == 2) {
    s.Port = "/dev/ttyUSB3";
    s.BaudRate = TBaudRate::brCustom;
    s.CustomBaudRate = 12345;
    s.DataBits = TDataBits::dbFive;
    s.StopBits = TStopBits::sbOne5StopBits;
    s.Parity.Bits = TParityBits::prMark;
    s.FlowControl = {TRTSFlowControl::rtsToggle, false, true, false};
  }
  return s;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  for (int which = 0; which < 3; ++which) {
    PortSettings loaded = Start(which);
    LoadPortSettingsFromText(text, loaded);

    const std::string stored = StorePortSettingsToText(text, loaded);
    PortSettings again = Start(which);
    LoadPortSettingsFromText(stored, again);
    Check(again == loaded);

    Check(StorePortSettingsToText(stored, loaded) == stored);
  }
  return 0;
}

// Any bytes as a spectrum table loaded as a reference trace: reading must
// never crash; a refused table gives its reason; an accepted one has 1 to 8
// channels of the same number of rows (at least 2), bins that stay within
// 0..1024, a positive bin width and magnitudes that are finite and not
// negative, so that a trace drawn from it needs no further checks; what a
// column says it is names only windows, timebase codes and units there are.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "dsp/sound_csv_reader.h"
#include "dsp/volts.h"
#include "dsp/window_function.h"

namespace {

void Check(bool condition) {
  if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const kalvaro::SoundCsvReading r = kalvaro::ReadSoundCsv(text);
  if (!r.Ok) {
    Check(!r.Error.empty());
    return 0;
  }
  const kalvaro::SoundCsvTable& t = r.Table;
  Check(!t.Channels.empty() && t.Channels.size() <= kalvaro::MaxSoundCsvChannels);
  Check(t.Rows() >= 2);
  Check(t.FirstBin >= 0 && t.FirstBin + t.Rows() - 1 <= kalvaro::MaxSoundCsvBin);
  Check(std::isfinite(t.BinWidth) && t.BinWidth > 0);
  for (const auto& channel : t.Channels) {
    Check(static_cast<int>(channel.Magnitude.size()) == t.Rows());
    for (double m : channel.Magnitude) Check(std::isfinite(m) && m >= 0);
    const kalvaro::SoundCsvColumnInfo& info = channel.Info;
    Check(info.Window.empty() || kalvaro::WindowByName(info.Window).has_value());
    Check(info.Unit.empty() || kalvaro::UnitByName(info.Unit).has_value());
    Check(info.TimebaseCode >= -1 && info.TimebaseCode <= 31);
  }
  return 0;
}

// Any arguments on the command lines of kalvaro-capture and kalvaro-export:
// parsing must never crash; a refused line gives its reason; an accepted one
// holds values inside the ranges the programs rely on (a count, an average,
// a duration and a speed that a run can use; threads from 0 to 256), and
// applying capture's line overrides to any settings gives a usable speed.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

#include "capture_options.h"
#include "export_options.h"

namespace {

using namespace kalvaro;

void Check(bool condition) {
  if (!condition) std::abort();
}

void Capture(const std::vector<std::string>& args) {
  std::string error;
  const auto o = ParseCaptureArgs(args, &error);
  if (!o) {
    Check(!error.empty());
    return;
  }
  if (o->Help) return;
  Check(o->Count >= 1 && o->Average >= 1 && o->Average <= 64);
  Check(!o->Duration || (std::isfinite(*o->Duration) && *o->Duration > 0));
  Check(!o->Line.Baud || *o->Line.Baud > 0);
  Check(!o->Line.Port || !o->Line.Port->empty());
  PortSettings settings;
  ApplyOverrides(o->Line, settings);
  Check(settings.BaudRate != TBaudRate::brCustom || settings.CustomBaudRate > 0);
}

void Export(const std::vector<std::string>& args) {
  std::string error;
  const auto o = ParseExportArgs(args, &error);
  if (!o) {
    Check(!error.empty());
    return;
  }
  if (o->Help) return;  // --help prints the help whatever else is given
  Check(o->Jobs >= 0 && o->Jobs <= 256);
  Check(!o->Summary || o->Measure);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  // The first byte picks the program, the rest are its arguments, NUL apart.
  const bool capture = (data[0] & 1) == 0;
  std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  std::vector<std::string> args;
  while (!rest.empty()) {
    const std::size_t nul = rest.find('\0');
    args.emplace_back(rest.substr(0, nul));
    rest.remove_prefix(nul == std::string_view::npos ? rest.size() : nul + 1);
  }
  if (capture) {
    Capture(args);
  } else {
    Export(args);
  }
  return 0;
}

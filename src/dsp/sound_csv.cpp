#include "dsp/sound_csv.h"

#include <algorithm>
#include <charconv>

namespace kalvaro {
namespace {

void AppendNumber(std::string& out, double v) {
  char buffer[32];
  const auto r = std::to_chars(buffer, buffer + sizeof buffer, v);
  out.append(buffer, r.ptr);
}

const char* OnOff(bool on) {
  return on ? "on" : "off";
}

}  // namespace

std::string FormatSoundCsv(const SoundCsvSetup& setup) {
  const WindowInfo& window = InfoOf(setup.Window);
  std::string out;
  out.reserve(256 * (24 * (1 + 2 * setup.Channels.size()) + 8) + 512);
  out += "# window: ";
  out += window.Name;
  out += " (coherent gain ";
  AppendNumber(out, window.CoherentGain);
  out += ", noise bandwidth ";
  AppendNumber(out, window.NoiseBandwidth);
  out += " bins)\n# options: input-avr ";
  out += OnOff(setup.Options.InputAVR);
  out += ", remove-dc ";
  out += OnOff(setup.Options.RemoveDC);
  out += ", high-pass ";
  out += OnOff(setup.Options.HighPass);
  out += " (linear view only)\n# timebase code: ";
  out += std::to_string(setup.TimebaseCode & 31);
  out += ", bin width ";
  AppendNumber(out, setup.BinWidth);
  out += " Hz\n# view: ";
  out += setup.View;
  out += "\n# 0 dBFS: a sine of amplitude ";
  AppendNumber(out, FullScaleAmplitude);
  out += " counts (0 to 255)\n";
  for (const std::string& note : setup.Notes) out += "# " + note + "\n";
  const int first = std::clamp(setup.FirstBin, 0, SoundBins - 1);
  const int last = std::clamp(setup.LastBin, first, SoundBins - 1);
  const bool ownRows = first == 0 && last == PlotBins - 1;
  if (!ownRows) {
    out += "# rows: bins " + std::to_string(first) + " to " + std::to_string(last) + " (";
    AppendNumber(out, first * setup.BinWidth);
    out += " Hz to ";
    AppendNumber(out, last * setup.BinWidth);
    out += " Hz)\n";
  }
  for (const SoundCsvChannel& c : setup.Channels) {
    if (!ownRows) break;
    // Content above the rows of the table, which the linear view folds in.
    if (const std::optional<RefinedPeak> above = StrongContentAboveSpan(*c.Spectrum)) {
      out += "# " + c.Name + ": strong content above the displayed band at ";
      AppendNumber(out, above->Bin * setup.BinWidth);
      out += " Hz, magnitude ";
      AppendNumber(out, above->Magnitude);
      out += "\n";
    }
  }

  out += "bin,frequency_hz";
  for (const SoundCsvChannel& c : setup.Channels) {
    out += "," + c.Name + "_magnitude," + c.Name + "_dbfs";
  }
  out += '\n';
  for (int k = first; k <= last; ++k) {
    out += std::to_string(k);
    out += ',';
    AppendNumber(out, k * setup.BinWidth);
    for (const SoundCsvChannel& c : setup.Channels) {
      out += ',';
      AppendNumber(out, c.Spectrum->Magnitude[k]);
      out += ',';
      AppendNumber(out, Dbfs(c.Spectrum->Magnitude[k]));
    }
    out += '\n';
  }
  return out;
}

}  // namespace kalvaro

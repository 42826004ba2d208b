/*
 * Builds the whole CSV in one string: comment lines first, then the header, then a row per bin.
 * The header and the rows walk setup.Channels in the same order with the same tests of Vertical
 * and unitColumn, so a change to the columns in one loop must be made in the other. Numbers go
 * through AppendShortest and so read back as the same doubles. ReadSoundCsv parses the window,
 * timebase and column lines, which makes their wording part of the format.
 */
#include "dsp/sound_csv.h"

#include "dsp/number_format.h"

#include <algorithm>
#include <charconv>

namespace kalvaro {
namespace {

void AppendNumber(std::string& out, double v) {
  AppendShortest(out, v);
}

const char* OnOff(bool on) {
  return on ? "on" : "off";
}

// The name of the column a unit adds beside the dBV one, or none.
const char* UnitColumn(LevelUnit unit) {
  // Dbv falls to the default, because its column is written for any channel with Vertical.
  switch (unit) {
    case LevelUnit::Dbu:
      return "dbu";
    case LevelUnit::Dbm50:
      return "dbm";
    case LevelUnit::Volts:
      return "vrms";
    default:
      return nullptr;
  }
}

// A text in quotes, its quotes and backslashes escaped; a line end, which
// would end the comment line, becomes a space.
std::string QuotedText(std::string_view text) {
  // TakeQuoted in the reader undoes the escapes but not the spaces; "\r\n" becomes two of them.
  std::string out = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') out += '\\';
    out += c == '\n' || c == '\r' ? ' ' : c;
  }
  return out + "\"";
}

}  // namespace

std::string FormatSoundCsv(const SoundCsvSetup& setup) {
  std::string out;
  // An estimate for 256 rows: two channels give 256 * (24 * 5 + 8) + 512 = 33280 bytes. A longer
  // table just makes the string grow.
  out.reserve(256 * (24 * (1 + 2 * setup.Channels.size()) + 8) + 512);
  out += "# window: ";
  if (setup.Window) {
    const WindowInfo& window = InfoOf(*setup.Window);
    out += window.Name;
    out += " (coherent gain ";
    AppendNumber(out, window.CoherentGain);
    out += ", noise bandwidth ";
    AppendNumber(out, window.NoiseBandwidth);
    out += " bins)\n";
  } else {
    out += "each column's own, in its column line\n";
  }
  if (setup.Options) {
    out += "# options: input-avr ";
    out += OnOff(setup.Options->InputAVR);
    out += ", remove-dc ";
    out += OnOff(setup.Options->RemoveDC);
    out += ", high-pass ";
    out += OnOff(setup.Options->HighPass);
    out += " (linear view only)\n";
  }
  out += "# timebase code: ";
  // Only the low five bits are written, so 45 comes out as 13; the reader takes codes from 0 to
  // 31.
  out += setup.TimebaseCode ? std::to_string(*setup.TimebaseCode & 31) : "not known";
  out += ", bin width ";
  AppendNumber(out, setup.BinWidth);
  out += " Hz\n# view: ";
  out += setup.View;
  out += "\n# 0 dBFS: a sine of amplitude ";
  AppendNumber(out, FullScaleAmplitude);
  out += " counts (0 to 255)\n";
  // A note must be a single line, as only its start gets the "# ".
  for (const std::string& note : setup.Notes) out += "# " + note + "\n";
  for (const SoundCsvChannel& c : setup.Channels) {
    if (c.Info == nullptr) continue;
    const SoundCsvColumnInfo& i = *c.Info;
    // Reference and source are free text and go in quotes, because a ", " inside an unquoted value
    // would end it for the reader. Empty fields and a negative timebase code are left out.
    out += "# column " + c.Name + ": reference " + QuotedText(i.Reference);
    if (!i.Channel.empty()) out += ", channel " + i.Channel;
    if (!i.Source.empty()) out += ", source " + QuotedText(i.Source);
    if (!i.Time.empty()) out += ", time " + i.Time;
    if (!i.Window.empty()) out += ", window " + i.Window;
    if (i.TimebaseCode >= 0) out += ", timebase code " + std::to_string(i.TimebaseCode);
    if (!i.Unit.empty()) out += ", unit " + i.Unit;
    out += "\n";
  }
  // Clamping last against first keeps at least one row: FirstBin 20 with LastBin 10 gives bin 20
  // alone.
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
  // Set by any channel with Vertical, so that the line explaining the volts columns appears once
  // for the table and not once per channel.
  bool volts = false;
  for (const SoundCsvChannel& c : setup.Channels) {
    if (!c.Vertical) continue;
    volts = true;
    out += "# " + c.Name + " vertical: " + VerticalText(*c.Vertical) + "\n";
  }
  const char* unitColumn = UnitColumn(setup.Unit);
  if (volts) {
    out += "# volts: the RMS value at the probe tip of a sine of the bin's magnitude; dBV re "
           "1 V, dBu = dBV + ";
    AppendNumber(out, DbuOverDbv());
    out += ", dBm into 50 ohm = dBV + ";
    AppendNumber(out, Dbm50OverDbv());
    out += "\n";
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
    if (c.Vertical) {
      out += "," + c.Name + "_dbv";
      if (unitColumn) out += "," + c.Name + "_" + unitColumn;
    }
  }
  out += '\n';
  for (int k = first; k <= last; ++k) {
    out += std::to_string(k);
    out += ',';
    AppendNumber(out, k * setup.BinWidth);
    for (const SoundCsvChannel& c : setup.Channels) {
      out += ',';
      // Spectrum must be set for each channel, unlike Vertical and Info, where null just leaves
      // out the columns or the column line.
      AppendNumber(out, c.Spectrum->Magnitude[k]);
      out += ',';
      AppendNumber(out, Dbfs(c.Spectrum->Magnitude[k]));
      if (c.Vertical) {
        out += ',';
        AppendNumber(out, LevelOf(LevelUnit::Dbv, c.Spectrum->Magnitude[k], *c.Vertical));
        if (unitColumn) {
          out += ',';
          AppendNumber(out, LevelOf(setup.Unit, c.Spectrum->Magnitude[k], *c.Vertical));
        }
      }
    }
    out += '\n';
  }
  return out;
}

}  // namespace kalvaro

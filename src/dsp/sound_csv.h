// The spectrum of the sound analysis as a table: comment lines ("# ...")
// with the window, the Setup options, the timebase and any strong content
// above the displayed band, then one row per bin
// the plot shows with its frequency and, per channel shown, the linear
// magnitude (1 is a full-scale sine) and the level in dBFS. "." is the
// decimal separator whatever the locale; numbers in their shortest exact form.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "dsp/analyse.h"
#include "dsp/sound_spectrum.h"
#include "dsp/volts.h"

namespace kalvaro {

// What a column of kept spectra (a table of references) holds: written as a
// comment line "# column NAME: reference "14:03:12 ch1", channel ch1, source
// "scope", time 2026-12-18T14:03:12, window hann, timebase code 13, unit dbfs"
// above the header, and read back from it. Texts in quotes have their quotes
// and backslashes escaped with a backslash.
struct SoundCsvColumnInfo {
  std::string Reference;  // its name
  std::string Channel;    // "ch1", "ch2", "ch1-ch2"
  std::string Source;     // "scope", a waveform file's name
  std::string Time;       // when its record came in, "yyyy-MM-ddTHH:mm:ss"; empty: not known
  std::string Window;     // WindowInfo::Name; empty: not known
  int TimebaseCode = -1;  // -1: not known
  std::string Unit;       // UnitName of the unit it was shown in; empty: not known
};

struct SoundCsvChannel {
  std::string Name;  // "ch1", "ch2", "ch1-ch2"
  const SoundSpectrum* Spectrum = nullptr;
  // With the channel's vertical settings the table holds its levels in volts
  // as well: a "# NAME vertical: ..." line and the columns NAME_dbv and, for
  // Unit dBu, dBm or V, NAME_dbu, NAME_dbm or NAME_vrms.
  const VerticalSettings* Vertical = nullptr;
  // For a table of references: what the column is.
  const SoundCsvColumnInfo* Info = nullptr;
};

struct SoundCsvSetup {
  // None: the columns differ or do not say (their column lines do).
  std::optional<WindowKind> Window = WindowKind::Hann;
  // None: not known (references keep no Setup options); no options line.
  std::optional<AnalyseOptions> Options = AnalyseOptions{};
  std::optional<std::uint8_t> TimebaseCode = 0;
  double BinWidth = 1.0;
  std::string View;  // "linear" or "dB, 10 dB/div"
  std::vector<SoundCsvChannel> Channels;
  std::vector<std::string> Notes;  // further comment lines
  // The rows: bins FirstBin..LastBin of the sound analysis (0..1024); the
  // plot's own bins 0..255 unless a span is chosen.
  int FirstBin = 0;
  int LastBin = 255;
  LevelUnit Unit = LevelUnit::Dbv;  // the unit of the column beside NAME_dbv
};

// Rows for bins FirstBin..LastBin; other rows than 0..255 are named in a
// comment line, which then stands in place of the note of strong content above
// the band.
std::string FormatSoundCsv(const SoundCsvSetup& setup);

}  // namespace kalvaro

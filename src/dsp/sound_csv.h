// The spectrum of the sound analysis as a table: comment lines ("# ...")
// with the window, the Setup options, the timebase and any strong content
// above the displayed band, then one row per bin
// the plot shows with its frequency and, per channel shown, the linear
// magnitude (1 is a full-scale sine) and the level in dBFS. "." is the
// decimal separator whatever the locale; numbers in their shortest exact form.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "dsp/analyse.h"
#include "dsp/sound_spectrum.h"
#include "dsp/volts.h"

namespace kalvaro {

struct SoundCsvChannel {
  std::string Name;  // "ch1", "ch2", "ch1-ch2"
  const SoundSpectrum* Spectrum = nullptr;
  // With the channel's vertical settings the table holds its levels in volts
  // as well: a "# NAME vertical: ..." line and the columns NAME_dbv and, for
  // Unit dBu, dBm or V, NAME_dbu, NAME_dbm or NAME_vrms.
  const VerticalSettings* Vertical = nullptr;
};

struct SoundCsvSetup {
  WindowKind Window = WindowKind::Hann;
  AnalyseOptions Options;
  std::uint8_t TimebaseCode = 0;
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

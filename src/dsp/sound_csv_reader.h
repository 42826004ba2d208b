// Reads back a spectrum table as "Export spectrum...", "Save references..."
// and kalvaro-export write it: comment lines ("# ...", of which the window,
// timebase and column lines are read), the header "bin,frequency_hz" followed by
// "NAME_magnitude,NAME_dbfs" for each channel (with the export's levels in volts
// beside them: NAME_dbv, then NAME_dbu, NAME_dbm or NAME_vrms for those units,
// whose unit the column then records; the magnitudes alone make the trace), then
// one row per bin. Anything else is refused with a message that names the line
// and what is wrong, so a damaged or foreign file never becomes a trace.
// Qt-free; no exceptions.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "dsp/sound_csv.h"

namespace kalvaro {

// Limits: what an export can hold, with room to spare.
inline constexpr std::size_t MaxSoundCsvBytes = 1 << 20;
inline constexpr int MaxSoundCsvChannels = 8;
inline constexpr int MaxSoundCsvBin = 1024;  // Nyquist of the 2048-point analysis

struct SoundCsvChannelData {
  std::string Name;                // "ch1", "ch2", "ch1-ch2"
  std::vector<double> Magnitude;   // one a row: 1 is a full-scale sine
  // What the column is: from its column line ("# column NAME: ..."); without
  // one, the window and timebase code of the table's own lines, when given.
  SoundCsvColumnInfo Info;
};

struct SoundCsvTable {
  int FirstBin = 0;      // the bin of the first row; rows follow bin by bin
  double BinWidth = 0;   // Hz per bin
  std::vector<SoundCsvChannelData> Channels;
  int Rows() const { return Channels.empty() ? 0 : static_cast<int>(Channels[0].Magnitude.size()); }
};

struct SoundCsvReading {
  bool Ok = false;
  SoundCsvTable Table;
  std::string Error;  // "line 12: 3 fields where the header has 4"
};

SoundCsvReading ReadSoundCsv(std::string_view text);

}  // namespace kalvaro

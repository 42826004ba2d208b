// The command line of kalvaro-export: which files, which outputs, where to,
// and the window settings "Load" runs with.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "dsp/volts.h"
#include "export_plot.h"

namespace kalvaro {

struct ExportOptions {
  std::vector<std::string> Inputs;  // files and folders, as given
  bool Png = false;
  bool Csv = false;
  bool Measure = false;  // the measurements of each file, one CSV row each, on stdout
  bool Summary = false;  // then each figure's mean and 95 % interval, a row per channel
  std::string Report;    // --report FILE.pdf: a page a file, or with --summary one page
  std::string Time;       // --time FILE.png: the files' waveforms
  std::string Waterfall;  // --waterfall FILE.png: the files as a waterfall, in their order
  std::string OutDir;    // empty: beside each input
  bool Force = false;
  int Jobs = 0;  // 0: one per processor
  ExportSettings Settings;
  // --vdiv, --probe, --codes-per-div, --unit: levels in volts beside dBFS
  // (Settings.Volts says whether any was given).
  std::array<VerticalSettings, 2> Vertical;
  LevelUnit Unit = LevelUnit::Dbv;
  bool Help = false;
};

// The options, or nothing with the reason in `error` (a usage error). --help
// alone is valid and leaves everything else at its default.
std::optional<ExportOptions> ParseExportArgs(const std::vector<std::string>& args,
                                             std::string* error);

// The text --help prints.
std::string ExportHelpText();

}  // namespace kalvaro

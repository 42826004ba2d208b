// The command line of kalvaro-capture: the line settings that override the
// user's "morvane.ini", what to fetch and how often, what to write and
// measure, and the limits to hold the figures against.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "dsp/volts.h"
#include "dsp/window_function.h"
#include "kalvaro/record.h"
#include "scope/port_settings.h"

namespace kalvaro {

// Line settings given on the command line; each replaces the one from the
// settings file for this run.
struct LineOverrides {
  std::optional<std::string> Port;
  std::optional<int> Baud;  // bits per second
  std::optional<TDataBits> DataBits;
  std::optional<TStopBits> StopBits;
  std::optional<TParityBits> Parity;
  std::optional<TFlowControl> Flow;
};

// Applies the overrides: a baud rate the settings list names becomes that
// rate, any other speed the custom rate.
void ApplyOverrides(const LineOverrides& overrides, PortSettings& settings);

enum class RowFormat { Csv, Json };

struct CaptureOptions {
  LineOverrides Line;
  ChannelMode Mode = ChannelMode::Ch1;
  int Count = 1;                   // measurements; each of Average records
  std::optional<double> Duration;  // seconds; replaces Count
  std::string OutDir;              // empty: no waveform files
  bool Measure = false;
  WindowKind Window = WindowKind::Hann;
  int Average = 1;  // records whose power average one measurement is
  RowFormat Format = RowFormat::Csv;
  std::string LimitsFile;
  std::string Report;  // --report FILE.pdf: the run's summary, limits and verdict
  std::string Waterfall;  // --waterfall FILE.png: the run's last records as a waterfall
  // --vdiv, --probe, --codes-per-div, --unit: the fundamental in volts as well.
  VerticalArgs Vertical;
  bool Help = false;
};

// The options, or nothing with the reason in `error` (a usage error).
std::optional<CaptureOptions> ParseCaptureArgs(const std::vector<std::string>& args,
                                               std::string* error);

// The text --help prints.
std::string CaptureHelpText();

}  // namespace kalvaro

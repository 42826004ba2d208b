// The command line of scope-sim, parsed into the settings the simulated
// oscilloscope runs with, and the samples each channel then delivers.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim_signal.h"

namespace kalvaro::sim {

enum class FaultMode { None, Silent, NoLf, Wake2, WakeLong, Cut, NoStatus, Garbage, Hangup, Stall };

struct FaultSpec {
  FaultMode mode = FaultMode::None;
  long n = 0;  // cut:N sample bytes, hangup:N and stall:N answer bytes
  friend bool operator==(const FaultSpec&, const FaultSpec&) = default;
};

// A simulated line: every byte in either direction takes frameBits / baud seconds.
struct PaceSpec {
  long baud = 0;
  int frameBits = 11;
  friend bool operator==(const PaceSpec&, const PaceSpec&) = default;
};

struct SimOptions {
  std::string link;  // symlink to the pty slave; empty for none
  SignalSpec ch1{Waveform::Sine, 1000.0, 0.0, 50.0, 0.0, 128};
  SignalSpec ch2{Waveform::Square, 250.0, 0.0, 40.0, 0.0, 128};
  // Channel 1 sends another signal from exchange ThenFrom on (1: the first).
  std::optional<SignalSpec> ch1Then;
  long ch1ThenFrom = 0;
  std::uint8_t timebase = 13;  // 1 ms/div
  bool digital = true;
  std::optional<PaceSpec> pace;
  FaultSpec fault;
  std::optional<long> faultCount;  // faulty exchanges; unset: all of them
  std::string logPath;
  std::string writeFile;
  std::uint64_t seed = 1;
  // The vertical setting of each channel (volts per division) and the codes a
  // division spans: what turns a signal's levels in volts into sample units.
  std::array<double, 2> voltsPerDiv{1.0, 1.0};
  double codesPerDiv = 25.0;
  bool help = false;
};

// Parses the arguments after the program name. On a bad argument returns
// nothing and, when `error` is given, a message that names the argument.
std::optional<SimOptions> ParseSimArgs(const std::vector<std::string>& args,
                                       std::string* error = nullptr);

// The 2048 samples that channel 1 or 2 delivers with these options in the
// given record (0: the first exchange, 1: the second, ...), levels in volts
// at the channel's volts/div. The two channels
// and every record draw noise from streams of their own of the seed, so the
// noise differs from record to record while a seed repeats the whole run.
SampleRecord ChannelSamples(const SimOptions& options, int channel, std::uint64_t record = 0);

// The usage text printed by --help and after a bad argument.
const char* SimUsage();

}  // namespace kalvaro::sim

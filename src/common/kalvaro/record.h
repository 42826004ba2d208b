// One record as the oscilloscope sends it or a waveform file holds it: the
// channels present and their samples, the timebase they were taken with (held
// here once) and where they came from. The window, kalvaro-export and
// kalvaro-capture hand this one value to the analysis.
#pragma once

#include <array>
#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "kalvaro/types.h"

namespace kalvaro {

// The frequency of one bin of the 512-point transform for a timebase code
// (only its low 5 bits are used): the sample spacing is T/200 of the time per
// division T (50, 100, 200 ns times a power of ten), and each of the 512 points
// takes 4 samples.
inline double BinWidthForCode(std::uint8_t timebaseCode) {
  const int code = timebaseCode & 31;
  const int k = code / 3;
  const int r = code % 3;
  double t = 1.0;
  for (int i = 0; i < k; ++i) t *= 10.0;
  t *= r == 0 ? 50.0 : r == 1 ? 100.0 : 200.0;  // nanoseconds per division
  // Kept in this order of operations: the exact rounding of the result
  // (1953124.9999999998 for code 0) follows from it.
  const double dt = t / 200 * 4 / 1000000000;
  return 1 / (512 * dt);
}

// The channel modes, in the order of the window's mode group ("CH 1", "CH 2",
// "CH1 u 2", "CH1 - 2"), of kalvaro-capture's --mode and of the analysis.
enum class ChannelMode { Ch1 = 0, Ch2 = 1, Both = 2, Difference = 3 };

// The channels analysed and drawn: CH1, CH2 and CH1 - 2.
enum class AnalysedChannel { Ch1 = 0, Ch2 = 1, Difference = 2 };
inline constexpr std::array<AnalysedChannel, 3> AllAnalysedChannels{
    AnalysedChannel::Ch1, AnalysedChannel::Ch2, AnalysedChannel::Difference};

// A channel's name in the CSV files and the references: "ch1", "ch2", "ch1-ch2".
inline constexpr const char* ChannelName(AnalysedChannel channel) {
  return channel == AnalysedChannel::Ch1   ? "ch1"
         : channel == AnalysedChannel::Ch2 ? "ch2"
                                           : "ch1-ch2";
}

// The exchange's channel argument of a mode: 1, 2 or 3 (both).
inline constexpr int FetchedChannels(ChannelMode mode) {
  return mode == ChannelMode::Ch1 ? 1 : mode == ChannelMode::Ch2 ? 2 : 3;
}
// Whether a mode analyses a channel.
inline constexpr bool ModeAnalyses(ChannelMode mode, AnalysedChannel channel) {
  switch (channel) {
    case AnalysedChannel::Ch1:
      return mode == ChannelMode::Ch1 || mode == ChannelMode::Both ||
             mode == ChannelMode::Difference;
    case AnalysedChannel::Ch2:
      return mode != ChannelMode::Ch1;
    case AnalysedChannel::Difference:
      return mode == ChannelMode::Difference;
  }
  return false;
}

// The channel a mode shows first: CH2 in "CH 2", CH1 otherwise.
inline constexpr AnalysedChannel FirstChannel(ChannelMode mode) {
  return mode == ChannelMode::Ch2 ? AnalysedChannel::Ch2 : AnalysedChannel::Ch1;
}

// The channels a mode draws, in their order: "CH1 u 2" draws channel 2 over
// channel 1, "CH1 - 2" the difference alone.
inline std::vector<AnalysedChannel> ChannelsDrawnBy(ChannelMode mode) {
  switch (mode) {
    case ChannelMode::Ch1:
      return {AnalysedChannel::Ch1};
    case ChannelMode::Ch2:
      return {AnalysedChannel::Ch2};
    case ChannelMode::Both:
      return {AnalysedChannel::Ch1, AnalysedChannel::Ch2};
    case ChannelMode::Difference:
      return {AnalysedChannel::Difference};
  }
  return {};
}

// Where a record came from.
struct RecordSource {
  enum class Kind { None, Oscilloscope, File };
  Kind From = Kind::None;
  // The port's device for the oscilloscope, the file's path for a file.
  std::string Name;
  // When it came in.
  std::chrono::system_clock::time_point At{};
};

struct SampleRecord {
  // The channels present; a channel not present holds zeros.
  bool Has1 = false;
  bool Has2 = false;
  SampleBlock Samples1{};
  SampleBlock Samples2{};
  // The timebase code the samples were taken with (status byte 3, or the
  // file's first byte); the bin width follows from it.
  std::uint8_t TimebaseCode = 0;
  RecordSource Source;

  double BinWidth() const { return BinWidthForCode(TimebaseCode); }
  bool Has(int channel) const { return channel == 1 ? Has1 : Has2; }
  const SampleBlock& Samples(int channel) const { return channel == 1 ? Samples1 : Samples2; }
  // The samples of CH1 or CH2 (CH1 - 2 has none of its own: channel 1's).
  const SampleBlock& Samples(AnalysedChannel channel) const {
    return channel == AnalysedChannel::Ch2 ? Samples2 : Samples1;
  }
  bool Empty() const { return !Has1 && !Has2; }
};

}  // namespace kalvaro

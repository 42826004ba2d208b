// The test signals the simulated oscilloscope records: their description on the
// command line and the 2048 samples of one stored waveform.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>

#include "kalvaro/types.h"

namespace kalvaro::sim {

enum class Waveform { Sine, Square, Triangle, Noise, TwoTone, Const };

// One channel's input. Amplitudes and offsets are in sample units around the
// mid-scale value 128, or in volts where marked (see InCodes); `value` is used
// by Const only.
struct SignalSpec {
  Waveform shape = Waveform::Sine;
  double frequency = 1000.0;  // Hz; the first tone of TwoTone
  double frequency2 = 0.0;    // Hz; the second tone of TwoTone
  double amplitude = 100.0;   // peak
  double offset = 0.0;
  int value = 128;
  // Sine only: the 2nd..10th harmonics, amplitude relative to the fundamental
  // (0: absent), in phase with it at t = 0.
  std::array<double, 9> harmonics{};
  double noiseRms = 0.0;  // Gaussian noise added before rounding, in sample units; not Const
  // Given in volts: amplitude, offset, noiseRms.
  bool amplitudeVolts = false;
  bool offsetVolts = false;
  bool noiseVolts = false;
  friend bool operator==(const SignalSpec&, const SignalSpec&) = default;
};

using SampleRecord = std::array<std::uint8_t, SampleCount>;

// sine:FREQ[:AMP[:OFFSET]] | square:FREQ[:AMP[:OFFSET]] | triangle:FREQ[:AMP[:OFFSET]]
// | noise[:AMP[:OFFSET]] | twotone:F1:F2[:AMP[:OFFSET]] | const:VALUE,
// followed by options ",hN=DBC" (sine only: harmonic N = 2..10 at DBC -200..0 dB
// relative to the fundamental) and ",noise=RMS" (not const: Gaussian noise of
// RMS 0..100 sample units).
// Frequencies >= 0, AMP 0..255 (default 100), OFFSET -255..255 (default 0),
// VALUE 0..255. AMP, OFFSET and RMS may instead be volts at the input, a number
// with "V", "mV" or "uV" after it ("0.1V", "-20mV"; magnitude up to 1000 V).
// Returns nothing for any other text.
std::optional<SignalSpec> ParseSignal(std::string_view text);

// The signal with its levels in volts turned into sample units at
// `codesPerVolt` (the oscilloscope's codes per division over its volts per
// division).
SignalSpec InCodes(const SignalSpec& signal, double codesPerVolt);

// Time per division in seconds of a timebase code: 50 ns, 100 ns, 200 ns,
// 500 ns, 1 us ... 1000 s for codes 0..31. Only the low five bits count.
double TimePerDivision(int timebaseCode);

// The stored waveform (levels in sample units): sample t is the signal at t * T / 200 seconds (T from
// the timebase code), rounded and clipped to 0..255. Noise (the waveform and
// the added noise) draws on `seed`,
// so equal arguments always give equal samples.
SampleRecord GenerateSamples(const SignalSpec& signal, int timebaseCode, std::uint64_t seed);

// A small deterministic generator (SplitMix64) for noise and garbage bytes;
// its output does not depend on the standard library's implementation.
class SimRandom {
 public:
  explicit SimRandom(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next();
  double Uniform() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }  // [0, 1)

 private:
  std::uint64_t state_;
};

}  // namespace kalvaro::sim

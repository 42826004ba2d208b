/*
 * Parses a textual signal description and synthesises a record of 8-bit samples from it.
 * ParseSignal splits at commas, lets ParseShape read the first part and applies the remaining
 * parts as options to the same SignalSpec. Levels given in volts are only flagged while parsing;
 * InCodes must convert them before GenerateSamples, which treats all levels as sample units. Time
 * is kept in whole nanoseconds and randomness comes from a locally seeded generator, so the same
 * arguments give the same record.
 */
#include "sim_signal.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <numbers>
#include <string>
#include <vector>

namespace kalvaro::sim {
namespace {

// Empty fields are kept, so "sine::50" gives three fields and fails later as a bad frequency.
// There is always at least one field, even for empty text, which lets ParseShape read f[0] without
// a check.
std::vector<std::string_view> SplitFields(std::string_view text) {
  std::vector<std::string_view> fields;
  std::size_t start = 0;
  while (true) {
    const std::size_t colon = text.find(':', start);
    fields.push_back(text.substr(start, colon - start));
    if (colon == std::string_view::npos) break;
    start = colon + 1;
  }
  return fields;
}

// The whole text must be a finite number within lo..hi. The explicit isfinite test is needed
// because from_chars accepts "nan", and NaN would pass both range comparisons.
std::optional<double> ParseNumber(std::string_view text, double lo, double hi) {
  double value = 0.0;
  const char* end = text.data() + text.size();
  const auto [ptr, ec] = std::from_chars(text.data(), end, value);
  if (text.empty() || ec != std::errc() || ptr != end || !std::isfinite(value) || value < lo ||
      value > hi) {
    return std::nullopt;
  }
  return value;
}

constexpr double MaxVolts = 1000.0;

// A level in sample units (lo..hi) or, with "V", "mV" or "uV" after the number,
// in volts; `volts` says which.
std::optional<double> ParseLevel(std::string_view text, double lo, double hi, bool& volts) {
  static constexpr struct {
    std::string_view suffix;
    double per;  // of the unit in a volt
  } Units[] = {{"mV", 1e3}, {"uV", 1e6}, {"V", 1.0}};
  // "V" comes last because "100mV" ends in "V" too; tried first, it would leave "100m" and fail.
  for (const auto& unit : Units) {
    if (!text.ends_with(unit.suffix)) continue;
    // The limit is scaled to the unit, so 1000 V may also be written as 1000000mV. The lower limit
    // follows the sign of `lo`: offsets may be negative, amplitudes and noise may not.
    const double limit = MaxVolts * unit.per;
    const auto value = ParseNumber(text.substr(0, text.size() - unit.suffix.size()),
                                   lo < 0 ? -limit : 0.0, limit);
    if (!value) return std::nullopt;
    volts = true;
    // "100mV" gives 100 / 1000 = 0.1 V.
    return *value / unit.per;
  }
  volts = false;
  return ParseNumber(text, lo, hi);
}

// Reads the optional trailing AMP and OFFSET fields starting at `first`.
bool ParseLevels(const std::vector<std::string_view>& f, std::size_t first, SignalSpec& s) {
  // More than two trailing fields are an error; missing ones leave the values already in `s`.
  if (f.size() > first + 2) return false;
  if (f.size() > first) {
    const auto amp = ParseLevel(f[first], 0.0, 255.0, s.amplitudeVolts);
    if (!amp) return false;
    s.amplitude = *amp;
  }
  if (f.size() > first + 1) {
    const auto offset = ParseLevel(f[first + 1], -255.0, 255.0, s.offsetVolts);
    if (!offset) return false;
    s.offset = *offset;
  }
  return true;
}

constexpr double MaxFrequency = 1e12;

// Time per division in whole nanoseconds, so that sample times and the
// phases of integer frequencies come out exact.
std::int64_t TimePerDivisionNs(int timebaseCode) {
  // Only the low five bits count. Code 13 picks Steps[1] = 100 and multiplies by ten 13 / 3 = 4
  // times, giving 1,000,000 ns or 1 ms. The largest result, for code 29, is 200 * 10^9 ns, while
  // code 31 reaches 100 * 10^10 ns, and even 2047 times that fits in 64 bits.
  const int code = timebaseCode & 31;
  static constexpr std::int64_t Steps[3] = {50, 100, 200};
  std::int64_t t = Steps[code % 3];
  for (int k = 0; k < code / 3; ++k) t *= 10;
  return t;
}

// Periods of `frequency` that have passed at sample t, which lies at
// t * T / 200 = (t * T_ns) / 2e11 seconds; the product is formed before the
// division so that whole and half periods come out exact.
double Cycles(double frequency, std::size_t t, std::int64_t tpdNs) {
  // For 1000 Hz at 1 ms per division, sample 100 gives 1000 * 1e8 / 2e11 = 0.5, exactly half a
  // period.
  return frequency * static_cast<double>(static_cast<std::int64_t>(t) * tpdNs) / 2e11;
}

double Fraction(double x) {
  return x - std::floor(x);
}

// The waveform shapes of peak 1, as functions of the periods passed.
double Square(double cycles) {
  return Fraction(cycles) < 0.5 ? 1.0 : -1.0;
}

// Rises from 0 to 1 in the first quarter, falls to -1 by the third and returns to 0, so it starts
// in phase with the sine.
double Triangle(double cycles) {
  const double p = Fraction(cycles);
  if (p < 0.25) return 4.0 * p;
  if (p < 0.75) return 2.0 - 4.0 * p;
  return 4.0 * p - 4.0;
}

double Sine(double cycles) {
  return std::sin(2.0 * std::numbers::pi * cycles);
}

}  // namespace

namespace {

// Declared ahead because ParseSignal calls it before its definition; both unnamed namespaces are
// the same one.
std::optional<SignalSpec> ParseShape(std::string_view text);

// ",hN=DBC" and ",noise=RMS" after the shape.
bool ParseOption(std::string_view option, SignalSpec& s) {
  const std::size_t equals = option.find('=');
  if (equals == std::string_view::npos) return false;
  const std::string_view key = option.substr(0, equals);
  const std::string_view value = option.substr(equals + 1);
  if (key == "noise") {
    // A constant takes no noise, since GenerateSamples writes its value directly.
    if (s.shape == Waveform::Const) return false;
    const auto rms = ParseLevel(value, 0.0, 100.0, s.noiseVolts);
    if (!rms) return false;
    s.noiseRms = *rms;
    return true;
  }
  if (s.shape != Waveform::Sine || key.size() < 2 || key[0] != 'h') return false;
  const auto n = ParseNumber(key.substr(1), 2.0, 10.0);
  const auto dbc = ParseNumber(value, -200.0, 0.0);
  // The number is parsed as a double, so "h2.5" has to be refused here.
  if (!n || *n != std::floor(*n) || !dbc) return false;
  // A level of -40 dBc becomes the factor 10^-2 = 0.01, and harmonic 2 is stored at index 0. Even
  // -200 dBc stays above zero, which GenerateSamples takes as "not set".
  s.harmonics[static_cast<std::size_t>(*n) - 2] = std::pow(10.0, *dbc / 20.0);
  return true;
}

}  // namespace

std::optional<SignalSpec> ParseSignal(std::string_view text) {
  const std::size_t comma = text.find(',');
  auto s = ParseShape(text.substr(0, comma));
  if (!s) return std::nullopt;
  // `start` is the comma before the next option. After the last option `next` is npos and substr
  // stops at the end of the text. A trailing comma yields an empty option, which ParseOption
  // refuses.
  std::size_t start = comma;
  while (start != std::string_view::npos) {
    const std::size_t next = text.find(',', start + 1);
    if (!ParseOption(text.substr(start + 1, next - start - 1), *s)) return std::nullopt;
    start = next;
  }
  return s;
}

namespace {

std::optional<SignalSpec> ParseShape(std::string_view text) {
  const std::vector<std::string_view> f = SplitFields(text);
  SignalSpec s;
  const std::string_view name = f[0];
  if (name == "const") {
    if (f.size() != 2) return std::nullopt;
    const auto v = ParseNumber(f[1], 0.0, 255.0);
    if (!v || *v != std::floor(*v)) return std::nullopt;
    s.shape = Waveform::Const;
    s.value = static_cast<int>(*v);
    return s;
  }
  if (name == "noise") {
    s.shape = Waveform::Noise;
    s.frequency = 0.0;
    if (!ParseLevels(f, 1, s)) return std::nullopt;
    return s;
  }
  // Index of the first level field: one frequency precedes the levels, or two for twotone.
  std::size_t levels = 2;
  if (name == "sine") {
    s.shape = Waveform::Sine;
  } else if (name == "square") {
    s.shape = Waveform::Square;
  } else if (name == "triangle") {
    s.shape = Waveform::Triangle;
  } else if (name == "twotone") {
    s.shape = Waveform::TwoTone;
    levels = 3;
  } else {
    return std::nullopt;
  }
  if (f.size() < levels) return std::nullopt;
  const auto f1 = ParseNumber(f[1], 0.0, MaxFrequency);
  if (!f1) return std::nullopt;
  s.frequency = *f1;
  if (s.shape == Waveform::TwoTone) {
    const auto f2 = ParseNumber(f[2], 0.0, MaxFrequency);
    if (!f2) return std::nullopt;
    s.frequency2 = *f2;
  }
  if (!ParseLevels(f, levels, s)) return std::nullopt;
  return s;
}

}  // namespace

SignalSpec InCodes(const SignalSpec& signal, double codesPerVolt) {
  SignalSpec s = signal;
  if (s.amplitudeVolts) s.amplitude *= codesPerVolt;
  if (s.offsetVolts) s.offset *= codesPerVolt;
  if (s.noiseVolts) s.noiseRms *= codesPerVolt;
  // Clearing the flags marks the levels as sample units, so a second conversion changes nothing.
  s.amplitudeVolts = s.offsetVolts = s.noiseVolts = false;
  return s;
}

double TimePerDivision(int timebaseCode) {
  return static_cast<double>(TimePerDivisionNs(timebaseCode)) * 1e-9;
}

SampleRecord GenerateSamples(const SignalSpec& signal, int timebaseCode, std::uint64_t seed) {
  SampleRecord samples{};
  const std::int64_t tpd = TimePerDivisionNs(timebaseCode);
  SimRandom random(seed);
  for (std::size_t t = 0; t < samples.size(); ++t) {
    double shape = 0.0;
    switch (signal.shape) {
      case Waveform::Const:
        samples[t] = static_cast<std::uint8_t>(signal.value);
        // Continues the sample loop, skipping the noise and scaling below.
        continue;
      case Waveform::Sine:
        shape = Sine(Cycles(signal.frequency, t, tpd));
        for (std::size_t h = 0; h < signal.harmonics.size(); ++h)
          if (signal.harmonics[h] != 0.0)
            shape += signal.harmonics[h] * Sine(Cycles(signal.frequency * double(h + 2), t, tpd));
        break;
      case Waveform::Square:
        shape = Square(Cycles(signal.frequency, t, tpd));
        break;
      case Waveform::Triangle:
        shape = Triangle(Cycles(signal.frequency, t, tpd));
        break;
      case Waveform::Noise:
        shape = 2.0 * random.Uniform() - 1.0;
        break;
      case Waveform::TwoTone:
        // Halving the sum keeps the combined peak within 1, so the amplitude means the same as for
        // the other shapes.
        shape = 0.5 *
                (Sine(Cycles(signal.frequency, t, tpd)) + Sine(Cycles(signal.frequency2, t, tpd)));
        break;
    }
    double noise = 0.0;
    // Without noise nothing is drawn. Otherwise two numbers are drawn in separate statements,
    // which fixes their order and keeps a seed repeatable.
    if (signal.noiseRms > 0.0) {
      // Box-Muller; 1 - Uniform() lies in (0, 1], so the logarithm is finite.
      const double r = std::sqrt(-2.0 * std::log(1.0 - random.Uniform()));
      noise = signal.noiseRms * r * std::cos(2.0 * std::numbers::pi * random.Uniform());
    }
    const double level = std::round(128.0 + signal.offset + signal.amplitude * shape + noise);
    // Clamping must come before the cast, because converting an out-of-range double to uint8_t is
    // undefined.
    samples[t] = static_cast<std::uint8_t>(std::clamp(level, 0.0, 255.0));
  }
  return samples;
}

// The splitmix64 generator: the state advances by an odd constant modulo 2^64, so it visits every
// value before repeating, and the shifts and multiplications scramble a copy. Neighbouring seeds
// therefore give unrelated-looking output.
std::uint64_t SimRandom::Next() {
  std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

}  // namespace kalvaro::sim

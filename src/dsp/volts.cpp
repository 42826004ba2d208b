/*
 * Turns sample codes and spectrum magnitudes into volts and dB levels, formats them as text,
 * derives codes per division from a known signal, and reads the command-line options for the
 * vertical settings. Magnitudes are fractions of a full-scale sine: PeakVolts scales them by
 * VoltsPerCode, Vrms builds on that, and the dB units are Dbfs plus a constant from DbOffset.
 * Calibrate measures a record through KnownSignalCodes and reports the result without changing the
 * settings. Options are gathered into VerticalArgs one at a time and joined by VerticalOf once
 * they have been read.
 */
#include "dsp/volts.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "dsp/measurements.h"
#include "dsp/number_format.h"
#include "dsp/sound_spectrum.h"

namespace kalvaro {
namespace {

// Up to six significant digits, no trailing zeros: "0.05", "25", "10"; "."
// whatever the locale, as the exports need it.
std::string Plain(double value) {
  return SignificantText(value, 6);
}

// Marks the English texts that Words may put in another language, for the
// tool that collects them (lupdate, told that it reads as QT_TRANSLATE_NOOP).
#define KALVARO_WORDS(context, text) text

// `english` in the language of `words`, with `value` put in for %1.
std::string Say(const Words& words, const char* english, const std::string& value = {}) {
  // Without a translator the English text is used. One %1 is replaced, and a text without %1 drops
  // the value.
  std::string text = words ? words(english) : std::string(english);
  if (const std::size_t at = text.find("%1"); at != std::string::npos) text.replace(at, 2, value);
  return text;
}

}  // namespace

// The tolerance is relative, 0.1 %: 0.05001 finds the 0.05 step, 0.051 finds none. Zero and NaN
// match nothing either.
std::optional<int> VoltsPerDivStep(double voltsPerDiv) {
  for (std::size_t i = 0; i < VoltsPerDivSteps.size(); ++i)
    if (std::fabs(voltsPerDiv / VoltsPerDivSteps[i] - 1) < 1e-3) return static_cast<int>(i);
  return std::nullopt;
}

double VerticalSettings::CodesPerDiv() const {
  return Calibrated() ? StepCodesPerDiv[Step] : DefaultCodesPerDiv;
}

std::string VoltsPerDivText(double voltsPerDiv) {
  // 0.05 gives "50 mV", 1 gives "1 V".
  return voltsPerDiv < 1 ? Plain(voltsPerDiv * 1000) + " mV" : Plain(voltsPerDiv) + " V";
}

std::string ProbeText(double probe) {
  return "x" + Plain(probe);
}

// Accepts "10", "x10", "10X" and spaces around them. One x is removed, in front or else behind, so
// "x10x" fails, as does "x 10", because from_chars skips no spaces.
std::optional<double> ParseProbe(std::string_view text) {
  while (!text.empty() && text.front() == ' ') text.remove_prefix(1);
  while (!text.empty() && text.back() == ' ') text.remove_suffix(1);
  if (!text.empty() && (text.front() == 'x' || text.front() == 'X')) {
    text.remove_prefix(1);
  } else if (!text.empty() && (text.back() == 'x' || text.back() == 'X')) {
    text.remove_suffix(1);
  }
  double value = 0;
  const char* end = text.data() + text.size();
  const auto r = std::from_chars(text.data(), end, value);
  // from_chars also reads "nan" and "inf": the negated comparison rejects the first, isfinite the
  // second. Requiring r.ptr to reach the end refuses trailing text such as "10k".
  if (text.empty() || r.ec != std::errc() || r.ptr != end || !(value > 0) || !std::isfinite(value)) {
    return std::nullopt;
  }
  return value;
}

// Gives for example "50 mV/div, probe x10, 25 codes/div (calibrated), DC".
std::string VerticalText(const VerticalSettings& v) {
  std::string text = VoltsPerDivText(v.VoltsPerDiv()) + "/div";
  text += ", probe " + ProbeText(v.Probe);
  text += ", " + Plain(v.CodesPerDiv()) + " codes/div";
  text += v.Calibrated() ? " (calibrated)" : " (default)";
  text += v.Couple == Coupling::Dc ? ", DC" : ", AC";
  return text;
}

double PeakVolts(double magnitude, const VerticalSettings& v) {
  return magnitude * FullScaleAmplitude * v.VoltsPerCode();
}

// The square root of 2 is the ratio of peak to RMS for a sine.
double Vrms(double magnitude, const VerticalSettings& v) {
  return PeakVolts(magnitude, v) / std::sqrt(2.0);
}

// Takes a mean in raw codes, not a magnitude; the screen centre counts as 0 V, so the result is
// signed.
double DcVolts(double meanCodes, const VerticalSettings& v) {
  return (meanCodes - ScreenCentreCode) * v.VoltsPerCode();
}

// Indexed by the enum's value, like UnitName and UnitSymbol: a change to LevelUnit has to be made
// at the same place in the three tables.
const char* UnitCaption(LevelUnit unit) {
  static constexpr const char* Captions[] = {"dBFS", "dBV", "dBu", "dBm into 50 ohm", "V"};
  return Captions[static_cast<int>(unit)];
}

const char* UnitName(LevelUnit unit) {
  static constexpr const char* Names[] = {"dbfs", "dbv", "dbu", "dbm", "v"};
  return Names[static_cast<int>(unit)];
}

const char* UnitSymbol(LevelUnit unit) {
  static constexpr const char* Symbols[] = {"dBFS", "dBV", "dBu", "dBm", "V"};
  return Symbols[static_cast<int>(unit)];
}

// Compares with UnitName, so reading and writing a name agree. Case counts: "dBV" is not found.
std::optional<LevelUnit> UnitByName(std::string_view name) {
  for (LevelUnit unit : AllLevelUnits)
    if (name == UnitName(unit)) return unit;
  return std::nullopt;
}

// About 2.22 dB: 0 dBV reads 2.22 dBu, since the dBu reference voltage is the smaller one.
double DbuOverDbv() {
  return -10 * std::log10(0.6);  // 0.7746 V = sqrt(600 ohm x 1 mW)
}

// About 13.01 dB: 1 V RMS into 50 ohm is 20 mW.
double Dbm50OverDbv() {
  return -10 * std::log10(50 * 1e-3);  // P = Vrms^2 / 50 ohm, re 1 mW
}

// A change of voltage scale is a constant in dB, so one offset serves every magnitude. Volts would
// fall to the default and get the dBV offset; LevelOf and MagnitudeOf deal with that unit before
// calling.
double DbOffset(LevelUnit unit, const VerticalSettings& v) {
  if (unit == LevelUnit::Dbfs) return 0;
  // dBV of a magnitude of 1.
  const double dbv = 20 * std::log10(Vrms(1.0, v));
  switch (unit) {
    case LevelUnit::Dbu:
      return dbv + DbuOverDbv();
    case LevelUnit::Dbm50:
      return dbv + Dbm50OverDbv();
    default:
      return dbv;
  }
}

double LevelOf(LevelUnit unit, double magnitude, const VerticalSettings& v) {
  if (unit == LevelUnit::Volts) return Vrms(magnitude, v);
  return Dbfs(magnitude) + DbOffset(unit, v);
}

// The inverse of LevelOf: -20 dBFS gives 0.1. The floor in Dbfs is not undone: a magnitude of 0
// reads -200 dBFS, which comes back as 1e-10.
double MagnitudeOf(LevelUnit unit, double level, const VerticalSettings& v) {
  if (unit == LevelUnit::Volts) return level / Vrms(1.0, v);
  return std::pow(10.0, (level - DbOffset(unit, v)) / 20);
}

std::string FormatVolts(double volts, int digits, std::string_view separator) {
  static constexpr const char* Symbols[] = {"nV", "µV", "mV", "V", "kV"};
  char buffer[64];
  // The decade after rounding to the digits shown: 999.96 mV reads 1.00 V.
  std::snprintf(buffer, sizeof buffer, "%.*e", digits - 1, std::fabs(volts));
  const int decade = volts == 0 ? 0 : std::atoi(std::strchr(buffer, 'e') + 1);
  // Integer division truncates towards zero, so negative decades are rounded down by hand: -1 and
  // -3 give group -1 (mV), -4 gives -2 (µV). The clamp keeps the index within Symbols.
  const int group = std::clamp(decade >= 0 ? decade / 3 : -((2 - decade) / 3), -3, 1);
  const int whole = decade - 3 * group + 1;  // digits before the point; under 1 only below 1 nV
  // With 3 digits, 0.0123 V has decade -2, group -1 and 2 whole digits, which leaves 1 decimal:
  // 12.3 mV.
  return FixedText(volts / std::pow(1000.0, group), std::max(0, digits - whole), Symbols[group + 3],
                   separator);
}

std::string LevelText(LevelUnit unit, double magnitude, const VerticalSettings& v,
                      std::string_view separator) {
  std::string text = unit == LevelUnit::Volts
                         ? FormatVolts(Vrms(magnitude, v), 3, separator)
                         : FixedText(LevelOf(unit, magnitude, v), 2, UnitSymbol(unit), separator);
  if (Uncalibrated(unit, v)) text += std::string(" ") + UncalMark;
  return text;
}

std::string DeltaText(LevelUnit unit, double fromMagnitude, double toMagnitude,
                      const VerticalSettings& v, std::string_view separator) {
  if (unit == LevelUnit::Volts) {
    const double delta = Vrms(toMagnitude, v) - Vrms(fromMagnitude, v);
    // The value keeps its own minus sign through FormatVolts, so just the plus is added here.
    std::string text = (delta >= 0 ? "+" : "") + FormatVolts(delta, 3, separator);
    if (Uncalibrated(unit, v)) text += std::string(" ") + UncalMark;
    return text;
  }
  // A difference of dB levels is the same in every dB unit.
  return FixedText(Dbfs(toMagnitude) - Dbfs(fromMagnitude), 2, "dB", separator);
}

// The magnitude is a peak amplitude, so its power is m^2 / 2, spread over NoiseBandwidth bins of
// binHz. With 1.5 bins of 100 Hz, 0.01 gives 0.01 / sqrt(300), about 0.00058 per root hertz.
double BinNoiseDensity(double magnitude, WindowKind window, double binHz) {
  return magnitude / std::sqrt(2 * InfoOf(window).NoiseBandwidth * binHz);
}

// Spreads the power evenly over the 1024 bin widths from DC to Nyquist. To compare with
// BinNoiseDensity, bandPower has to be a mean square in units of full scale.
double BandNoiseDensity(double bandPower, double binHz) {
  return std::sqrt(bandPower / ((SoundPoints / 2) * binHz));
}

// No division by sqrt(2) as in Vrms: BinNoiseDensity has already made the density an RMS value.
double DensityVolts(double density, const VerticalSettings& v) {
  return density * FullScaleAmplitude * v.VoltsPerCode();
}

std::string DensityText(double density, const VerticalSettings& v, std::string_view separator) {
  std::string text = FormatVolts(DensityVolts(density, v), 3, separator) + "/√Hz";
  if (!v.Calibrated()) text += std::string(" ") + UncalMark;
  return text;
}

// Returns codes peak to peak, or 0 where a square wave shows no two levels; Calibrate turns 0 into
// a reason.
double KnownSignalCodes(const SampleBlock& record, KnownShape shape) {
  if (shape == KnownShape::Sine) {
    // The fundamental under the flat-top window, whose level holds wherever the
    // tone falls between bins.
    auto analyser = std::make_unique<SoundAnalyser>();
    auto spectrum = std::make_unique<SoundSpectrum>();
    analyser->Analyse(record, WindowKind::FlatTop, *spectrum);
    // Starting above the main lobe's width keeps slow drift near DC, which the window spreads over
    // the lowest bins, from being taken for the tone.
    const int first = InfoOf(WindowKind::FlatTop).MainLobeBins + 1;
    int peak = first;
    for (int k = first; k < SoundBins; ++k)
      if (spectrum->Magnitude[k] > spectrum->Magnitude[peak]) peak = k;
    // Twice the amplitude: a magnitude of 1.0 gives 255 codes.
    return 2 * RefinePeak(*spectrum, peak).Magnitude * FullScaleAmplitude;
  }
  // A square wave: the samples gather at two levels. Each level is the mean of
  // the samples near the median of its half, so the edges count for nothing.
  const auto begin = record.begin();
  const auto end = begin + SampleCount;
  const auto [lo, hi] = std::minmax_element(begin, end);
  const double span = *hi - *lo;
  if (span <= 0) return 0;
  const double middle = (*lo + *hi) / 2.0;
  std::vector<int> low, high;
  for (auto it = begin; it != end; ++it) (*it < middle ? low : high).push_back(*it);
  // A square wave spends a good share of its time at each level.
  constexpr std::size_t MinShare = SampleCount / 5;
  // A pulse that spends less than a fifth of the record at one level is refused. The check also
  // ensures that neither half is empty when its median is taken.
  if (low.size() < MinShare || high.size() < MinShare) return 0;
  const auto level = [span](std::vector<int>& samples) {
    std::nth_element(samples.begin(), samples.begin() + samples.size() / 2, samples.end());
    const double median = samples[samples.size() / 2];
    double sum = 0;
    int count = 0;
    // With levels 60 and 200 the span is 140 and the limit 35: an edge sample of 110 falls in the
    // low half but lies 50 from its median and is left out. The median itself passes, so count is
    // at least 1.
    for (int s : samples)
      if (std::fabs(s - median) <= span / 4) {
        sum += s;
        ++count;
      }
    return sum / count;
  };
  return level(high) - level(low);
}

// The checks run from the stated value to the record to the measured size, and the first to fail
// sets Reason and returns. Ok is set at the very end, so CodesPerDiv is to be used only when Ok
// holds.
Calibration Calibrate(const SampleBlock& record, KnownShape shape, KnownMeasure measure,
                      double volts, const VerticalSettings& v, const Words& words) {
  Calibration c;
  if (!(volts > 0) || !std::isfinite(volts)) {
    c.Reason = Say(words, KALVARO_WORDS("kalvaro::Volts",
                                        "the known value must be a positive number of volts"));
    return c;
  }
  // Checked before measuring, because a clipped signal reads too few codes and would give too
  // small a CodesPerDiv.
  if (TouchesRail(record)) {
    c.Reason = Say(words, KALVARO_WORDS("kalvaro::Volts", "the record touches 0 or 255 "
                                                          "(clipped): choose a larger volts/div"));
    return c;
  }
  c.CodesPeakToPeak = KnownSignalCodes(record, shape);
  if (c.CodesPeakToPeak <= 0) {
    c.Reason = shape == KnownShape::Sine
                   ? Say(words, KALVARO_WORDS("kalvaro::Volts", "the record holds no tone"))
                   : Say(words, KALVARO_WORDS("kalvaro::Volts",
                                              "the record shows no square wave (no two levels)"));
    return c;
  }
  // The message spells out the 20, so it has to change together with MinCalibrationCodes.
  if (c.CodesPeakToPeak < MinCalibrationCodes) {
    c.Reason = Say(words,
                   KALVARO_WORDS("kalvaro::Volts", "the signal spans %1 codes peak to peak, under "
                                                   "the 20 needed: choose a smaller volts/div"),
                   FixedText(c.CodesPeakToPeak, 1));
    return c;
  }
  // Peak to peak of the stated value: a sine's is 2 sqrt(2) times its RMS, a
  // symmetric square wave's twice.
  const double factor = shape == KnownShape::Sine ? 2 * std::sqrt(2.0) : 2.0;
  // A sine of 1 V RMS is 2.828 V peak to peak, 0.2828 V behind a x10 probe. If it spans 141.4
  // codes at 0.05 V/div, the result is 141.4 / 0.2828 * 0.05 = 25 codes/div.
  const double peakToPeak = measure == KnownMeasure::PeakToPeak ? volts : volts * factor;
  // Codes over volts at the oscilloscope's input, times its volts/div.
  c.CodesPerDiv = c.CodesPeakToPeak / (peakToPeak / v.Probe) * v.VoltsPerDiv();
  c.Ok = true;
  return c;
}

namespace {

// "V" for both channels or "N=V[,N=V]" (N 1 or 2): each value read by `parse`.
template <class Parse>
bool ParsePerChannel(std::string_view text, Parse parse) {
  // `parse` gets the channel as index 0 or 1 and stores the value itself. When a later item fails,
  // the earlier ones are already stored.
  if (text.find('=') == std::string_view::npos) return parse(0, text) && parse(1, text);
  while (true) {
    const std::size_t comma = text.find(',');
    const std::string_view item = text.substr(0, comma);
    // Items may come in either order, one channel may be absent, and a repeated one overwrites.
    // The minimum of 3 characters demands a value and also refuses a trailing comma, which leaves
    // an empty item.
    if (item.size() < 3 || (item[0] != '1' && item[0] != '2') || item[1] != '=') return false;
    if (!parse(item[0] - '1', item.substr(2))) return false;
    if (comma == std::string_view::npos) return true;
    text = text.substr(comma + 1);
  }
}

std::optional<double> ParsePositive(std::string_view text) {
  double value = 0;
  const char* end = text.data() + text.size();
  const auto r = std::from_chars(text.data(), end, value);
  // The upper limit also refuses "inf", the negated comparison "nan".
  if (text.empty() || r.ec != std::errc() || r.ptr != end || !(value > 0) || value > 1e6) {
    return std::nullopt;
  }
  return value;
}

}  // namespace

bool IsVerticalOption(std::string_view name) {
  return name == "--vdiv" || name == "--probe" || name == "--codes-per-div" || name == "--unit";
}

// Expects a name that IsVerticalOption accepts: whatever is not one of the first three is treated
// as --unit. A missing value fails like a bad one, and `error` is written only on failure.
bool ParseVerticalOption(std::string_view name, const std::optional<std::string>& value,
                         VerticalArgs& args, std::string& error) {
  const std::string option(name);
  args.Given = true;
  if (name == "--vdiv") {
    const bool good = value && ParsePerChannel(*value, [&](int c, std::string_view t) {
      const auto volts = ParsePositive(t);
      const auto step = volts ? VoltsPerDivStep(*volts) : std::nullopt;
      if (step) args.Vertical[c].Step = *step;
      return step.has_value();
    });
    if (!good) {
      error = option + " needs volts/div from 0.001 to 20 in 1-2-5 steps, for both channels or "
                       "per channel: 0.05 or 1=0.05,2=0.2";
    }
    return good;
  }
  if (name == "--probe") {
    const bool good = value && ParsePerChannel(*value, [&](int c, std::string_view t) {
      const auto factor = ParseProbe(t);
      if (factor) args.Vertical[c].Probe = *factor;
      return factor.has_value();
    });
    if (!good) error = option + " needs a probe factor > 0: 10, or per channel 1=10,2=1";
    return good;
  }
  if (name == "--codes-per-div") {
    const bool good = value && ParsePerChannel(*value, [&](int c, std::string_view t) {
      args.CodesPerDiv[c] = ParsePositive(t);
      return args.CodesPerDiv[c].has_value();
    });
    if (!good) {
      error = option + " needs the sample codes per division > 0: 25, or per channel 1=25,2=24.6";
    }
    return good;
  }
  const auto unit = value ? UnitByName(*value) : std::nullopt;
  if (unit) {
    args.Unit = *unit;
  } else {
    error = option + " needs one of: dbfs, dbv, dbu, dbm, v";
  }
  return unit.has_value();
}

// Joined here rather than while parsing, so the order of the options does not matter:
// --codes-per-div 24.6 before --vdiv 0.2 still lands on the 0.2 V step. Other steps keep their
// values.
std::array<VerticalSettings, 2> VerticalOf(const VerticalArgs& args) {
  std::array<VerticalSettings, 2> v = args.Vertical;
  for (int c = 0; c < 2; ++c) {
    if (args.CodesPerDiv[c]) v[c].StepCodesPerDiv[v[c].Step] = *args.CodesPerDiv[c];
  }
  return v;
}

}  // namespace kalvaro

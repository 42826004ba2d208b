// Absolute levels: what the oscilloscope's vertical setting and the probe make of
// the sample codes. A channel's settings (volts/div, probe factor, codes per
// division, coupling) turn a magnitude of the sound analysis (units of the
// full-scale sine, FullScaleAmplitude counts of amplitude) into volts at the probe
// tip, and from there into Vrms, dBV, dBu or dBm into 50 ohm. The codes per
// division are assumed (DefaultCodesPerDiv) until a record of a known signal has
// measured them for that volts/div. Qt-free.
#pragma once

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "dsp/number_format.h"
#include "dsp/window_function.h"
#include "kalvaro/types.h"

namespace kalvaro {

// The oscilloscope's volts/div settings, 1 mV to 20 V in 1-2-5 steps.
inline constexpr std::array<double, 14> VoltsPerDivSteps{
    0.001, 0.002, 0.005, 0.01, 0.02, 0.05, 0.1, 0.2, 0.5, 1.0, 2.0, 5.0, 10.0, 20.0};
inline constexpr int DefaultVoltsPerDivStep = 9;  // 1 V/div
// The step of a volts/div value (to within 0.1 %), or nothing off the list.
std::optional<int> VoltsPerDivStep(double voltsPerDiv);

// Sample codes per screen division until measured: 8 divisions of 25 codes
// around the centre code.
inline constexpr double DefaultCodesPerDiv = 25.0;
inline constexpr double ScreenCentreCode = 128.0;

// With DC coupling the record's mean is a level at the input; with AC the
// oscilloscope has taken it away.
enum class Coupling { Dc, Ac };

struct VerticalSettings {
  int Step = DefaultVoltsPerDivStep;  // index into VoltsPerDivSteps
  double Probe = 1.0;                 // x1, x10, x100 or any factor > 0
  Coupling Couple = Coupling::Dc;
  // Codes per division measured (or stated) for each volts/div step; 0: none,
  // the default applies and levels in volts are uncalibrated.
  std::array<double, VoltsPerDivSteps.size()> StepCodesPerDiv{};

  double VoltsPerDiv() const { return VoltsPerDivSteps[Step]; }
  double CodesPerDiv() const;
  bool Calibrated() const { return StepCodesPerDiv[Step] > 0; }
  // Volts at the probe tip of one sample code.
  double VoltsPerCode() const { return VoltsPerDiv() * Probe / CodesPerDiv(); }
  friend bool operator==(const VerticalSettings&, const VerticalSettings&) = default;
};

// "50 mV", "1 V": a volts/div step as the oscilloscope's knob names it.
std::string VoltsPerDivText(double voltsPerDiv);
// "x10", "x2.5": a probe factor.
std::string ProbeText(double probe);
// A probe factor as typed: "x10", "10", "10x"; nothing unless a number > 0.
std::optional<double> ParseProbe(std::string_view text);

// "50 mV/div, probe x10, 25 codes/div (default), DC": the settings in one line,
// as export comments and the dialog's summary show them.
std::string VerticalText(const VerticalSettings& v);

// Peak volts at the probe tip of a magnitude (1: a sine of FullScaleAmplitude counts).
double PeakVolts(double magnitude, const VerticalSettings& v);
// The RMS value of a sine of that magnitude.
double Vrms(double magnitude, const VerticalSettings& v);
// A constant's level in volts, from a record mean in codes (ScreenCentreCode is 0 V).
double DcVolts(double meanCodes, const VerticalSettings& v);

// The units levels are shown in. dBFS needs no settings; the others are the RMS
// value of a sine of that magnitude: dBV re 1 V, dBu re 0.7746 V (1 mW into
// 600 ohm), dBm the power into 50 ohm re 1 mW, V the RMS volts themselves.
enum class LevelUnit { Dbfs, Dbv, Dbu, Dbm50, Volts };
inline constexpr std::array<LevelUnit, 5> AllLevelUnits{LevelUnit::Dbfs, LevelUnit::Dbv,
                                                       LevelUnit::Dbu, LevelUnit::Dbm50,
                                                       LevelUnit::Volts};
// Menu text: "dBFS", "dBV", "dBu", "dBm into 50 ohm", "V".
const char* UnitCaption(LevelUnit unit);
// Short name in texts and for command lines: "dbfs", "dbv", "dbu", "dbm", "v".
const char* UnitName(LevelUnit unit);
// The unit's symbol beside a number: "dBFS", "dBV", "dBu", "dBm", "V".
const char* UnitSymbol(LevelUnit unit);
std::optional<LevelUnit> UnitByName(std::string_view name);
inline bool IsDb(LevelUnit unit) {
  return unit != LevelUnit::Volts;
}

// dBu and dBm (50 ohm) over dBV: 20 log10(1 / sqrt(0.6)) and
// 10 log10(1 / (50 ohm x 1 mW)).
double DbuOverDbv();
double Dbm50OverDbv();

// What a dB unit adds to a dBFS level with these settings (0 for dBFS).
double DbOffset(LevelUnit unit, const VerticalSettings& v);
// A magnitude in the unit: dB for the dB units (floored as Dbfs is), Vrms for V.
double LevelOf(LevelUnit unit, double magnitude, const VerticalSettings& v);
// The magnitude a level in the unit stands for (LevelOf's inverse).
double MagnitudeOf(LevelUnit unit, double level, const VerticalSettings& v);
// Levels in volts from settings that were never calibrated say so.
inline bool Uncalibrated(LevelUnit unit, const VerticalSettings& v) {
  return unit != LevelUnit::Dbfs && !v.Calibrated();
}
inline constexpr const char* UncalMark = "uncal.";

// The texts of volts and levels below take the decimal separator they are
// given: "." (the default) in files and machine outputs, the plot's
// (DecimalSeparator, the locale's) on screen.
// "70.7 mV", "2.00 µV", "-3.16 V": volts with an SI prefix and `digits`
// significant digits.
std::string FormatVolts(double volts, int digits = 3,
                        std::string_view separator = CsvSeparator);
// A level in the unit: "-23.01 dBV" (dB to two decimals), "70.7 mV" (V);
// with " uncal." after it when the settings are default and the unit is not dBFS.
std::string LevelText(LevelUnit unit, double magnitude, const VerticalSettings& v,
                      std::string_view separator = CsvSeparator);
// A difference of two levels: "12.50 dB" for the dB units, "+3.54 mV" for V.
std::string DeltaText(LevelUnit unit, double fromMagnitude, double toMagnitude,
                      const VerticalSettings& v, std::string_view separator = CsvSeparator);

// Noise density in magnitude units per sqrt(Hz) of one bin of the sound analysis:
// its power (magnitude^2 / 2 over the window's noise bandwidth) over the bin's
// width in Hz.
double BinNoiseDensity(double magnitude, WindowKind window, double binHz);
// The density of noise of power `bandPower` (units of a full-scale sine's power
// 1/2) spread over the band from DC to Nyquist, 1024 bins of binHz.
double BandNoiseDensity(double bandPower, double binHz);
// A density in V/sqrt(Hz) at the probe tip; "2.00 µV/√Hz" as text.
double DensityVolts(double density, const VerticalSettings& v);
std::string DensityText(double density, const VerticalSettings& v,
                        std::string_view separator = CsvSeparator);

// Calibration from a record of a known signal: the user states its
// peak-to-peak or RMS value at the probe tip; the record gives its size in
// codes (a sine: twice the amplitude of its fundamental; a square wave: the
// distance of its two levels), and the settings' volts/div and probe turn that
// into codes per division.
enum class KnownShape { Sine, Square };
enum class KnownMeasure { PeakToPeak, Rms };
// A record under this many codes peak to peak is too small to calibrate on.
inline constexpr double MinCalibrationCodes = 20.0;

struct Calibration {
  bool Ok = false;
  std::string Reason;  // why not, when not Ok
  double CodesPeakToPeak = 0;
  double CodesPerDiv = 0;
};
// The record's own size in codes peak to peak as `shape` reads it (0 when it
// has none).
double KnownSignalCodes(const SampleBlock& record, KnownShape shape);
// Refused (Ok false, with the reason in the language of `words`) when the
// record touches 0 or 255, spans fewer than MinCalibrationCodes, shows no such
// signal, or the value is not a positive number of volts.
Calibration Calibrate(const SampleBlock& record, KnownShape shape, KnownMeasure measure,
                      double volts, const VerticalSettings& v,
                      const std::function<std::string(const char* english)>& words = {});

// The vertical options the command-line tools share: --vdiv V|N=V[,N=V],
// --probe F|N=F[,...], --codes-per-div C|N=C[,...] and --unit NAME. Codes per
// division stand for the volts/div given, whatever the order of the options.
struct VerticalArgs {
  std::array<VerticalSettings, 2> Vertical{};
  LevelUnit Unit = LevelUnit::Dbv;
  bool Given = false;  // any of the options: levels in volts are wanted
  std::array<std::optional<double>, 2> CodesPerDiv{};
};
// Whether `name` is one of those options.
bool IsVerticalOption(std::string_view name);
// Reads option `name` with its value (none when missing); false with the usage
// error in `error`.
bool ParseVerticalOption(std::string_view name, const std::optional<std::string>& value,
                         VerticalArgs& args, std::string& error);
// The settings of channel 1 and 2 with every option applied.
std::array<VerticalSettings, 2> VerticalOf(const VerticalArgs& args);

}  // namespace kalvaro

/*
 * Checks how spectrum magnitudes become volts and decibel units, how those levels and the vertical
 * settings are written, how a calibration is found, and how noise density is worked out. Simulated
 * signals are turned into 8-bit codes at a true gain, while the settings handed to the tested code
 * carry the gain it assumes. The two must agree for a level to come out right; in the calibration
 * test the true gain is what has to be found. Where numpy is the second witness, all cases go to
 * it in one run, keyed by case number, and a second loop compares the results.
 */
#include "dsp/volts.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "dsp/measurements.h"
#include "numpy_oracle.h"
#include "sim_signal.h"

namespace kalvaro {
namespace {

// Code 9: 50 us per division, 4 MHz sample rate, bins of 1953.125 Hz.
constexpr int kTimebase = 9;
double SampleRate() {
  return 200.0 / sim::TimePerDivision(kTimebase);
}
// 4 MHz over the 2048 points of a record.
double BinHz() {
  return SampleRate() / SoundPoints;
}

// A simulated record; levels in volts become codes at `codesPerVolt`.
SampleBlock Record(const std::string& signal, double codesPerVolt = 500,
                   std::uint64_t seed = 1) {
  // The level's unit decides what codesPerVolt does: "0.1V" at 500 gives 50 codes, the same record
  // as a plain "50" at 1.
  const auto parsed = sim::ParseSignal(signal);
  EXPECT_TRUE(parsed) << signal;
  const sim::SampleRecord r =
      sim::GenerateSamples(sim::InCodes(*parsed, codesPerVolt), kTimebase, seed);
  // Starts as zeros, so any part the record does not fill is defined.
  SampleBlock block{};
  std::copy(r.begin(), r.end(), block.begin());
  return block;
}

// Bin 50 gives 97656.25 Hz. A fractional bin puts the tone between two bins, where a window's
// scalloping shows.
std::string OnBin(double bin) {
  return std::to_string(bin * BinHz());
}

// The volts per division must be one of the known steps, since the lookup is dereferenced
// unchecked. A codesPerDiv of 0 stores nothing and leaves the settings on the default, which
// counts as uncalibrated.
VerticalSettings Vertical(double voltsPerDiv, double probe, double codesPerDiv = 0) {
  VerticalSettings v;
  v.Step = *VoltsPerDivStep(voltsPerDiv);
  v.Probe = probe;
  // Calibrations are kept per step, so the step has to be set before this line.
  if (codesPerDiv > 0) v.StepCodesPerDiv[v.Step] = codesPerDiv;
  return v;
}

// Only the points that the spectrum is made from, so that numpy sees the same samples.
std::vector<double> Samples(const SampleBlock& block) {
  return std::vector<double>(block.begin(), block.begin() + SoundPoints);
}

// A sine of known volts reads its RMS value in every unit: the figures a bench
// user checks by hand, and numpy's RMS of the same samples.
TEST(Volts, SineOfKnownVoltsReadsInEveryUnit) {
  struct Case {
    const char* name;
    std::string signal;   // volts at the oscilloscope's input
    double codesPerVolt;  // the true gain of the record
    VerticalSettings vertical;
    double trueVrms;  // at the probe tip
  };
  // For a level in volts, codesPerVolt must equal codes per division over volts per division, as
  // in 30 / 0.2 = 150. The first case in figures: 50 mV over 25 codes is 2 mV a code, 50 codes are
  // 0.1 V peak, and dividing by √2 gives 0.0707107 V. A probe multiplies the result by its factor.
  const Case cases[] = {
      {"50 codes at 50 mV/div", "sine:" + OnBin(50) + ":50", 1, Vertical(0.05, 1), 0.0707107},
      {"the same in volts", "sine:" + OnBin(50) + ":0.1V", 500, Vertical(0.05, 1), 0.0707107},
      {"probe x10", "sine:" + OnBin(50) + ":0.1V", 500, Vertical(0.05, 10), 0.707107},
      {"calibrated 30 codes/div at 0.2 V/div", "sine:" + OnBin(80) + ":0.5V", 150,
       Vertical(0.2, 1, 30), 0.353553},
      {"off the bin grid, 2 mV/div, probe x100", "sine:" + OnBin(33.4) + ":4mV", 12500,
       Vertical(0.002, 100), 0.282843},
  };
  numpy::Arrays inputs;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const std::string n = std::to_string(i);
    inputs[n + ".record"] = Samples(Record(cases[i].signal, cases[i].codesPerVolt));
    inputs[n + ".volts_per_code"] = {cases[i].vertical.VoltsPerCode()};
    inputs[n + ".sample_rate"] = {SampleRate()};
  }
  const auto numpy = numpy::Run(numpy::Script("volts_numpy.py"), inputs);
  auto analyser = std::make_unique<SoundAnalyser>();
  SoundSpectrum spectrum;
  Measurements m;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    SCOPED_TRACE(c.name);
    // The field names begin with a dot, so case 0 and ".dbv" make the key "0.dbv". The lambda
    // holds i by reference and is made anew for each case.
    const auto expected = [&](const char* field) { return numpy.at(std::to_string(i) + field)[0]; };
    // Built with the same arguments as the record sent to numpy, so both judge the same samples.
    // The flat top window loses at most 0.1 dB between bins, which suits the tone at bin 33.4.
    analyser->Analyse(Record(c.signal, c.codesPerVolt), WindowKind::FlatTop, spectrum);
    Measure(spectrum, BinHz(), false, m);
    ASSERT_TRUE(m.HasFundamental);
    // Turns the measured dBFS back into a linear magnitude, with 1 as full scale, which is what
    // the conversions take.
    const double magnitude = std::pow(10, m.Fundamental.Dbfs / 20);
    const VerticalSettings& v = c.vertical;

    const double dbv = LevelOf(LevelUnit::Dbv, magnitude, v);
    EXPECT_NEAR(Vrms(magnitude, v) / c.trueVrms, 1, 0.006);  // 0.05 dB
    EXPECT_NEAR(LevelOf(LevelUnit::Volts, magnitude, v), Vrms(magnitude, v), 1e-15);
    EXPECT_NEAR(dbv, 20 * std::log10(c.trueVrms), 0.05);
    // The offsets follow from the reference voltages: 0 dBu is 0.7746 V, and 0 dBm in 50 ohms is
    // 0.2236 V. So 70.7 mV reads -23.01 dBV, -20.79 dBu and -10.00 dBm.
    EXPECT_NEAR(LevelOf(LevelUnit::Dbu, magnitude, v), dbv + 2.218, 0.001);
    EXPECT_NEAR(LevelOf(LevelUnit::Dbm50, magnitude, v), dbv + 13.010, 0.001);
    EXPECT_NEAR(LevelOf(LevelUnit::Dbfs, magnitude, v), m.Fundamental.Dbfs, 1e-12);
    // The same against numpy's RMS of the samples (which holds the rounding
    // noise as well, under 0.01 dB here).
    EXPECT_NEAR(dbv, expected(".dbv"), 0.05);
    EXPECT_NEAR(LevelOf(LevelUnit::Dbu, magnitude, v), expected(".dbu"), 0.05);
    EXPECT_NEAR(LevelOf(LevelUnit::Dbm50, magnitude, v), expected(".dbm50"), 0.05);
    EXPECT_NEAR(Vrms(magnitude, v) / expected(".vrms"), 1, 0.006);
    // Back from every unit to the magnitude.
    for (LevelUnit unit : AllLevelUnits)
      EXPECT_NEAR(MagnitudeOf(unit, LevelOf(unit, magnitude, v), v) / magnitude, 1, 1e-12)
          << UnitName(unit);
  }
}

// Taking the difference of two offsets cancels each unit's own reference, so one expected figure
// serves all three units. Ten times the probe factor or the volts per division is 20 dB.
TEST(Volts, ProbeFactorAndVoltsPerDivScaleEveryDbUnitAlike) {
  const VerticalSettings x1 = Vertical(0.05, 1);
  for (LevelUnit unit : {LevelUnit::Dbv, LevelUnit::Dbu, LevelUnit::Dbm50}) {
    SCOPED_TRACE(UnitName(unit));
    EXPECT_NEAR(DbOffset(unit, Vertical(0.05, 10)) - DbOffset(unit, x1), 20, 1e-12);
    EXPECT_NEAR(DbOffset(unit, Vertical(0.5, 1)) - DbOffset(unit, x1), 20, 1e-12);
    // Twice the codes per division halves the volts each code stands for, hence -6.02 dB.
    EXPECT_NEAR(DbOffset(unit, Vertical(0.05, 1, 50)) - DbOffset(unit, x1), -6.0206, 1e-4);
  }
  // dBFS does not depend on volts, so its offset is exactly 0 even at the largest step with a x100
  // probe.
  EXPECT_EQ(DbOffset(LevelUnit::Dbfs, Vertical(20, 100)), 0);
}

// The texts beside a level: "uncal." wherever volts rest on the default codes
// per division; never beside dBFS.
TEST(Volts, LevelTextsAndTheUncalibratedMark) {
  const double magnitude = 50 / FullScaleAmplitude;  // 70.71 mVrms at 50 mV/div
  struct Case {
    LevelUnit unit;
    VerticalSettings vertical;
    const char* text;
  };
  // A stored calibration of 25 gives the same figures as the default of 25 but drops the mark:
  // what counts is that one was stored, not its value. In the last case 1 mV over 50 codes is 0.02
  // mV a code, so 50 codes are 1 mV peak, or 707 µV.
  const Case cases[] = {
      {LevelUnit::Dbfs, Vertical(0.05, 1), "-8.13 dBFS"},
      {LevelUnit::Dbv, Vertical(0.05, 1), "-23.01 dBV uncal."},
      {LevelUnit::Dbv, Vertical(0.05, 1, 25), "-23.01 dBV"},
      {LevelUnit::Dbu, Vertical(0.05, 1, 25), "-20.79 dBu"},
      {LevelUnit::Dbm50, Vertical(0.05, 1, 25), "-10.00 dBm"},
      {LevelUnit::Volts, Vertical(0.05, 1, 25), "70.7 mV"},
      {LevelUnit::Volts, Vertical(0.05, 10), "707 mV uncal."},
      {LevelUnit::Volts, Vertical(0.001, 1, 50), "707 µV"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(LevelText(c.unit, magnitude, c.vertical), c.text);
    EXPECT_EQ(Uncalibrated(c.unit, c.vertical),
              std::string(c.text).find("uncal.") != std::string::npos);
  }
  const VerticalSettings v = Vertical(0.05, 1, 25);
  // The change runs from the first magnitude to the second, so a fall is negative. In volts it is
  // a difference and not a ratio: 70.7 less 7.07 gives 63.6 mV.
  EXPECT_EQ(DeltaText(LevelUnit::Dbv, magnitude, magnitude / 10, v), "-20.00 dB");
  EXPECT_EQ(DeltaText(LevelUnit::Volts, magnitude / 10, magnitude, v), "+63.6 mV");
  EXPECT_EQ(DeltaText(LevelUnit::Volts, magnitude, magnitude / 10, Vertical(0.05, 1)),
            "-63.6 mV uncal.");
}

TEST(Volts, FormatVoltsChoosesThePrefixAfterRounding) {
  struct Case {
    double volts;
    const char* text;
  };
  // Three significant digits are rounded first and the prefix chosen afterwards. 0.99996 V would
  // otherwise come out as 1000 mV. Zero has no size to choose a prefix by and reads in plain
  // volts, and 3e-12 stays in nV.
  const Case cases[] = {
      {0.0707107, "70.7 mV"}, {2e-6, "2.00 µV"},    {-3.16228, "-3.16 V"},
      {0.99996, "1.00 V"},    {0.00099996, "1.00 mV"}, {999.6e-9, "1.00 µV"},
      {1234, "1.23 kV"},      {0, "0.00 V"},       {0.1, "100 mV"},
      {3e-12, "0.00300 nV"},
  };
  for (const Case& c : cases) EXPECT_EQ(FormatVolts(c.volts), c.text) << c.volts;
}

TEST(Volts, SettingsAndTheirSummary) {
  EXPECT_EQ(VoltsPerDivSteps.front(), 0.001);
  EXPECT_EQ(VoltsPerDivSteps.back(), 20.0);
  for (std::size_t i = 0; i + 1 < VoltsPerDivSteps.size(); ++i) {
    // The steps run 1, 2, 5, 10, so neighbours differ by a factor of 2 or 2.5.
    const double ratio = VoltsPerDivSteps[i + 1] / VoltsPerDivSteps[i];
    EXPECT_TRUE(std::fabs(ratio - 2) < 1e-9 || std::fabs(ratio - 2.5) < 1e-9) << i;
  }
  EXPECT_EQ(VoltsPerDivStep(0.05), 5);
  // The lookup forgives a small error in the number, but 0.03 lies between two steps and 50 beyond
  // the last, and both give no step.
  EXPECT_EQ(VoltsPerDivStep(0.0500001), 5);
  EXPECT_EQ(VoltsPerDivStep(0.03), std::nullopt);
  EXPECT_EQ(VoltsPerDivStep(50), std::nullopt);

  const VerticalSettings start;
  EXPECT_EQ(VerticalText(start), "1 V/div, probe x1, 25 codes/div (default), DC");
  VerticalSettings v = Vertical(0.05, 10, 26.5);
  v.Couple = Coupling::Ac;
  EXPECT_EQ(VerticalText(v), "50 mV/div, probe x10, 26.5 codes/div (calibrated), AC");
  // A calibration belongs to its volts/div: another step starts from the default.
  v.Step = *VoltsPerDivStep(0.1);
  // Only the step has changed. The 26.5 stays stored under 50 mV/div and has no effect at 0.1
  // V/div.
  EXPECT_FALSE(v.Calibrated());
  EXPECT_EQ(v.CodesPerDiv(), DefaultCodesPerDiv);
  // 25 codes above the centre are one division at the default, so 0.5 V, and the x10 probe makes
  // it 5 V.
  EXPECT_NEAR(DcVolts(ScreenCentreCode + 25, Vertical(0.5, 10)), 5.0, 1e-12);
  EXPECT_EQ(VoltsPerDivText(0.005), "5 mV");
  EXPECT_EQ(VoltsPerDivText(20), "20 V");
  struct Probe {
    const char* text;
    std::optional<double> factor;
  };
  // The x may stand before or after the number, in either case, with spaces around the whole. A
  // factor must be a positive number with nothing else behind it.
  const Probe probes[] = {{"x10", 10},    {"100", 100},         {" 2.5x ", 2.5},
                          {"X1", 1},      {"x0", std::nullopt}, {"-10", std::nullopt},
                          {"x", std::nullopt}, {"10 dB", std::nullopt}, {"", std::nullopt},
                          {"nan", std::nullopt}};
  for (const Probe& p : probes) EXPECT_EQ(ParseProbe(p.text), p.factor) << p.text;
  // The names looked up are the lower-case ones, not the spellings shown beside a level.
  EXPECT_EQ(UnitByName("dbm"), LevelUnit::Dbm50);
  EXPECT_EQ(UnitByName("dBV"), std::nullopt);
}

// A known signal on an oscilloscope of known (simulated) gain: the calibration
// finds that gain within 1 %, whatever probe, value kind or volts/div.
TEST(Volts, CalibrationRecoversTheTrueCodesPerDivision) {
  struct Case {
    const char* name;
    std::string signal;       // at the oscilloscope's input
    double trueCodesPerDiv;   // of the simulated oscilloscope
    KnownShape shape;
    KnownMeasure measure;
    double volts;  // stated at the probe tip
    VerticalSettings vertical;
  };
  // The volts are stated at the probe tip and the signal at the input, so the x10 case states 2.0
  // V for the same 0.2 V peak to peak. A square wave's RMS value is its amplitude, while a sine of
  // 50 mVrms needs an amplitude of 70.7 mV.
  const Case cases[] = {
      {"calibrator 0.2 Vpp at 50 mV/div", "square:20000:0.1V,noise=0.7", 27.3, KnownShape::Square,
       KnownMeasure::PeakToPeak, 0.2, Vertical(0.05, 1)},
      {"the same through a x10 probe", "square:20000:0.1V,noise=0.7", 23.1, KnownShape::Square,
       KnownMeasure::PeakToPeak, 2.0, Vertical(0.05, 10)},
      {"square wave by its RMS value", "square:20000:0.3V:0.2V,noise=1", 25, KnownShape::Square,
       KnownMeasure::Rms, 0.3, Vertical(0.2, 1)},
      {"sine of 50 mVrms at 20 mV/div", "sine:" + OnBin(40.3) + ":0.0707107V,noise=0.5", 24.2,
       KnownShape::Sine, KnownMeasure::Rms, 0.05, Vertical(0.02, 1)},
      {"sine of 1 Vpp at 0.2 V/div", "sine:" + OnBin(61) + ":0.5V", 26, KnownShape::Sine,
       KnownMeasure::PeakToPeak, 1.0, Vertical(0.2, 1)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // 27.3 codes per division at 50 mV/div are 546 codes per volt. The settings passed on hold no
    // calibration, so the true gain can be found only from the samples.
    const double codesPerVolt = c.trueCodesPerDiv / c.vertical.VoltsPerDiv();
    const Calibration cal =
        Calibrate(Record(c.signal, codesPerVolt), c.shape, c.measure, c.volts, c.vertical);
    ASSERT_TRUE(cal.Ok) << cal.Reason;
    EXPECT_NEAR(cal.CodesPerDiv / c.trueCodesPerDiv, 1, 0.01);
  }
}

TEST(Volts, CalibrationRefusesWithAReason) {
  // NaN fails every comparison, so a plain test for zero or less would let it through.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    const char* name;
    std::string signal;  // in codes
    KnownShape shape;
    double volts;
    const char* reason;  // a part of it
  };
  // Levels are in codes, and the limit of 20 applies to the peak-to-peak height: an amplitude of 9
  // gives 18 and one of 8 gives 16. An amplitude of 130 does not fit in the range 0 to 255.
  const Case cases[] = {
      {"clipped square", "square:20000:130", KnownShape::Square, 0.2, "clipped"},
      {"clipped sine", "sine:" + OnBin(40) + ":120:20", KnownShape::Sine, 0.2, "clipped"},
      {"square of 18 codes", "square:20000:9,noise=0.5", KnownShape::Square, 0.2, "under the 20"},
      {"sine of 16 codes", "sine:" + OnBin(40) + ":8", KnownShape::Sine, 0.2, "under the 20"},
      {"no level stated", "square:20000:50", KnownShape::Square, 0, "positive"},
      {"a negative level", "square:20000:50", KnownShape::Square, -0.2, "positive"},
      {"not a number", "square:20000:50", KnownShape::Square, nan, "positive"},
      {"a flat record as square", "const:128", KnownShape::Square, 0.2, "two levels"},
      {"a flat record as sine", "const:128", KnownShape::Sine, 0.2, "no tone"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const Calibration cal =
        Calibrate(Record(c.signal, 1), c.shape, KnownMeasure::PeakToPeak, c.volts,
                  Vertical(0.05, 1));
    EXPECT_FALSE(cal.Ok);
    EXPECT_NE(cal.Reason.find(c.reason), std::string::npos) << cal.Reason;
  }
}

// Gaussian noise of known RMS: its density over the band from DC to Nyquist,
// from the measured noise power and from single bins, meets the truth and numpy's
// density of the same samples within 0.5 dB under every window, beside a tone
// or alone.
TEST(Volts, NoiseDensityOfKnownNoise) {
  struct Case {
    std::string signal;  // in codes
    std::string clean;   // the same without noise
    double noiseRms;     // codes, before the rounding adds 1/12 of a code squared
    std::vector<WindowKind> windows;
  };
  const std::vector<WindowKind> all(AllWindows.begin(), AllWindows.end());
  // The first case has a sine of amplitude 0, which leaves the noise alone.
  const Case cases[] = {
      {"sine:1000:0,noise=3", "const:128", 3, all},
      {"sine:" + OnBin(70) + ":50,noise=2", "sine:" + OnBin(70) + ":50", 2, all},
      // Off the bin grid only the windows whose skirts fall below the noise.
      {"sine:" + OnBin(20.5) + ":90,noise=6", "sine:" + OnBin(20.5) + ":90", 6,
       {WindowKind::BlackmanHarris, WindowKind::FlatTop}},
  };
  // 10 mV/div through a x10 probe over 25 codes makes 4 mV a code.
  const VerticalSettings v = Vertical(0.01, 10, 25);
  numpy::Arrays inputs;
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const std::string n = std::to_string(i);
    inputs[n + ".record"] = Samples(Record(cases[i].signal, 1, 7));
    inputs[n + ".clean"] = Samples(Record(cases[i].clean, 1, 7));
    inputs[n + ".volts_per_code"] = {v.VoltsPerCode()};
    inputs[n + ".sample_rate"] = {SampleRate()};
  }
  const auto numpy = numpy::Run(numpy::Script("volts_numpy.py"), inputs);
  auto analyser = std::make_unique<SoundAnalyser>();
  SoundSpectrum spectrum;
  Measurements m;
  const auto db = [](double a, double b) { return 20 * std::log10(a / b); };
  for (std::size_t i = 0; i < std::size(cases); ++i) {
    const Case& c = cases[i];
    // Rounding noise is independent of the added noise, so the powers add. For 3 codes that is √(9
    // + 1/12) = 3.014 codes, or 12.06 mV, and spread over the 2 MHz up to Nyquist it is about 8.5
    // µV/√Hz.
    const double truth = std::sqrt(c.noiseRms * c.noiseRms + 1.0 / 12) * v.VoltsPerCode() /
                         std::sqrt(SampleRate() / 2);
    const double oracle = numpy.at(std::to_string(i) + ".density")[0];
    for (WindowKind w : c.windows) {
      SCOPED_TRACE(c.signal + " " + InfoOf(w).Name);
      // Seed 7 as for numpy, so both see the same noise and not just noise of the same strength.
      analyser->Analyse(Record(c.signal, 1, 7), w, spectrum);
      Measure(spectrum, BinHz(), false, m);
      const double band = DensityVolts(BandNoiseDensity(m.NoisePower, BinHz()), v);
      EXPECT_NEAR(db(band, truth), 0, 0.5);
      EXPECT_NEAR(db(band, oracle), 0, 0.5);
      // Bin by bin, as a marker reads it: the mean power of the bins far from
      // DC and the tone.
      double power = 0;
      int bins = 0;
      // Bins 300 to 1023 lie far above the tones at 70 and 20.5, and the Nyquist bin is left out.
      // Squares are averaged because the plain mean of noise magnitudes reads about 1 dB low, more
      // than the 0.5 dB allowed.
      for (int k = 300; k < SoundBins - 1; ++k, ++bins)
        power += std::pow(BinNoiseDensity(spectrum.Magnitude[k], w, BinHz()), 2);
      EXPECT_NEAR(db(DensityVolts(std::sqrt(power / bins), v), truth), 0, 0.5);
    }
  }
  // A density is scaled by full scale and volts per code alone, without the division by √2 that a
  // sine's magnitude needs, so this input must read exactly 1 µV.
  EXPECT_EQ(DensityText(1e-6 / (FullScaleAmplitude * v.VoltsPerCode()), v), "1.00 µV/√Hz");
  EXPECT_EQ(DensityText(1e-6 / (FullScaleAmplitude * v.VoltsPerCode()), Vertical(0.01, 10)),
            "1.00 µV/√Hz uncal.");
}

}  // namespace
}  // namespace kalvaro

// The working state of one run of Measure() and the steps it takes, each in the
// file of its subject: measure_peaks.cpp (local maxima, content above the span and
// near Nyquist, the peak table), measure_fundamental.cpp (the fundamental, DC and
// leakage), measure_harmonics.cpp (where harmonics 2..10 fall, their bins, THD),
// measure_tones.cpp (a second tone and the intermodulation products) and
// measure_noise.cpp (the noise and the figures that count it). Private to these
// files and measurements.cpp.
#pragma once

#include <array>
#include <cmath>
#include <cstdint>
#include <limits>
#include <optional>

#include "dsp/measurements.h"

namespace kalvaro::measure {

inline constexpr int Nyquist = SoundBins - 1;  // bin 1024
inline constexpr int Harmonics = 10;           // the 2nd to the 10th
inline constexpr int SkirtBins = 4;            // bins each side just outside a lobe
// Owners of bins besides noise (0), the fundamental (1) and harmonics (2..10).
inline constexpr std::uint8_t SecondTone = 11;
inline constexpr std::uint8_t FirstProduct = 20;

// Where a frequency (in bins) lands in 0..Nyquist after sampling: folded at
// multiples of the sample rate and mirrored at Nyquist.
double Folded(double bin);

SpectrumPeak PeakAt(const SoundSpectrum& s, int k, double binHz);

// The window whose noise bandwidth is narrowest among those that take a tone
// offGrid bins off the grid, keep it clear of DC at f1 bins and keep tones
// `apart` bins apart out of each other's main lobes.
std::optional<WindowKind> BetterWindow(double f1, double offGrid,
                                       int apart = std::numeric_limits<int>::max());

inline void Warn(Measurements& out, const MeasureWarning& w) {
  out.Warnings[out.WarningCount++] = w;
}

inline Figure Exact(double v) {
  return {Figure::Kind::Exact, v};
}

inline double RatioDb(double num, double den) {
  return 10 * std::log10(num / den);
}

// The two-sided 95 % quantile of the normal distribution.
inline constexpr double Z95 = 1.959964;

// A power measured over bins that hold noise as well, net of the noise's mean,
// and its 95 % interval: Low..High holds the true power in 95 of 100 records.
// noiseVariance: the variance the noise alone gives the estimate;
// crossPerPower: the variance each unit of the power adds through its cross
// term with the noise of its bins. Low may lie at or below 0: then the power
// is not shown to stand above the noise, and High is an upper bound.
struct PowerInterval {
  double Estimate = 0;
  double Low = 0;
  double High = 0;
};
PowerInterval Interval95(double estimate, double noiseVariance, double crossPerPower);

// What 8 bits resolve in one bin: the quantisation noise that falls into it.
inline double QuantisationNoisePerBin() {
  return QuantisationNoisePower() / (SoundPoints / 2);
}

struct Work {
  Work(const SoundSpectrum& spectrum, double binHz, const MeasureOptions& options);

  // Gives the bins of a tone whose peak bin is `centre`, `Lobe` bins either
  // side from `from` on, to `who` where no one has them yet, and returns their
  // power; ClaimedBins says how many it took.
  double Claim(int centre, std::uint8_t who, int from);

  const SoundSpectrum& S;
  const std::array<double, SoundBins>& M;  // the magnitudes
  double BinHz;
  const MeasureOptions& Options;
  const WindowInfo& Info;
  int Lobe;
  double Enbw;
  int First;  // bins 0..Lobe belong to DC
  // Each bin's power in the units of the figures, magnitude^2 / (2 Enbw), so
  // that a tone's bins sum to A^2 / 2; formed once.
  std::array<double, SoundBins> P;

  // The local maxima above DC, in bin order.
  std::array<int, SoundBins> Maxima;
  int MaximaCount = 0;

  // The fundamental's peak bin, where it lies and how far off the grid.
  int K1 = 1;
  bool HasFundamental = false;
  bool NearDc = false;
  bool AtNyquist = false;
  double OffGrid = 0;
  double P1 = 0;  // its power

  // Harmonic h's peak bin (0: not counted) and whether it folded from above Nyquist.
  std::array<int, Harmonics + 1> HarmonicBin{};
  std::array<bool, Harmonics + 1> HarmonicAliased{};
  // The lowest harmonic that folds into the fundamental's main lobes (0: none).
  int FoldsOnto = 0;
  double HarmonicPower = 0;  // of the harmonics' bins, noise included
  int HarmonicBins = 0;

  // Which bins are whose: 0 noise, 1 fundamental, h harmonic h, SecondTone, products.
  std::array<std::uint8_t, SoundBins> Owner{};
  int ClaimedBins = 0;

  // A second tone: its peak bin (-1: none), its peak, its power; the products.
  int K2 = -1;
  SpectrumPeak Second;
  double P2 = 0;
  std::array<int, 4> ProductBins{};
  std::array<double, 4> ProductPower{};

  // The noise: per bin, the variance of a bin's power about it and the bins
  // it was taken from, over the band from DC to Nyquist; the highest spur.
  double PerBin = 0;
  double BinVariance = 0;
  int NoiseBins = 0;
  double Noise = 0;
  double Spur = 0;
  int SpurBin = -1;
};

// measure_peaks.cpp
void FindMaxima(Work& w);
void WarnContentAboveSpan(Work& w, Measurements& out);
void FillPeakTable(Work& w, Measurements& out);
// measure_fundamental.cpp
void FindFundamental(Work& w, Measurements& out);  // after FindMaxima
void CheckNearDc(Work& w, Measurements& out);
// measure_noise.cpp: false (and the noise said) where the strongest component
// does not stand ToneAboveNoiseDb above the noise.
bool FindsTone(Work& w, Measurements& out);
void WarnLeakage(Work& w, Measurements& out);
// measure_harmonics.cpp
void PlaceHarmonics(Work& w, Measurements& out);
void WithholdFoldedHarmonic(const Work& w, Measurements& out);
void ClaimHarmonics(Work& w, Measurements& out);
bool CheckCloseHarmonics(Work& w, Measurements& out);
Figure Thd(const Work& w);
// measure_tones.cpp
void FindSecondTone(Work& w, const Measurements& out);
void ClaimTwoTones(Work& w, Measurements& out);
void TwoToneFigures(const Work& w, Measurements& out);
// measure_spread.cpp: the 95 % intervals that the spread of the noise gives
// the harmonics (net of their bins' noise), the noise over the band, and the
// harmonics and noise together; a product's bins like the harmonics'.
PowerInterval HarmonicsInterval(const Work& w);
PowerInterval NetInterval(const Work& w, double power, int bins);
PowerInterval NoiseInterval(const Work& w);
PowerInterval DistortionAndNoiseInterval(const Work& w);
// A power ratio in dB with its interval, or a bound where the interval does
// not keep the power clear of 0 (or of `floor`, what 8 bits resolve): Below
// (the power over `reference`) or Above (`reference` over the power).
Figure PowerFigure(const PowerInterval& p, double reference, double floor, bool over);
// measure_noise.cpp
void MeasureNoise(Work& w, Measurements& out);
void NoiseFigures(const Work& w, Measurements& out);

}  // namespace kalvaro::measure

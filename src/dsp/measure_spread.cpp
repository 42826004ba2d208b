// The noise's own spread: how far the noise in a figure's bins, and the noise
// measured beside them, may move the figure. A sum of k bins of white noise
// scatters like a chi-square of 2 k / g degrees of freedom (g the window's
// NoiseSpread), so by its variance, g k v, with v the variance of one bin's
// power (p^2 for Gaussian noise of p a bin, measured here from the noise bins
// themselves, so that averaged spectra and the line spectra of rounding count
// as they are). A power P in those bins adds its cross term with the noise,
// of variance 2 g (v / p) P. The interval inverts that: the powers P whose
// estimate would lie within 1.96 standard deviations of the one measured.
// The derivation is written down in docs/measurements.md ("Bounds that hold").
#include <algorithm>
#include <cmath>

#include "dsp/measure_work.h"

namespace kalvaro::measure {

PowerInterval Interval95(double estimate, double noiseVariance, double crossPerPower) {
  // (P - estimate)^2 = z^2 (noiseVariance + crossPerPower P), solved for P.
  const double zz = Z95 * Z95;
  const double half = zz * crossPerPower / 2;
  const double root =
      std::sqrt(std::max(0.0, half * half + zz * (noiseVariance + crossPerPower * estimate)));
  return {estimate, estimate + half - root, estimate + half + root};
}

namespace {

double CrossPerPower(const Work& w) {
  return w.PerBin > 0 ? 2 * w.Info.NoiseSpread * w.BinVariance / w.PerBin : 0;
}

int NoiseBinsOf(const Work& w) {
  return std::max(1, w.NoiseBins);
}

}  // namespace

PowerInterval NetInterval(const Work& w, double power, int bins) {
  // The noise of its own bins, and the error of the mean subtracted for it.
  const double k = bins;
  const double variance =
      w.Info.NoiseSpread * k * w.BinVariance * (1 + k / NoiseBinsOf(w));
  return Interval95(power - k * w.PerBin, variance, CrossPerPower(w));
}

PowerInterval HarmonicsInterval(const Work& w) {
  return NetInterval(w, w.HarmonicPower, w.HarmonicBins);
}

PowerInterval NoiseInterval(const Work& w) {
  const double band = SoundPoints / 2;
  return Interval95(w.Noise, band * band * w.Info.NoiseSpread * w.BinVariance / NoiseBinsOf(w),
                    0);
}

PowerInterval DistortionAndNoiseInterval(const Work& w) {
  // The harmonics' bins as measured, and the rest of the band at the mean of
  // the noise bins: two independent parts.
  const double k = w.HarmonicBins;
  const double rest = SoundPoints / 2 - k;
  const double variance = w.Info.NoiseSpread * w.BinVariance * (k + rest * rest / NoiseBinsOf(w));
  return Interval95(w.HarmonicPower + rest * w.PerBin, variance, CrossPerPower(w));
}

Figure PowerFigure(const PowerInterval& p, double reference, double floor, bool over) {
  const auto ratio = [&](double power) {
    return over ? RatioDb(reference, power) : RatioDb(power, reference);
  };
  if (p.Low <= 1e-9 * p.High || p.High < floor) {
    return {over ? Figure::Kind::Above : Figure::Kind::Below, ratio(std::max(p.High, floor))};
  }
  const double a = ratio(p.Low);
  const double b = ratio(p.High);
  return {Figure::Kind::Exact, ratio(p.Estimate), std::min(a, b), std::max(a, b)};
}

}  // namespace kalvaro::measure

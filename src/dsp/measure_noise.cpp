// The noise: the mean power of the bins no tone owns, and the figures that
// count it (THD+N, SNR, SINAD, ENOB) with SFDR.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "dsp/measure_work.h"

namespace kalvaro::measure {

bool FindsTone(Work& w, Measurements& out) {
  // The strongest component's bins against the mean of all the others, as
  // many bins of it: the highest of 1024 bins of noise alone stands about 9 dB
  // above their mean, and its lobe's neighbours lower the sum's excess.
  double tone = 0;
  int toneBins = 0;
  double rest = 0;
  int restBins = 0;
  for (int k = 1; k < Nyquist; ++k) {
    const double p = BinPower(w.S, k, w.Enbw);
    if (std::abs(k - w.K1) <= w.Lobe) {
      tone += p;
      ++toneBins;
    } else if (k >= w.First) {
      rest += p;
      ++restBins;
    }
  }
  // Against no less than what 8 bits resolve: a flat record leaves only the
  // rounding of the arithmetic, which may gather next to DC.
  const double perBin = std::max(restBins > 0 ? rest / restBins : 0, QuantisationNoisePerBin());
  if (tone >= std::pow(10, ToneAboveNoiseDb / 10) * perBin * toneBins) return true;
  // Noise alone: all of the band is noise.
  const double noise = (tone + rest) / std::max(1, toneBins + restBins) * (SoundPoints / 2);
  out.NoisePower = noise;
  MeasureWarning warning{WarningKind::NoTone, 0, 0, 0, {}};
  warning.NoiseDbfs = noise > 0 ? RatioDb(2 * noise, 1) : -200;
  warning.NoiseDbfsPerHz =
      warning.NoiseDbfs - (w.BinHz > 0 ? 10 * std::log10(Nyquist * w.BinHz) : 0);
  Warn(out, warning);
  return false;
}

namespace {

// The variance of a noise bin's power about the mean, PerBin^2 for white
// Gaussian noise in one record, less in an average of records, more where
// the noise is lines (the rounding of a tone on the bin grid). Taken as that
// ratio to the mean squared, from the noise bins clear of the fundamental's
// skirt (where its leakage, not noise, sets the bins' power), or all of them
// where too few lie clear.
double BinVarianceOf(const Work& w) {
  constexpr int Skirt = 32;  // bins on each side of the fundamental's
  double sum[2] = {0, 0};
  double squares[2] = {0, 0};
  int count[2] = {0, 0};
  for (int k = w.First; k < Nyquist; ++k) {
    if (w.Owner[k] != 0) continue;
    const double p = BinPower(w.S, k, w.Enbw);
    for (int all = 0; all < 2; ++all) {
      if (all == 0 && std::abs(k - w.K1) <= Skirt) continue;
      sum[all] += p;
      squares[all] += p * p;
      ++count[all];
    }
  }
  const int i = count[0] >= 64 ? 0 : 1;
  if (count[i] < 2 || sum[i] <= 0) return 0;
  const double mean = sum[i] / count[i];
  const double variance = std::max(0.0, (squares[i] - count[i] * mean * mean) / (count[i] - 1));
  return variance / (mean * mean) * w.PerBin * w.PerBin;
}

}  // namespace

void MeasureNoise(Work& w, Measurements& out) {
  // The mean power of the unclaimed bins between DC and Nyquist, over the
  // whole band (so the claimed bins count at the mean).
  double noiseSum = 0;
  int noiseBins = 0;
  w.HarmonicBins = 0;
  for (int k = w.First; k < Nyquist; ++k) {
    if (w.Owner[k] == 0) {
      noiseSum += BinPower(w.S, k, w.Enbw);
      ++noiseBins;
    }
    if (w.Owner[k] > 1 && w.Owner[k] <= Harmonics) ++w.HarmonicBins;
  }
  for (int i = 0; i < w.MaximaCount; ++i) {
    const int k = w.Maxima[i];
    if (std::abs(k - w.K1) > w.Lobe && w.M[k] > w.Spur) {
      w.Spur = w.M[k];
      w.SpurBin = k;
    }
  }
  w.PerBin = noiseBins > 0 ? noiseSum / noiseBins : 0;
  w.NoiseBins = noiseBins;
  w.BinVariance = BinVarianceOf(w);
  w.Noise = w.PerBin * (SoundPoints / 2);
  out.NoisePower = w.Noise;
}

void NoiseFigures(const Work& w, Measurements& out) {
  // Each a value with the 95 % interval the noise's spread gives it, or a
  // bound where that interval reaches 0 or lies below what 8 bits resolve
  // (the rounding's noise Q over the band).
  const double q = QuantisationNoisePower();
  const double p1 = w.P1;
  const PowerInterval distortionAndNoise = DistortionAndNoiseInterval(w);
  out.ThdnDb = PowerFigure(distortionAndNoise, p1, q, false);
  out.SnrDb = PowerFigure(NoiseInterval(w), p1, q, true);
  out.SinadDb = PowerFigure(distortionAndNoise, p1, q, true);
  // Referred to full scale: the fundamental's amplitude sqrt(2 P1) against 1.
  const auto enob = [&](double sinad) { return (sinad - 1.76 - RatioDb(2 * p1, 1)) / 6.02; };
  out.EnobBits = {out.SinadDb.Is, enob(out.SinadDb.Value), enob(out.SinadDb.Low),
                  enob(out.SinadDb.High)};
  if (w.SpurBin >= 0) {
    const double spurMagnitude = RefinePeak(w.S, w.SpurBin).Magnitude;
    // A single bin of quantisation noise, as a magnitude.
    const double floor = std::sqrt(QuantisationNoisePerBin() * 2 * w.Enbw);
    const double fundamental = std::pow(10, out.Fundamental.Dbfs / 20);
    out.SfdrDb = spurMagnitude < floor
                     ? Figure{Figure::Kind::Above, 20 * std::log10(fundamental / floor)}
                     : Exact(20 * std::log10(fundamental / spurMagnitude));
  }
}

}  // namespace kalvaro::measure

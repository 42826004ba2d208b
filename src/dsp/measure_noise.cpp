// The noise: the mean power of the bins no tone owns, and the figures that
// count it (THD+N, SNR, SINAD, ENOB) with SFDR.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>

#include "dsp/measure_work.h"

namespace kalvaro::measure {

bool FindsTone(Work& w, Measurements& out) {
  // The strongest component's bins against the mean of all the others, as
  // many bins of it: the highest of 1024 bins of noise alone stands about 9 dB
  // above their mean, and its lobe's neighbours lower the sum's excess.
  // The tone's bins (within the band, DC's own included), and all of the band
  // above DC less those.
  const int toneFrom = std::max(1, w.K1 - w.Lobe);
  const int toneTo = std::min(Nyquist - 1, w.K1 + w.Lobe);
  double tone = 0;
  double toneAboveDc = 0;
  for (int k = toneFrom; k <= toneTo; ++k) {
    tone += w.P[k];
    if (k >= w.First) toneAboveDc += w.P[k];
  }
  double bands[4] = {0, 0, 0, 0};  // interleaved, so that no addition waits
  int k = w.First;
  for (; k + 3 < Nyquist; k += 4)
    for (int j = 0; j < 4; ++j) bands[j] += w.P[k + j];
  for (; k < Nyquist; ++k) bands[0] += w.P[k];
  const double band = (bands[0] + bands[1]) + (bands[2] + bands[3]);
  const int toneBins = toneTo - toneFrom + 1;
  const int restBins = (Nyquist - w.First) - (std::max(toneTo, w.First - 1) -
                                              std::max(toneFrom, w.First) + 1);
  const double rest = band - toneAboveDc;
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

void MeasureNoise(Work& w, Measurements& out) {
  // The mean power of the unclaimed bins between DC and Nyquist, over the
  // whole band (so the claimed bins count at the mean), and the variance of a
  // bin's power about it: PerBin^2 for white Gaussian noise in one record,
  // less in an average of records, more where the noise is lines (the
  // rounding of a tone on the bin grid). That variance is taken as its ratio
  // to the mean squared over the noise bins clear of the fundamental's skirt
  // (where its leakage, not noise, sets the bins' power), or over all of them
  // where too few lie clear.
  constexpr int Skirt = 32;  // bins on each side of the fundamental's
  // Over all the noise bins in four interleaved sums (so that the additions
  // need not wait for one another), then the skirt's bins taken out again.
  double sums[4] = {0, 0, 0, 0};
  double squareSums[4] = {0, 0, 0, 0};
  int count = 0;
  int harmonicBins = 0;
  const auto add = [&](int k, int j) {
    const std::uint8_t owner = w.Owner[k];
    const double p = owner == 0 ? w.P[k] : 0.0;
    sums[j] += p;
    squareSums[j] += p * p;
    count += owner == 0;
    harmonicBins += owner > 1 && owner <= Harmonics;
  };
  int k = w.First;
  for (; k + 3 < Nyquist; k += 4)
    for (int j = 0; j < 4; ++j) add(k + j, j);
  for (; k < Nyquist; ++k) add(k, 0);
  w.HarmonicBins = harmonicBins;
  const double sum = (sums[0] + sums[1]) + (sums[2] + sums[3]);
  const double squares = (squareSums[0] + squareSums[1]) + (squareSums[2] + squareSums[3]);
  double skirt = 0;
  double skirtSquares = 0;
  int skirtCount = 0;
  for (int k = std::max(w.First, w.K1 - Skirt); k <= std::min(Nyquist - 1, w.K1 + Skirt); ++k) {
    if (w.Owner[k] != 0) continue;
    skirt += w.P[k];
    skirtSquares += w.P[k] * w.P[k];
    ++skirtCount;
  }
  for (int i = 0; i < w.MaximaCount; ++i) {
    const int k = w.Maxima[i];
    if (std::abs(k - w.K1) > w.Lobe && w.M[k] > w.Spur) {
      w.Spur = w.M[k];
      w.SpurBin = k;
    }
  }
  w.NoiseBins = count;
  w.PerBin = count > 0 ? sum / count : 0;
  const bool clearOnes = count - skirtCount >= 64;
  const int n = clearOnes ? count - skirtCount : count;
  const double nSum = clearOnes ? sum - skirt : sum;
  const double nSquares = clearOnes ? squares - skirtSquares : squares;
  if (n >= 2 && nSum > 0) {
    const double mean = nSum / n;
    const double variance = std::max(0.0, (nSquares - n * mean * mean) / (n - 1));
    w.BinVariance = variance / (mean * mean) * w.PerBin * w.PerBin;
  }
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

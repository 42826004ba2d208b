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
  w.Noise = w.PerBin * (SoundPoints / 2);
  out.NoisePower = w.Noise;
}

void NoiseFigures(const Work& w, Measurements& out) {
  const double q = QuantisationNoisePower();
  const double p1 = w.P1;
  const auto below = [&](double value, double floor) {
    return value < floor ? Figure{Figure::Kind::Below, RatioDb(floor, p1)}
                         : Exact(RatioDb(value, p1));
  };
  const auto above = [&](double value, double floor) {
    return value < floor ? Figure{Figure::Kind::Above, RatioDb(p1, floor)}
                         : Exact(RatioDb(p1, value));
  };
  // The harmonics count net of the noise their bins hold (see Thd).
  const double netHarmonics = w.HarmonicPower - w.HarmonicBins * w.PerBin;
  out.ThdnDb = below(netHarmonics + w.Noise, q);
  out.SnrDb = above(w.Noise, q);
  out.SinadDb = above(netHarmonics + w.Noise, q);
  // Referred to full scale: the fundamental's amplitude sqrt(2 P1) against 1.
  out.EnobBits = {out.SinadDb.Is, (out.SinadDb.Value - 1.76 - RatioDb(2 * p1, 1)) / 6.02};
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

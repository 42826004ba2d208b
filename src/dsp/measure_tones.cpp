// Two tones of comparable level: the second tone, the intermodulation products
// and their figures.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "dsp/measure_work.h"

namespace kalvaro::measure {
namespace {

// How far (as a power ratio) a second tone's peak bin stands above the mean
// noise bin: the highest of 1024 bins of noise alone lies about 7 times above.
constexpr double TwoToneAboveNoise = 20;

}  // namespace

void FindSecondTone(Work& w, const Measurements& out) {
  // The highest local maximum outside the fundamental's bins within
  // TwoToneRangeDb of it, that the fundamental's own skirt does not explain,
  // and that is no harmonic of it nor it a harmonic of the other.
  const auto& m = w.M;
  const int k1 = w.K1;
  const double f1 = out.Fundamental.Bin;
  int k2 = -1;
  SpectrumPeak second;
  const double floor = m[k1] * std::pow(10, -TwoToneRangeDb / 20) * 0.9;
  for (int i = 0; i < w.MaximaCount; ++i) {
    const int k = w.Maxima[i];
    if (std::abs(k - k1) <= w.Lobe || m[k] < floor || (k2 >= 0 && m[k] <= m[k2])) continue;
    const SpectrumPeak p = PeakAt(w.S, k, w.BinHz);
    if (p.Dbfs < out.Fundamental.Dbfs - TwoToneRangeDb) continue;
    bool related = false;
    for (int h = 2; h <= Harmonics && !related; ++h)
      related = std::fabs(Folded(h * f1) - p.Bin) <= 1 || std::fabs(Folded(h * p.Bin) - f1) <= 1;
    if (related) continue;
    // The fundamental's skirt reaches m[k1] |W(k - f1)| there.
    const double skirt = out.Fundamental.Dbfs > -200 ? std::pow(10, out.Fundamental.Dbfs / 20) *
                                                           WindowResponse(w.S.Window, k - f1)
                                                     : 0;
    if (m[k] < 2 * skirt) continue;
    k2 = k;
    second = p;
  }
  // Both stand well above the noise: the second tone's peak bin holds more
  // than TwoToneAboveNoise times the mean power of the bins that belong to
  // neither (noise alone has a few such maxima of comparable height).
  if (k2 >= 0) {
    double sum = 0;
    int bins = 0;
    for (int k = w.First; k < Nyquist; ++k) {
      if (w.Owner[k] != 0 || std::abs(k - k2) <= w.Lobe) continue;
      sum += w.P[k];
      ++bins;
    }
    if (bins == 0 || w.P[k2] < TwoToneAboveNoise * sum / bins) k2 = -1;
  }
  w.K2 = k2;
  w.Second = second;
}

void ClaimTwoTones(Work& w, Measurements& out) {
  const auto& m = w.M;
  out.TwoTones = true;
  w.P2 = w.Claim(w.K2, SecondTone, w.First);
  const bool secondIsLower = w.Second.Bin < out.Fundamental.Bin;
  out.Tones[0] = secondIsLower ? w.Second : out.Fundamental;
  out.Tones[1] = secondIsLower ? out.Fundamental : w.Second;
  Warn(out, {WarningKind::TwoTones, out.Tones[0].Bin, out.Tones[0].Hz, 0, {}, out.Tones[1].Hz});
  const double lo = out.Tones[0].Bin;
  const double hi = out.Tones[1].Bin;
  static constexpr const char* Names[] = {"f2 - f1", "f1 + f2", "2f1 - f2", "2f2 - f1"};
  const double at[] = {hi - lo, hi + lo, 2 * lo - hi, 2 * hi - lo};
  for (int i = 0; i < 4; ++i) {
    ImdProduct& p = out.Products[i];
    p.Name = Names[i];
    p.Order = i < 2 ? 2 : 3;
    p.Bin = Folded(at[i]);
    p.Hz = p.Bin * w.BinHz;
    const int centre = static_cast<int>(std::lround(p.Bin));
    if (centre < w.First || centre > Nyquist - 1) continue;
    int kp = centre;
    for (int k = std::max(w.First, centre - 1); k <= std::min(Nyquist - 1, centre + 1); ++k)
      if (m[k] > m[kp]) kp = k;
    w.ProductPower[i] = w.Claim(kp, static_cast<std::uint8_t>(FirstProduct + i), w.First);
    w.ProductBins[i] = w.ClaimedBins;
  }
}

void TwoToneFigures(const Work& w, Measurements& out) {
  // In dBc of the stronger tone: the power of the product's bins less the
  // noise they hold on average, with the interval the spread of that noise
  // gives it. A product that the interval does not keep clear of the noise
  // (or below what 8 bits resolve there) reads as below its upper end.
  const double strong = std::max(w.P1, w.P2);
  const double qPerBin = QuantisationNoisePerBin();
  for (int i = 0; i < 4; ++i) {
    ImdProduct& p = out.Products[i];
    if (w.ProductBins[i] == 0) continue;
    p.Dbc = PowerFigure(NetInterval(w, w.ProductPower[i], w.ProductBins[i]), strong,
                        w.ProductBins[i] * qPerBin, false);
  }
  const auto stronger = [](const Figure& a, const Figure& b) {
    if (a.Is == Figure::Kind::None) return b;
    if (b.Is == Figure::Kind::None) return a;
    const bool exactA = a.Is == Figure::Kind::Exact;
    const bool exactB = b.Is == Figure::Kind::Exact;
    if (exactA && exactB) return a.Value >= b.Value ? a : b;
    // A bound against a value: the value where it is surely the stronger,
    // otherwise the stronger lies below the higher of the bound and the
    // value's upper end.
    const auto upper = [](const Figure& f) { return f.HasInterval() ? f.High : f.Value; };
    const auto lower = [](const Figure& f) { return f.HasInterval() ? f.Low : f.Value; };
    if (exactA != exactB) {
      const Figure& value = exactA ? a : b;
      const Figure& bound = exactA ? b : a;
      if (bound.Value <= lower(value)) return value;
      return Figure{Figure::Kind::Below, std::max(bound.Value, upper(value))};
    }
    return a.Value >= b.Value ? a : b;
  };
  out.Imd2Dbc = stronger(out.Products[0].Dbc, out.Products[1].Dbc);
  out.Imd3Dbc = stronger(out.Products[2].Dbc, out.Products[3].Dbc);
  const Figure na{Figure::Kind::NotApplicable, 0};
  out.ThdDb = out.ThdnDb = out.SnrDb = out.SinadDb = out.SfdrDb = out.EnobBits = na;
}

}  // namespace kalvaro::measure

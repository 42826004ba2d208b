// Harmonics 2..10 of the fundamental: where they fall after sampling, the bins
// they own, whether they lie too close to tell apart, and THD.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "dsp/measure_work.h"

namespace kalvaro::measure {

void PlaceHarmonics(Work& w, Measurements& out) {
  // Each harmonic is placed where sampling puts it before any bin is given to
  // the fundamental. One that folds back from above Nyquist to within two main
  // lobes of the fundamental shares bins with it that no division undoes: its
  // power would be counted as the fundamental's.
  const double f1 = out.Fundamental.Bin;
  for (int h = 2; h <= Harmonics; ++h) {
    const double at = Folded(h * f1);
    const bool aliased = h * f1 > Nyquist;
    if (aliased && std::fabs(at - f1) <= 2 * w.Lobe) {
      if (w.FoldsOnto == 0) w.FoldsOnto = h;
      continue;
    }
    const int centre = static_cast<int>(std::lround(at));
    if (centre < w.First || centre > Nyquist - 1) continue;
    int kh = centre;
    for (int k = std::max(w.First, centre - 1); k <= std::min(Nyquist - 1, centre + 1); ++k)
      if (w.M[k] > w.M[kh]) kh = k;
    w.HarmonicBin[h] = kh;
    w.HarmonicAliased[h] = aliased;
    const SpectrumPeak p = PeakAt(w.S, kh, w.BinHz);
    out.HarmonicTable[out.HarmonicLines++] = {h, p.Bin, p.Hz, p.Dbfs,
                                              p.Dbfs - out.Fundamental.Dbfs, aliased};
  }
}

void WithholdFoldedHarmonic(const Work& w, Measurements& out) {
  if (w.FoldsOnto == 0 || out.TwoTones || w.NearDc || w.AtNyquist) return;
  MeasureWarning warning{WarningKind::FoldedHarmonic, out.Fundamental.Bin, out.Fundamental.Hz,
                         0, {}};
  warning.Order = w.FoldsOnto;
  Warn(out, warning);
  out.ThdDb = out.ThdnDb = out.SinadDb = out.EnobBits = out.SfdrDb = Figure{};
}

void ClaimHarmonics(Work& w, Measurements& out) {
  for (int h = 2; h <= Harmonics; ++h) {
    if (w.HarmonicBin[h] == 0) continue;
    w.HarmonicPower += w.Claim(w.HarmonicBin[h], static_cast<std::uint8_t>(h), w.First);
    ++out.HarmonicCount;
  }
}

bool CheckCloseHarmonics(Work& w, Measurements& out) {
  // Harmonics lie f1 bins apart. Closer than two main lobes, each tone's bins
  // hold a share of its neighbour's that no division of the bins undoes, so
  // the figures that count the harmonics are not measured.
  const double f1 = out.Fundamental.Bin;
  const bool close = out.Valid && !out.TwoTones && w.HarmonicBin[2] != 0 &&
                     !w.HarmonicAliased[2] && std::abs(w.HarmonicBin[2] - w.K1) <= 2 * w.Lobe;
  if (close) {
    Warn(out, {WarningKind::CloseHarmonics, f1, out.Fundamental.Hz, f1,
               BetterWindow(f1, w.OffGrid, std::abs(w.HarmonicBin[2] - w.K1))});
  }
  return close;
}

Figure Thd(const Work& w) {
  // The harmonics' bins hold noise as well, which Pn already counts (at the
  // mean over the whole band): they count net of it, with the interval the
  // spread of that noise gives them. Harmonics that the interval does not
  // keep clear of the noise give a bound, at its upper end (or at what 8 bits
  // resolve in their bins, where that is higher).
  if (w.HarmonicBins == 0) return {};
  return PowerFigure(HarmonicsInterval(w), w.P1, w.HarmonicBins * QuantisationNoisePerBin(),
                     false);
}

}  // namespace kalvaro::measure

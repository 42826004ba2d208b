// The local maxima of a spectrum, the warnings about strong content above the
// plot's span and near Nyquist, and the peak table.
#include <algorithm>
#include <cstdlib>

#include "dsp/measure_work.h"

namespace kalvaro::measure {
namespace {

bool IsPeak(const SoundSpectrum& s, int k) {
  const auto& m = s.Magnitude;
  return m[k] > 0 && m[k] >= m[k - 1] && (k == Nyquist || m[k] >= m[k + 1]);
}

// Strong content: see StrongContentAboveSpan.
bool Strong(double dbfs, double inSpanDbfs) {
  return dbfs >= AboveSpanStrongDbfs ||
         (dbfs >= AboveSpanFloorDbfs && dbfs >= inSpanDbfs - AboveSpanRelativeDb);
}

}  // namespace

void FindMaxima(Work& w) {
  w.MaximaCount = 0;
  for (int k = w.First; k <= Nyquist; ++k)
    if (IsPeak(w.S, k)) w.Maxima[w.MaximaCount++] = k;
}

void WarnContentAboveSpan(Work& w, Measurements& out) {
  const auto& m = w.M;
  // Strong content above the plot's span and in the top tenth below Nyquist.
  // From the maxima found once: the highest bin inside the span (a local
  // maximum, or one of the span's ends), and the highest local maxima above
  // the span and in the top tenth (as StrongContentAboveSpan finds the first).
  double inSpan = std::max(m[w.First], m[PlotBins - 1]);
  int above = -1;
  int top = -1;
  for (int i = 0; i < w.MaximaCount; ++i) {
    const int k = w.Maxima[i];
    if (k < PlotBins) inSpan = std::max(inSpan, m[k]);
    if (k >= PlotBins && (above < 0 || m[k] > m[above])) above = k;
    if (k >= TopTenthBin && (top < 0 || m[k] > m[top])) top = k;
  }
  const double inSpanDbfs = Dbfs(inSpan);
  if (above >= 0 && Strong(Dbfs(m[above]), inSpanDbfs)) {
    const RefinedPeak r = RefinePeak(w.S, above);
    Warn(out, {WarningKind::AboveSpan, r.Bin, r.Bin * w.BinHz, 0, {}});
  }
  if (top >= 0 && Strong(Dbfs(m[top]), inSpanDbfs)) {
    const SpectrumPeak p = PeakAt(w.S, top, w.BinHz);
    Warn(out, {WarningKind::NearNyquist, p.Bin, p.Hz, 0, {}});
  }
}

void FillPeakTable(Work& w, Measurements& out) {
  const auto& m = w.M;
  // The highest local maxima, none inside the main lobe of a higher one,
  // listed by refined level.
  std::array<int, 5> peaks{};
  for (int n = 0; n < 5; ++n) {
    int best = -1;
    for (int i = 0; i < w.MaximaCount; ++i) {
      const int k = w.Maxima[i];
      if (best >= 0 && m[k] <= m[best]) continue;
      bool shadowed = false;
      for (int i = 0; i < n; ++i) shadowed = shadowed || std::abs(peaks[i] - k) <= w.Lobe;
      if (!shadowed) best = k;
    }
    if (best < 0) break;
    peaks[n] = best;
    out.PeakCount = n + 1;
  }
  for (int i = 0; i < out.PeakCount; ++i) {
    SpectrumPeak& p = out.Peaks[i];
    p = PeakAt(w.S, peaks[i], w.BinHz);
    p.BeyondSpan = p.Bin > w.Options.SpanBins;
    for (int h = 2; h <= Harmonics; ++h)
      p.Aliased =
          p.Aliased || (w.HarmonicAliased[h] && std::abs(w.HarmonicBin[h] - peaks[i]) <= 1);
  }
  std::stable_sort(out.Peaks.begin(), out.Peaks.begin() + out.PeakCount,
                   [](const SpectrumPeak& a, const SpectrumPeak& b) { return a.Dbfs > b.Dbfs; });
}

}  // namespace kalvaro::measure

// The fundamental: the highest bin, how close it lies to DC, and whether it
// leaks beyond what the window takes.
#include <cmath>

#include "dsp/measure_work.h"

namespace kalvaro {

double DcClearanceBins(WindowKind window) {
  // Found by sweeping tones from 1 to 10 bins at many phases: below these the
  // refined level or frequency of some tone errs by more than 0.1 dB or 0.05
  // bin. Under the rectangular window a tone off the grid leaks into every bin
  // anyway (its leakage warning says so); on the grid it reads right from the
  // second bin on.
  switch (window) {
    case WindowKind::Rectangular:
      return 1.5;
    case WindowKind::Hann:
      return 2.52;
    case WindowKind::FlatTop:
      return 3.8;
    case WindowKind::BlackmanHarris:
      break;
  }
  return 2.52;
}

namespace measure {
namespace {

// How far a leaking tone's frequency may be misread close to DC (the
// rectangular window's worst, 0.09 bin): a window is advised only where the
// tone stays clear of DC by that much more.
constexpr double DcMargin = 0.1;

}  // namespace

std::optional<WindowKind> BetterWindow(double f1, double offGrid, int apart) {
  std::optional<WindowKind> better;
  double bandwidth = 1e9;
  for (WindowKind w : AllWindows) {
    const WindowInfo& candidate = InfoOf(w);
    if (candidate.LeakageToleranceBins >= offGrid && f1 >= DcClearanceBins(w) + DcMargin &&
        2 * candidate.MainLobeBins < apart && candidate.NoiseBandwidth < bandwidth) {
      better = w;
      bandwidth = candidate.NoiseBandwidth;
    }
  }
  return better;
}

void FindFundamental(Work& w, Measurements& out) {
  // The highest bin above bin 0, DC's own bins included, so that a tone close
  // to DC is found where it is (and then said to be too close).
  // Above DC's bins the highest bin is a local maximum (FindMaxima's).
  int k1 = 1;
  for (int k = 1; k < w.First; ++k)
    if (w.M[k] > w.M[k1]) k1 = k;
  for (int i = 0; i < w.MaximaCount; ++i)
    if (w.M[w.Maxima[i]] > w.M[k1]) k1 = w.Maxima[i];
  w.K1 = k1;
  w.HasFundamental = w.M[k1] > 0;
  if (!w.HasFundamental) return;
  out.HasFundamental = true;
  out.Fundamental = PeakAt(w.S, k1, w.BinHz);
}

void CheckNearDc(Work& w, Measurements& out) {
  const double f1 = out.Fundamental.Bin;
  w.NearDc = f1 < DcClearanceBins(w.S.Window);
  w.OffGrid = std::fabs(f1 - w.K1);
  if (w.NearDc) Warn(out, {WarningKind::NearDc, f1, out.Fundamental.Hz, w.OffGrid, {}});
  // Its mirror image above Nyquist lies as close as the one below DC would.
  w.AtNyquist = Nyquist - f1 < DcClearanceBins(w.S.Window);
  if (w.AtNyquist)
    Warn(out, {WarningKind::ToneAtNyquist, Nyquist - f1, out.Fundamental.Hz, w.OffGrid, {}});
}

void WarnLeakage(Work& w, Measurements& out) {
  // The fundamental lies further off the grid than the window takes, and its
  // skirt shows: the bins just outside its lobe hold more than twice the noise.
  double skirt = 0;
  int skirtBins = 0;
  for (int d = w.Lobe + 1; d <= w.Lobe + SkirtBins; ++d) {
    for (int k : {w.K1 - d, w.K1 + d}) {
      if (k < w.First || k >= Nyquist) continue;
      skirt += w.P[k];
      ++skirtBins;
    }
  }
  const double f1 = out.Fundamental.Bin;
  if (!w.NearDc && !w.AtNyquist && w.OffGrid > w.Info.LeakageToleranceBins && skirtBins > 0 &&
      skirt > 2 * w.PerBin * skirtBins)
    Warn(out, {WarningKind::Leakage, f1, out.Fundamental.Hz, w.OffGrid,
               BetterWindow(f1, w.OffGrid)});
}

}  // namespace measure
}  // namespace kalvaro

#include "dsp/sound_spectrum.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace kalvaro {
namespace {

constexpr int SoundOrder = 10;  // 1024 complex points
constexpr int Half = SoundPoints / 2;

// The window's main lobe tabulated over offsets -0.5..0.5 bins: the log ratio of
// the two neighbours of the peak bin, and the peak bin's response.
constexpr int OffsetSteps = 256;
struct Lobe {
  std::array<double, OffsetSteps + 1> LogRatio{};  // ln |W(1-d)| - ln |W(-1-d)|, increasing in d
  std::array<double, OffsetSteps + 1> Response{};  // |W(-d)| / |W(0)|
  // |W(1-d)| / |W(d)| for d = 0..0.5 (the upper half of the steps), increasing.
  std::array<double, OffsetSteps / 2 + 1> Neighbour{};
};

double Offset(int i) {
  return -0.5 + static_cast<double>(i) / OffsetSteps;
}

struct LobeTable {
  std::array<Lobe, 4> Lobes;
  LobeTable() {
    for (WindowKind kind : AllWindows) {
      Lobe& lobe = Lobes[static_cast<int>(kind)];
      for (int i = 0; i <= OffsetSteps; ++i) {
        const double d = Offset(i);
        const double up = WindowResponse(kind, 1 - d);
        const double down = WindowResponse(kind, -1 - d);
        // Both neighbours vanish only for a rectangle on its bin: the ratio tends to 1.
        lobe.LogRatio[i] = up < 1e-12 && down < 1e-12 ? 0.0 : std::log(up) - std::log(down);
        lobe.Response[i] = WindowResponse(kind, -d);
        if (i >= OffsetSteps / 2) lobe.Neighbour[i - OffsetSteps / 2] = up / lobe.Response[i];
      }
    }
  }
};

const Lobe& LobeOf(WindowKind kind) {
  static const LobeTable table;
  return table.Lobes[static_cast<int>(kind)];
}

}  // namespace

SoundAnalyser::SoundAnalyser() : Engine_(std::make_unique<FftEngine>()) {
  Engine_->FFTinit(SoundOrder);
  for (int k = 0; k < SoundBins; ++k) {
    const long double angle = -6.283185307179586477L * k / SoundPoints;
    Split_[k] = {static_cast<double>(std::cos(angle)), static_cast<double>(std::sin(angle))};
  }
  // The window tables are built when first used: a window that never shows a
  // sound analysis starts without that work.
}

void SoundAnalyser::Analyse(const SampleBlock& samples, WindowKind window, SoundSpectrum& out) {
  std::copy_n(samples.begin(), SoundPoints, Samples_.begin());
  Analyse(Samples_, window, out);
}

namespace {

// The record mean and the offset each window removes, its own estimate of
// it: the weighted mean. The record mean differs from it by whatever part of
// a period the record cuts off, and the window would turn that difference
// into a false tone at DC. Four sums each, so that the additions need not
// wait for one another; the weights summed in the same order as the weighted
// samples, so that a constant record leaves exactly nothing.
template <int Windows>
double Means(std::span<const double, SoundPoints> samples, const WindowKind (&windows)[Windows],
             double (&offsets)[Windows]) {
  std::array<double, 4> sums{};
  double weighted[Windows][4] = {};
  double weights[Windows][4] = {};
  const double* w[Windows];
  for (int n = 0; n < Windows; ++n) w[n] = WindowSamples(windows[n]).data();
  for (int i = 0; i < SoundPoints; i += 4) {
    for (int j = 0; j < 4; ++j) sums[j] += samples[i + j];
    for (int n = 0; n < Windows; ++n) {
      for (int j = 0; j < 4; ++j) {
        weighted[n][j] += w[n][i + j] * samples[i + j];
        weights[n][j] += w[n][i + j];
      }
    }
  }
  const auto total = [](const double (&x)[4]) { return (x[0] + x[1]) + (x[2] + x[3]); };
  for (int n = 0; n < Windows; ++n) offsets[n] = total(weighted[n]) / total(weights[n]);
  return ((sums[0] + sums[1]) + (sums[2] + sums[3])) / SoundPoints;
}

// The bins a window's convolution reaches on each side: its highest cosine.
int Reach(WindowKind window) {
  const auto& terms = WindowTerms(window);
  int reach = static_cast<int>(terms.size()) - 1;
  while (reach > 0 && terms[reach] == 0) --reach;
  return reach;
}

// Bin k of the 2048-point transform of a real record from the 1024-point
// transform z of its even samples (real parts) and odd ones (imaginary parts),
// with t = e^(-2 pi j k / 2048).
inline ComplexValue SplitBin(const ComplexBuffer& z, ComplexValue t, int k) {
  const ComplexValue a = z[k & (Half - 1)];
  const ComplexValue b = z[(Half - k) & (Half - 1)];
  const double evenRe = (a.re + b.re) / 2;
  const double evenIm = (a.im - b.im) / 2;
  const double oddRe = (a.im + b.im) / 2;
  const double oddIm = (b.re - a.re) / 2;
  return {evenRe + t.re * oddRe - t.im * oddIm, evenIm + t.re * oddIm + t.im * oddRe};
}

// The magnitudes of the plain transform x (bins -Reach..1024 + Reach around
// x[0..1024]) convolved with the window's bins g, less `constant` spread by
// the window at DC, times `scale`.
template <int Reach, std::size_t G>
void Convolve(const ComplexValue* x, const std::array<double, G>& g, double constant,
              double scale, std::array<double, SoundBins>& magnitude) {
  for (int k = 0; k < SoundBins; ++k) {
    double re = g[0] * x[k].re;
    double im = g[0] * x[k].im;
    for (int j = 1; j <= Reach; ++j) {
      re += g[j] * (x[k - j].re + x[k + j].re);
      im += g[j] * (x[k - j].im + x[k + j].im);
    }
    if (k <= Reach) re -= constant * g[k];
    magnitude[k] = std::sqrt(re * re + im * im) * scale;
  }
}

}  // namespace

void SoundAnalyser::PlainTransform(std::span<const double, SoundPoints> samples, double mean) {
  // The record less its mean, without a window: even samples as real parts,
  // odd ones as imaginary parts of 1024 points.
  ComplexBuffer& z = Engine_->WorkData;
  for (int m = 0; m < Half; ++m) {
    z[m].re = samples[2 * m] - mean;
    z[m].im = samples[2 * m + 1] - mean;
  }
  Engine_->Transform(SoundOrder);

  // The split: with A = Z[k] and B = conj Z[1024 - k], the even samples'
  // transform is (A + B) / 2, the odd ones' (A - B) / 2j, and
  // X[k] = even + e^(-2 pi j k / 2048) odd.
  for (int k = 0; k < SoundBins; ++k) Plain_[k + MaxReach] = SplitBin(z, Split_[k], k);
  // A real record's bin -k is bin k conjugated, and so is bin 1024 + k bin 1024 - k.
  for (int d = 1; d <= MaxReach; ++d) {
    const ComplexValue low = Plain_[MaxReach + d];
    const ComplexValue high = Plain_[MaxReach + SoundBins - 1 - d];
    Plain_[MaxReach - d] = {low.re, -low.im};
    Plain_[MaxReach + SoundBins - 1 + d] = {high.re, -high.im};
  }
}

void SoundAnalyser::Windowed(WindowKind window, double offset, double mean,
                             SoundSpectrum& out) const {
  // The window in the frequency domain: a_0 at bin 0, (-1)^j a_j / 2 at +-j.
  const auto& terms = WindowTerms(window);
  std::array<double, MaxReach + 1> g{};
  g[0] = terms[0];
  for (int j = 1; j <= MaxReach; ++j) g[j] = (j % 2 == 0 ? 0.5 : -0.5) * terms[j];
  const int reach = Reach(window);
  // The offset the window removes lies (offset - mean) above the mean the
  // transform removed: a constant, 2048 of it at DC, which the window spreads
  // over bins 0..reach.
  const double constant = (offset - mean) * SoundPoints;
  const double scale = 2.0 / (SoundPoints * InfoOf(window).CoherentGain * FullScaleAmplitude);
  switch (reach) {
    case 0:
      Convolve<0>(Plain_.data() + MaxReach, g, constant, scale, out.Magnitude);
      break;
    case 1:
      Convolve<1>(Plain_.data() + MaxReach, g, constant, scale, out.Magnitude);
      break;
    case 2:
      Convolve<2>(Plain_.data() + MaxReach, g, constant, scale, out.Magnitude);
      break;
    case 3:
      Convolve<3>(Plain_.data() + MaxReach, g, constant, scale, out.Magnitude);
      break;
    default:
      Convolve<4>(Plain_.data() + MaxReach, g, constant, scale, out.Magnitude);
  }
  // A constant and the alternating sequence have no mirror image to share with.
  out.Magnitude[0] /= 2;
  out.Magnitude[SoundBins - 1] /= 2;
  out.Window = window;
  out.Mean = mean;
}

void SoundAnalyser::WindowedTransform(std::span<const double, SoundPoints> samples,
                                      WindowKind window, SoundSpectrum& out) {
  const auto& w = WindowSamples(window);
  // The offset removed is the window's own estimate of it, the weighted mean:
  // the record mean differs from it by whatever part of a period the record
  // cuts off, and the window would turn that difference into a false tone at DC.
  // Four sums each, so that the additions need not wait for one another; the
  // weights summed in the same order as the weighted samples, so that a
  // constant record leaves exactly nothing.
  std::array<double, 4> sums{};
  std::array<double, 4> weightedSums{};
  std::array<double, 4> weightSums{};
  for (int i = 0; i < SoundPoints; i += 4) {
    for (int j = 0; j < 4; ++j) {
      sums[j] += samples[i + j];
      weightedSums[j] += w[i + j] * samples[i + j];
      weightSums[j] += w[i + j];
    }
  }
  const auto total = [](const std::array<double, 4>& a) { return (a[0] + a[1]) + (a[2] + a[3]); };
  const double sum = total(sums);
  const double weighted = total(weightedSums);
  const double weights = total(weightSums);
  const double mean = sum / SoundPoints;
  const double offset = weighted / weights;

  // Even samples as real parts, odd ones as imaginary parts of 1024 points.
  ComplexBuffer& z = Engine_->WorkData;
  for (int m = 0; m < Half; ++m) {
    z[m].re = (samples[2 * m] - offset) * w[2 * m];
    z[m].im = (samples[2 * m + 1] - offset) * w[2 * m + 1];
  }
  Engine_->Transform(SoundOrder);

  // The split: with A = Z[k] and B = conj Z[1024 - k], the even samples'
  // transform is (A + B) / 2, the odd ones' (A - B) / 2j, and
  // X[k] = even + e^(-2 pi j k / 2048) odd.
  const double scale = 2.0 / (SoundPoints * InfoOf(window).CoherentGain * FullScaleAmplitude);
  for (int k = 0; k < SoundBins; ++k) {
    const ComplexValue x = SplitBin(z, Split_[k], k);
    out.Magnitude[k] = std::sqrt(x.re * x.re + x.im * x.im) * scale;
  }
  // A constant and the alternating sequence have no mirror image to share with.
  out.Magnitude[0] /= 2;
  out.Magnitude[SoundBins - 1] /= 2;
  out.Window = window;
  out.Mean = mean;
}

void SoundAnalyser::Analyse(std::span<const double, SoundPoints> samples, WindowKind window,
                            SoundSpectrum& out) {
  // A window of more than one cosine costs more as a convolution than over
  // the samples; one of at most one cosine (rectangular, Hann) is applied as
  // in the analysis under two windows, so that its bins are the same there.
  if (Reach(window) > 1) {
    WindowedTransform(samples, window, out);
    return;
  }
  double offset[1];
  const double mean = Means(samples, {window}, offset);
  PlainTransform(samples, mean);
  Windowed(window, offset[0], mean, out);
}

void SoundAnalyser::Analyse(const SampleBlock& samples, WindowKind a, SoundSpectrum& outA,
                            WindowKind b, SoundSpectrum& outB) {
  std::copy_n(samples.begin(), SoundPoints, Samples_.begin());
  Analyse(Samples_, a, outA, b, outB);
}

void SoundAnalyser::Analyse(std::span<const double, SoundPoints> samples, WindowKind a,
                            SoundSpectrum& outA, WindowKind b, SoundSpectrum& outB) {
  double offsets[2];
  const double mean = Means(samples, {a, b}, offsets);
  PlainTransform(samples, mean);
  Windowed(a, offsets[0], mean, outA);
  Windowed(b, offsets[1], mean, outB);
}

double Dbfs(double magnitude) {
  if (!(magnitude > 0)) return -200.0;
  return std::max(-200.0, 20 * std::log10(magnitude));
}

RefinedPeak RefinePeak(const SoundSpectrum& s, int k) {
  const auto& m = s.Magnitude;
  if (k <= 0 || k >= SoundBins - 1) {
    const int at = std::clamp(k, 0, SoundBins - 1);
    return {static_cast<double>(at), m[at]};
  }
  if (m[k] < m[k - 1] || m[k] < m[k + 1] || !(m[k] > 0)) return {static_cast<double>(k), m[k]};
  const Lobe& lobe = LobeOf(s.Window);
  const double up = m[k + 1];
  const double down = m[k - 1];
  // Where x falls in the increasing table, as a fractional index.
  const auto locate = [](const auto& table, double x) {
    if (x <= table.front()) return 0.0;
    if (x >= table.back()) return static_cast<double>(table.size() - 1);
    const auto i = std::upper_bound(table.begin(), table.end(), x) - table.begin() - 1;
    return static_cast<double>(i) + (x - table[i]) / (table[i + 1] - table[i]);
  };
  double at = OffsetSteps / 2;  // index into the offset steps
  if (s.Window == WindowKind::Rectangular) {
    // On its bin a tone leaves the neighbours to the noise, so their ratio says
    // nothing; the larger one against the peak does.
    const double found = locate(lobe.Neighbour, std::max(up, down) / m[k]);
    at = up >= down ? OffsetSteps / 2 + found : OffsetSteps / 2 - found;
  } else if (up > 0 && down > 0) {
    at = locate(lobe.LogRatio, std::log(up) - std::log(down));
  } else if (up > 0 || down > 0) {
    at = up > 0 ? OffsetSteps : 0;
  }
  const int i = std::min(static_cast<int>(at), OffsetSteps - 1);
  const double f = at - i;
  const double offset = Offset(i) + f / OffsetSteps;
  const double response = lobe.Response[i] + f * (lobe.Response[i + 1] - lobe.Response[i]);
  return {k + offset, m[k] / response};
}

std::optional<RefinedPeak> StrongContentAboveSpan(const SoundSpectrum& s) {
  const auto& m = s.Magnitude;
  const int dc = InfoOf(s.Window).MainLobeBins;
  double inSpan = 0;
  for (int k = dc + 1; k < PlotBins; ++k) inSpan = std::max(inSpan, m[k]);
  int best = -1;
  for (int k = PlotBins; k < SoundBins; ++k) {
    const bool peak = m[k] >= m[k - 1] && (k == SoundBins - 1 || m[k] >= m[k + 1]);
    if (peak && (best < 0 || m[k] > m[best])) best = k;
  }
  if (best < 0) return std::nullopt;
  const double level = Dbfs(m[best]);
  const bool strong = level >= AboveSpanStrongDbfs ||
                      (level >= AboveSpanFloorDbfs && level >= Dbfs(inSpan) - AboveSpanRelativeDb);
  if (!strong) return std::nullopt;
  return RefinePeak(s, best);
}

}  // namespace kalvaro

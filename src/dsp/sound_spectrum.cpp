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

void SoundAnalyser::Analyse(std::span<const double, SoundPoints> samples, WindowKind window,
                            SoundSpectrum& out) {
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
    const ComplexValue a = z[k & (Half - 1)];
    const ComplexValue b = z[(Half - k) & (Half - 1)];
    const double evenRe = (a.re + b.re) / 2;
    const double evenIm = (a.im - b.im) / 2;
    const double oddRe = (a.im + b.im) / 2;
    const double oddIm = (b.re - a.re) / 2;
    const ComplexValue t = Split_[k];
    const double re = evenRe + t.re * oddRe - t.im * oddIm;
    const double im = evenIm + t.re * oddIm + t.im * oddRe;
    out.Magnitude[k] = std::sqrt(re * re + im * im) * scale;
  }
  // A constant and the alternating sequence have no mirror image to share with.
  out.Magnitude[0] /= 2;
  out.Magnitude[SoundBins - 1] /= 2;
  out.Window = window;
  out.Mean = mean;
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

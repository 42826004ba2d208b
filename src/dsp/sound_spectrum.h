// The sound analysis beside Analyse: every sample of a record as a real signal,
// window-weighted mean removed, windowed, a 2048-point real transform, true magnitudes in units of
// the full-scale sine. It carries levels in dBFS, the window choice and the
// measurements; the linear view keeps Analyse.
#pragma once

#include <array>
#include <memory>
#include <optional>
#include <span>

#include "dsp/fft_engine.h"
#include "dsp/window_function.h"
#include "kalvaro/types.h"

namespace kalvaro {

inline constexpr int SoundPoints = 2048;  // every sample of the record, as a real signal
inline constexpr int SoundBins =
    SoundPoints / 2 + 1;  // bins 0..1024, DC to the oscilloscope's Nyquist frequency
// Bin k of the sound analysis lies at k * BinWidth (the plot's BinWidth): the plot
// shows bins 0..255 (column x = 2k), a quarter of the band up to Nyquist.
inline constexpr int PlotBins = 256;
// Counts: a sine from 0 to 255 is 0 dBFS. The one definition of full scale.
inline constexpr double FullScaleAmplitude = 127.5;

struct SoundSpectrum {
  WindowKind Window = WindowKind::Hann;
  // Sine amplitude / FullScaleAmplitude, corrected by the coherent gain: a
  // full-scale sine on a bin centre reads 1.0. Bins 0 and 1024 read the amplitude
  // of a constant and of the alternating sequence the same way.
  std::array<double, SoundBins> Magnitude{};
  double Mean = 0.0;  // record mean in counts (the offset removed is the window-weighted mean)
};

// Owns an order-10 FftEngine and its buffers (about half a megabyte): keep it in
// a long-lived object or on the heap. Allocates nothing per call; not reentrant.
class SoundAnalyser {
 public:
  SoundAnalyser();
  SoundAnalyser(const SoundAnalyser&) = delete;
  SoundAnalyser& operator=(const SoundAnalyser&) = delete;

  // Samples 0..2047 of the block.
  void Analyse(const SampleBlock& samples, WindowKind window, SoundSpectrum& out);
  // A record of 2048 real samples in counts (such as the exact difference of
  // two channels); the block above is analysed as this record.
  void Analyse(std::span<const double, SoundPoints> record, WindowKind window, SoundSpectrum& out);
  // The record under two windows from one transform: the transform of the
  // record without a window, each window applied as the convolution it is in
  // the frequency domain (both are sums of cosines), the offset each removes
  // taken out at DC after. Window `a` (rectangular or Hann, which the call
  // above applies the same way) bit for bit as the call above; `b` equal to
  // it but for rounding.
  void Analyse(const SampleBlock& samples, WindowKind a, SoundSpectrum& outA, WindowKind b,
               SoundSpectrum& outB);
  void Analyse(std::span<const double, SoundPoints> record, WindowKind a, SoundSpectrum& outA,
               WindowKind b, SoundSpectrum& outB);

 private:
  std::unique_ptr<FftEngine> Engine_;
  // e^(-2 pi j k / 2048), k = 0..1024: the split of the half-length transform.
  std::array<ComplexValue, SoundBins> Split_{};
  // The window over the samples, then the transform.
  void WindowedTransform(std::span<const double, SoundPoints> record, WindowKind window,
                         SoundSpectrum& out);
  // The transform of the record less its mean, without a window, into Plain_.
  void PlainTransform(std::span<const double, SoundPoints> record, double mean);
  // The magnitudes under a window (a sum of cosines: a convolution of at most
  // MaxReach bins each side), its offset (weighted mean) removed.
  void Windowed(WindowKind window, double offset, double mean, SoundSpectrum& out) const;

  std::array<double, SoundPoints> Samples_{};  // a block's samples as a record
  // The transform of a record without a window, bins -4..1028 (the window's
  // reach on either side; mirrored at DC and at Nyquist).
  static constexpr int MaxReach = 4;
  std::array<ComplexValue, SoundBins + 2 * MaxReach> Plain_{};
};

// 20 log10(magnitude), floored at -200 for 0.
double Dbfs(double magnitude);

// Peak refinement: the interpolated position (in bins, fractional) and level of
// the peak at bin k, fitted to the window's own shape: the offset d in -0.5..0.5
// at which the window's response reproduces the ratio of bins k+1 and k-1,
// |W(1-d)| / |W(-1-d)| = m[k+1] / m[k-1], and the level m[k] / |W(-d)| (W
// normalised to 1 at 0). Exact for a lone tone, better than a parabola on dB.
// Under the rectangular window, whose neighbours hold only noise when a tone
// sits on its bin, the larger neighbour against the peak gives d instead:
// |W(1-|d|)| / |W(|d|)| = max(m[k-1], m[k+1]) / m[k], towards the larger one.
// At bins 0 and 1024, or where k is no local maximum, the bin itself.
struct RefinedPeak {
  double Bin;
  double Magnitude;
};
RefinedPeak RefinePeak(const SoundSpectrum& s, int k);

// The strongest peak above the plot's span (bins PlotBins..1024), if it is
// strong: it reaches AboveSpanStrongDbfs, or comes within AboveSpanRelativeDb of
// the highest bin inside the span while above AboveSpanFloorDbfs. The linear view
// folds such content into the plot.
inline constexpr double AboveSpanStrongDbfs = -40.0;
inline constexpr double AboveSpanRelativeDb = 20.0;
inline constexpr double AboveSpanFloorDbfs = -60.0;
std::optional<RefinedPeak> StrongContentAboveSpan(const SoundSpectrum& s);

}  // namespace kalvaro

// The window functions of the sound analysis: their shapes over a 2048-sample
// record and the figures that the level and noise measurements correct with.
#pragma once

#include <array>
#include <optional>
#include <string_view>

namespace kalvaro {

enum class WindowKind { Rectangular, Hann, FlatTop, BlackmanHarris };

struct WindowInfo {
  WindowKind Kind;
  const char* Name;       // command-line name: "rectangular", "hann", "flattop", "blackman-harris"
  const char* Caption;    // menu text: "Rectangular", "Hann", "Flat top", "Blackman-Harris"
  double CoherentGain;    // mean of the window; the analysis divides by it
  double NoiseBandwidth;  // equivalent noise bandwidth in bins
  int MainLobeBins;       // bins on each side of a tone's peak bin that belong to the tone
  double MaxScallopLossDb;  // worst loss of a tone half-way between bins
  // How far (in bins) a tone may sit off the bin grid before more than
  // LeakageLimitDb of its power falls outside its MainLobeBins; 0.5: never.
  double LeakageToleranceBins;
  // N sum(w^4) / (sum(w^2))^2, which is also the sum over d of |C(d)|^2, C(d) the
  // correlation of white noise's bins d apart: how much the window widens the
  // spread of noise power summed over bins. A sum of k bins of white noise
  // scatters like a chi-square of 2 k / NoiseSpread degrees of freedom, and a
  // tone of power P over noise of p a bin moves by 2 NoiseSpread p P in
  // variance (the cross term). 1 for the rectangular window.
  double NoiseSpread;
};

// The share of a tone's power, relative to the tone, that may leak past the bins
// counted as the tone before the record counts as leaking: well below the
// quantisation noise of a full-scale 8-bit sine (about -50 dB).
inline constexpr double LeakageLimitDb = -60.0;

inline constexpr std::array<WindowKind, 4> AllWindows{
    WindowKind::Rectangular, WindowKind::Hann, WindowKind::FlatTop, WindowKind::BlackmanHarris};

// The figures above, computed once from the window's own samples.
const WindowInfo& InfoOf(WindowKind kind);
std::optional<WindowKind> WindowByName(std::string_view name);

// Points a window is defined over: the record's 2048 samples.
inline constexpr int WindowPoints = 2048;

// The window's samples w[0..2047] (periodic form: w[n] = sum_k (-1)^k a_k cos(2 pi k n / 2048)),
// built once and shared.
const std::array<double, WindowPoints>& WindowSamples(WindowKind kind);

// The window's coefficients a_0..a_4 (w[n] = sum_k (-1)^k a_k cos(2 pi k n / 2048)):
// in the frequency domain it is a convolution with (-1)^k a_k / 2 at +-k bins.
const std::array<double, 5>& WindowTerms(WindowKind kind);

// |W(offset)| / |W(0)|: the response of the window to a tone offset (in bins) from
// the bin it is read at. Computed by a direct sum over the samples: not for the
// per-record path.
double WindowResponse(WindowKind kind, double offsetBins);

}  // namespace kalvaro

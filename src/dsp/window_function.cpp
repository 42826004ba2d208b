#include "dsp/window_function.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace kalvaro {
namespace {

constexpr double kPi = 3.14159265358979323846;

struct Shape {
  WindowKind Kind;
  const char* Name;
  const char* Caption;
  int MainLobeBins;
  std::array<double, 5> Terms;  // a_0..a_4 of sum_k (-1)^k a_k cos(2 pi k n / N)
};

// Flat top: the five-term form with a flat main lobe (scalloping under 0.02 dB).
// Blackman-Harris: the four-term, -92 dB form. The main lobe of a k-term
// cosine sum ends k bins from its centre; the tone's bins are those.
constexpr std::array<Shape, 4> Shapes{{
    {WindowKind::Rectangular, "rectangular", "Rectangular", 1, {1.0, 0, 0, 0, 0}},
    {WindowKind::Hann, "hann", "Hann", 2, {0.5, 0.5, 0, 0, 0}},
    {WindowKind::FlatTop,
     "flattop",
     "Flat top",
     5,
     {0.21557895, 0.41663158, 0.277263158, 0.083578947, 0.006947368}},
    {WindowKind::BlackmanHarris,
     "blackman-harris",
     "Blackman-Harris",
     4,
     {0.35875, 0.48829, 0.14128, 0.01168, 0}},
}};

const Shape& ShapeOf(WindowKind kind) {
  return Shapes[static_cast<int>(kind)];
}

// The transform of the rectangle, sum_{n<N} e^(-2 pi j nu n / N).
std::complex<double> Dirichlet(double nu) {
  constexpr double n = WindowPoints;
  const double phase = -kPi * nu * (n - 1) / n;
  const double s = std::sin(kPi * nu / n);
  const double magnitude = std::fabs(s) < 1e-300 ? n : std::sin(kPi * nu) / s;
  return std::polar(magnitude, phase);
}

// The transform of a cosine-sum window at nu bins: a sum of shifted rectangles.
std::complex<double> Transform(const Shape& shape, double nu) {
  std::complex<double> sum = shape.Terms[0] * Dirichlet(nu);
  for (int k = 1; k < 5; ++k) {
    if (shape.Terms[k] == 0) continue;
    const double c = (k % 2 == 0 ? 0.5 : -0.5) * shape.Terms[k];
    sum += c * (Dirichlet(nu - k) + Dirichlet(nu + k));
  }
  return sum;
}

// The share of a tone's power that falls outside the bins counted as the tone when
// it sits offset bins from the centre of its peak bin.
double LeakedShare(const Shape& shape, const std::array<double, WindowPoints>& w, double offset) {
  double energy = 0;
  for (double v : w) energy += v * v;
  double inside = 0;
  for (int k = -shape.MainLobeBins; k <= shape.MainLobeBins; ++k)
    inside += std::norm(Transform(shape, k - offset));
  return std::max(0.0, 1.0 - inside / (WindowPoints * energy));
}

struct Table {
  std::array<std::array<double, WindowPoints>, 4> Samples{};
  std::array<WindowInfo, 4> Info{};

  Table() {
    for (const Shape& shape : Shapes) {
      auto& w = Samples[static_cast<int>(shape.Kind)];
      for (int n = 0; n < WindowPoints; ++n) {
        double v = 0;
        for (int k = 0; k < 5; ++k)
          v += (k % 2 == 0 ? 1 : -1) * shape.Terms[k] * std::cos(2 * kPi * k * n / WindowPoints);
        w[n] = v;
      }
      double sum = 0;
      double squares = 0;
      double fourths = 0;
      for (double v : w) {
        sum += v;
        squares += v * v;
        fourths += v * v * v * v;
      }
      const double limit = std::pow(10.0, LeakageLimitDb / 10);
      double tolerance = 0.5;
      if (LeakedShare(shape, w, 0.5) > limit) {
        double low = 0;
        double high = 0.5;
        for (int i = 0; i < 30; ++i) {
          const double mid = (low + high) / 2;
          (LeakedShare(shape, w, mid) > limit ? high : low) = mid;
        }
        tolerance = low;
      }
      const double half = std::abs(Transform(shape, 0.5)) / std::abs(Transform(shape, 0));
      Info[static_cast<int>(shape.Kind)] = {shape.Kind,
                                            shape.Name,
                                            shape.Caption,
                                            sum / WindowPoints,
                                            WindowPoints * squares / (sum * sum),
                                            shape.MainLobeBins,
                                            -20 * std::log10(half),
                                            tolerance,
                                            WindowPoints * fourths / (squares * squares)};
    }
  }
};

const Table& Windows() {
  static const Table table;
  return table;
}

}  // namespace

const WindowInfo& InfoOf(WindowKind kind) {
  return Windows().Info[static_cast<int>(kind)];
}

std::optional<WindowKind> WindowByName(std::string_view name) {
  for (const Shape& shape : Shapes)
    if (name == shape.Name) return shape.Kind;
  return std::nullopt;
}

const std::array<double, WindowPoints>& WindowSamples(WindowKind kind) {
  return Windows().Samples[static_cast<int>(kind)];
}

const std::array<double, 5>& WindowTerms(WindowKind kind) {
  return ShapeOf(kind).Terms;
}

double WindowResponse(WindowKind kind, double offsetBins) {
  const Shape& shape = ShapeOf(kind);
  static const std::array<double, 4> centre = [] {
    std::array<double, 4> c{};
    for (const Shape& s : Shapes) c[static_cast<int>(s.Kind)] = std::abs(Transform(s, 0));
    return c;
  }();
  return std::abs(Transform(shape, offsetBins)) / centre[static_cast<int>(kind)];
}

}  // namespace kalvaro

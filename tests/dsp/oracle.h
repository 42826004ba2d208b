// Test oracles for the FFT engine: the transform's steps done literally, one
// whole-buffer copy and one full pass per step, and a direct DFT sum.
#pragma once

#include <cmath>
#include <complex>
#include <cstdint>
#include <vector>

#include "dsp/fft_engine.h"
#include "kalvaro/types.h"

namespace kalvaro::oracle {

// Runs the described steps over the engine's tables with buffers of its own.
struct LiteralFft {
  ComplexBuffer WorkData{};
  ComplexBuffer ScratchData{};
  int CurrentStage = 0;

  void truFFT(const FftEngine& tables, int order) {
    const int n = tables.LastPoint() + 1;
    CurrentStage = 1;
    for (int s = 1; s <= order; ++s) {
      CurrentStage = s;
      if (s > 1) {
        WorkData = ScratchData;
        for (int i = 0; i < n; ++i) {
          const int t = tables.StageTable(i, s).TwiddleIndex;
          if (t > 0) {
            const ComplexValue v = ScratchData[i];
            const TwiddleFactor w = tables.TwiddleTable()[t];
            WorkData[i].re = v.re * w.Cosine + v.im * w.Sine;
            WorkData[i].im = v.im * w.Cosine - v.re * w.Sine;
          }
        }
      }
      for (int i = 0; i < n; ++i) {
        const StageEntry& e = tables.StageTable(i, s);
        const ComplexValue self = WorkData[i];
        const ComplexValue partner = WorkData[e.Partner];
        if (e.Subtract == 0)
          ScratchData[i] = {self.re + partner.re, self.im + partner.im};
        else
          ScratchData[i] = {partner.re - self.re, partner.im - self.im};
      }
    }
    for (int i = 0; i < n; ++i) WorkData[tables.BitReverseTable()[i]] = ScratchData[i];
    ScratchData = WorkData;
    for (int i = 0; i < n; ++i) {
      const double a = std::fabs(ScratchData[i].re);
      const double b = std::fabs(ScratchData[i].im);
      ScratchData[i].im = b;
      ScratchData[i].re = a >= b ? a + 0.3 * b : b + 0.3 * a;
    }
    for (int k = 0; k <= n / 2; ++k) WorkData[k].re = ScratchData[k].re + ScratchData[n - 1 - k].re;
  }
};

// X[k] = sum x[n] e^(-2 pi j k n / N), at extended precision.
inline std::vector<std::complex<long double>> DirectDft(const ComplexBuffer& x, int n) {
  const long double twoPi = 6.283185307179586476925286766559L;
  std::vector<std::complex<long double>> rotation(n);
  for (int r = 0; r < n; ++r) rotation[r] = std::polar(1.0L, -twoPi * r / n);
  std::vector<std::complex<long double>> out(n);
  for (int k = 0; k < n; ++k) {
    std::complex<long double> sum = 0;
    for (int m = 0; m < n; ++m)
      sum += std::complex<long double>(x[m].re, x[m].im) * rotation[(1LL * k * m) % n];
    out[k] = sum;
  }
  return out;
}

// The magnitude estimate: larger absolute part plus 0.3 times the smaller.
inline long double Estimate(std::complex<long double> v) {
  const long double a = std::fabs(v.real());
  const long double b = std::fabs(v.imag());
  return a >= b ? a + 0.3L * b : b + 0.3L * a;
}

}  // namespace kalvaro::oracle

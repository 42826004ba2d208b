#include "dsp/fft_engine.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

namespace kalvaro {
namespace {

// A request the engine cannot serve is a programming error; a wrong spectrum
// drawn quietly would be worse than stopping here.
[[noreturn]] void Fail(const char* what, long value) {
  std::fprintf(stderr, "kalvaro dsp: %s (got %ld)\n", what, value);
  std::fflush(stderr);
  std::abort();
}

}  // namespace

std::int32_t ZWEIpower(std::int32_t n) {
  if (n >= 31) Fail("ZWEIpower: 2^n does not fit a 32-bit integer", n);
  std::int32_t result = 1;
  for (std::int32_t i = 0; i < n; ++i) result *= 2;
  return result;
}

std::int32_t Quersumme(std::int32_t a) {
  std::int32_t count = 0;
  for (int step = 0; step < 11; ++step) {
    if (a % 2 == 1) ++count;
    a /= 2;
  }
  return count;
}

const StageEntry& FftEngine::StageTable(int point, int stage) const {
  if (point < 0 || point >= static_cast<int>(TablePoints))
    Fail("StageTable: point outside 0..2047", point);
  if (stage < 1 || stage > TableStages) Fail("StageTable: stage outside 1..11", stage);
  return StageTable_[stage - 1][point];
}

void FftEngine::FFTinit(int order) {
  if (order < 1 || order > MaxOrder) Fail("FFTinit: order outside 1..10", order);
  const std::int32_t n = ZWEIpower(order);
  LastPoint_ = n - 1;

  for (std::int32_t i = 0; i < n; ++i) {
    // The angle is formed at extended precision and only then rounded.
    const long double twoPi = 6.283185307179586477L;
    const double theta = static_cast<double>(static_cast<long double>(i) * twoPi / n);
    TwiddleTable_[i] = {std::sin(theta), std::cos(theta)};
  }

  for (int s = 1; s <= order; ++s)
    for (std::int32_t j = 0; j < n; ++j) Entry(j, s) = {};

  for (int s = 1; s <= order; ++s) {
    const std::int32_t span = ZWEIpower(order - s);
    for (std::int32_t j = 0; j < n; ++j) {
      StageEntry& e = Entry(j, s);
      if ((j / span) % 2 == 0) {
        e.Partner = j + span;
        e.Subtract = 0;
      } else {
        e.Partner = j - span;
        e.Subtract = 1;
      }
    }
  }

  for (std::int32_t i = 0; i < n; ++i) {
    std::int32_t r = 0;
    std::int32_t t = i;
    for (int k = 0; k < order; ++k) {
      if (t % 2 == 1) ++r;
      t /= 2;
      r *= 2;
    }
    BitReverseTable_[i] = r / 2;
  }

  // Each point's last-stage index is what remains of its total rotation after the
  // indices of its earlier stages; those were written by earlier points (sub-step
  // at the end), so the points must go in increasing order.
  for (std::int32_t i = 0; i < n; ++i) {
    const std::int32_t parity = Quersumme(i) % 2;
    std::int32_t t = (parity * (n / 2) + BitReverseTable_[i] * i) % n;
    std::int32_t a = 0;
    for (int s = 1; s <= order - 1; ++s) a = (a + Entry(i, s).TwiddleIndex) % n;
    if (a > t) t += n;
    t -= a;
    Entry(i, order).TwiddleIndex = t;
    for (int s = 2; s <= order - 1; ++s) {
      const std::int32_t block = ZWEIpower(order - s);
      if (block < 2 || block > 256) continue;
      for (std::int32_t m = i * block; m < (i + 1) * block && m < n; ++m)
        Entry(m, s).TwiddleIndex = t;
    }
  }
}

void FftEngine::TwiddleMul() {
  const int s = CurrentStage_;
  WorkData = ScratchData;
  for (std::int32_t i = 0; i <= LastPoint_; ++i) {
    const std::int32_t t = Entry(i, s).TwiddleIndex;
    if (t > 0) {
      const ComplexValue v = ScratchData[i];
      const TwiddleFactor w = TwiddleTable_[t];
      WorkData[i].re = v.re * w.Cosine + v.im * w.Sine;
      WorkData[i].im = v.im * w.Cosine - v.re * w.Sine;
    }
  }
}

void FftEngine::Butterfly() {
  const int s = CurrentStage_;
  for (std::int32_t i = 0; i <= LastPoint_; ++i) {
    const StageEntry& e = Entry(i, s);
    const ComplexValue self = WorkData[i];
    const ComplexValue partner = WorkData[e.Partner];
    if (e.Subtract == 0)
      ScratchData[i] = {self.re + partner.re, self.im + partner.im};
    else
      ScratchData[i] = {partner.re - self.re, partner.im - self.im};
  }
}

void FftEngine::FFTcore(int order) {
  for (int s = 1; s <= order; ++s) {
    CurrentStage_ = s;
    if (s > 1) TwiddleMul();
    Butterfly();
  }
  for (std::int32_t i = 0; i <= LastPoint_; ++i) WorkData[BitReverseTable_[i]] = ScratchData[i];
  ScratchData = WorkData;
  for (std::int32_t i = 0; i <= LastPoint_; ++i) {
    const double a = std::fabs(ScratchData[i].re);
    const double b = std::fabs(ScratchData[i].im);
    ScratchData[i].im = b;
    ScratchData[i].re = a >= b ? a + 0.3 * b : b + 0.3 * a;
  }
  // The partner of bin k is N-1-k, so bin 0 meets bin N-1 and the middle bin is
  // counted twice; the drawing has always been made this way.
  const std::int32_t n = LastPoint_ + 1;
  for (std::int32_t k = 0; k <= n / 2; ++k)
    WorkData[k].re = ScratchData[k].re + ScratchData[n - 1 - k].re;
}

void FftEngine::truFFT(int order) {
  if (order < 1 || order > MaxOrder) Fail("truFFT: order outside 1..10", order);
  if (ZWEIpower(order) - 1 != LastPoint_)
    Fail("truFFT: order differs from the one FFTinit built the tables for", order);
  CurrentStage_ = 1;
  FFTcore(order);
}

}  // namespace kalvaro

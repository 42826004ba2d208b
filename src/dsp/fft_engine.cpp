#include "dsp/fft_engine.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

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

  BuildPairSteps(order);
}

// Regroups StageTable per stage into pairs: a point that takes the sum (Top) with
// its partner that takes the difference (Bottom). A factor only ever sits on the
// Bottom point, so it can be applied inside the pair's butterfly.
void FftEngine::BuildPairSteps(int order) {
  const std::int32_t n = LastPoint_ + 1;
  for (int s = 1; s <= order; ++s) {
    std::array<PairStep, MaxPairs>& steps = PairSteps_[s - 1];
    std::array<PairFactor, MaxPairs>& factors = PairFactors_[s - 1];
    std::int32_t plain = 0;
    for (std::int32_t j = 0; j < n; ++j) {
      const StageEntry& top = Entry(j, s);
      if (top.Subtract != 0) continue;
      const StageEntry& bottom = Entry(top.Partner, s);
      if (bottom.Partner != j || bottom.Subtract != 1 || (s > 1 && top.TwiddleIndex != 0))
        Fail("FFTinit: stage table is not made of sum/difference pairs", j);
      // Stage 1 has no twiddle step whatever the table holds.
      if (s == 1 || bottom.TwiddleIndex == 0) ++plain;
    }
    if (plain > n / 2) Fail("FFTinit: stage table is not made of sum/difference pairs", s);
    std::int32_t nextPlain = 0;
    std::int32_t nextTwiddled = plain;
    for (std::int32_t j = 0; j < n; ++j) {
      const StageEntry& top = Entry(j, s);
      if (top.Subtract != 0) continue;
      const std::int32_t index = s == 1 ? 0 : Entry(top.Partner, s).TwiddleIndex;
      const std::int32_t slot = index == 0 ? nextPlain++ : nextTwiddled++;
      if (slot >= n / 2) Fail("FFTinit: stage table is not made of sum/difference pairs", j);
      // The last stage writes straight into the reordered positions.
      const bool last = s == order;
      steps[slot] = {j, top.Partner, last ? BitReverseTable_[j] : j,
                     last ? BitReverseTable_[top.Partner] : top.Partner};
      const TwiddleFactor w = TwiddleTable_[index];
      factors[slot] = {{w.Cosine, w.Cosine}, {w.Sine, -w.Sine}};
    }
    PlainPairs_[s - 1] = plain;
  }
}

namespace {

// A point as one two-lane vector (real, imaginary); the lanes get exactly the
// operations the scalar form gives them.
typedef double Lanes __attribute__((vector_size(16)));
typedef long long LaneBits __attribute__((vector_size(16)));

inline Lanes Load(const ComplexValue* buffer, std::int32_t i) {
  Lanes v;
  std::memcpy(&v, &buffer[i], sizeof v);
  return v;
}

inline Lanes Load(const std::array<double, 2>& pair) {
  Lanes v;
  std::memcpy(&v, pair.data(), sizeof v);
  return v;
}

inline void Store(ComplexValue* buffer, std::int32_t i, Lanes v) {
  std::memcpy(static_cast<void*>(&buffer[i]), &v, sizeof v);
}

// The twiddle step, v times e^(-j theta): (re C + im S, im C - re S), with the
// factor held as (C, C) and (S, -S). Adding re * (-S) is subtracting re * S.
inline Lanes TwiddleMul(Lanes v, Lanes cosines, Lanes sines) {
  const Lanes swapped = {v[1], v[0]};
  return v * cosines + swapped * sines;
}

inline Lanes Abs(Lanes v) {
  const LaneBits magnitude = {0x7FFFFFFFFFFFFFFF, 0x7FFFFFFFFFFFFFFF};
  return reinterpret_cast<Lanes>(reinterpret_cast<LaneBits>(v) & magnitude);
}

// Per lane: where the mask is set x, otherwise y; without a branch to mispredict.
inline Lanes Select(LaneBits mask, Lanes x, Lanes y) {
  return reinterpret_cast<Lanes>((reinterpret_cast<LaneBits>(x) & mask) |
                                 (reinterpret_cast<LaneBits>(y) & ~mask));
}

}  // namespace

// One stage's butterflies, the pairs without a factor first. Only the last stage
// writes elsewhere than it reads.
template <bool Reorder>
void FftEngine::RunStage(const ComplexValue* in, ComplexValue* out, const PairStep* steps,
                         const PairFactor* factors, std::int32_t plain, std::int32_t pairs) {
  for (std::int32_t p = 0; p < plain; ++p) {
    const PairStep& q = steps[p];
    const Lanes top = Load(in, q.Top);
    const Lanes bottom = Load(in, q.Bottom);
    Store(out, Reorder ? q.OutTop : q.Top, top + bottom);
    Store(out, Reorder ? q.OutBottom : q.Bottom, top - bottom);
  }
  for (std::int32_t p = plain; p < pairs; ++p) {
    const PairStep& q = steps[p];
    const Lanes top = Load(in, q.Top);
    const Lanes bottom =
        TwiddleMul(Load(in, q.Bottom), Load(factors[p].Cosines), Load(factors[p].Sines));
    Store(out, Reorder ? q.OutTop : q.Top, top + bottom);
    Store(out, Reorder ? q.OutBottom : q.Bottom, top - bottom);
  }
}

// Two bins at a time, k and its fold partner n-1-k, one in each lane.
void EstimateAndFold(ComplexBuffer& bins, ComplexBuffer& estimates, int n) {
  const std::int32_t half = n / 2;
  for (std::int32_t k = 0; k < half; ++k) {
    const Lanes low = Load(bins.data(), k);
    const Lanes high = Load(bins.data(), n - 1 - k);
    const Lanes a = Abs(Lanes{low[0], high[0]});
    const Lanes b = Abs(Lanes{low[1], high[1]});
    const LaneBits aLarger = a >= b;
    const Lanes m = Select(aLarger, a, b) + 0.3 * Select(aLarger, b, a);
    Store(estimates.data(), k, Lanes{m[0], b[0]});
    Store(estimates.data(), n - 1 - k, Lanes{m[1], b[1]});
    bins[k].re = m[0] + m[1];
  }
  bins[half].re = estimates[half].re + estimates[half - 1].re;
}

// The straightforward form of a transform copies the whole buffer at every stage
// and once more after the reordering; here each point is copied only where a
// later step can see the copy. Stage 1 reads WorkData and writes ScratchData, the
// middle stages work in place in ScratchData, and the last stage writes the bins
// straight into their bit-reversed places in WorkData. The arithmetic on every
// value is the same, so the results are identical to the last bit.
void FftEngine::FFTcore(int order) {
  const std::int32_t n = LastPoint_ + 1;
  for (int s = 1; s <= order; ++s) {
    CurrentStage_ = s;
    const ComplexValue* in = s == 1 ? WorkData.data() : ScratchData.data();
    ComplexValue* out = s == order ? WorkData.data() : ScratchData.data();
    const PairStep* steps = PairSteps_[s - 1].data();
    const PairFactor* factors = PairFactors_[s - 1].data();
    if (s == order)
      RunStage<true>(in, out, steps, factors, PlainPairs_[s - 1], n / 2);
    else
      RunStage<false>(in, out, steps, factors, PlainPairs_[s - 1], n / 2);
  }

  // Points n..2047: the stage copies of the straightforward form leave ScratchData's
  // in both buffers from stage 2 on; with a single stage only the copy after the
  // reordering remains, which leaves WorkData's in both.
  if (order >= 2)
    std::copy(ScratchData.begin() + n, ScratchData.end(), WorkData.begin() + n);
  else
    std::copy(WorkData.begin() + n, WorkData.end(), ScratchData.begin() + n);

  EstimateAndFold(WorkData, ScratchData, n);
}

void FftEngine::truFFT(int order) {
  if (order < 1 || order > MaxOrder) Fail("truFFT: order outside 1..10", order);
  if (ZWEIpower(order) - 1 != LastPoint_)
    Fail("truFFT: order differs from the one FFTinit built the tables for", order);
  CurrentStage_ = 1;
  FFTcore(order);
}

}  // namespace kalvaro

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

  BuildPasses(order);
}

namespace {

// A point as one two-lane vector (real, imaginary); the lanes get exactly the
// operations the scalar form gives them.
typedef double Lanes __attribute__((vector_size(16)));
typedef long long LaneBits __attribute__((vector_size(16)));

inline Lanes Load(const void* base, std::int32_t offset) {
  Lanes v;
  std::memcpy(&v, static_cast<const char*>(base) + offset, sizeof v);
  return v;
}

inline void Store(void* base, std::int32_t offset, Lanes v) {
  std::memcpy(static_cast<char*>(base) + offset, &v, sizeof v);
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

// The twiddle step, v times e^(-j theta): (re C + im S, im C - re S), with the
// factor held as (C, C) and (S, -S). Adding re * (-S) is subtracting re * S.
inline Lanes TwiddleMul(Lanes v, const void* rotations, std::int32_t offset) {
  const Lanes swapped = {v[1], v[0]};
  return v * Load(rotations, offset) + swapped * Load(rotations, offset + sizeof(Lanes));
}

constexpr std::int32_t PointBytes = sizeof(ComplexValue);

[[noreturn]] void NotPairs(int stage) {
  Fail("FFTinit: stage table is not made of sum/difference pairs", stage);
}

}  // namespace

// The kernels: the butterflies of one run of groups of one shape. Stage s of a group
// combines (p0, p2) and (p1, p3), stage s+1 then (p0, p1) and (p2, p3); a present
// factor k turns the difference input of butterfly k before it is used. A group
// reads all its points before it writes any.
template <int Stages, int Shape, bool Reorder>
void FftEngine::Butterfly(const void* in, void* out, const Group* begin, const Group* end,
                          const void* rotations) {
  for (const Group* g = begin; g != end; ++g) {
    const auto& to = Reorder ? g->Out : g->In;
    const Lanes x0 = Load(in, g->In[0]);
    Lanes x1 = Load(in, g->In[1]);
    if constexpr (Stages == 1) {
      if constexpr ((Shape & 1) != 0) x1 = TwiddleMul(x1, rotations, g->Factor[0]);
      Store(out, to[0], x0 + x1);
      Store(out, to[1], x0 - x1);
    } else {
      Lanes x2 = Load(in, g->In[2]);
      Lanes x3 = Load(in, g->In[3]);
      if constexpr ((Shape & 1) != 0) x2 = TwiddleMul(x2, rotations, g->Factor[0]);
      if constexpr ((Shape & 2) != 0) x3 = TwiddleMul(x3, rotations, g->Factor[1]);
      const Lanes u0 = x0 + x2;
      Lanes u1 = x1 + x3;
      const Lanes u2 = x0 - x2;
      Lanes u3 = x1 - x3;
      if constexpr ((Shape & 4) != 0) u1 = TwiddleMul(u1, rotations, g->Factor[2]);
      if constexpr ((Shape & 8) != 0) u3 = TwiddleMul(u3, rotations, g->Factor[3]);
      Store(out, to[0], u0 + u1);
      Store(out, to[1], u0 - u1);
      Store(out, to[2], u2 + u3);
      Store(out, to[3], u2 - u3);
    }
  }
}

template <int Stages, bool Reorder, int Shape>
FftEngine::Kernel FftEngine::KernelFor(int shape) {
  if constexpr (Shape < (Stages == 2 ? 16 : 2)) {
    if (shape == Shape) return &Butterfly<Stages, Shape, Reorder>;
    return KernelFor<Stages, Reorder, Shape + 1>(shape);
  } else {
    NotPairs(0);
  }
}

// Regroups StageTable for the transform. In every stage a point that takes the
// sum (top) pairs with one that takes the difference (bottom), and a factor only
// ever sits on the bottom point, so it can be applied inside the butterfly. Two
// consecutive stages s, s+1 close over groups of four points: the pairs (p0, p2)
// and (p1, p3) of stage s feed the pairs (p0, p1) and (p2, p3) of stage s+1, so
// each group is carried through both stages at once. Anything else in the table
// is refused here rather than transformed wrongly later.
void FftEngine::BuildPasses(int order) {
  const std::int32_t n = LastPoint_ + 1;
  for (std::int32_t t = 0; t < n; ++t) {
    const TwiddleFactor w = TwiddleTable_[t];
    Rotations_[t] = {{w.Cosine, w.Cosine}, {w.Sine, -w.Sine}};
  }
  // Checks that a is a top in stage s with bottom b, and returns b's factor.
  const auto pair = [&](std::int32_t a, std::int32_t b, int s) {
    if (a < 0 || a >= n || b < 0 || b >= n) NotPairs(s);
    const StageEntry& top = Entry(a, s);
    const StageEntry& bottom = Entry(b, s);
    if (top.Subtract != 0 || top.Partner != b || bottom.Subtract != 1 || bottom.Partner != a)
      NotPairs(s);
    // Stage 1 has no twiddle step whatever the table holds.
    if (s == 1) return 0;
    if (top.TwiddleIndex != 0) NotPairs(s);
    return bottom.TwiddleIndex;
  };

  std::array<bool, MaxPoints> seen{};
  std::int32_t count = 0;
  PassCount_ = 0;
  for (int s = 1; s <= order;) {
    const int stages = s < order ? 2 : 1;
    const bool last = s + stages - 1 == order;
    const std::int32_t size = stages == 2 ? 4 : 2;
    const int shapes = stages == 2 ? 16 : 2;
    Pass& pass = Passes_[PassCount_++];
    pass = {};
    const std::int32_t first = count;
    seen.fill(false);
    // One sweep per shape keeps the groups of a shape together, in point order.
    for (int shape = 0; shape < shapes; ++shape) {
      const std::int32_t begin = count;
      for (std::int32_t j = 0; j < n; ++j) {
        if (Entry(j, s).Subtract != 0 || (stages == 2 && Entry(j, s + 1).Subtract != 0)) continue;
        std::array<std::int32_t, 4> points{};
        std::array<std::int32_t, 4> factors{};
        if (stages == 2) {
          const std::int32_t p2 = Entry(j, s).Partner;
          const std::int32_t p1 = Entry(j, s + 1).Partner;
          const std::int32_t p3 = p1 >= 0 && p1 < n ? Entry(p1, s).Partner : -1;
          points = {j, p1, p2, p3};
          factors = {pair(j, p2, s), pair(p1, p3, s), pair(j, p1, s + 1), pair(p2, p3, s + 1)};
        } else {
          points = {j, Entry(j, s).Partner, 0, 0};
          factors = {pair(j, points[1], s), 0, 0, 0};
        }
        int bits = 0;
        for (int k = 0; k < 4; ++k) bits |= (factors[k] != 0) << k;
        if (bits != shape) continue;
        if (count >= static_cast<std::int32_t>(MaxGroups)) NotPairs(s);
        Group& g = Groups_[count++];
        for (std::int32_t k = 0; k < size; ++k) {
          if (seen[points[k]]) NotPairs(s);
          seen[points[k]] = true;
          g.In[k] = points[k] * PointBytes;
          // The last pass writes straight into the reordered positions.
          g.Out[k] = (last ? BitReverseTable_[points[k]] : points[k]) * PointBytes;
          g.Factor[k] = factors[k] * static_cast<std::int32_t>(sizeof(Rotation));
        }
      }
      if (count > begin) {
        const Kernel kernel = stages == 2
                                  ? (last ? KernelFor<2, true>(shape) : KernelFor<2, false>(shape))
                                  : (last ? KernelFor<1, true>(shape) : KernelFor<1, false>(shape));
        pass.Runs[pass.RunCount++] = {kernel, begin, count};
      }
    }
    if ((count - first) * size != n) NotPairs(s);
    pass.Stages = stages;
    s += stages;
  }
}

// Two bins at a time, k and its fold partner n-1-k, one in each lane.
void EstimateAndFold(ComplexBuffer& bins, ComplexBuffer& estimates, int n) {
  if (n < 2 || n > static_cast<int>(BufferPoints) || n % 2 != 0)
    Fail("EstimateAndFold: bin count must be even and within 2..2048", n);
  const std::int32_t half = n / 2;
  for (std::int32_t k = 0; k < half; ++k) {
    const std::int32_t low = k * PointBytes;
    const std::int32_t high = (n - 1 - k) * PointBytes;
    const Lanes lowBin = Load(bins.data(), low);
    const Lanes highBin = Load(bins.data(), high);
    const Lanes a = Abs(Lanes{lowBin[0], highBin[0]});
    const Lanes b = Abs(Lanes{lowBin[1], highBin[1]});
    const LaneBits aLarger = a >= b;
    const Lanes m = Select(aLarger, a, b) + 0.3 * Select(aLarger, b, a);
    Store(estimates.data(), low, Lanes{m[0], b[0]});
    Store(estimates.data(), high, Lanes{m[1], b[1]});
    bins[k].re = m[0] + m[1];
  }
  bins[half].re = estimates[half].re + estimates[half - 1].re;
}

// The straightforward form of a transform copies the whole buffer at every stage
// and once more after the reordering; here each point is copied only where a
// later step can see the copy. The first pass reads WorkData and writes
// ScratchData, the middle passes work in place in ScratchData, and the last pass
// writes the bins straight into their bit-reversed places in WorkData. Two stages
// are done per pass while a group's points sit in registers. The arithmetic on
// every value is that of the straightforward form, so the results are identical
// to the last bit.
void FftEngine::FFTcore(int order) {
  const std::int32_t n = LastPoint_ + 1;
  int stage = 0;
  for (std::int32_t p = 0; p < PassCount_; ++p) {
    const Pass& pass = Passes_[p];
    stage += pass.Stages;
    CurrentStage_ = stage;
    // With a single pass there is a single group, so reading and writing WorkData
    // is safe.
    const void* in = p == 0 ? WorkData.data() : ScratchData.data();
    void* out = p == PassCount_ - 1 ? WorkData.data() : ScratchData.data();
    for (std::int32_t r = 0; r < pass.RunCount; ++r) {
      const Run& run = pass.Runs[r];
      run.Apply(in, out, &Groups_[run.Begin], &Groups_[run.End], Rotations_.data());
    }
  }

  // Points n..2047: the stage copies of the straightforward form leave ScratchData's
  // in both buffers from stage 2 on; with a single stage only the copy after the
  // reordering remains, which leaves WorkData's in both.
  if (order >= 2)
    std::copy(ScratchData.begin() + n, ScratchData.end(), WorkData.begin() + n);
  else
    std::copy(WorkData.begin() + n, WorkData.end(), ScratchData.begin() + n);
}

void FftEngine::truFFT(int order) {
  if (order < 1 || order > MaxOrder) Fail("truFFT: order outside 1..10", order);
  if (ZWEIpower(order) - 1 != LastPoint_)
    Fail("truFFT: order differs from the one FFTinit built the tables for", order);
  CurrentStage_ = 1;
  FFTcore(order);
  EstimateAndFold(WorkData, ScratchData, LastPoint_ + 1);
}

void FftEngine::Transform(int order) {
  if (order < 1 || order > MaxOrder) Fail("Transform: order outside 1..10", order);
  if (ZWEIpower(order) - 1 != LastPoint_)
    Fail("Transform: order differs from the one FFTinit built the tables for", order);
  CurrentStage_ = 1;
  FFTcore(order);
}

}  // namespace kalvaro

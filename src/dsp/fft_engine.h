// The analyser's table-driven radix-2 FFT: FFTinit builds the lookup tables once,
// truFFT transforms WorkData in place and folds it into a magnitude spectrum.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "kalvaro/types.h"

namespace kalvaro {

// The order the analyser runs at: 512 points.
inline constexpr int FFTorder = 9;
// The twiddle-index construction of FFTinit is valid for orders 1..MaxOrder.
inline constexpr int MaxOrder = 10;
// The tables are dimensioned for 2048 points and 11 stages.
inline constexpr int TableStages = 11;
inline constexpr std::size_t TablePoints = 2048;

// Sine first, as the table has always been laid out.
struct TwiddleFactor {
  double Sine = 0.0;
  double Cosine = 0.0;
  friend bool operator==(const TwiddleFactor&, const TwiddleFactor&) = default;
};

// How one point takes part in one stage.
struct StageEntry {
  std::int32_t Partner = 0;       // the point it is combined with
  std::int32_t Subtract = 0;      // 0: itself + partner; 1: partner - itself
  std::int32_t TwiddleIndex = 0;  // factor applied before the butterflies; 0: none
  friend bool operator==(const StageEntry&, const StageEntry&) = default;
};

// The last two steps of a transform, for bins 0..n-1 in natural order: the
// magnitude estimate of each bin (the larger absolute part plus 0.3 times the
// smaller) into estimates, its imaginary part's absolute value beside it; then
// bins[k].re = estimate k + estimate n-1-k for k = 0..n/2. The fold partner is
// n-1-k, not n-k: bin 0 meets bin n-1 and the middle element repeats its
// neighbour's pair, as the drawing has always had it. n must be even, 2..2048.
void EstimateAndFold(ComplexBuffer& bins, ComplexBuffer& estimates, int n);

// 2^n formed by doubling; 1 for n <= 0. Aborts for n >= 31, where it overflows.
std::int32_t ZWEIpower(std::int32_t n);

// Number of set bits among bits 0..10 of a; 0 for negative a.
std::int32_t Quersumme(std::int32_t a);

// The engine with its tables and its two work buffers, about 470 KB. Keep it in a
// long-lived object (a member of the window, a static, or the heap); never build
// one on the stack per call. It allocates nothing and is not reentrant.
//
// WorkData and ScratchData are shared with the sample preparation and the display,
// so they are plain members; the tables are only ever written by FFTinit.
class FftEngine {
 public:
  FftEngine() = default;
  FftEngine(const FftEngine&) = delete;
  FftEngine& operator=(const FftEngine&) = delete;

  // Builds the tables for 2^order points. Aborts unless 1 <= order <= MaxOrder.
  void FFTinit(int order);

  // Forward transform of WorkData[0..LastPoint] (negative exponent, no scaling),
  // then EstimateAndFold into ScratchData: WorkData keeps the raw bins above N/2,
  // the signed imaginary parts up to N/2 and the folded estimates in their real
  // parts. Aborts unless order is the one the tables were last built for.
  void truFFT(int order);

  // The forward transform alone: WorkData[0..LastPoint] becomes its bins in natural
  // order, X[k] = sum x[m] e^(-2 pi j k m / N), with nothing folded or estimated.
  // The arithmetic is that of truFFT's transform. Aborts as truFFT does.
  void Transform(int order);

  std::int32_t LastPoint() const { return LastPoint_; }
  std::int32_t CurrentStage() const { return CurrentStage_; }
  const std::array<TwiddleFactor, TablePoints>& TwiddleTable() const { return TwiddleTable_; }
  const std::array<std::int32_t, TablePoints>& BitReverseTable() const { return BitReverseTable_; }
  // point 0..2047, stage 1..11; aborts outside.
  const StageEntry& StageTable(int point, int stage) const;

  alignas(64) ComplexBuffer WorkData{};
  alignas(64) ComplexBuffer ScratchData{};

 private:
  // The butterflies of one or two consecutive stages over the points they
  // combine: four points for two stages, two for one. A group reads its points at
  // In and writes them at Out (only the last pass writes elsewhere than it
  // reads); Factor[k], where present, turns the difference input of its k-th
  // butterfly. Positions are byte offsets into the buffers and factors byte
  // offsets into Rotations_, so that the kernels index without scaling.
  struct Group {
    std::array<std::int32_t, 4> In;
    std::array<std::int32_t, 4> Out;
    std::array<std::int32_t, 4> Factor;
  };
  using Kernel = void (*)(const void* in, void* out, const Group* begin, const Group* end,
                          const void* rotations);
  // Consecutive groups of one pass with the same factors present, and the kernel
  // made for them (bit k of its Shape stands for Factor[k]).
  struct Run {
    Kernel Apply = nullptr;
    std::int32_t Begin = 0;
    std::int32_t End = 0;
  };
  struct Pass {
    std::int32_t Stages = 0;  // 1 or 2
    std::int32_t RunCount = 0;
    std::array<Run, 16> Runs{};
  };
  // A twiddle factor as the kernels multiply with it: (C, C) and (S, -S).
  struct Rotation {
    std::array<double, 2> Cosines;
    std::array<double, 2> Sines;
  };
  static constexpr std::size_t MaxPoints = std::size_t{1} << MaxOrder;
  // Order 10 needs the most: five passes of 256 groups.
  static constexpr std::size_t MaxGroups = MaxOrder / 2 * MaxPoints / 4;

  template <int Stages, int Shape, bool Reorder>
  static void Butterfly(const void* in, void* out, const Group* begin, const Group* end,
                        const void* rotations);
  template <int Stages, bool Reorder, int Shape = 0>
  static Kernel KernelFor(int shape);
  StageEntry& Entry(int point, int stage) { return StageTable_[stage - 1][point]; }
  void BuildPasses(int order);
  void FFTcore(int order);

  std::int32_t LastPoint_ = 0;
  std::int32_t CurrentStage_ = 0;
  std::array<TwiddleFactor, TablePoints> TwiddleTable_{};
  std::array<std::int32_t, TablePoints> BitReverseTable_{};
  // Stage-major, so that one stage's entries lie together.
  std::array<std::array<StageEntry, TablePoints>, TableStages> StageTable_{};

  // StageTable regrouped by FFTinit into what a transform walks through: the
  // stages two at a time (the last one alone for an odd order), each pass's groups
  // contiguous and ordered by which factors they carry.
  std::array<Group, MaxGroups> Groups_{};
  std::array<Pass, MaxOrder> Passes_{};
  std::int32_t PassCount_ = 0;
  std::array<Rotation, MaxPoints> Rotations_{};
};

}  // namespace kalvaro

/*
 * Checks the transform engine from its tables up to its folded spectra. FFTinit builds the tables
 * for one order, and truFFT or Transform, called with that same order, then works in place on
 * WorkData; truFFT also leaves magnitude estimates in ScratchData. The tables are compared with
 * hand-written cells and a closed form, the results with a direct DFT sum, with spectra known in
 * advance and, bit for bit, with a literal version of the steps. Since the input is overwritten,
 * tests that need it again copy it or compute the reference first.
 */
#include "dsp/fft_engine.h"

#include <gtest/gtest.h>

#include <cmath>
#include <complex>
#include <cstring>
#include <limits>
#include <memory>
#include <random>
#include <string>
#include <utility>
#include <vector>

#include "oracle.h"

namespace kalvaro {
namespace {

using oracle::DirectDft;
using oracle::Estimate;
using oracle::LiteralFft;

constexpr double kPi = 3.14159265358979323846;

// Mirrors the lowest bits of x and drops the rest: Reverse(3, 3) turns 011 into 110, which is 6.
// With bits = 0 the result is 0.
int Reverse(int x, int bits) {
  int r = 0;
  for (int b = 0; b < bits; ++b) r |= ((x >> b) & 1) << (bits - 1 - b);
  return r;
}

// Random points in which a share of the parts are exact zeros of either sign.
// With many zeros, sums of zeros reach the output, so a multiplication skipped or
// added where the factor is 1 shows up in the sign of a zero.
void FillRandom(ComplexBuffer& buf, double zeroShare, double negativeShare, std::mt19937_64& rng) {
  // Fills the whole buffer, not just the points of the order under test, so that the unused tail
  // holds data whose change would be noticed.
  std::uniform_real_distribution<double> value(-1000.0, 1000.0);
  std::uniform_real_distribution<double> chance(0.0, 1.0);
  for (ComplexValue& point : buf) {
    for (double* part : {&point.re, &point.im}) {
      if (chance(rng) < zeroShare)
        *part = chance(rng) < negativeShare ? -0.0 : 0.0;
      else
        *part = value(rng);
    }
  }
}

class FftEngineTest : public ::testing::Test {
 protected:
  std::unique_ptr<FftEngine> engine = std::make_unique<FftEngine>();
};

// An exponent below 0 gives 1, the same as exponent 0. Quersumme counts one bits: 6 is 110, so 2,
// while 2048 has only bit 11 set and gives 0.
TEST(FftHelpers, ZWEIpowerAndQuersumme) {
  const std::pair<int, int> powers[] = {{-5, 1},  {0, 1},     {1, 2},
                                        {9, 512}, {10, 1024}, {30, 1 << 30}};
  for (auto [n, expected] : powers) EXPECT_EQ(ZWEIpower(n), expected) << "n = " << n;
  // Only bits 0..10 count, and a negative argument never yields a remainder of 1.
  const std::pair<int, int> sums[] = {{0, 0},    {1, 1},     {6, 2},  {511, 9},  {2047, 11},
                                      {2048, 0}, {4095, 11}, {-1, 0}, {-2047, 0}};
  for (auto [a, expected] : sums) EXPECT_EQ(Quersumme(a), expected) << "a = " << a;
}

// EXPECT_DEATH runs its statement in a child process, so a call that aborts leaves this engine as
// it was. That is why tables built once for order 9 serve all the later checks.
TEST(FftEngineDeathTest, RequestsOutsideTheBuiltRangeAbort) {
  EXPECT_DEATH(ZWEIpower(31), "ZWEIpower");
  auto engine = std::make_unique<FftEngine>();
  EXPECT_DEATH(engine->truFFT(9), "truFFT: order differs");  // tables never built
  for (int order : {-1, 0, 11}) EXPECT_DEATH(engine->FFTinit(order), "FFTinit: order outside");
  // With order 9 built, 8 and 10 are valid orders that differ, but 11 is refused as outside the
  // range, whatever was built.
  engine->FFTinit(9);
  EXPECT_DEATH(engine->truFFT(8), "truFFT: order differs");
  EXPECT_DEATH(engine->Transform(10), "Transform: order differs");
  EXPECT_DEATH(engine->truFFT(11), "truFFT: order outside");
  EXPECT_DEATH(engine->StageTable(0, 12), "stage outside");
  EXPECT_DEATH(engine->StageTable(2048, 1), "point outside");
  EXPECT_DEATH(EstimateAndFold(engine->WorkData, engine->ScratchData, 4096), "EstimateAndFold");
}

// Row 3 as an example: in stage 1 point 3 pairs with 7 and adds; in stage 2 it pairs with 1 and
// subtracts with factor 0; in stage 3 it pairs with 2 and subtracts with factor 2. Its
// bit-reversed index is 6.
TEST_F(FftEngineTest, OrderThreeTablesCellForCell) {
  // Partner, Subtract, TwiddleIndex for stages 1..3, then the bit-reversed index.
  const int expected[8][10] = {
      {4, 0, 0, 2, 0, 0, 1, 0, 0, 0}, {5, 0, 0, 3, 0, 0, 0, 1, 0, 4},
      {6, 0, 0, 0, 1, 0, 3, 0, 0, 2}, {7, 0, 0, 1, 1, 0, 2, 1, 2, 6},
      {0, 1, 0, 6, 0, 0, 5, 0, 0, 1}, {1, 1, 0, 7, 0, 0, 4, 1, 1, 5},
      {2, 1, 0, 4, 1, 2, 7, 0, 0, 3}, {3, 1, 0, 5, 1, 2, 6, 1, 3, 7},
  };
  engine->FFTinit(3);
  EXPECT_EQ(engine->LastPoint(), 7);
  for (int i = 0; i < 8; ++i) {
    for (int s = 1; s <= 3; ++s) {
      // Stages count from 1 and take three columns each, so stage 2 starts at column 3; column 9
      // is left for the bit-reversed index.
      const int* cell = &expected[i][3 * (s - 1)];
      EXPECT_EQ(engine->StageTable(i, s), (StageEntry{cell[0], cell[1], cell[2]}))
          << "point " << i << ", stage " << s;
    }
    EXPECT_EQ(engine->BitReverseTable()[i], expected[i][9]) << "point " << i;
  }
}

TEST_F(FftEngineTest, Order9LastStageIndices) {
  engine->FFTinit(9);
  // Even points take the sum and have index 0. An odd point's index is its upper 8 bits reversed:
  // 3 >> 1 = 1 becomes 128, 5 >> 1 = 2 becomes 64, and 7 >> 1 = 3 becomes 192.
  const std::pair<int, int> cells[] = {{0, 0},  {2, 0},   {510, 0},  {3, 128},
                                       {5, 64}, {7, 192}, {511, 255}};
  for (auto [point, index] : cells)
    EXPECT_EQ(engine->StageTable(point, 9).TwiddleIndex, index) << "point " << point;
}

// Every order the construction covers ends in the same closed form: the factor sits
// on exactly the points that take the difference, one factor per block.
TEST_F(FftEngineTest, TablesMatchClosedFormForEveryOrder) {
  for (int order = 1; order <= MaxOrder; ++order) {
    SCOPED_TRACE("order " + std::to_string(order));
    engine->FFTinit(order);
    const int n = 1 << order;
    ASSERT_EQ(engine->LastPoint(), n - 1);
    int mismatches = 0;
    for (int m = 0; m < n; ++m) {
      const TwiddleFactor w = engine->TwiddleTable()[m];
      EXPECT_NEAR(w.Sine, std::sin(2 * kPi * m / n), 1e-15) << "twiddle " << m;
      EXPECT_NEAR(w.Cosine, std::cos(2 * kPi * m / n), 1e-15) << "twiddle " << m;
      EXPECT_EQ(engine->BitReverseTable()[m], Reverse(m, order)) << "point " << m;
      for (int s = 1; s <= order; ++s) {
        // Partners lie span apart, half the block size, which halves with each stage: for order 3
        // it is 4, 2, 1. The point with the span bit set is the lower one, which subtracts.
        const int span = 1 << (order - s);
        const bool lower = (m & span) != 0;
        // The block number, bit-reversed, picks the factor. Order 3, stage 2, point 6: 6 >> 2 =
        // block 1, reversed in 2 bits gives 2. Stage 1 has a single block and so index 0.
        const int index = (s == 1 || !lower) ? 0 : Reverse(m >> (order - s + 1), order - 1);
        const StageEntry want{lower ? m - span : m + span, lower ? 1 : 0, index};
        // All mismatches are counted but only the first five of an order are printed; one wrong
        // rule could otherwise flood the log with thousands of lines.
        if (engine->StageTable(m, s) != want && ++mismatches <= 5)
          ADD_FAILURE() << "point " << m << ", stage " << s << ": got "
                        << engine->StageTable(m, s).Partner << ", "
                        << engine->StageTable(m, s).Subtract << ", "
                        << engine->StageTable(m, s).TwiddleIndex << "; want " << want.Partner
                        << ", " << want.Subtract << ", " << want.TwiddleIndex;
      }
    }
    EXPECT_EQ(mismatches, 0);
  }
}

// The engine must give, bit for bit, what the steps done literally give: the
// whole of both buffers (tails included) and the stage it ends on. Tables rebuilt
// for another order in between must not leave anything behind.
TEST_F(FftEngineTest, BitIdenticalToTheLiteralSteps) {
  auto literal = std::make_unique<LiteralFft>();
  std::mt19937_64 rng(20240611);
  // Order 9 comes first, in the middle and last, so it is tested on fresh tables, after a smaller
  // order and after a larger one.
  for (int order : {9, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 9}) {
    SCOPED_TRACE("order " + std::to_string(order));
    engine->FFTinit(order);
    // Pairs of zero share and negative share, from mostly ordinary values to nothing but zeros,
    // where the sign of a zero is all that can differ.
    const std::pair<double, double> mixes[] = {
        {0.1, 0.5}, {0.9, 0.5}, {1.0, 1.0}, {1.0, 0.9}, {0.99, 0.95}};
    for (auto [zeroShare, negativeShare] : mixes) {
      FillRandom(engine->WorkData, zeroShare, negativeShare, rng);
      FillRandom(engine->ScratchData, zeroShare, negativeShare, rng);
      literal->WorkData = engine->WorkData;
      literal->ScratchData = engine->ScratchData;
      engine->truFFT(order);
      literal->truFFT(*engine, order);
      EXPECT_EQ(engine->CurrentStage(), literal->CurrentStage);
      // memcmp and not ==, because == takes -0.0 and 0.0 as equal.
      EXPECT_EQ(std::memcmp(&engine->WorkData, &literal->WorkData, sizeof(ComplexBuffer)), 0);
      EXPECT_EQ(std::memcmp(&engine->ScratchData, &literal->ScratchData, sizeof(ComplexBuffer)), 0);
    }
  }
}

// Against the DFT sum for every order: the folded estimates and signed imaginary
// parts up to N/2, the raw bins above, the estimates and |Im| in ScratchData.
TEST_F(FftEngineTest, AgreesWithDirectDftForEveryOrder) {
  std::mt19937_64 rng(7);
  std::uniform_real_distribution<double> value(-1.0, 1.0);
  for (int order = 1; order <= MaxOrder; ++order) {
    SCOPED_TRACE("order " + std::to_string(order));
    const int n = 1 << order;
    engine->FFTinit(order);
    engine->WorkData = {};
    engine->ScratchData = {};
    double total = 0;
    for (int i = 0; i < n; ++i) {
      engine->WorkData[i] = {value(rng), value(rng)};
      // The sum of all parts bounds the size of any bin, so it sets the scale for the rounding
      // error allowed below.
      total += std::fabs(engine->WorkData[i].re) + std::fabs(engine->WorkData[i].im);
    }
    // Must come before truFFT, which overwrites the input in WorkData.
    const auto x = DirectDft(engine->WorkData, n);
    engine->truFFT(order);
    // Rounding error grows with the number of stages, hence the factor order. An estimate is the
    // larger part plus 0.3 of the smaller (see MagnitudeEstimate), so it can be off by 1.3 tol and
    // a sum of two by 2.6 tol; the limits of 2 and 3 tol below cover that.
    const double tol = 4 * order * std::numeric_limits<double>::epsilon() * total;
    auto& work = engine->WorkData;
    auto& scratch = engine->ScratchData;
    for (int k = 0; k < n; ++k) {
      SCOPED_TRACE("bin " + std::to_string(k));
      // Element k adds the estimates of bins k and n - 1 - k. At order 9 element 0 takes bins 0
      // and 511, while elements 255 and 256 both take bins 255 and 256.
      if (k <= n / 2) {
        EXPECT_NEAR(work[k].re, static_cast<double>(Estimate(x[k]) + Estimate(x[n - 1 - k])),
                    3 * tol);
      } else {
        EXPECT_NEAR(work[k].re, static_cast<double>(x[k].real()), tol);
      }
      EXPECT_NEAR(work[k].im, static_cast<double>(x[k].imag()), tol);
      EXPECT_NEAR(scratch[k].re, static_cast<double>(Estimate(x[k])), 2 * tol);
      // Exact, since taking the absolute value of the stored imaginary part rounds nothing.
      EXPECT_EQ(scratch[k].im, std::fabs(work[k].im));
    }
    // Both buffers were cleared beforehand, so anything nonzero here would be a write beyond the n
    // points of this order.
    for (int k = n; k < static_cast<int>(BufferPoints); ++k)
      ASSERT_TRUE(work[k] == ComplexValue{} && scratch[k] == ComplexValue{}) << "point " << k;
  }
}

// The transform without the fold: every bin against the DFT sum, and bit for bit
// the bins that truFFT leaves unfolded (the imaginary parts, the bins above N/2).
TEST_F(FftEngineTest, TransformGivesTheUnfoldedBins) {
  std::mt19937_64 rng(11);
  std::uniform_real_distribution<double> value(-1.0, 1.0);
  // A second engine, because each call overwrites its own WorkData and the two results are
  // compared side by side.
  auto folded = std::make_unique<FftEngine>();
  for (int order = 1; order <= MaxOrder; ++order) {
    SCOPED_TRACE("order " + std::to_string(order));
    const int n = 1 << order;
    engine->FFTinit(order);
    folded->FFTinit(order);
    engine->WorkData = {};
    double total = 0;
    for (int i = 0; i < n; ++i) {
      engine->WorkData[i] = {value(rng), value(rng)};
      total += std::fabs(engine->WorkData[i].re) + std::fabs(engine->WorkData[i].im);
    }
    folded->WorkData = engine->WorkData;
    const auto x = DirectDft(engine->WorkData, n);
    engine->Transform(order);
    folded->truFFT(order);
    const double tol = 4 * order * std::numeric_limits<double>::epsilon() * total;
    for (int k = 0; k < n; ++k) {
      SCOPED_TRACE("bin " + std::to_string(k));
      EXPECT_NEAR(engine->WorkData[k].re, static_cast<double>(x[k].real()), tol);
      EXPECT_NEAR(engine->WorkData[k].im, static_cast<double>(x[k].imag()), tol);
      EXPECT_EQ(engine->WorkData[k].im, folded->WorkData[k].im);
      // Up to N/2 the real parts in folded have been replaced by sums of estimates, so only those
      // above can match the plain bins.
      if (k > n / 2) {
        EXPECT_EQ(engine->WorkData[k].re, folded->WorkData[k].re);
      }
    }
  }
}

// One input with its expected result at order 9. The real parts of elements 0..256 come from
// folded and rest; points adds imaginary parts, and real parts only above 256.
struct SpectrumCase {
  const char* name;
  ComplexValue (*input)(int n);
  std::vector<std::pair<int, double>> folded;  // WorkData[k].re, k = 0..256, not listed: rest
  double rest;
  std::vector<std::pair<int, ComplexValue>> points;  // whole points checked as well
};

// Five whole periods over 512 points, so a tone falls exactly on bin 5 and leaks into no other.
double Angle(int n) {
  return 2 * kPi * 5 * n / 512;
}

TEST_F(FftEngineTest, NamedSpectraAtOrder9) {
  const SpectrumCase cases[] = {
      {"constant",
       [](int) {
         return ComplexValue{1, 0};
       },
       {{0, 512}},
       0,
       {}},
      {"e^(+j), bin 5",
       [](int n) {
         return ComplexValue{std::cos(Angle(n)), std::sin(Angle(n))};
       },
       {{5, 512}},
       0,
       {}},
      {"e^(-j), bin 507 folds onto 4",
       [](int n) {
         // The conjugate tone lies in bin -5, which is 507, and 511 - 507 = 4 is the element that
         // takes it.
         return ComplexValue{std::cos(Angle(n)), -std::sin(Angle(n))};
       },
       {{4, 512}},
       0,
       {}},
      {"cosine",
       [](int n) {
         // A real cosine is half of each of the two tones above: 256 in bin 5 and 256 in bin 507,
         // thus elements 5 and 4.
         return ComplexValue{std::cos(Angle(n)), 0};
       },
       {{4, 256}, {5, 256}},
       0,
       {{5, {256, 0}}}},
      {"sine keeps the sign of Im",
       [](int n) {
         // The magnitudes equal the cosine's, but bin 5 is -256j. The fold replaces only the real
         // part, so the imaginary part keeps its sign.
         return ComplexValue{std::sin(Angle(n)), 0};
       },
       {{4, 256}, {5, 256}},
       0,
       {{5, {256, -256}}}},
      {"alternating",
       [](int n) {
         // All of it lies in bin 256, which both elements 255 and 256 include, so the 512 appears
         // twice.
         return ComplexValue{n % 2 == 0 ? 1.0 : -1.0, 0};
       },
       {{255, 512}, {256, 512}},
       0,
       {}},
      {"impulse",
       [](int n) {
         // Every bin is 1, so each folded element is 1 + 1 = 2, while bin 300 lies above the fold
         // and stays 1.
         return ComplexValue{n == 0 ? 1.0 : 0.0, 0};
       },
       {},
       2,
       {{300, {1, 0}}}},
  };
  engine->FFTinit(FFTorder);
  for (const SpectrumCase& c : cases) {
    SCOPED_TRACE(c.name);
    engine->WorkData = {};
    engine->ScratchData = {};
    for (int i = 0; i < 512; ++i) engine->WorkData[i] = c.input(i);
    engine->truFFT(FFTorder);
    for (int k = 0; k <= 256; ++k) {
      double want = c.rest;
      for (auto [bin, value] : c.folded)
        if (bin == k) want = value;
      EXPECT_NEAR(engine->WorkData[k].re, want, 1e-9) << "element " << k;
    }
    for (auto [k, value] : c.points) {
      // At or below 256 the real part has already been compared as a folded element.
      if (k > 256) {
        EXPECT_NEAR(engine->WorkData[k].re, value.re, 1e-9) << "element " << k;
      }
      EXPECT_NEAR(engine->WorkData[k].im, value.im, 1e-9) << "element " << k;
    }
    // The middle element repeats its neighbour's pair.
    EXPECT_EQ(engine->WorkData[256].re, engine->ScratchData[255].re + engine->ScratchData[256].re);
  }
}

// An impulse of value v puts v into every bin, so every estimate is m(v) and every
// folded element 2 m(v).
TEST_F(FftEngineTest, MagnitudeEstimate) {
  // The larger part plus 0.3 of the smaller: 4 + 0.3 * 3 = 4.9, whatever the signs and whichever
  // part is larger. With one part 0 the estimate is exact.
  const std::pair<ComplexValue, double> cases[] = {
      {{3, 4}, 4.9}, {{-3, -4}, 4.9}, {{4, -3}, 4.9}, {{1, 1}, 1.3},
      {{-7, 0}, 7},  {{0, 2.5}, 2.5}, {{0, 0}, 0},
  };
  engine->FFTinit(FFTorder);
  for (auto [bin, estimate] : cases) {
    SCOPED_TRACE("bin " + std::to_string(bin.re) + " + " + std::to_string(bin.im) + "j");
    engine->WorkData = {};
    engine->WorkData[0] = bin;
    engine->truFFT(FFTorder);
    for (int k = 0; k < 512; ++k) {
      ASSERT_DOUBLE_EQ(engine->ScratchData[k].re, estimate) << "bin " << k;
      ASSERT_EQ(engine->ScratchData[k].im, std::fabs(bin.im)) << "bin " << k;
      if (k <= 256) {
        ASSERT_DOUBLE_EQ(engine->WorkData[k].re, 2 * estimate) << "element " << k;
      }
    }
  }
}

}  // namespace
}  // namespace kalvaro

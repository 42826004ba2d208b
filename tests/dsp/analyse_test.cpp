/*
 * Checks the path from a record of 8-bit samples to a stored spectrum. SamplesToPoints builds
 * complex points in the engine's WorkData, ConditionPoints changes them in place as the options
 * ask, and Analyse puts the finished spectrum into a buffer the caller owns. Tests of the first
 * two steps read WorkData directly, while those of the whole path mostly go through the fixture's
 * Spectrum(). The engine's tables must be built with FFTinit(FFTorder) before Analyse runs, which
 * the fixture's SetUp sees to.
 */
#include "dsp/analyse.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "dsp/fft_engine.h"

namespace kalvaro {
namespace {

constexpr double kPi = 3.14159265358979323846;

// 128 is the zero level: it is subtracted from each sample used, so this record gives points of 0.
SampleBlock Flat() {
  SampleBlock s{};
  std::fill_n(s.begin(), SampleCount, std::uint8_t{128});
  return s;
}

// A fixed seed makes a failing record repeatable. The distribution draws int because the standard
// does not allow std::uint8_t as its type.
SampleBlock RandomRecord(unsigned seed) {
  std::mt19937 rng(seed);
  std::uniform_int_distribution<int> byte(0, 255);
  SampleBlock s{};
  for (std::size_t t = 0; t < SampleCount; ++t) s[t] = static_cast<std::uint8_t>(byte(rng));
  return s;
}

// Real part of point i from sample 4i + 1, imaginary part from sample 4i.
void SetPoint(SampleBlock& s, int i, int re, int im) {
  // Holds for i in 0..511 and parts in -128..127. Beyond that the cast wraps: a part of 130 is
  // stored as 2 and reads back as -126.
  s[4 * i + 1] = static_cast<std::uint8_t>(128 + re);
  s[4 * i] = static_cast<std::uint8_t>(128 + im);
}

// The flags are, in order, scaling, high-pass and DC removal. As the conditioning cases below
// show, the defaults scale and remove DC but leave the high-pass off.
constexpr AnalyseOptions kOff{false, false, false};
constexpr AnalyseOptions kDefaults{};

// The engine lives on the heap as the window keeps it: it is far too big for a stack.
class AnalyseTest : public ::testing::Test {
 protected:
  void SetUp() override { engine->FFTinit(FFTorder); }
  // Returns a copy, so a second call on the same engine cannot disturb a result still being
  // compared.
  ComplexBuffer Spectrum(const SampleBlock& s, const AnalyseOptions& o = kDefaults) {
    auto spectrum = std::make_unique<ComplexBuffer>();
    Analyse(*engine, s, o, *spectrum);
    return *spectrum;
  }
  std::unique_ptr<FftEngine> engine = std::make_unique<FftEngine>();
};

// A plain TEST, because the fixture's SetUp would build the right tables. Analyse asks for
// FFTorder, one more than the tables were built for.
TEST(AnalyseDeathTest, TablesBuiltForAnotherOrderAbort) {
  auto engine = std::make_unique<FftEngine>();
  auto spectrum = std::make_unique<ComplexBuffer>();
  engine->FFTinit(FFTorder - 1);
  EXPECT_DEATH(Analyse(*engine, Flat(), kDefaults, *spectrum), "truFFT: order differs");
}

TEST_F(AnalyseTest, PointsPairTwoNeighbouringSamplesFourApart) {
  SampleBlock s = Flat();
  for (int t = 0; t < 8; ++t) s[t] = static_cast<std::uint8_t>(10 * (t + 1));
  s[2045] = 255;  // point 511's real part
  s[2044] = 0;    // and its imaginary part
  ComplexBuffer& points = engine->WorkData;
  // A marker just past the last point: it must survive both steps, which may write points 0..511
  // only.
  points[512] = {7, 7};
  SamplesToPoints(s, points);
  ConditionPoints(kOff, points);  // with every option off the points stay as built
  // Samples 0..7 are 10, 20, ..., 80. Point 0 is (20 - 128, 10 - 128) and point 1, from samples 5
  // and 4, is (60 - 128, 50 - 128).
  EXPECT_EQ(points[0], (ComplexValue{-108, -118}));
  EXPECT_EQ(points[1], (ComplexValue{-68, -78}));
  EXPECT_EQ(points[2], (ComplexValue{0, 0}));
  EXPECT_EQ(points[511], (ComplexValue{127, -128}));
  EXPECT_EQ(points[512], (ComplexValue{7, 7}));

  // Samples 4i + 2 and 4i + 3 take no part, nor do 2046 and 2047.
  const SampleBlock record = RandomRecord(1);
  SampleBlock changed = record;
  // XOR with a nonzero constant is certain to change the byte, whatever the random record holds
  // there.
  for (int t : {2, 3, 6, 7, 1002, 2046, 2047}) changed[t] ^= 0x5A;
  EXPECT_EQ(Spectrum(record), Spectrum(changed));
}

struct ConditionCase {
  const char* name;
  std::function<void(SampleBlock&)> record;  // changes to an all-128 record
  AnalyseOptions options;
  std::function<ComplexValue(int)> point;  // expected point i after conditioning
};

TEST_F(AnalyseTest, ConditioningInItsFixedOrder) {
  const auto reals = [](int a, int b) {  // real parts alternating a, b
    return [=](SampleBlock& s) {
      for (int i = 0; i < AnalysePoints; ++i) SetPoint(s, i, i % 2 == 0 ? a : b, 0);
    };
  };
  const ConditionCase cases[] = {
      {"all 128, defaults", [](SampleBlock&) {}, kDefaults, [](int) { return ComplexValue{}; }},
      {"all 128, normalised alone keeps factor 1",
       [](SampleBlock&) {},
       {true, false, false},
       [](int) { return ComplexValue{}; }},
      {"constant 10, normalised",
       reals(10, 10),
       {true, false, false},
       [](int) {
         return ComplexValue{100, 0};
       }},
      {"constant 10, defaults", reals(10, 10), kDefaults, [](int) { return ComplexValue{}; }},
      {"Input-AVR alone scales by 4",
       [](SampleBlock& s) {
         // The expected factor 4 is 100 / (20 + 5), from both parts of point 7; the real part
         // alone would give 100 / 20 = 5.
         SetPoint(s, 7, 20, -5);
         SetPoint(s, 300, 10, 2);
         SetPoint(s, 511, -12, 0);
       },
       {true, false, false},
       [](int i) {
         return i == 7     ? ComplexValue{80, -20}
                : i == 300 ? ComplexValue{40, 8}
                : i == 511 ? ComplexValue{-48, 0}
                           : ComplexValue{};
       }},
      // Normalising first gives +-50; removing DC first would give +-100.
      {"alternating 10/0, defaults", reals(10, 0), kDefaults,
       [](int i) {
         return ComplexValue{i % 2 == 0 ? 50.0 : -50.0, 0};
       }},
      // 100, 0, ... -> high-pass +-100 with point 511 copying 510 (100) -> mean 200/512.
      {"alternating 10/0, all three",
       reals(10, 0),
       {true, true, true},
       [](int i) {
         return ComplexValue{(i % 2 == 0 || i == 511) ? 99.609375 : -100.390625, 0};
       }},
      {"equal points, high-pass alone",
       [](SampleBlock& s) {
         for (int i = 0; i < AnalysePoints; ++i) SetPoint(s, i, 7, -3);
       },
       {false, true, false},
       [](int) { return ComplexValue{}; }},
  };
  for (const ConditionCase& c : cases) {
    SCOPED_TRACE(c.name);
    SampleBlock s = Flat();
    c.record(s);
    ComplexBuffer& points = engine->WorkData;
    // Clears what the previous case left, as all cases share one engine.
    points = {};
    SamplesToPoints(s, points);
    ConditionPoints(c.options, points);
    for (int i = 0; i < AnalysePoints; ++i) {
      const ComplexValue want = c.point(i);
      ASSERT_DOUBLE_EQ(points[i].re, want.re) << "point " << i;
      ASSERT_DOUBLE_EQ(points[i].im, want.im) << "point " << i;
    }
  }
}

// Each point becomes itself minus its successor: i - (i + 1) = -1, and 3 - 3 = 0. Point 511 has no
// successor among the points and repeats point 510, so it must be -1 too.
TEST_F(AnalyseTest, HighPassOnARampGivesMinusOneThroughPoint511) {
  ComplexBuffer& points = engine->WorkData;
  for (int i = 0; i < AnalysePoints; ++i) points[i] = {static_cast<double>(i), 3.0};
  ConditionPoints({false, true, false}, points);
  for (int i = 0; i < AnalysePoints; ++i)
    ASSERT_EQ(points[i], (ComplexValue{-1, 0})) << "point " << i;
}

// The high-pass differences add up to point 0 minus point 511, plus the repeated last one, which
// is seldom 0. DC removal therefore has to come after the high-pass for the sums to vanish.
TEST_F(AnalyseTest, DcRemovalLeavesZeroSums) {
  for (const AnalyseOptions& o : {kDefaults, AnalyseOptions{false, true, true}}) {
    ComplexBuffer& points = engine->WorkData;
    SamplesToPoints(RandomRecord(3), points);
    ConditionPoints(o, points);
    double re = 0, im = 0;
    for (int i = 0; i < AnalysePoints; ++i) {
      re += points[i].re;
      im += points[i].im;
    }
    EXPECT_NEAR(re, 0, 1e-9) << "high-pass " << o.HighPass;
    EXPECT_NEAR(im, 0, 1e-9) << "high-pass " << o.HighPass;
  }
}

TEST_F(AnalyseTest, StoredSpectraOfFlatRecords) {
  SampleBlock s = Flat();
  EXPECT_EQ(Spectrum(s), ComplexBuffer{}) << "all samples 128";
  for (int i = 0; i < AnalysePoints; ++i) SetPoint(s, i, 10, 0);
  EXPECT_EQ(Spectrum(s), ComplexBuffer{}) << "constant 10, defaults";

  // Without DC removal the constant 10 is scaled to 100, and 512 points of 100 add up to 51200 in
  // bin 0.
  const ComplexBuffer kept = Spectrum(s, {true, false, false});
  EXPECT_NEAR(kept[0].re, 51200, 1e-9);
  for (int k = 1; k <= 256; ++k) ASSERT_NEAR(kept[k].re, 0, 1e-9) << "element " << k;
}

TEST_F(AnalyseTest, TwentyPeriodCosine) {
  // 20 periods in 2048 samples are also 20 periods in the 512 points, which lie 4 samples apart.
  SampleBlock s{};
  for (std::size_t t = 0; t < SampleCount; ++t)
    s[t] = static_cast<std::uint8_t>(128 + std::lround(50 * std::cos(2 * kPi * 20 * t / 2048)));
  const ComplexBuffer spectrum = Spectrum(s);
  // The tone fills bins 20 and 492 (that is, -20). Element k adds bins k and 511 - k, so bin 492
  // lands in element 19. The two differ because the real part is taken one sample later than the
  // imaginary part.
  EXPECT_NEAR(spectrum[20].re, 17426, 1);
  EXPECT_NEAR(spectrum[19].re, 16386, 1);
  for (int k = 0; k < 256; ++k) {
    if (k != 19 && k != 20) {
      EXPECT_LT(spectrum[k].re, 60) << "element " << k;
    }
  }
}

// The whole of WorkData is stored, and channel 2 reuses WorkData only after
// channel 1's spectrum is safe.
TEST_F(AnalyseTest, EachChannelKeepsItsOwnSpectrum) {
  const SampleBlock samples1 = RandomRecord(11);
  const SampleBlock samples2 = RandomRecord(12);
  auto alone = std::make_unique<ComplexBuffer>(Spectrum(samples1));

  auto spectrum1 = std::make_unique<ComplexBuffer>();
  auto spectrum2 = std::make_unique<ComplexBuffer>();
  // Leftovers past the 512 points in use; the last check shows that they do not reach elements
  // 0..511.
  for (int i = 512; i < 2048; i += 97) engine->ScratchData[i] = {1.5, -2.5};
  Analyse(*engine, samples1, kDefaults, *spectrum1);
  EXPECT_EQ(*spectrum1, engine->WorkData);
  Analyse(*engine, samples2, kDefaults, *spectrum2);
  EXPECT_EQ(*spectrum2, engine->WorkData);
  EXPECT_NE(*spectrum1, *spectrum2);
  for (int k = 0; k < 512; ++k) ASSERT_EQ((*spectrum1)[k], (*alone)[k]) << "element " << k;
}

}  // namespace
}  // namespace kalvaro

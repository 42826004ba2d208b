/*
 * Checks how the simulated oscilloscope turns command-line text into the bytes it serves. Signal
 * text is parsed into a SignalSpec, which together with a timebase code and a seed gives a record
 * of sample codes centred on 128. Option parsing sits on top: it uses the same signal syntax and
 * adds volts per division and codes per division, from which levels in volts become codes. The
 * last test covers the status block that carries the timebase code and the digital mode bit. The
 * tests are tables of cases, mostly with exact expected values, so a change in rounding or
 * defaults shows up here.
 */
#include "sim_signal.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <numeric>
#include <string>
#include <vector>

#include "sim_options.h"
#include "sim_status.h"

namespace kalvaro::sim {
namespace {

TEST(SimSignal, TimePerDivisionFollowsTheOneTwoFiveSteps) {
  struct Case {
    int code;
    double seconds;
  };
  // Codes climb 50 ns, 100 ns, 200 ns, 500 ns and so on, three codes to a decade: 13 is nine
  // steps, so three decades, above 4 and gives 1 ms. The last case sets bit 0x20 on code 13 and
  // expects the same time, so that bit must be masked off before the lookup.
  const Case cases[] = {{0, 50e-9}, {1, 100e-9}, {2, 200e-9},  {3, 500e-9},      {4, 1e-6},
                        {13, 1e-3}, {22, 1.0},   {31, 1000.0}, {13 | 0x20, 1e-3}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.code);
    EXPECT_DOUBLE_EQ(TimePerDivision(c.code), c.seconds);
  }
}

// At code 13 (1 ms/div) samples are 5 us apart, so a 1 kHz period is 200 samples.
TEST(SimSignal, SamplesLieAtTheTimebaseSpacing) {
  struct Case {
    const char* signal;
    std::size_t index;
    int expected;
  };
  // Levels are peak values around 128: a quarter period into the 200-sample sine, index 50 gives
  // 128 + 50 = 178, and an offset of -20 lowers it to 158. The 250 Hz square has an 800-sample
  // period, high for indexes 0 to 399 and low from 400. With amplitude 127 and offset 100 the peak
  // would be 355 and is held at 255, while the trough, 128 - 127 + 100 = 101, is untouched.
  const Case cases[] = {
      {"sine:1000:50", 0, 128},        {"sine:1000:50", 50, 178},
      {"sine:1000:50", 100, 128},      {"sine:1000:50", 150, 78},
      {"sine:1000:50:-20", 50, 158},   {"triangle:1000:100", 50, 228},
      {"triangle:1000:100", 150, 28},  {"square:250:40", 0, 168},
      {"square:250:40", 399, 168},     {"square:250:40", 400, 88},
      {"square:250:40", 800, 168},     {"const:7", 2047, 7},
      {"sine:1000:127:100", 50, 255},  // clipped
      {"sine:1000:127:100", 150, 101},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.signal) + " @" + std::to_string(c.index));
    const auto spec = ParseSignal(c.signal);
    ASSERT_TRUE(spec);
    EXPECT_EQ(GenerateSamples(*spec, 13, 1)[c.index], c.expected);
  }
  // A slower timebase stretches the record: at code 16 (10 ms/div) the
  // 1 kHz peak comes after 5 samples.
  EXPECT_EQ(GenerateSamples(*ParseSignal("sine:1000:50"), 16, 1)[5], 178);
}

TEST(SimSignal, TwoEqualTonesMakeOneSine) {
  // The twotone level is the peak of the sum, so each tone gets half of it: 45 + 45 at the same
  // frequency must match a sine of 90 sample for sample.
  EXPECT_EQ(GenerateSamples(*ParseSignal("twotone:1000:1000:90"), 13, 1),
            GenerateSamples(*ParseSignal("sine:1000:90"), 13, 1));
  EXPECT_NE(GenerateSamples(*ParseSignal("twotone:1000:3000:90"), 13, 1),
            GenerateSamples(*ParseSignal("sine:1000:90"), 13, 1));
}

// A harmonic at 0 dBc is a second tone as strong as the first, and added noise
// has the RMS asked for and follows the seed.
TEST(SimSignal, HarmonicsAndAddedNoise) {
  // The harmonic is added on top of the fundamental's level rather than sharing it. Two tones of
  // 60 therefore correspond to a twotone level of 120.
  EXPECT_EQ(GenerateSamples(*ParseSignal("sine:1000:60,h3=0"), 13, 1),
            GenerateSamples(*ParseSignal("twotone:1000:3000:120"), 13, 1));
  // Amplitude 0 leaves nothing but the added noise around 128, so the statistics below measure the
  // noise alone.
  const SignalSpec noisy = *ParseSignal("sine:1000:0,noise=10");
  const SampleRecord a = GenerateSamples(noisy, 13, 7);
  EXPECT_EQ(a, GenerateSamples(noisy, 13, 7));
  EXPECT_NE(a, GenerateSamples(noisy, 13, 8));
  // Starting from 0.0 keeps the sum in double; an integer start would make the division drop the
  // fraction.
  const double mean = std::accumulate(a.begin(), a.end(), 0.0) / a.size();
  double squares = 0;
  for (auto v : a) squares += (v - mean) * (v - mean);
  // The mean of 2048 samples with an RMS of 10 scatters by about 10 / sqrt(2048) = 0.22, well
  // inside the tolerance. The fixed seed makes the outcome repeatable.
  EXPECT_NEAR(mean, 128.0, 1.0);
  // 10 units of noise plus the rounding's 1/12.
  EXPECT_NEAR(std::sqrt(squares / a.size()), std::sqrt(100 + 1.0 / 12), 0.5);
}

TEST(SimSignal, NoiseStaysInRangeAndFollowsTheSeed) {
  // For the noise waveform the level is a hard limit, not an RMS: 20 around 128 + 10 = 138 allows
  // 118 to 158.
  const SignalSpec noise = *ParseSignal("noise:20:10");
  const SampleRecord a = GenerateSamples(noise, 13, 7);
  EXPECT_EQ(a, GenerateSamples(noise, 13, 7));
  EXPECT_NE(a, GenerateSamples(noise, 13, 8));
  const auto [lo, hi] = std::minmax_element(a.begin(), a.end());
  EXPECT_GE(*lo, 118);
  EXPECT_LE(*hi, 158);
  EXPECT_GT(*hi - *lo, 30);  // it does vary
  const double mean = std::accumulate(a.begin(), a.end(), 0.0) / a.size();
  EXPECT_NEAR(mean, 138.0, 2.0);
}

TEST(SimSignal, ParsesEverySignalFormAndRejectsBadText) {
  struct Good {
    const char* text;
    SignalSpec spec;
  };
  // Equality covers the whole spec, so unused fields count too: const keeps frequency 1000 and
  // level 100, while noise has frequency 0. Harmonics are stored as amplitude ratios starting at
  // the second, so h2=-40 becomes 10^(-40/20) = 0.01 in slot 0 and h10 lands in slot 8. Values
  // with a unit are stored in volts, and the three trailing flags mark level, offset and noise
  // separately, since one signal may mix volts and codes.
  const Good good[] = {
      {"sine:1000", {Waveform::Sine, 1000, 0, 100, 0, 128}},
      {"square:250.5:40:-3", {Waveform::Square, 250.5, 0, 40, -3, 128}},
      {"triangle:0:10", {Waveform::Triangle, 0, 0, 10, 0, 128}},
      {"noise", {Waveform::Noise, 0, 0, 100, 0, 128}},
      {"noise:5:2", {Waveform::Noise, 0, 0, 5, 2, 128}},
      {"twotone:1e3:2500:60", {Waveform::TwoTone, 1000, 2500, 60, 0, 128}},
      {"const:0", {Waveform::Const, 1000, 0, 100, 0, 0}},
      {"sine:1000:100,h2=-40,h3=-20,noise=0.5",
       {Waveform::Sine, 1000, 0, 100, 0, 128, {0.01, 0.1}, 0.5}},
      {"sine:1000,h10=0", {Waveform::Sine, 1000, 0, 100, 0, 128, {0, 0, 0, 0, 0, 0, 0, 0, 1}}},
      {"square:5,noise=2", {Waveform::Square, 5, 0, 100, 0, 128, {}, 2}},
      {"sine:1000:0.1V", {Waveform::Sine, 1000, 0, 0.1, 0, 128, {}, 0, true}},
      {"square:1e3:1000V:-20mV,noise=5uV",
       {Waveform::Square, 1000, 0, 1000, -0.02, 128, {}, 5e-6, true, true, true}},
      {"twotone:1:2:40:300mV", {Waveform::TwoTone, 1, 2, 40, 0.3, 128, {}, 0, false, true}},
  };
  for (const Good& g : good) {
    SCOPED_TRACE(g.text);
    const auto spec = ParseSignal(g.text);
    ASSERT_TRUE(spec);
    EXPECT_EQ(*spec, g.spec);
  }
  // Several entries sit just past a limit that the good table reaches: h1 and h11 against h10, 3
  // dBc against 0, 1001V against 1000V. Others pin down that names and units are case-sensitive,
  // that harmonics belong to the sine only, and that const takes a whole code with neither unit
  // nor noise.
  const char* bad[] = {"",
                       "sine",
                       "sine:",
                       "sine:abc",
                       "sine:-1",
                       "sine:1:256",
                       "sine:1:50:300",
                       "sine:1:2:3:4",
                       "sine:inf",
                       "twotone:1000",
                       "const",
                       "const:256",
                       "const:1.5",
                       "pulse:100",
                       "noise:1:2:3",
                       "Sine:1000",
                       "sine:1,h1=-40",
                       "sine:1,h11=-40",
                       "sine:1,h2=3",
                       "sine:1,h2.5=-40",
                       "sine:1,h2",
                       "sine:1,",
                       "square:1,h2=-40",
                       "const:1,noise=1",
                       "sine:1,noise=-1",
                       "sine:1,noise=101",
                       "sine:1,hum=1",
                       "sine:1:-1V",
                       "sine:1:1001V",
                       "sine:1:V",
                       "sine:1:0.1v",
                       "sine:1:2kV",
                       "sine:1,noise=-1mV",
                       "const:1V"};
  for (const char* b : bad) {
    SCOPED_TRACE(b);
    EXPECT_FALSE(ParseSignal(b));
  }
}

// A level in volts is the same signal as its codes at the channel's volts/div
// and the oscilloscope's codes per division.
TEST(SimSignal, LevelsInVoltsFollowTheVerticalSetting) {
  struct Case {
    std::vector<std::string> args;
    int channel;
    const char* inCodes;
  };
  // Codes are volts / (volts per division) * (codes per division). For the first case that is 0.1
  // / 0.05 * 25 = 50; with 30 codes per division, 4000 uV at 2 mV gives 0.004 / 0.002 * 30 = 60.
  // The last case keeps its level of 20 in codes and converts only the offset.
  const Case cases[] = {
      {{"--vdiv", "1=0.05", "--ch1", "sine:1000:0.1V"}, 1, "sine:1000:50"},
      {{"--vdiv", "0.05", "--ch1", "sine:1000:100mV:-20mV,noise=2mV"},
       1,
       "sine:1000:50:-10,noise=1"},
      {{"--vdiv", "1=5,2=0.2", "--ch2", "square:250:0.2V"}, 2, "square:250:25"},
      {{"--vdiv", "2=0.002", "--codes-per-div", "30", "--ch2", "triangle:500:4000uV"},
       2,
       "triangle:500:60"},
      {{"--ch1", "sine:1000:2V"}, 1, "sine:1000:50"},  // 1 V/div unless told
      {{"--vdiv", "1=0.5", "--ch1", "sine:1000:20:0.5V"}, 1, "sine:1000:20:25"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.inCodes);
    const auto o = ParseSimArgs(c.args);
    ASSERT_TRUE(o);
    // The copy keeps the seed and vertical settings and swaps just the signal, so even the case
    // with noise must give an identical record.
    auto same = *o;
    (c.channel == 1 ? same.ch1 : same.ch2) = *ParseSignal(c.inCodes);
    EXPECT_EQ(ChannelSamples(*o, c.channel), ChannelSamples(same, c.channel));
  }
}

TEST(SimOptionsTest, DefaultsAndEveryOption) {
  const auto defaults = ParseSimArgs({});
  ASSERT_TRUE(defaults);
  EXPECT_EQ(defaults->ch1, *ParseSignal("sine:1000:50"));
  EXPECT_EQ(defaults->ch2, *ParseSignal("square:250:40"));
  EXPECT_EQ(defaults->timebase, 13);
  EXPECT_TRUE(defaults->digital);
  EXPECT_FALSE(defaults->pace);
  EXPECT_EQ(defaults->fault.mode, FaultMode::None);
  EXPECT_FALSE(defaults->faultCount);
  EXPECT_EQ(defaults->seed, 1u);
  EXPECT_EQ(defaults->voltsPerDiv, (std::array<double, 2>{1.0, 1.0}));
  EXPECT_EQ(defaults->codesPerDiv, 25.0);

  const auto o = ParseSimArgs(
      {"--link", "/tmp/x",   "--ch1",  "const:3",      "--ch2",   "noise:4", "--timebase",
       "37",     "--analog", "--pace", "9600:10",      "--fault", "cut:100", "--fault-count",
       "2",      "--log",    "l",      "--write-file", "w.hmg",   "--seed",  "99"});
  ASSERT_TRUE(o);
  EXPECT_EQ(o->link, "/tmp/x");
  EXPECT_EQ(o->ch1, *ParseSignal("const:3"));
  EXPECT_EQ(o->ch2, *ParseSignal("noise:4"));
  EXPECT_EQ(o->timebase, 37);
  EXPECT_FALSE(o->digital);
  EXPECT_EQ(o->pace, (PaceSpec{9600, 10}));
  EXPECT_EQ(o->fault, (FaultSpec{FaultMode::Cut, 100}));
  EXPECT_EQ(o->faultCount, 2);
  EXPECT_EQ(o->logPath, "l");
  EXPECT_EQ(o->writeFile, "w.hmg");
  EXPECT_EQ(o->seed, 99u);

  // Without a second number the pace falls back to 11.
  EXPECT_EQ(ParseSimArgs({"--pace", "115200"})->pace, (PaceSpec{115200, 11}));
  EXPECT_EQ(ParseSimArgs({"--vdiv", "1=0.05,2=0.2"})->voltsPerDiv,
            (std::array<double, 2>{0.05, 0.2}));
  // A channel not named in --vdiv keeps its default of 1 V per division.
  EXPECT_EQ(ParseSimArgs({"--vdiv", "2=10"})->voltsPerDiv, (std::array<double, 2>{1.0, 10.0}));
  EXPECT_EQ(ParseSimArgs({"--codes-per-div", "24.5"})->codesPerDiv, 24.5);
  EXPECT_EQ(ParseSimArgs({"--fault", "hangup:0"})->fault, (FaultSpec{FaultMode::Hangup, 0}));
  // The range of the number depends on the mode: stall takes 4125, whereas cut already refuses
  // 2049.
  EXPECT_EQ(ParseSimArgs({"--fault", "stall:4125"})->fault, (FaultSpec{FaultMode::Stall, 4125}));
  EXPECT_EQ(ParseSimArgs({"--fault", "wake2"})->fault.mode, FaultMode::Wake2);
  EXPECT_EQ(ParseSimArgs({"--fault", "wakelong"})->fault.mode, FaultMode::WakeLong);
}

TEST(SimOptionsTest, BadArgumentsAreNamedInTheError) {
  const std::vector<std::vector<std::string>> bad = {
      {"--bogus"},
      {"--ch1"},
      {"--ch1", "sine"},
      {"--timebase", "256"},
      {"--timebase", "x"},
      {"--pace", "0"},
      {"--pace", "9600:"},
      {"--pace", "fast"},
      {"--fault", "loud"},
      {"--fault", "cut:2049"},
      {"--fault", "hangup:-1"},
      {"--fault", "stall:x"},
      {"--fault-count", "-1"},
      {"--seed", "1.5"},
      {"--link", ""},
      {"--vdiv", "0"},
      {"--vdiv", "3=1"},
      {"--vdiv", "1="},
      {"--vdiv", "1=0.05,"},
      {"--vdiv", "1=-2"},
      {"--vdiv", "1:2"},
      {"--codes-per-div", "0"},
      {"--codes-per-div", "many"},
  };
  for (const auto& args : bad) {
    SCOPED_TRACE(args[0] + (args.size() > 1 ? " " + args[1] : ""));
    std::string error;
    EXPECT_FALSE(ParseSimArgs(args, &error));
    // The message must quote the offending value, or the option itself when the value is missing
    // or empty. Searching for an empty string would succeed at position 0 and prove nothing.
    EXPECT_NE(error.find(args.size() > 1 && !args[1].empty() ? args[1] : args[0]),
              std::string::npos)
        << error;
  }
}

TEST(SimStatus, TimebaseAndModeBitOnly) {
  const ScopeStatus digital = MakeStatus(22, true);
  const ScopeStatus analog = MakeStatus(22, false);
  EXPECT_EQ(TimebaseCode(digital), 22);
  EXPECT_TRUE(IsDigitalMode(digital));
  EXPECT_FALSE(IsDigitalMode(analog));
  for (std::size_t i = 0; i < digital.size(); ++i) {
    SCOPED_TRACE(i);
    // Clearing the mode bit from the digital status must give the analogue one byte for byte, so
    // switching modes may disturb neither the timebase nor the other bits.
    EXPECT_EQ(digital[i] & ~(i == ModeByte ? DigitalModeBit : 0), analog[i]);
  }
  EXPECT_NE(analog[ModeByte], 0);  // other bits are set: a reader must mask
}

}  // namespace
}  // namespace kalvaro::sim

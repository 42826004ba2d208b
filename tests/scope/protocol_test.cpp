// The exchange with the oscilloscope, on a scripted link: the bytes on the
// line, the wake-up test, and that data change only after a complete exchange.
#include "scope/protocol.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "scripted_link.h"

namespace kalvaro {
namespace {

using test::Answer;
using test::Bytes;
using test::ScriptedLink;

// Byte i is i * 7 + seed, cut to eight bits: seed 1 gives 1, 8, 15 and so on. As 7 is odd, the
// values repeat only after 256 bytes, so samples stored one place off do not match.
Bytes Pattern(std::uint8_t seed) {
  Bytes bytes(SampleCount);
  for (std::size_t i = 0; i < bytes.size(); ++i) bytes[i] = static_cast<std::uint8_t>(i * 7 + seed);
  return bytes;
}

const Bytes Channel1 = Pattern(1);
// At the same index the two channels always differ, by 99, so swapped or doubly stored channels
// are noticed.
const Bytes Channel2 = Pattern(100);
const ScopeStatus NewStatus{1, 2, 3, 13, 5, 0x10, 7, 8, 9, 10, 11, 12, 13};

// The count must not exceed the size of the bytes, as the range is taken from the iterators
// without a check.
Bytes Part(const Bytes& bytes, std::size_t count) {
  return Bytes(bytes.begin(), bytes.begin() + count);
}

// The header bytes are 0xEE, while the samples begin with 1 or 100, so a header byte taken for the
// first sample fails the comparison. A full answer is 11 + 2048 = 2059 bytes.
Answer WaveformAnswer(const Bytes& samples) {
  return Answer().Add(Bytes(WaveformHeaderSize, 0xEE)).Add(samples);
}
// Four header bytes, then the first statusBytes of NewStatus. The default gives the whole answer
// of 4 + 13 = 17 bytes; a smaller count makes a short one.
Answer StatusAnswer(std::size_t statusBytes = ScopeStatusSize) {
  return Answer().Add("DDF:").Add(Bytes(NewStatus.begin(), NewStatus.begin() + statusBytes));
}
const Answer WakeUp("0\r\n");
const Answer Closing("0\r\n");

// The argument works as two bits: 1 is the first channel, 2 the second, 3 both. The order must
// match the requests, because the link hands out answers by position without looking at the
// command. Argument 3 gives five answers.
std::vector<Answer> HealthyScope(int channels) {
  std::vector<Answer> answers{WakeUp};
  if (channels % 2 == 1) answers.push_back(WaveformAnswer(Channel1));
  if (channels > 1) answers.push_back(WaveformAnswer(Channel2));
  answers.push_back(StatusAnswer());
  answers.push_back(Closing);
  return answers;
}

// Turns a command array into the type that the link records, so the two can be compared and
// joined.
template <std::size_t N>
Bytes Command(const std::array<std::uint8_t, N>& command) {
  return Bytes(command.begin(), command.end());
}

Bytes Concat(std::initializer_list<Bytes> parts) {
  Bytes all;
  for (const auto& part : parts) all.insert(all.end(), part.begin(), part.end());
  return all;
}

// Spells reads as the link's trace does: Reads(3, 1) is "R1 R1 R1 ". The space at the end belongs
// to it, since traces are joined and compared as plain text.
std::string Reads(int count, std::size_t size) {
  std::string trace;
  for (int i = 0; i < count; ++i) trace += "R" + std::to_string(size) + " ";
  return trace;
}

// One measurement's link and data, the data filled with marks of an earlier measurement.
struct Exchange {
  // Fills the arrays to their ends, so the bytes behind the samples carry the mark too.
  Exchange() {
    samples1.fill(0xA1);
    samples2.fill(0xA2);
    status.fill(0xA3);
  }

  // Also passes the wake-up answer, so a test can see what came even when the result is NoAnswer.
  HamegResult Run(int channels) {
    return ReadHameg(link, channels, samples1, samples2, status, &wakeUp);
  }

  void ExpectUnchanged() const {
    EXPECT_TRUE(std::all_of(samples1.begin(), samples1.end(), [](auto b) { return b == 0xA1; }));
    EXPECT_TRUE(std::all_of(samples2.begin(), samples2.end(), [](auto b) { return b == 0xA2; }));
    EXPECT_TRUE(std::all_of(status.begin(), status.end(), [](auto b) { return b == 0xA3; }));
  }

  // The transfer may fill only the first 2048 bytes; the two behind them must still hold the old
  // mark.
  static void ExpectSamples(const SampleBlock& block, const Bytes& expected, std::uint8_t old) {
    EXPECT_TRUE(std::equal(expected.begin(), expected.end(), block.begin()));
    EXPECT_EQ(block[2048], old);  // never written by a transfer
    EXPECT_EQ(block[2049], old);
  }

  ScriptedLink link;
  SampleBlock samples1;
  SampleBlock samples2;
  ScopeStatus status;
  WakeUpAnswer wakeUp;
};

TEST(ReadHamegTest, SendsExactBytesAndStoresEachFetchedChannel) {
  const Bytes wake = Command(WakeUpCommand);
  const Bytes wf1 = Command(WaveformCommand1);
  const Bytes wf2 = Command(WaveformCommand2);
  const Bytes ddf = Command(StatusCommand);
  const Bytes rm0 = Command(ClosingCommand);
  // A trace shows reads by requested size. The wake-up, the waveform and the status request each
  // follow a purge, while the closing command, S4 in the tail, goes out without one. Headers are
  // read byte by byte, the data after them in one read.
  const std::string wakeTrace = "P S2 " + Reads(3, 1);
  const std::string waveformTrace = "P S12 " + Reads(11, 1) + Reads(1, 2048);
  const std::string tailTrace = "P S5 " + Reads(4, 1) + Reads(1, 13) + "S4 " + Reads(3, 1);
  struct Case {
    int channels;
    Bytes sent;
    std::string trace;
    // For one channel 3 + 2059 + 17 + 3 = 2082 bytes; a second waveform adds 2059 and makes 4141.
    std::size_t received;
  } cases[] = {
      {1, Concat({wake, wf1, ddf, rm0}), wakeTrace + waveformTrace + tailTrace, 2082},
      {2, Concat({wake, wf2, ddf, rm0}), wakeTrace + waveformTrace + tailTrace, 2082},
      {3, Concat({wake, wf1, wf2, ddf, rm0}), wakeTrace + waveformTrace + waveformTrace + tailTrace,
       4141},
  };
  // The requests carry their three zero bytes.
  EXPECT_EQ(wf1, Concat({test::ToBytes("RDWFM1:"), Bytes{0, 0, 0, 8, 0x0D}}));
  EXPECT_EQ(wf2, Concat({test::ToBytes("RDWFM2:"), Bytes{0, 0, 0, 8, 0x0D}}));
  EXPECT_EQ(Concat({wake, ddf, rm0}), test::ToBytes(" \rDDF?\rRM0\r"));

  for (const auto& c : cases) {
    SCOPED_TRACE("argument " + std::to_string(c.channels));
    Exchange fresh;
    fresh.link.Script(HealthyScope(c.channels));
    EXPECT_EQ(fresh.Run(c.channels), HamegResult::Ok);
    EXPECT_EQ(fresh.link.Sent(), c.sent);
    // 2 + 12 + 5 + 4 = 23 bytes for one channel, and 12 more for the second waveform request.
    EXPECT_EQ(fresh.link.Sent().size(), c.channels == 3 ? 35u : 23u);
    EXPECT_EQ(fresh.link.Trace(), c.trace);
    EXPECT_EQ(fresh.link.Received(), c.received);
    if (c.channels % 2 == 1) {
      Exchange::ExpectSamples(fresh.samples1, Channel1, 0xA1);
    } else {
      // The channel was not asked for, so the expected samples are the old marks themselves.
      Exchange::ExpectSamples(fresh.samples1, Bytes(SampleCount, 0xA1), 0xA1);
    }
    if (c.channels > 1) {
      Exchange::ExpectSamples(fresh.samples2, Channel2, 0xA2);
    } else {
      Exchange::ExpectSamples(fresh.samples2, Bytes(SampleCount, 0xA2), 0xA2);
    }
    EXPECT_EQ(fresh.status, NewStatus);
  }
}

// The answer as it came is handed back, so that a message can tell a wrong
// answer from none.
TEST(ReadHamegTest, WakeUpAnswerMustEndInLineFeed) {
  struct Case {
    const char* name;
    Answer answer;
    HamegResult result;
    // The line feed has to be the last byte that came: "\n00" contains one and still fails. In the
    // longer answer XYZ is left over after three reads, and the purge before the next request
    // keeps it from being taken for a waveform header.
    std::string came;
  } cases[] = {
      {"three bytes ending in LF", Answer("0\r\n"), HamegResult::Ok, "0\r\n"},
      {"two bytes ending in LF, then silence", Answer("\r\n").Silence(), HamegResult::Ok, "\r\n"},
      {"longer answer: the rest is purged", Answer("0\r\nXYZ"), HamegResult::Ok, "0\r\n"},
      {"third byte not LF", Answer("0\r\r"), HamegResult::NoAnswer, "0\r\r"},
      {"LF first, then other bytes", Answer("\n00"), HamegResult::NoAnswer, "\n00"},
      {"one byte, then silence", Answer("0").Silence(), HamegResult::NoAnswer, "0"},
      {"silence", Answer().Silence(), HamegResult::NoAnswer, ""},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    Exchange fresh;
    auto script = HealthyScope(3);
    // Only the first answer is replaced; the rest stays healthy, so the wake-up alone decides the
    // result.
    script[0] = c.answer;
    fresh.link.Script(script);
    ASSERT_EQ(fresh.Run(3), c.result);
    // Count says how many of the bytes are filled, so only those are compared; after silence the
    // text is empty.
    EXPECT_EQ(
        std::string(fresh.wakeUp.Bytes.begin(), fresh.wakeUp.Bytes.begin() + fresh.wakeUp.Count),
        c.came);
    if (c.result == HamegResult::Ok) {
      Exchange::ExpectSamples(fresh.samples1, Channel1, 0xA1);
      Exchange::ExpectSamples(fresh.samples2, Channel2, 0xA2);
      EXPECT_EQ(fresh.status, NewStatus);
    } else {
      // Nothing after the wake-up, and all three reads were made.
      EXPECT_EQ(fresh.link.Sent(), Command(WakeUpCommand));
      EXPECT_EQ(fresh.link.Trace(), "P S2 " + Reads(3, 1));
      fresh.ExpectUnchanged();
    }
  }
  // A silent oscilloscope: each of the three reads waits out its time-out.
  Exchange silent;
  // Nothing is scripted, so each read comes back empty and adds one time-out to the link's virtual
  // clock, without real waiting.
  EXPECT_EQ(silent.Run(1), HamegResult::NoAnswer);
  EXPECT_EQ(silent.link.ElapsedMs(), 3 * ReadTimeoutMs(1));
}

TEST(ReadHamegTest, ShortAnswerChangesNothingAndStillReleasesTheScope) {
  const Bytes wake = Command(WakeUpCommand);
  const Bytes wf1 = Command(WaveformCommand1);
  const Bytes wf2 = Command(WaveformCommand2);
  const Bytes ddf = Command(StatusCommand);
  const Bytes rm0 = Command(ClosingCommand);
  // A complete header with no samples after it, so the exchange fails in the large read and not in
  // the header.
  const Answer header = Answer().Add(Bytes(WaveformHeaderSize, 0xEE));
  struct Case {
    const char* name;
    int channels;
    // Answers go out by position. An empty Answer() therefore keeps the place of a request that
    // gets nothing, and Closing must follow the short answer directly, because the closing command
    // is the next one sent.
    std::vector<Answer> script;
    Bytes sent;  // no further requests after the short answer, but the closing command
  } cases[] = {
      {"channel 1 samples stop after 1000 bytes",
       3,
       {WakeUp, WaveformAnswer(Part(Channel1, 1000)), Closing},
       Concat({wake, wf1, rm0})},
      {"channel 1 header cut short",
       3,
       {WakeUp, Answer("HEAD"), Closing},
       Concat({wake, wf1, rm0})},
      {"silent after the wake-up", 1, {WakeUp, Answer(), Closing}, Concat({wake, wf1, rm0})},
      {"channel 2 silent after a complete channel 1",
       3,
       {WakeUp, WaveformAnswer(Channel1), header, Closing},
       Concat({wake, wf1, wf2, rm0})},
      {"channel 2 alone, one sample short",
       2,
       {WakeUp, WaveformAnswer(Part(Channel2, 2047)), Closing},
       Concat({wake, wf2, rm0})},
      {"no status answer",
       3,
       {WakeUp, WaveformAnswer(Channel1), WaveformAnswer(Channel2), Answer(), Closing},
       Concat({wake, wf1, wf2, ddf, rm0})},
      {"status answer of 4 + 5 bytes",
       1,
       {WakeUp, WaveformAnswer(Channel1), StatusAnswer(5), Closing},
       Concat({wake, wf1, ddf, rm0})},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    Exchange fresh;
    fresh.link.Script(c.script);
    EXPECT_EQ(fresh.Run(c.channels), HamegResult::Incomplete);
    EXPECT_EQ(fresh.link.Sent(), c.sent);
    // The closing command must go out and its three bytes be read even though the exchange has
    // already failed.
    EXPECT_TRUE(fresh.link.Trace().ends_with("S4 R1 R1 R1 "));  // the closing answer is read
    fresh.ExpectUnchanged();
  }
  // A scope that falls silent is not waited for answer part by answer part.
  Exchange silent;
  silent.link.Script({WakeUp});
  EXPECT_EQ(silent.Run(3), HamegResult::Incomplete);
  // Room for one time-out in the waveform header and one in the closing answer. Waiting for each
  // of the 11 header bytes in turn would cost far more.
  EXPECT_LE(silent.link.ElapsedMs(), 2 * ReadTimeoutMs(1));
}

TEST(ReadHamegTest, SerialErrorAnywhereLeavesAllDataUntouched) {
  Exchange healthy;
  healthy.link.Script(HealthyScope(3));
  ASSERT_EQ(healthy.Run(3), HamegResult::Ok);
  // A healthy run supplies the number of purges, sends and reads, so the loop follows the protocol
  // if it changes. With both channels these are 5 for the wake-up, 14 for each waveform and 11 for
  // the status and closing: 44.
  const int operations = healthy.link.Operations();
  for (int failing = 0; failing < operations; ++failing) {
    SCOPED_TRACE("operation " + std::to_string(failing));
    Exchange fresh;
    fresh.link.Script(HealthyScope(3));
    // Indices start at 0, so the loop reaches the last read of the closing answer. By then all
    // samples and the status have arrived, and still nothing may have been stored.
    fresh.link.FailAt(failing);
    EXPECT_THROW(fresh.Run(3), EComPort);
    fresh.ExpectUnchanged();
  }
}

}  // namespace
}  // namespace kalvaro

// Drives the built scope-sim through its pty as a serial port client would.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "scope_sim_process.h"
#include "sim_options.h"
#include "sim_status.h"

namespace kalvaro {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;
using Clock = std::chrono::steady_clock;

const Bytes WakeUp = {' ', '\r'};
const Bytes Wave1 = {'R', 'D', 'W', 'F', 'M', '1', ':', 0, 0, 0, 8, '\r'};
const Bytes Wave2 = {'R', 'D', 'W', 'F', 'M', '2', ':', 0, 0, 0, 8, '\r'};
const Bytes StatusQuery = {'D', 'D', 'F', '?', '\r'};
const Bytes Closing = {'R', 'M', '0', '\r'};

constexpr std::size_t WaveAnswer = 11 + 2048;
constexpr std::size_t StatusAnswer = 4 + 13;

// Time to wait for bytes that a fault leaves out. Complete answers return at
// once, so this only sets how long a missing byte is waited for.
constexpr auto Absent = 250ms;
constexpr auto Present = 5s;

// The slave side of the pty, opened raw like a serial port.
class SimPort {
 public:
  explicit SimPort(const std::string& device) {
    fd_ = open(device.c_str(), O_RDWR | O_NOCTTY | O_CLOEXEC);
    termios tio{};
    if (fd_ >= 0 && tcgetattr(fd_, &tio) == 0) {
      cfmakeraw(&tio);
      tcsetattr(fd_, TCSANOW, &tio);
    }
  }
  ~SimPort() {
    if (fd_ >= 0) close(fd_);
  }
  bool isOpen() const { return fd_ >= 0; }
  bool hungUp() const { return hungUp_; }

  bool Send(const Bytes& bytes) {
    return write(fd_, bytes.data(), bytes.size()) == static_cast<ssize_t>(bytes.size());
  }

  // Gathers up to n bytes until the time-out, the way the program reads.
  Bytes Receive(std::size_t n, std::chrono::milliseconds timeout) {
    Bytes got;
    const auto end = Clock::now() + timeout;
    while (got.size() < n && !hungUp_) {
      const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - Clock::now());
      if (left.count() <= 0) break;
      pollfd pfd{fd_, POLLIN, 0};
      if (poll(&pfd, 1, static_cast<int>(left.count())) <= 0) continue;
      std::uint8_t buffer[4096];
      const ssize_t r = read(fd_, buffer, std::min(sizeof buffer, n - got.size()));
      if (r <= 0) {
        hungUp_ = true;  // EOF or EIO: the other side is gone
        break;
      }
      got.insert(got.end(), buffer, buffer + r);
    }
    return got;
  }

  void Purge() { tcflush(fd_, TCIOFLUSH); }

  // Purge, send, read the answer: one step of the dialogue.
  Bytes Ask(const Bytes& command, std::size_t answer, std::chrono::milliseconds timeout) {
    Purge();
    if (!Send(command)) return {};
    return Receive(answer, timeout);
  }

 private:
  int fd_ = -1;
  bool hungUp_ = false;
};

struct Exchange {
  Bytes wake, wave1, wave2, status, closing;
};

// The whole dialogue for channels 1, 2 or both (3), as the program runs it,
// except that it goes on after a bad wake-up answer so every step is seen,
// and that it may read more of the wake-up answer.
Exchange RunExchange(SimPort& port, int channels, std::chrono::milliseconds timeout,
                     std::size_t wakeBytes = 3) {
  Exchange e;
  e.wake = port.Ask(WakeUp, wakeBytes, timeout);
  if (channels % 2 == 1) e.wave1 = port.Ask(Wave1, WaveAnswer, timeout);
  if (channels > 1) e.wave2 = port.Ask(Wave2, WaveAnswer, timeout);
  e.status = port.Ask(StatusQuery, StatusAnswer, timeout);
  e.closing = port.Ask(Closing, 3, timeout);
  return e;
}

Bytes Samples(const Bytes& waveAnswer) {
  return waveAnswer.size() < 11 ? Bytes{} : Bytes(waveAnswer.begin() + 11, waveAnswer.end());
}

Bytes Expected(const sim::SimOptions& options, int channel, std::size_t count = 2048) {
  const sim::SampleRecord s = sim::ChannelSamples(options, channel);
  return Bytes(s.begin(), s.begin() + static_cast<std::ptrdiff_t>(count));
}

Bytes Tail(const Bytes& answer, std::size_t n) {
  return answer.size() < n ? Bytes{}
                           : Bytes(answer.end() - static_cast<std::ptrdiff_t>(n), answer.end());
}

std::string TempPath(const std::string& name) {
  return (std::filesystem::temp_directory_path() /
          (name + "-" + std::to_string(getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name()))
      .string();
}

TEST(ScopeSim, EachCommandGetsItsFixedLengthAnswer) {
  ScopeSimProcess sim({});
  ASSERT_TRUE(sim.ok()) << sim.error();
  SimPort port(sim.device());
  ASSERT_TRUE(port.isOpen());
  struct Case {
    const char* name;
    Bytes command;
    std::size_t answer;
  };
  Bytes junkThenWake = {'x', 'y', '\r', 0, 0x08};
  junkThenWake.insert(junkThenWake.end(), WakeUp.begin(), WakeUp.end());
  Bytes nearMiss = Wave1;
  nearMiss[10] = 0x09;  // one parameter byte off: not a command
  const Case cases[] = {
      {"wake-up", WakeUp, 3},
      {"junk, then wake-up", junkThenWake, 3},
      {"channel 1", Wave1, WaveAnswer},
      {"channel 2", Wave2, WaveAnswer},
      {"status", StatusQuery, StatusAnswer},
      {"closing", Closing, 3},
      {"near miss", nearMiss, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    // Ask for one byte more than due, to see that nothing follows.
    const Bytes answer = port.Ask(c.command, c.answer + 1, Absent);
    EXPECT_EQ(answer.size(), c.answer);
    if (c.answer == 3) {
      EXPECT_EQ(answer.back(), '\n');
    }
  }
  // A command that arrives in pieces is still recognised.
  port.Purge();
  for (std::uint8_t b : Wave2) {
    ASSERT_TRUE(port.Send({b}));
    usleep(2000);
  }
  EXPECT_EQ(port.Receive(WaveAnswer, Present).size(), WaveAnswer);
}

// One simulator serves all three channel choices, the port being opened and
// closed for each, as the program does across runs.
TEST(ScopeSim, WholeExchangeDeliversTheGeneratedSamplesAndStatus) {
  const std::vector<std::string> args = {
      "--ch1", "twotone:3000:7000:90", "--ch2", "triangle:500:60:10", "--timebase", "10"};
  const auto options = sim::ParseSimArgs(args);
  ASSERT_TRUE(options);
  const std::string log = TempPath("scope-sim-log");
  const std::string link = TempPath("scope-sim-link");
  std::filesystem::remove(log);
  std::vector<std::string> withFiles = args;
  withFiles.insert(withFiles.end(), {"--log", log, "--link", link});
  ScopeSimProcess sim(withFiles);
  ASSERT_TRUE(sim.ok()) << sim.error();
  EXPECT_EQ(std::filesystem::read_symlink(link), sim.device());

  Bytes sent;
  const ScopeStatus status = sim::MakeStatus(10, true);
  for (int channels : {1, 2, 3}) {
    SCOPED_TRACE("channels " + std::to_string(channels));
    SimPort port(link);
    ASSERT_TRUE(port.isOpen());
    const Exchange e = RunExchange(port, channels, Present);
    EXPECT_EQ(e.wake.size(), 3u);
    EXPECT_EQ(e.wake.back(), '\n');
    if (channels != 2) {
      EXPECT_EQ(e.wave1.size(), WaveAnswer);
      EXPECT_EQ(Samples(e.wave1), Expected(*options, 1));
    }
    if (channels != 1) {
      EXPECT_EQ(e.wave2.size(), WaveAnswer);
      EXPECT_EQ(Samples(e.wave2), Expected(*options, 2));
    }
    EXPECT_EQ(Tail(e.status, 13), Bytes(status.begin(), status.end()));
    EXPECT_EQ(e.status.size(), StatusAnswer);
    EXPECT_EQ(e.closing.size(), 3u);
    for (const Bytes* c : {&WakeUp, &Wave1, &Wave2, &StatusQuery, &Closing}) {
      if ((c == &Wave1 && channels == 2) || (c == &Wave2 && channels == 1)) continue;
      sent.insert(sent.end(), c->begin(), c->end());
    }
  }
  EXPECT_EQ(sent.size(), 23u + 23u + 35u);
  sim.stop();
  EXPECT_FALSE(std::filesystem::is_symlink(link));
  std::ifstream in(log, std::ios::binary);
  EXPECT_EQ(Bytes(std::istreambuf_iterator<char>(in), {}), sent);
  std::filesystem::remove(log);
}

// Each exchange sends a record of its own: the same signal with fresh noise,
// as ChannelSamples gives it for that record; the same seed repeats the run.
TEST(ScopeSim, EachExchangeSendsFreshNoise) {
  const std::vector<std::string> args = {"--ch1", "sine:1000:90,noise=2", "--ch2",
                                         "square:500:60", "--seed", "5"};
  const auto options = sim::ParseSimArgs(args);
  ASSERT_TRUE(options);
  for (int run = 0; run < 2; ++run) {
    ScopeSimProcess sim(args);
    ASSERT_TRUE(sim.ok()) << sim.error();
    SimPort port(sim.device());
    ASSERT_TRUE(port.isOpen());
    Bytes previous;
    for (std::uint64_t record = 0; record < 3; ++record) {
      SCOPED_TRACE("run " + std::to_string(run) + ", record " + std::to_string(record));
      const Exchange e = RunExchange(port, 3, Present);
      const sim::SampleRecord ch1 = sim::ChannelSamples(*options, 1, record);
      const sim::SampleRecord ch2 = sim::ChannelSamples(*options, 2, record);
      EXPECT_EQ(Samples(e.wave1), Bytes(ch1.begin(), ch1.end()));
      EXPECT_EQ(Samples(e.wave2), Bytes(ch2.begin(), ch2.end()));
      // The noisy channel changes; the noiseless one stays as it was.
      EXPECT_NE(Samples(e.wave1), previous);
      EXPECT_EQ(Samples(e.wave2), Expected(*options, 2));
      previous = Samples(e.wave1);
    }
  }
}

TEST(ScopeSim, StatusCarriesTimebaseCodeAndModeBit) {
  struct Case {
    std::vector<std::string> args;
    std::uint8_t code;
    bool digital;
  };
  const Case cases[] = {{{}, 13, true},
                        {{"--timebase", "0", "--analog"}, 0, false},
                        {{"--timebase", "31"}, 31, true},
                        {{"--timebase", "37"}, 37, true}};  // upper bits passed through
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.args));
    ScopeSimProcess sim(c.args);
    ASSERT_TRUE(sim.ok()) << sim.error();
    SimPort port(sim.device());
    const Bytes answer = port.Ask(StatusQuery, StatusAnswer, Present);
    ASSERT_EQ(answer.size(), StatusAnswer);
    EXPECT_EQ(answer[4 + 3], c.code);
    EXPECT_EQ((answer[4 + 5] & 0x10) != 0, c.digital);
    const ScopeStatus expected = sim::MakeStatus(c.code, c.digital);
    EXPECT_EQ(Tail(answer, 13), Bytes(expected.begin(), expected.end()));
  }
}

// What a faulty oscilloscope puts on the line in one exchange for both channels.
struct FaultCase {
  const char* name;
  std::vector<std::string> args;
  std::size_t wake, wave, status, closing;  // answer lengths (each channel gets `wave`)
  bool wakeEndsInLf;
  bool genuineSamples;  // the sample bytes that come are the generated ones
};

void PrintTo(const FaultCase& c, std::ostream* os) {
  *os << c.name;
}

class ScopeSimFault : public testing::TestWithParam<FaultCase> {};

TEST_P(ScopeSimFault, ObservableOnTheLine) {
  const FaultCase& c = GetParam();
  ScopeSimProcess sim(c.args);
  ASSERT_TRUE(sim.ok()) << sim.error();
  SimPort port(sim.device());
  const Exchange e = RunExchange(port, 3, Absent, std::max<std::size_t>(c.wake, 3));
  EXPECT_EQ(e.wake.size(), c.wake);
  if (!e.wake.empty()) {
    EXPECT_EQ(e.wake.back() == '\n', c.wakeEndsInLf);
  }
  EXPECT_EQ(e.wave1.size(), c.wave);
  EXPECT_EQ(e.wave2.size(), c.wave);
  EXPECT_EQ(e.status.size(), c.status);
  EXPECT_EQ(e.closing.size(), c.closing);

  const auto options = sim::ParseSimArgs(c.args);
  for (int channel : {1, 2}) {
    const Bytes samples = Samples(channel == 1 ? e.wave1 : e.wave2);
    const Bytes expected = Expected(*options, channel, samples.size());
    if (c.genuineSamples) {
      EXPECT_EQ(samples, expected) << "channel " << channel;
    } else {
      std::size_t same = 0;
      for (std::size_t i = 0; i < samples.size(); ++i) same += samples[i] == expected[i];
      EXPECT_LT(same, samples.size() / 8) << "channel " << channel;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(
    Modes, ScopeSimFault,
    testing::Values(
        FaultCase{"healthy", {}, 3, WaveAnswer, StatusAnswer, 3, true, true},
        FaultCase{"silent", {"--fault", "silent"}, 0, 0, 0, 0, true, true},
        FaultCase{"nolf", {"--fault", "nolf"}, 3, WaveAnswer, StatusAnswer, 3, false, true},
        FaultCase{"wake2", {"--fault", "wake2"}, 2, 0, 0, 0, true, true},
        FaultCase{"wakelong", {"--fault", "wakelong"}, 6, WaveAnswer, StatusAnswer, 3, true, true},
        FaultCase{"cut", {"--fault", "cut:1000"}, 3, 11 + 1000, StatusAnswer, 3, true, true},
        FaultCase{"cut0", {"--fault", "cut:0"}, 3, 11, StatusAnswer, 3, true, true},
        FaultCase{"nostatus", {"--fault", "nostatus"}, 3, WaveAnswer, 0, 3, true, true},
        FaultCase{"garbage", {"--fault", "garbage"}, 3, WaveAnswer, StatusAnswer, 3, true, false},
        // Silent after the wake-up answer until the next wake-up.
        FaultCase{"stall", {"--fault", "stall:3"}, 3, 0, 0, 0, true, true}),
    [](const testing::TestParamInfo<FaultCase>& info) { return info.param.name; });

// The line drops after N answer bytes of the exchange: the client gets those
// bytes, then a hang-up, and the simulator ends.
TEST(ScopeSim, HangupAfterNBytes) {
  struct Case {
    long n;
    std::size_t wake, wave;
  };
  for (const Case& c : {Case{20, 3, 17}, Case{3, 3, 0}, Case{0, 0, 0}}) {
    SCOPED_TRACE("hangup:" + std::to_string(c.n));
    ScopeSimProcess sim({"--fault", "hangup:" + std::to_string(c.n)});
    ASSERT_TRUE(sim.ok()) << sim.error();
    SimPort port(sim.device());
    const Bytes wake = port.Ask(WakeUp, 3, Present);
    EXPECT_EQ(wake.size(), c.wake);
    if (c.wake == 3) {
      // The wave request may already meet a closed line.
      EXPECT_EQ(port.Ask(Wave1, WaveAnswer, Present).size(), c.wave);
    }
    EXPECT_TRUE(port.hungUp() || port.Receive(1, Present).empty());
    EXPECT_TRUE(port.hungUp());
    EXPECT_TRUE(sim.waitForExit(5s));
    EXPECT_EQ(sim.stop(), 0);
  }
}

TEST(ScopeSim, FaultCountReturnsToHealthy) {
  {
    SCOPED_TRACE("nolf for two wake-ups");
    ScopeSimProcess sim({"--fault", "nolf", "--fault-count", "2"});
    ASSERT_TRUE(sim.ok()) << sim.error();
    SimPort port(sim.device());
    for (int i = 1; i <= 4; ++i) {
      const Bytes wake = port.Ask(WakeUp, 3, Present);
      ASSERT_EQ(wake.size(), 3u);
      EXPECT_EQ(wake.back() == '\n', i > 2) << "exchange " << i;
    }
  }
  {
    SCOPED_TRACE("no status in the first exchange");
    ScopeSimProcess sim({"--fault", "nostatus", "--fault-count", "1"});
    ASSERT_TRUE(sim.ok()) << sim.error();
    SimPort port(sim.device());
    EXPECT_EQ(RunExchange(port, 1, Absent).status.size(), 0u);
    const Exchange second = RunExchange(port, 1, Present);
    EXPECT_EQ(second.wave1.size(), WaveAnswer);
    EXPECT_EQ(second.status.size(), StatusAnswer);
  }
}

// A loose sanity bound only; the benchmark measures the pacing properly.
TEST(ScopeSim, PacingTakesAtLeastTheLineTime) {
  ScopeSimProcess sim({"--pace", "115200"});
  ASSERT_TRUE(sim.ok()) << sim.error();
  SimPort port(sim.device());
  const auto start = Clock::now();
  EXPECT_EQ(port.Ask(WakeUp, 3, Present).size(), 3u);
  EXPECT_EQ(port.Ask(Wave1, WaveAnswer, Present).size(), WaveAnswer);
  const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
  const double line = (2 + 3 + 12 + WaveAnswer) * 11.0 / 115200.0;
  EXPECT_GE(seconds, line);
  EXPECT_LT(seconds, line + 2.0);
}

TEST(ScopeSim, WriteFileHoldsTimebaseThenChannel1) {
  const std::string path = TempPath("scope-sim-wave") + ".hmg";
  const std::vector<std::string> args = {"--ch1", "square:250:80", "--timebase", "15"};
  std::vector<std::string> withFile = args;
  withFile.insert(withFile.end(), {"--write-file", path});
  ASSERT_EQ(RunScopeSim(withFile), 0);
  std::ifstream in(path, std::ios::binary);
  const Bytes file(std::istreambuf_iterator<char>(in), {});
  ASSERT_EQ(file.size(), 2049u);
  EXPECT_EQ(file[0], 15);
  EXPECT_EQ(Bytes(file.begin() + 1, file.end()), Expected(*sim::ParseSimArgs(args), 1));
  std::filesystem::remove(path);

  // A file that cannot be written is an error, and leaves nothing behind.
  const std::string bad = TempPath("no-such-dir") + "/x.hmg";
  EXPECT_EQ(RunScopeSim({"--write-file", bad}), 1);
  EXPECT_FALSE(std::filesystem::exists(bad));
}

TEST(ScopeSim, BadArgumentEndsWithUsage) {
  std::string out;
  EXPECT_EQ(RunScopeSim({"--fault", "loud"}, &out), 2);
  EXPECT_TRUE(out.empty());  // the message goes to stderr, no PTY line
  ScopeSimProcess sim({"--timebase", "999"});
  EXPECT_FALSE(sim.ok());
  EXPECT_NE(sim.error().find("exit code 2"), std::string::npos) << sim.error();
}

}  // namespace
}  // namespace kalvaro

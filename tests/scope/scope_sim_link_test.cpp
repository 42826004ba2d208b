// End to end: the protocol over the real serial link against the simulated
// oscilloscope on a pseudo-terminal, with the time-outs as they are.
#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "scope/com_port_error.h"
#include "scope/protocol.h"
#include "scope/serial_port_link.h"
#include "scope_sim_process.h"
#include "sim_options.h"
#include "sim_status.h"

namespace kalvaro {
namespace {

using Bytes = std::vector<std::uint8_t>;

// The simulator with these options, and a link opened to it with the
// settings a first run stores.
class SimulatedScope {
 public:
  // The same arguments go to the parser and to the simulator process, so the expected data and the
  // data sent rest on the same options. They must be valid, since the parser's result is
  // dereferenced unchecked.
  explicit SimulatedScope(std::vector<std::string> args)
      : options_(*sim::ParseSimArgs(args)), process_(args) {
    // When the process did not start, the link stays closed: Ready() is then false and Error() has
    // the reason.
    if (!process_.ok()) return;
    PortSettings settings;
    settings.Port = process_.device();
    link_.OpenPort(settings);
  }
  bool Ready() const { return process_.ok() && link_.IsOpen(); }
  std::string Error() const { return process_.error(); }
  SerialPortLink& Link() { return link_; }
  // Compares only as many bytes as the simulator's waveform has; what lies behind them in the
  // block is left to the tests.
  bool Fetched(const SampleBlock& block, int channel) const {
    const auto expected = sim::ChannelSamples(options_, channel);
    return std::equal(expected.begin(), expected.end(), block.begin());
  }
  // Worked out from the options and not read from the line, so it can be held against the fetched
  // status.
  ScopeStatus Status() const { return sim::MakeStatus(options_.timebase, options_.digital); }

 private:
  sim::SimOptions options_;
  // Members are destroyed in reverse order, so the link goes before the process at its other end.
  ScopeSimProcess process_;
  SerialPortLink link_;
};

// The data of one measurement, marked so that any change shows.
struct Data {
  Data() {
    samples1.fill(0xA1);
    samples2.fill(0xA2);
    status.fill(0xA3);
  }
  HamegResult Fetch(SerialLink& link, int channels) {
    return ReadHameg(link, channels, samples1, samples2, status);
  }
  // Looks at the whole arrays, so one stray byte behind the samples is enough to make it false.
  bool Untouched() const {
    auto all = [](const auto& block, std::uint8_t mark) {
      return std::all_of(block.begin(), block.end(), [mark](auto b) { return b == mark; });
    };
    return all(samples1, 0xA1) && all(samples2, 0xA2) && all(status, 0xA3);
  }
  SampleBlock samples1;
  SampleBlock samples2;
  ScopeStatus status;
};

template <std::size_t N>
Bytes Command(const std::array<std::uint8_t, N>& command) {
  return Bytes(command.begin(), command.end());
}

TEST(ScopeSimLinkTest, EachArgumentFetchesTheSimulatorsWaveformsAndStatus) {
  // Declared before the scope and so destroyed after it: the directory with the log outlives the
  // simulator that writes there.
  QTemporaryDir dir;
  const std::string log = dir.filePath("line.log").toStdString();
  SimulatedScope scope({"--ch1", "twotone:1000:3000:60", "--ch2", "triangle:400:90:-10",
                        "--timebase", "11", "--log", log});
  ASSERT_TRUE(scope.Ready()) << scope.Error();

  // Grows over all three exchanges, because they share one simulator and one log.
  Bytes expectedLine;
  auto expectSent = [&](std::initializer_list<Bytes> commands) {
    for (const auto& c : commands) expectedLine.insert(expectedLine.end(), c.begin(), c.end());
  };
  for (const int channels : {1, 2, 3}) {
    SCOPED_TRACE("argument " + std::to_string(channels));
    Data data;
    ASSERT_EQ(data.Fetch(scope.Link(), channels), HamegResult::Ok);
    // Holds only the marks. The block of a channel that was not requested must equal it to the
    // last byte.
    const Data untouched;
    EXPECT_TRUE(channels == 2 ? data.samples1 == untouched.samples1
                              : scope.Fetched(data.samples1, 1));
    EXPECT_TRUE(channels == 1 ? data.samples2 == untouched.samples2
                              : scope.Fetched(data.samples2, 2));
    // The first byte behind the 2048 samples, which keeps its mark whether or not channel 1 was
    // fetched.
    EXPECT_EQ(data.samples1[2048], 0xA1);
    EXPECT_EQ(data.status, scope.Status());
    expectSent({Command(WakeUpCommand)});
    if (channels % 2 == 1) expectSent({Command(WaveformCommand1)});
    if (channels > 1) expectSent({Command(WaveformCommand2)});
    expectSent({Command(StatusCommand), Command(ClosingCommand)});
  }
  // What the oscilloscope received: 23 + 23 + 35 bytes, byte for byte.
  QFile received(QString::fromStdString(log));
  ASSERT_TRUE(received.open(QIODevice::ReadOnly));
  const QByteArray line = received.readAll();
  EXPECT_EQ(Bytes(line.begin(), line.end()), expectedLine);
  EXPECT_EQ(expectedLine.size(), 81u);
}

TEST(ScopeSimLinkTest, WorksAtARealLinesPace) {
  // 115200 baud, 11 bits a byte: 4141 answer bytes take about 0.4 s.
  SimulatedScope scope({"--pace", "115200", "--timebase", "20", "--analog"});
  ASSERT_TRUE(scope.Ready()) << scope.Error();
  Data data;
  ASSERT_EQ(data.Fetch(scope.Link(), 3), HamegResult::Ok);
  EXPECT_TRUE(scope.Fetched(data.samples1, 1));
  EXPECT_TRUE(scope.Fetched(data.samples2, 2));
  EXPECT_EQ(data.status, scope.Status());
  EXPECT_FALSE(IsDigitalMode(data.status));
}

TEST(ScopeSimLinkTest, SilentScopeIsReportedAfterThreeReadTimeOuts) {
  SimulatedScope scope({"--fault", "silent"});
  ASSERT_TRUE(scope.Ready()) << scope.Error();
  Data data;
  QElapsedTimer clock;
  clock.start();
  EXPECT_EQ(data.Fetch(scope.Link(), 3), HamegResult::NoAnswer);
  // The lower bound shows that all three wake-up reads waited their full time. The upper one
  // allows two seconds for a busy machine.
  EXPECT_GE(clock.elapsed(), 3 * ReadTimeoutMs(1));
  EXPECT_LT(clock.elapsed(), 3 * ReadTimeoutMs(1) + 2000);
  EXPECT_TRUE(data.Untouched());
}

TEST(ScopeSimLinkTest, ShortWaveformChangesNothingAndTheNextExchangeIsWhole) {
  // The fault is limited to one occurrence, so the second fetch over the same open link can
  // succeed.
  SimulatedScope scope({"--fault", "cut:1000", "--fault-count", "1"});
  ASSERT_TRUE(scope.Ready()) << scope.Error();
  Data data;
  EXPECT_EQ(data.Fetch(scope.Link(), 1), HamegResult::Incomplete);
  // Has to be checked before the second fetch, which overwrites the same data.
  EXPECT_TRUE(data.Untouched());
  // Nothing of the cut exchange leaks into the next one.
  EXPECT_EQ(data.Fetch(scope.Link(), 1), HamegResult::Ok);
  EXPECT_TRUE(scope.Fetched(data.samples1, 1));
  EXPECT_EQ(data.status, scope.Status());
}

TEST(ScopeSimLinkTest, VanishingDeviceIsASerialErrorThatChangesNothing) {
  SimulatedScope scope({"--fault", "hangup:500"});
  ASSERT_TRUE(scope.Ready()) << scope.Error();
  Data data;
  // A lost device is raised as an exception, unlike a silent or cut answer, which comes back as a
  // result value. The marks must survive here as well.
  EXPECT_THROW(data.Fetch(scope.Link(), 3), EComPort);
  EXPECT_TRUE(data.Untouched());
}

}  // namespace
}  // namespace kalvaro

// The serial link on a real terminal device: a pseudo-terminal whose master
// side plays the oscilloscope's end of the line.
#include "scope/serial_port_link.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <pty.h>
#include <unistd.h>

#include <QElapsedTimer>
#include <QTemporaryFile>
#include <array>
#include <numeric>
#include <string>
#include <thread>
#include <vector>

#include "line_state.h"
#include "scope/com_port_error.h"

namespace kalvaro {
namespace {

using namespace std::chrono_literals;
using Bytes = std::vector<std::uint8_t>;

// A pseudo-terminal pair; the slave stays open here as a serial line's device does.
class Pty {
 public:
  Pty() {
    char name[256] = {};
    if (::openpty(&master_, &slave_, name, nullptr, nullptr) == 0) path_ = name;
  }
  ~Pty() {
    CloseMaster();
    if (slave_ >= 0) ::close(slave_);
  }
  const std::string& Path() const { return path_; }
  int Slave() const { return slave_; }
  void CloseMaster() {
    if (master_ >= 0) ::close(master_);
    master_ = -1;
  }

  // The other end of the line sends bytes.
  void Send(const Bytes& bytes) const {
    ASSERT_EQ(::write(master_, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
  }
  // The other end of the line reads `count` bytes (waiting at most 300 ms for each).
  Bytes Take(std::size_t count) const {
    Bytes bytes;
    while (bytes.size() < count) {
      pollfd p{master_, POLLIN, 0};
      if (::poll(&p, 1, 300) <= 0) break;
      std::uint8_t buffer[512];
      const auto n = ::read(master_, buffer, std::min(sizeof buffer, count - bytes.size()));
      if (n <= 0) break;
      bytes.insert(bytes.end(), buffer, buffer + n);
    }
    return bytes;
  }

 private:
  int master_ = -1;
  int slave_ = -1;
  std::string path_;
};

PortSettings On(const Pty& pty) {
  PortSettings settings;
  settings.Port = pty.Path();
  return settings;
}

Bytes EveryByteValue() {
  Bytes bytes(256);
  std::iota(bytes.begin(), bytes.end(), 0);
  return bytes;
}

std::string ErrorOf(auto operation) {
  try {
    operation();
  } catch (const EComPort& e) {
    return e.what();
  }
  return "no error";
}

TEST(SerialPortLinkTest, CarriesEveryByteValueBothWays) {
  Pty pty;
  SerialPortLink link;
  link.OpenPort(On(pty));  // the pty refuses the DTR and RTS ioctls; that is tolerated
  ASSERT_TRUE(link.IsOpen());
  EXPECT_EQ(link.Device(), pty.Path());

  const Bytes all = EveryByteValue();
  EXPECT_EQ(link.SendText(all), all.size());
  EXPECT_EQ(pty.Take(all.size() + 1), all);

  pty.Send(all);
  Bytes received(all.size());
  EXPECT_EQ(link.ReceiveBytes(received), all.size());
  EXPECT_EQ(received, all);
}

TEST(SerialPortLinkTest, ReadGivesUpAfterItsTimeOutWithWhatArrived) {
  Pty pty;
  SerialPortLink link;
  link.OpenPort(On(pty));
  pty.Send({'a', 'b'});
  std::array<std::uint8_t, 5> destination;
  destination.fill(0x55);
  QElapsedTimer clock;
  clock.start();
  EXPECT_EQ(link.ReceiveBytes(destination), 2u);
  const auto elapsed = clock.elapsed();
  EXPECT_GE(elapsed, ReadTimeoutMs(5, On(pty)));  // 1001 ms
  EXPECT_LT(elapsed, ReadTimeoutMs(5, On(pty)) + 2000);
  EXPECT_EQ(destination, (std::array<std::uint8_t, 5>{'a', 'b', 0x55, 0x55, 0x55}));
}

// A transfer may take the line time of its bytes (start bit, data bits,
// parity bit, stop bits, at the line speed) plus 1000 ms, so that every speed
// the setup offers can carry a waveform.
TEST(SerialPortLinkTest, TimeOutsFollowTheLinesSpeedAndFrame) {
  struct Case {
    std::size_t bytes;
    TBaudRate baud;
    int custom;
    TDataBits data;
    TParityBits parity;
    TStopBits stop;
    std::int64_t ms;
  };
  using enum TBaudRate;
  const Case cases[] = {
      // 2048 x 11 bits: 22528 bits.
      {2048, br2400, 0, TDataBits::dbEight, TParityBits::prNone, TStopBits::sbTwoStopBits, 10387},
      {2048, br115200, 0, TDataBits::dbEight, TParityBits::prNone, TStopBits::sbTwoStopBits, 1196},
      // 3 x 10 bits at 110 baud: 272.7 ms, rounded up.
      {3, br110, 0, TDataBits::dbSeven, TParityBits::prEven, TStopBits::sbOneStopBit, 1273},
      // 12 x 12 bits at 300 baud: 480 ms exactly.
      {12, br300, 0, TDataBits::dbEight, TParityBits::prOdd, TStopBits::sbTwoStopBits, 1480},
      // 7 bits at 31250 baud: 0.224 ms, rounded up.
      {1, brCustom, 31250, TDataBits::dbFive, TParityBits::prNone, TStopBits::sbOneStopBit, 1001},
  };
  for (const Case& c : cases) {
    PortSettings line;
    line.BaudRate = c.baud;
    line.CustomBaudRate = c.custom;
    line.DataBits = c.data;
    line.Parity.Bits = c.parity;
    line.StopBits = c.stop;
    SCOPED_TRACE(std::to_string(c.bytes) + " bytes at " + std::to_string(LineSpeed(line)));
    EXPECT_EQ(ReadTimeoutMs(c.bytes, line), c.ms);
    EXPECT_EQ(WriteTimeoutMs(c.bytes, line), c.ms);
  }
}

TEST(SerialPortLinkTest, PurgeDropsWhatWasReceivedButNotRead) {
  Pty pty;
  SerialPortLink link;
  link.OpenPort(On(pty));
  std::array<std::uint8_t, 1> first;
  pty.Send({'x', 'j', 'u', 'n', 'k'});
  ASSERT_EQ(link.ReceiveBytes(first), 1u);  // "junk" now waits in the link's buffers
  std::this_thread::sleep_for(50ms);
  link.PurgeBuffers();
  pty.Send({'o', 'k'});
  std::array<std::uint8_t, 2> answer;
  EXPECT_EQ(link.ReceiveBytes(answer), 2u);
  EXPECT_EQ(answer, (std::array<std::uint8_t, 2>{'o', 'k'}));
}

// A pseudo-terminal always holds 8 data bits without parity, whatever is asked
// of it, so only speed, stop bits, handshakes and raw transfer show here.
TEST(SerialPortLinkTest, PutsEverySettingOnTheLine) {
  struct Case {
    const char* name;
    PortSettings settings;
    test::LineState line;
  } cases[3];
  cases[0].name = "115200, 2 stop bits, hardware handshake";
  cases[0].line = {115200, true, true, false, true};
  cases[1].name = "9600, 1 stop bit, software handshake";
  cases[1].settings.BaudRate = TBaudRate::br9600;
  cases[1].settings.StopBits = TStopBits::sbOneStopBit;
  SetFlowState(cases[1].settings.FlowControl, TFlowControl::fcSoftware);
  cases[1].line = {9600, false, false, true, true};
  cases[2].name = "custom 31250, no handshake";
  cases[2].settings.BaudRate = TBaudRate::brCustom;
  cases[2].settings.CustomBaudRate = 31250;
  SetFlowState(cases[2].settings.FlowControl, TFlowControl::fcNone);
  cases[2].line = {31250, true, false, false, true};

  auto expectLine = [](const test::LineState& is, const test::LineState& want) {
    EXPECT_EQ(is.speed, want.speed);
    EXPECT_EQ(is.twoStopBits, want.twoStopBits);
    EXPECT_EQ(is.rtsCts, want.rtsCts);
    EXPECT_EQ(is.xonXoff, want.xonXoff);
    EXPECT_EQ(is.raw, want.raw);
  };
  Pty pty;
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.settings.Port = pty.Path();
    SerialPortLink link;
    link.OpenPort(c.settings);
    expectLine(test::ReadLineState(pty.Slave()), c.line);
  }
  // An open port takes new settings at once.
  SerialPortLink link;
  link.OpenPort(On(pty));
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string("re-configured to ") + c.name);
    link.ApplySettings(c.settings);
    expectLine(test::ReadLineState(pty.Slave()), c.line);
  }
}

TEST(SerialPortLinkTest, RefusesWhatTheSystemCannotDo) {
  Pty pty;
  Pty busy;
  SerialPortLink holder;
  holder.OpenPort(On(busy));
  QTemporaryFile plainFile;
  ASSERT_TRUE(plainFile.open());

  auto with = [](std::string port, auto change) {
    PortSettings s;
    s.Port = std::move(port);
    change(s);
    return s;
  };
  auto keep = [](PortSettings&) {};
  // Each message keeps its form and then names the device and the system's words.
  const std::string file = plainFile.fileName().toStdString();
  const struct Case {
    const char* name;
    PortSettings settings;
    std::string message;
  } cases[] = {
      {"no such device", with("/dev/kalvaro-no-such-port", keep),
       "Unable to open com port (win error code: 2): /dev/kalvaro-no-such-port: No such file or "
       "directory"},
      {"not a terminal", with(file, keep),
       "Unable to open com port (win error code: 25): " + file +
           ": Inappropriate ioctl for device"},
      {"in use by another program", with(busy.Path(), keep),
       "Unable to open com port (win error code: 16): " + busy.Path() +
           ": Device or resource busy"},
      {"1.5 stop bits", with(pty.Path(), [](auto& s) { s.StopBits = TStopBits::sbOne5StopBits; }),
       "SetCommState function failed (win error code: 22): " + pty.Path() +
           ": 1.5 stop bits are not available on this system"},
      {"RTS toggling",
       with(pty.Path(),
            [](auto& s) {
              s.FlowControl = {TRTSFlowControl::rtsToggle, false, false, false};
            }),
       "SetCommState function failed (win error code: 22): " + pty.Path() +
           ": this combination of flow control fields is not available on this system"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    SerialPortLink link;
    EXPECT_EQ(ErrorOf([&] { link.OpenPort(c.settings); }), c.message);
    EXPECT_FALSE(link.IsOpen());
  }

  // A refused change leaves an open port as it was.
  SerialPortLink link;
  link.OpenPort(On(pty));
  const auto before = test::ReadLineState(pty.Slave());
  auto refused = On(pty);
  refused.BaudRate = TBaudRate::br9600;
  refused.StopBits = TStopBits::sbOne5StopBits;
  EXPECT_THROW(link.ApplySettings(refused), EComPort);
  EXPECT_TRUE(link.IsOpen());
  EXPECT_EQ(test::ReadLineState(pty.Slave()).speed, before.speed);
}

TEST(SerialPortLinkTest, ClosedPortRefusesTransfers) {
  SerialPortLink link;
  std::array<std::uint8_t, 1> byte{};
  EXPECT_EQ(ErrorOf([&] { link.PurgeBuffers(); }), "Com port is not open");
  EXPECT_EQ(ErrorOf([&] { link.SendText(byte); }), "Com port is not open");
  EXPECT_EQ(ErrorOf([&] { link.ReceiveBytes(byte); }), "Com port is not open");
  link.ApplySettings(PortSettings{});  // a closed port stays closed
  EXPECT_FALSE(link.IsOpen());
  // and refuses what no later opening could put on the line
  PortSettings refused;
  refused.StopBits = TStopBits::sbOne5StopBits;
  EXPECT_THROW(link.ApplySettings(refused), EComPort);
}

TEST(SerialPortLinkTest, NewPortNameReopensUnderThatName) {
  Pty first;
  Pty second;
  SerialPortLink link;
  link.OpenPort(On(first));
  link.OpenPort(On(second));  // an open port stays open unchanged
  EXPECT_EQ(link.Device(), first.Path());

  link.ApplySettings(On(second));
  EXPECT_EQ(link.Device(), second.Path());
  const Bytes hello{'h', 'i'};
  link.SendText(hello);
  EXPECT_EQ(second.Take(2), hello);

  // The old port is free again.
  SerialPortLink other;
  other.OpenPort(On(first));
  EXPECT_TRUE(other.IsOpen());

  link.ClosePort();
  EXPECT_FALSE(link.IsOpen());
  EXPECT_EQ(link.Device(), "");
}

TEST(SerialPortLinkTest, VanishedLineIsAnError) {
  Pty pty;
  SerialPortLink link;
  link.OpenPort(On(pty));
  pty.CloseMaster();
  std::array<std::uint8_t, 4> destination{};
  // A hang-up is an I/O error, not whatever errno an earlier call left.
  EXPECT_EQ(ErrorOf([&] { link.ReceiveBytes(destination); }),
            "ReadFile function failed (win error code: 5): " + pty.Path() + ": Input/output error");
}

}  // namespace
}  // namespace kalvaro

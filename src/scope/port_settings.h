// The serial line settings of the oscilloscope port: the six the user
// chooses, the custom line speed, the flow fields and the values that never change.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kalvaro {

enum class TBaudRate {
  brCustom,
  br110,
  br300,
  br600,
  br1200,
  br2400,
  br4800,
  br9600,
  br14400,
  br19200,
  br38400,
  br56000,
  br57600,
  br115200,
  br128000,
  br256000
};
enum class TDataBits { dbFive, dbSix, dbSeven, dbEight };
enum class TStopBits { sbOneStopBit, sbOne5StopBits, sbTwoStopBits };
enum class TParityBits { prNone, prOdd, prEven, prMark, prSpace };
// The named state of the four flow fields; fcCustom is any combination that
// matches none of the named rows.
enum class TFlowControl { fcHardware, fcSoftware, fcNone, fcCustom };
enum class TRTSFlowControl { rtsDisable, rtsEnable, rtsHandshake, rtsToggle };
enum class TDTRFlowControl { dtrDisable, dtrEnable, dtrHandshake };

// Value texts, shared by the settings file and the setup dialog, in the order
// of the enumerators above.
inline constexpr std::array<std::string_view, 16> BaudRateTexts{
    "Custom", "110",   "300",   "600",   "1200",  "2400",   "4800",   "9600",
    "14400",  "19200", "38400", "56000", "57600", "115200", "128000", "256000"};
// Bits per second of each baud rate; brCustom takes CustomBaudRate instead.
inline constexpr std::array<int, 16> BaudRateSpeeds{0,     110,    300,    600,   1200,  2400,
                                                    4800,  9600,   14400,  19200, 38400, 56000,
                                                    57600, 115200, 128000, 256000};
inline constexpr std::array<std::string_view, 4> DataBitsTexts{"5", "6", "7", "8"};
inline constexpr std::array<std::string_view, 3> StopBitsTexts{"1", "1.5", "2"};
inline constexpr std::array<std::string_view, 5> ParityTexts{"None", "Odd", "Even", "Mark",
                                                             "Space"};
inline constexpr std::array<std::string_view, 4> FlowControlTexts{"Hardware", "Software", "None",
                                                                  "Custom"};

// The flow fields that the user's flow-control choice sets.
struct TComFlowControl {
  TRTSFlowControl ControlRTS = TRTSFlowControl::rtsHandshake;
  bool OutCTSFlow = true;
  bool XonXoffIn = false;
  bool XonXoffOut = false;
  friend bool operator==(const TComFlowControl&, const TComFlowControl&) = default;
};

// Rows of fcHardware, fcSoftware and fcNone, in that order.
inline constexpr std::array<TComFlowControl, 3> NamedFlowRows{{
    {TRTSFlowControl::rtsHandshake, true, false, false},
    {TRTSFlowControl::rtsDisable, false, true, true},
    {TRTSFlowControl::rtsDisable, false, false, false},
}};

struct TComParity {
  TParityBits Bits = TParityBits::prNone;
  friend bool operator==(const TComParity&, const TComParity&) = default;
};

// The settings the user can change, at the values the program starts with.
struct PortSettings {
  std::string Port = "COM1";
  TBaudRate BaudRate = TBaudRate::br115200;
  int CustomBaudRate = 9600;  // line speed while BaudRate is brCustom
  TDataBits DataBits = TDataBits::dbEight;
  TStopBits StopBits = TStopBits::sbTwoStopBits;
  TComParity Parity;
  TComFlowControl FlowControl;  // hardware handshake
  friend bool operator==(const PortSettings&, const PortSettings&) = default;
};

// Settings the program never changes; they are applied on every opening and
// never written to the settings file.
struct FixedPortSettings {
  TDTRFlowControl ControlDTR = TDTRFlowControl::dtrDisable;
  bool OutDSRFlow = false;
  bool DSRSensitivity = false;
  bool TxContinueOnXoff = false;
  std::uint8_t XonChar = 0x11;
  std::uint8_t XoffChar = 0x13;
  bool ParityCheck = false;
  bool ParityReplace = false;
  bool DiscardNull = false;
  int InputSize = 8000;   // receive buffer, bytes
  int OutputSize = 1024;  // send buffer, bytes
  int ReadInterval = -1;  // no limit on the gap between two received bytes
  // The margin every transfer has on top of its bytes' time on the line.
  int ReadTotalConstant = 1000;
  int WriteTotalConstant = 1000;
};
inline constexpr FixedPortSettings FixedSettings{};

// Line speed in bits per second.
int LineSpeed(const PortSettings& settings);
int DataBitCount(TDataBits bits);
// The bits one byte takes on the line: the start bit, the data bits, a parity
// bit unless there is none, and the stop bits (1.5 counted as 2).
int FrameBits(const PortSettings& settings);

// The longest a read or write of n bytes may take, in milliseconds: the time
// the n bytes need on the line with these settings, rounded up, plus the fixed
// margin. The default is the line the program starts with (115200 baud, 8N2).
std::int64_t ReadTimeoutMs(std::size_t n, const PortSettings& settings = {});
std::int64_t WriteTimeoutMs(std::size_t n, const PortSettings& settings = {});

// The named state of the current fields: the first matching row, else fcCustom.
TFlowControl NamedFlowState(const TComFlowControl& fields);
// Sets the four fields to the row of a named state; fcCustom leaves them.
void SetFlowState(TComFlowControl& fields, TFlowControl state);

template <typename E, std::size_t N>
constexpr std::string_view TextOf(const std::array<std::string_view, N>& texts, E value) {
  return texts[static_cast<std::size_t>(value)];
}

bool EqualsIgnoringCase(std::string_view a, std::string_view b);

// The value whose text equals `text` regardless of ASCII letter case (the first
// equal text wins), or nothing.
template <typename E, std::size_t N>
std::optional<E> ValueOfText(const std::array<std::string_view, N>& texts, std::string_view text) {
  for (std::size_t i = 0; i < N; ++i) {
    if (EqualsIgnoringCase(texts[i], text)) return static_cast<E>(i);
  }
  return std::nullopt;
}

}  // namespace kalvaro

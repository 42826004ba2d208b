// The exchange with the Hameg HM407: wake it up, fetch the waveforms of the
// chosen channels and the status record, and release it again.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "kalvaro/record.h"
#include "kalvaro/types.h"
#include "scope/serial_link.h"

namespace kalvaro {

inline constexpr std::uint8_t CR = 0x0D;
inline constexpr std::uint8_t LF = 0x0A;

// Commands, byte for byte. The three zero bytes of a waveform request are
// part of it and are sent like the others.
inline constexpr std::array<std::uint8_t, 2> WakeUpCommand{0x20, CR};
inline constexpr std::array<std::uint8_t, 12> WaveformCommand1{'R', 'D', 'W', 'F', 'M', '1',
                                                               ':', 0,   0,   0,   8,   CR};
inline constexpr std::array<std::uint8_t, 12> WaveformCommand2{'R', 'D', 'W', 'F', 'M', '2',
                                                               ':', 0,   0,   0,   8,   CR};
inline constexpr std::array<std::uint8_t, 5> StatusCommand{'D', 'D', 'F', '?', CR};
inline constexpr std::array<std::uint8_t, 4> ClosingCommand{'R', 'M', '0', CR};

// Answer lengths: the parts before the data are read and dropped uninterpreted.
inline constexpr std::size_t WakeUpAnswerSize = 3;  // last byte must be LF
inline constexpr std::size_t WaveformHeaderSize = 11;
inline constexpr std::size_t StatusHeaderSize = 4;
inline constexpr std::size_t ClosingAnswerSize = 3;

enum class HamegResult {
  Ok,          // all requested data arrived and are stored
  NoAnswer,    // the wake-up was not answered; nothing else was sent
  Incomplete,  // an answer came up short; the instrument was released
};

// Message box texts (UTF-8) and caption the window shows for a result other than Ok.
inline constexpr std::string_view NoAnswerText = "Oszilloskop reagiert nicht";
inline constexpr std::string_view IncompleteText = "Unvollständige Antwort vom Oszilloskop";
inline constexpr std::string_view CommunicationErrorCaption = "Kommunikationsfehler";
// The text for a result; empty for Ok.
std::string_view ResultText(HamegResult result);

// Whether an exchange for `channels` fetches channel 1 (and channel 2).
constexpr bool FetchesChannel1(int channels) {
  return channels % 2 == 1;
}
constexpr bool FetchesChannel2(int channels) {
  return channels > 1;
}

// The answer to the wake-up as it came, for a message that says what came
// instead of an answer: its bytes in their order, at most WakeUpAnswerSize.
struct WakeUpAnswer {
  std::array<std::uint8_t, WakeUpAnswerSize> Bytes{};
  std::size_t Count = 0;
};

// One measurement's exchange. Channel 1 is fetched when channels % 2 == 1,
// channel 2 when channels > 1 (1, 2 or 3 in practice). Samples1 (indices
// 0..2047 of each fetched channel), Samples2 and status change only when the
// whole exchange was complete and ended without an error, and then together;
// after NoAnswer, Incomplete or an EComPort from the link all three are as they were. A short
// answer ends the requests at once, but the closing command is still sent.
// `wakeUp`, when given, receives the wake-up's answer.
HamegResult ReadHameg(SerialLink& link, int channels, SampleBlock& Samples1, SampleBlock& Samples2,
                      ScopeStatus& status, WakeUpAnswer* wakeUp = nullptr);

// The same exchange as one record: after Ok, `record` holds the fetched
// channels (the others zeros), the status's timebase code and the
// oscilloscope on `port` at this time as its source, and `status` the status
// it came with; otherwise both are as they were. `wakeUp`, when given,
// receives the wake-up's answer.
HamegResult FetchRecord(SerialLink& link, int channels, const std::string& port,
                        SampleRecord& record, ScopeStatus& status,
                        WakeUpAnswer* wakeUp = nullptr);

// The status query; true when all 4 + 13 bytes arrived. `status` holds the
// bytes that did arrive from its start.
bool GetDDF(SerialLink& link, ScopeStatus& status);

}  // namespace kalvaro

/*
 * Matches incoming bytes against five fixed commands and appends the matching answer to the
 * caller's buffer. Receive keeps a short window of recent bytes and, on a carriage return, hands a
 * recognised command to Answer, which builds the reply and passes it through Emit. A wake-up
 * starts a new exchange: it renews the samples and resets the fault state and byte count that Emit
 * uses to cut or suppress output. A due hang-up is not reset and silences the device for good.
 */
#include "sim_device.h"

#include <algorithm>
#include <cstring>

#include "sim_status.h"

namespace kalvaro::sim {
namespace {

constexpr std::uint8_t WakeUp[] = {' ', '\r'};
constexpr std::uint8_t Wave1[] = {'R', 'D', 'W', 'F', 'M', '1', ':', 0x00, 0x00, 0x00, 0x08, '\r'};
constexpr std::uint8_t Wave2[] = {'R', 'D', 'W', 'F', 'M', '2', ':', 0x00, 0x00, 0x00, 0x08, '\r'};
constexpr std::uint8_t StatusQuery[] = {'D', 'D', 'F', '?', '\r'};
constexpr std::uint8_t Closing[] = {'R', 'M', '0', '\r'};

constexpr std::uint8_t Acknowledge[] = {'0', '\r', '\n'};
constexpr std::uint8_t AcknowledgeNoLf[] = {'0', '\n', '\r'};  // an LF, but not as the last byte
constexpr std::uint8_t ShortWake[] = {'0', '\n'};
constexpr std::uint8_t StatusLead[] = {'D', 'D', 'F', ':'};

}  // namespace

SimDevice::SimDevice(const SimOptions& options)
    : options_(options),
      samples1_(ChannelSamples(options, 1)),
      samples2_(ChannelSamples(options, 2)),
      status_(MakeStatus(options.timebase, options.digital)),
      garbage_(options.seed ^ 0x5DEECE66Dull) {
  // Commands before the first wake-up belong to the first exchange.
  faultActive_ =
      options.fault.mode != FaultMode::None && (!options.faultCount || *options.faultCount >= 1);
  // Faulty() reads faultActive_, so that must be set first.
  muted_ = Faulty(FaultMode::Silent);
}

void SimDevice::Receive(std::uint8_t byte, std::vector<std::uint8_t>& answer) {
  // The window holds 12 bytes, the length of the longest command; when it is full, the oldest byte
  // is shifted out.
  if (recentCount_ == recent_.size()) {
    std::memmove(recent_.data(), recent_.data() + 1, recent_.size() - 1);
    --recentCount_;
  }
  recent_[recentCount_++] = byte;
  // In each command the carriage return occurs only as the last byte, so no comparison is needed
  // before it.
  if (byte != '\r') return;

  struct Known {
    const std::uint8_t* bytes;
    std::size_t size;
    Command command;
  };
  static constexpr Known Commands[] = {{Wave1, sizeof Wave1, Command::Wave1},
                                       {Wave2, sizeof Wave2, Command::Wave2},
                                       {StatusQuery, sizeof StatusQuery, Command::Status},
                                       {Closing, sizeof Closing, Command::Close},
                                       {WakeUp, sizeof WakeUp, Command::Wake}};
  // Only the tail of the window is compared, so stray bytes before a command do no harm. No
  // command is the tail of another, so the table's order does not affect the match.
  for (const Known& k : Commands) {
    if (recentCount_ >= k.size &&
        std::equal(k.bytes, k.bytes + k.size, recent_.data() + recentCount_ - k.size)) {
      // Clearing the window keeps these bytes from counting towards a later command. Without a
      // match they stay and are shifted out in time.
      recentCount_ = 0;
      Answer(k.command, answer);
      return;
    }
  }
}

void SimDevice::Answer(Command command, std::vector<std::uint8_t>& answer) {
  if (command == Command::Wake) {
    ++wakeUps_;
    // Each exchange after the first sends a record of its own: the same
    // signal with fresh noise. Commands before the first wake-up belong to
    // the first.
    if (wakeUps_ > 1) {
      const auto record = static_cast<std::uint64_t>(wakeUps_ - 1);
      samples1_ = ChannelSamples(options_, 1, record);
      samples2_ = ChannelSamples(options_, 2, record);
    }
    // With a fault count of 2, wake-ups 1 and 2 are faulty and the third is answered normally.
    faultActive_ = options_.fault.mode != FaultMode::None &&
                   (!options_.faultCount || wakeUps_ <= *options_.faultCount);
    muted_ = Faulty(FaultMode::Silent);
    exchangeBytes_ = 0;
    if (Faulty(FaultMode::NoLf)) {
      Emit(AcknowledgeNoLf, sizeof AcknowledgeNoLf, answer);
    } else if (Faulty(FaultMode::Wake2)) {
      Emit(ShortWake, sizeof ShortWake, answer);
      // Muting must follow Emit, which drops everything once muted_ is set.
      muted_ = true;
    } else {
      Emit(Acknowledge, sizeof Acknowledge, answer);
      if (Faulty(FaultMode::WakeLong)) Emit(Acknowledge, sizeof Acknowledge, answer);
    }
    return;
  }
  switch (command) {
    case Command::Wave1:
    case Command::Wave2: {
      const bool first = command == Command::Wave1;
      // The header echoes the request and gives the record length, 2048.
      const std::uint8_t header[] = {
          'R', 'D',  'W',  'F',  'M', static_cast<std::uint8_t>(first ? '1' : '2'),
          ':', 0x00, 0x00, 0x08, 0x00};
      Emit(header, sizeof header, answer);
      // A copy is taken so that garbage does not overwrite the stored record.
      SampleRecord samples = first ? samples1_ : samples2_;
      if (Faulty(FaultMode::Garbage)) {
        for (std::uint8_t& s : samples) s = static_cast<std::uint8_t>(garbage_.Next() >> 56);
      }
      // ParseFault limits N to the record length, so the count stays within the samples. The
      // header still announces the full 2048.
      const std::size_t count =
          Faulty(FaultMode::Cut) ? static_cast<std::size_t>(options_.fault.n) : samples.size();
      Emit(samples.data(), count, answer);
      break;
    }
    case Command::Status:
      if (Faulty(FaultMode::NoStatus)) break;
      Emit(StatusLead, sizeof StatusLead, answer);
      Emit(status_.data(), status_.size(), answer);
      break;
    case Command::Close:
      Emit(Acknowledge, sizeof Acknowledge, answer);
      break;
    case Command::Wake:
      break;
  }
}

void SimDevice::Emit(const std::uint8_t* bytes, std::size_t count,
                     std::vector<std::uint8_t>& answer) {
  if (muted_ || hangupDue_) return;
  // With hangup:5 the 3-byte acknowledgement passes and leaves room for 2, so a following 11-byte
  // waveform header is cut to 2 bytes and the hang-up becomes due. Because of >=, an answer that
  // exactly reaches N triggers it too, and N = 0 triggers it on the first answer without sending a
  // byte.
  if (Faulty(FaultMode::Hangup)) {
    const long room = std::max(0L, options_.fault.n - exchangeBytes_);
    if (static_cast<long>(count) >= room) {
      count = static_cast<std::size_t>(room);
      hangupDue_ = true;
    }
  }
  if (Faulty(FaultMode::Stall)) {
    const long room = std::max(0L, options_.fault.n - exchangeBytes_);
    if (static_cast<long>(count) >= room) {
      count = static_cast<std::size_t>(room);
      muted_ = true;  // until the next wake-up
    }
  }
  answer.insert(answer.end(), bytes, bytes + count);
  // The count is taken after any cut, so it equals the bytes really appended in this exchange.
  exchangeBytes_ += static_cast<long>(count);
}

}  // namespace kalvaro::sim

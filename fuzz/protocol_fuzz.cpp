// The exchange with the oscilloscope against a link that answers every
// command with fuzzer-chosen bytes, lengths and silences, and may fail at a
// fuzzer-chosen operation. Whatever arrives, ReadHameg must not crash, and
// Samples1, Samples2 and ScopeStatus must afterwards be either all as they
// were or all equal to a complete answer, never a mix.
#include <fuzzer/FuzzedDataProvider.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <optional>
#include <span>
#include <vector>

#include "scope/com_port_error.h"
#include "scope/protocol.h"

namespace {

using namespace kalvaro;
using Bytes = std::vector<std::uint8_t>;

void Check(bool condition) {
  if (!condition) std::abort();
}

enum class Command { None, WakeUp, Waveform1, Waveform2, Status, Closing, Unknown };

template <std::size_t N>
bool Is(std::span<const std::uint8_t> bytes, const std::array<std::uint8_t, N>& command) {
  return std::equal(bytes.begin(), bytes.end(), command.begin(), command.end());
}

Command CommandOf(std::span<const std::uint8_t> bytes) {
  if (Is(bytes, WakeUpCommand)) return Command::WakeUp;
  if (Is(bytes, WaveformCommand1)) return Command::Waveform1;
  if (Is(bytes, WaveformCommand2)) return Command::Waveform2;
  if (Is(bytes, StatusCommand)) return Command::Status;
  if (Is(bytes, ClosingCommand)) return Command::Closing;
  return Command::Unknown;
}

// The length of the answer a healthy oscilloscope gives.
std::size_t ProperLength(Command c) {
  switch (c) {
    case Command::WakeUp:
      return WakeUpAnswerSize;
    case Command::Waveform1:
    case Command::Waveform2:
      return WaveformHeaderSize + SampleCount;
    case Command::Status:
      return StatusHeaderSize + ScopeStatusSize;
    case Command::Closing:
      return ClosingAnswerSize;
    default:
      return 0;
  }
}

// Answers each command as the fuzzer says; an empty input gives healthy
// answers, so the fuzzer starts from a whole exchange. Remembers the data
// that complete reads delivered, by the command they answered.
class FuzzLink final : public SerialLink {
 public:
  explicit FuzzLink(FuzzedDataProvider& fdp) : fdp_(fdp) {}

  void PurgeBuffers() override {
    Step();
    input_.clear();
  }
  std::size_t SendText(std::span<const std::uint8_t> bytes) override {
    Step();
    last_ = CommandOf(bytes);
    sent_.push_back(last_);
    Answer(ProperLength(last_));
    return bytes.size();
  }
  std::size_t ReceiveBytes(std::span<std::uint8_t> destination) override {
    Step();
    std::size_t got = 0;
    while (got < destination.size() && !input_.empty()) {
      const auto token = input_.front();
      input_.pop_front();
      if (!token) break;  // a silence ends the read as its time-out would
      destination[got++] = *token;
    }
    if (got == destination.size()) Record(destination);
    return got;
  }

  // Starts a new exchange: the operation that fails, if any.
  void Begin() {
    failAt_ = operations_ + fdp_.ConsumeIntegralInRange<int>(-1, 40);
    if (failAt_ < operations_) failAt_ = -1;
    sent_.clear();
    complete1_.reset();
    complete2_.reset();
    completeStatus_.reset();
  }

  const std::vector<Command>& Sent() const { return sent_; }
  const std::optional<Bytes>& Complete1() const { return complete1_; }
  const std::optional<Bytes>& Complete2() const { return complete2_; }
  const std::optional<Bytes>& CompleteStatus() const { return completeStatus_; }

 private:
  void Step() {
    if (operations_++ == failAt_) throw EComPort(WithErrorCode(ReadFailedText, 5), 5);
  }

  void Answer(std::size_t proper) {
    std::size_t length = proper;
    switch (fdp_.ConsumeIntegralInRange<int>(0, 3)) {
      case 0:
        break;
      case 1:  // short
        length = proper == 0 ? 0 : fdp_.ConsumeIntegralInRange<std::size_t>(0, proper - 1);
        break;
      case 2:  // long
        length = proper + fdp_.ConsumeIntegralInRange<std::size_t>(1, 64);
        break;
      default:  // anything
        length = fdp_.ConsumeIntegralInRange<std::size_t>(0, proper + 16);
        break;
    }
    Bytes bytes = fdp_.ConsumeBytes<std::uint8_t>(length);
    for (std::size_t i = bytes.size(); i < length; ++i) {
      bytes.push_back(static_cast<std::uint8_t>(i * 37 + proper));
    }
    if (last_ == Command::WakeUp && !fdp_.ConsumeBool() && !bytes.empty()) {
      bytes[std::min<std::size_t>(bytes.size(), WakeUpAnswerSize) - 1] = LF;
    }
    std::vector<std::size_t> silences;
    for (int n = fdp_.ConsumeIntegralInRange<int>(0, 3); n > 0; --n) {
      silences.push_back(fdp_.ConsumeIntegralInRange<std::size_t>(0, length));
    }
    std::sort(silences.begin(), silences.end());
    auto silence = silences.begin();
    for (std::size_t i = 0; i <= bytes.size(); ++i) {
      for (; silence != silences.end() && *silence == i; ++silence) input_.push_back(std::nullopt);
      if (i < bytes.size()) input_.push_back(bytes[i]);
    }
  }

  void Record(std::span<const std::uint8_t> data) {
    const Bytes copy(data.begin(), data.end());
    if (data.size() == SampleCount && last_ == Command::Waveform1) complete1_ = copy;
    if (data.size() == SampleCount && last_ == Command::Waveform2) complete2_ = copy;
    if (data.size() == ScopeStatusSize && last_ == Command::Status) completeStatus_ = copy;
  }

  FuzzedDataProvider& fdp_;
  std::deque<std::optional<std::uint8_t>> input_;
  Command last_ = Command::None;
  std::vector<Command> sent_;
  std::optional<Bytes> complete1_, complete2_, completeStatus_;
  int operations_ = 0;
  int failAt_ = -1;
};

struct Data {
  SampleBlock samples1;
  SampleBlock samples2;
  ScopeStatus status;
  friend bool operator==(const Data&, const Data&) = default;
};

bool Holds(const SampleBlock& block, const std::optional<Bytes>& data) {
  return data && std::equal(data->begin(), data->end(), block.begin());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* input, std::size_t size) {
  FuzzedDataProvider fdp(input, size);
  FuzzLink link(fdp);
  Data data;
  for (std::size_t i = 0; i < data.samples1.size(); ++i) {
    data.samples1[i] = static_cast<std::uint8_t>(i * 3 + 1);
    data.samples2[i] = static_cast<std::uint8_t>(i * 5 + 2);
  }
  data.status.fill(0xC3);

  // Two exchanges on one link: what is left of the first must not leak into the second.
  for (int exchange = 0; exchange < 2; ++exchange) {
    const int channels = fdp.ConsumeIntegralInRange<int>(1, 3);
    const bool fetch1 = channels % 2 == 1;
    const bool fetch2 = channels > 1;
    link.Begin();
    const Data before = data;
    std::optional<HamegResult> result;
    try {
      result = ReadHameg(link, channels, data.samples1, data.samples2, data.status);
    } catch (const EComPort&) {
    }

    if (result != HamegResult::Ok) {
      Check(data == before);
      if (result == HamegResult::NoAnswer) {
        Check(link.Sent() == std::vector<Command>{Command::WakeUp});
      }
      continue;
    }
    std::vector<Command> expected{Command::WakeUp};
    if (fetch1) expected.push_back(Command::Waveform1);
    if (fetch2) expected.push_back(Command::Waveform2);
    expected.insert(expected.end(), {Command::Status, Command::Closing});
    Check(link.Sent() == expected);

    Check(fetch1 ? Holds(data.samples1, link.Complete1())
                 : std::equal(data.samples1.begin(), data.samples1.end(), before.samples1.begin()));
    Check(fetch2 ? Holds(data.samples2, link.Complete2())
                 : std::equal(data.samples2.begin(), data.samples2.end(), before.samples2.begin()));
    Check(link.CompleteStatus() &&
          std::equal(data.status.begin(), data.status.end(), link.CompleteStatus()->begin()));
    // Entries past the samples are never written.
    for (std::size_t i = SampleCount; i < data.samples1.size(); ++i) {
      Check(data.samples1[i] == before.samples1[i] && data.samples2[i] == before.samples2[i]);
    }
  }
  return 0;
}

// A SerialLink for protocol tests: it records every purge and every byte sent,
// and answers each command from a script. A silence in an answer ends the read
// that meets it as a time-out would, without real waiting; the time it would
// have cost is added to a virtual clock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "scope/com_port_error.h"
#include "scope/port_settings.h"
#include "scope/serial_link.h"

namespace kalvaro::test {

using Bytes = std::vector<std::uint8_t>;

inline Bytes ToBytes(std::string_view text) {
  return Bytes(text.begin(), text.end());
}

// What arrives after one command: bytes, and silences between them.
class Answer {
 public:
  Answer() = default;
  Answer(std::string_view text) { Add(ToBytes(text)); }  // NOLINT: scripts read better
  Answer& Add(const Bytes& bytes) {
    for (auto b : bytes) tokens_.push_back(b);
    return *this;
  }
  Answer& Add(std::string_view text) { return Add(ToBytes(text)); }
  Answer& Silence() {
    tokens_.push_back(std::nullopt);
    return *this;
  }
  const std::deque<std::optional<std::uint8_t>>& Tokens() const { return tokens_; }

 private:
  std::deque<std::optional<std::uint8_t>> tokens_;
};

class ScriptedLink : public SerialLink {
 public:
  // Answers given in turn, one for each SendText; a command without one stays unanswered.
  void Script(std::vector<Answer> answers) { answers_.assign(answers.begin(), answers.end()); }
  // The operation with this index (0 = first purge, send or receive) raises EComPort.
  void FailAt(int operation) { failAt_ = operation; }

  void PurgeBuffers() override {
    Step();
    input_.clear();
    trace_ += "P ";
  }
  std::size_t SendText(std::span<const std::uint8_t> bytes) override {
    Step();
    sent_.insert(sent_.end(), bytes.begin(), bytes.end());
    trace_ += "S" + std::to_string(bytes.size()) + " ";
    if (!answers_.empty()) {
      const auto& tokens = answers_.front().Tokens();
      input_.insert(input_.end(), tokens.begin(), tokens.end());
      answers_.pop_front();
    }
    return bytes.size();
  }
  std::size_t ReceiveBytes(std::span<std::uint8_t> destination) override {
    Step();
    std::size_t got = 0;
    while (got < destination.size() && !input_.empty()) {
      const auto token = input_.front();
      input_.pop_front();
      if (!token) break;
      destination[got++] = *token;
    }
    if (got < destination.size()) elapsedMs_ += ReadTimeoutMs(destination.size());
    received_ += got;
    trace_ += "R" + std::to_string(destination.size()) + " ";
    return got;
  }

  const Bytes& Sent() const { return sent_; }
  std::size_t Received() const { return received_; }
  // "P S2 R1 ..." : purges, sends and reads with their sizes, in order.
  const std::string& Trace() const { return trace_; }
  std::int64_t ElapsedMs() const { return elapsedMs_; }
  int Operations() const { return operations_; }

 private:
  void Step() {
    if (operations_++ == failAt_) throw EComPort(WithErrorCode(ReadFailedText, 5), 5);
  }

  std::deque<Answer> answers_;
  std::deque<std::optional<std::uint8_t>> input_;
  Bytes sent_;
  std::size_t received_ = 0;
  std::string trace_;
  std::int64_t elapsedMs_ = 0;
  int operations_ = 0;
  int failAt_ = -1;
};

}  // namespace kalvaro::test

// A port for the acquisition worker's tests: an oscilloscope that answers
// every command at once and correctly, except where the test holds an answer
// (part of it arrives, then the line waits until the test releases it; a
// purge drops what is held) or makes a read fail. A waiting read calls the transfer watch as a real port
// does, so cancels and the shut-down end it; nothing depends on timing.
//
// The test keeps the Scope; the worker's factory makes ScriptedPorts on it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <deque>
#include <exception>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "kalvaro/types.h"
#include "scope/acquisition_worker.h"
#include "scope/com_port_error.h"
#include "scope/protocol.h"
#include "scope/serial_link.h"

namespace kalvaro::test {

class ScriptedScope {
 public:
  // The answer to the `occurrence`-th command of `request` (from 1, over the
  // scope's whole life) stops after `after` bytes until Release().
  void Hold(ExchangeRequest request, int occurrence = 1, std::size_t after = 0) {
    std::lock_guard lock(mutex_);
    holds_.push_back({request, occurrence, after});
  }
  // Reading the answer to that command raises `error` instead.
  void FailAt(ExchangeRequest request, int occurrence, std::exception_ptr error) {
    std::lock_guard lock(mutex_);
    failures_.push_back({request, occurrence, 0, error});
  }
  // The answer to that command is only its first `keep` bytes; silence follows.
  void Cut(ExchangeRequest request, int occurrence, std::size_t keep) {
    std::lock_guard lock(mutex_);
    cuts_.push_back({request, occurrence, keep});
  }
  // The status of the `exchange`-th exchange (from 1) says analogue mode.
  void AnalogueAt(int exchange) {
    std::lock_guard lock(mutex_);
    analogueAt_ = exchange;
  }

  // Until a read waits in a held answer; false after `limitMs` (a failure).
  bool WaitHeld(int limitMs = 20000) {
    std::unique_lock lock(mutex_);
    return changed_.wait_for(lock, std::chrono::milliseconds(limitMs), [this] { return held_; });
  }
  // The held answer goes on; the next hold, if any, may take over.
  void Release() {
    std::lock_guard lock(mutex_);
    if (!holding_) return;
    holding_.reset();
    held_ = false;
    changed_.notify_all();
  }

  // What the scope saw: "open", "close", "apply", "drain" and the
  // commands ("wake", "ch1", "ch2", "status", "release"), space-separated.
  std::string Trace() const {
    std::lock_guard lock(mutex_);
    return trace_;
  }
  void ClearTrace() {
    std::lock_guard lock(mutex_);
    trace_.clear();
  }
  // Ports made and destroyed.
  int Made() const {
    std::lock_guard lock(mutex_);
    return made_;
  }
  int Destroyed() const {
    std::lock_guard lock(mutex_);
    return destroyed_;
  }

  // The channel data of the `exchange`-th exchange (from 1): every exchange
  // brings its own.
  static SampleBlock Samples(int channel, int exchange) {
    SampleBlock block{};
    for (std::size_t i = 0; i < SampleCount; ++i) {
      block[i] = static_cast<std::uint8_t>(i * channel + 31 * exchange);
    }
    return block;
  }
  // Timebase 1 ms/div; the last byte numbers the exchange.
  static ScopeStatus Status(int exchange, bool digital = true) {
    ScopeStatus status{};
    status[TimebaseByte] = 13;
    status[ModeByte] = digital ? DigitalModeBit : 0;
    status[ScopeStatusSize - 1] = static_cast<std::uint8_t>(exchange);
    return status;
  }
  static int ExchangeOf(const ScopeStatus& status) { return status[ScopeStatusSize - 1]; }

 private:
  friend class ScriptedPort;
  struct Mark {
    ExchangeRequest request;
    int occurrence;
    std::size_t after;
    std::exception_ptr error = nullptr;
  };
  // A point in the input: the hold or the failure waits there.
  struct Stop {
    std::size_t at;  // input bytes consumed before it
    Mark mark;
  };

  // Called by the port with mutex_ held.
  void Send(std::span<const std::uint8_t> command) {
    ExchangeRequest request;
    std::vector<std::uint8_t> answer;
    const auto add = [&](auto&& bytes) { answer.insert(answer.end(), bytes.begin(), bytes.end()); };
    const auto is = [&](auto&& c) { return std::ranges::equal(command, c); };
    if (is(WakeUpCommand)) {
      request = ExchangeRequest::WakeUp;
      ++exchanges_;
      add(std::vector<std::uint8_t>{CR, CR, LF});
    } else if (is(WaveformCommand1) || is(WaveformCommand2)) {
      const int channel = is(WaveformCommand1) ? 1 : 2;
      request = channel == 1 ? ExchangeRequest::Waveform1 : ExchangeRequest::Waveform2;
      add(std::vector<std::uint8_t>(WaveformHeaderSize, 'h'));
      const SampleBlock samples = Samples(channel, exchanges_);
      add(std::span(samples.data(), SampleCount));
    } else if (is(StatusCommand)) {
      request = ExchangeRequest::Status;
      add(std::vector<std::uint8_t>(StatusHeaderSize, 's'));
      add(Status(exchanges_, exchanges_ != analogueAt_));
    } else if (is(ClosingCommand)) {
      request = ExchangeRequest::Release;
      add(std::vector<std::uint8_t>{'R', CR, LF});
    } else {
      Note("unknown");
      return;
    }
    static const char* const names[] = {"settle", "wake", "ch1", "ch2", "status", "release"};
    Note(names[static_cast<int>(request)]);
    const int occurrence = ++sent_[static_cast<int>(request)];
    for (const Mark& m : cuts_) {
      if (m.request == request && m.occurrence == occurrence) answer.resize(m.after);
    }
    for (auto* marks : {&holds_, &failures_}) {
      for (const Mark& m : *marks) {
        if (m.request == request && m.occurrence == occurrence) {
          stops_.push_back({consumed_ + input_.size() + m.after, m});
        }
      }
    }
    input_.insert(input_.end(), answer.begin(), answer.end());
  }

  void Note(const char* what) {
    if (!trace_.empty()) trace_ += ' ';
    trace_ += what;
  }

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  std::vector<Mark> holds_;
  std::vector<Mark> failures_;
  std::vector<Mark> cuts_;
  std::deque<Stop> stops_;               // in input order
  std::optional<Mark> holding_;          // the hold being waited in
  bool held_ = false;                    // a read waits in it
  std::deque<std::uint8_t> input_;
  std::size_t consumed_ = 0;
  int sent_[6] = {};
  int exchanges_ = 0;
  int analogueAt_ = 0;
  std::string trace_;
  int made_ = 0;
  int destroyed_ = 0;
};

class ScriptedPort final : public WatchedPort {
 public:
  explicit ScriptedPort(std::shared_ptr<ScriptedScope> scope) : scope_(std::move(scope)) {
    std::lock_guard lock(scope_->mutex_);
    ++scope_->made_;
  }
  ~ScriptedPort() override {
    std::lock_guard lock(scope_->mutex_);
    ++scope_->destroyed_;
  }
  ScriptedPort(const ScriptedPort&) = delete;
  ScriptedPort& operator=(const ScriptedPort&) = delete;

  // The worker's factory for ports on `scope`.
  static AcquisitionWorker::LinkFactory On(std::shared_ptr<ScriptedScope> scope) {
    return [scope] { return std::make_unique<ScriptedPort>(scope); };
  }

  void OpenPort(const PortSettings&) override {
    std::lock_guard lock(scope_->mutex_);
    scope_->Note("open");
    open_ = true;
  }
  void ClosePort() override {
    std::lock_guard lock(scope_->mutex_);
    if (open_) scope_->Note("close");
    open_ = false;
  }
  bool IsOpen() const override { return open_; }
  void ApplySettings(const PortSettings&) override {
    std::lock_guard lock(scope_->mutex_);
    scope_->Note("apply");
  }
  void SetTransferWatch(TransferWatch watch) override { watch_ = std::move(watch); }
  void Drain(int) override {
    std::lock_guard lock(scope_->mutex_);
    scope_->Note("drain");
  }

  void PurgeBuffers() override {
    RequireOpen();
    std::lock_guard lock(scope_->mutex_);
    ScriptedScope& s = *scope_;
    // What the scope has not sent yet of an answer goes too, held or not.
    s.consumed_ += s.input_.size();
    s.input_.clear();
    s.stops_.clear();
    s.holding_.reset();
    s.held_ = false;
  }
  std::size_t SendText(std::span<const std::uint8_t> bytes) override {
    RequireOpen();
    std::lock_guard lock(scope_->mutex_);
    scope_->Send(bytes);
    return bytes.size();
  }
  std::size_t ReceiveBytes(std::span<std::uint8_t> destination) override {
    RequireOpen();
    std::unique_lock lock(scope_->mutex_);
    ScriptedScope& s = *scope_;
    std::size_t got = 0;
    while (got < destination.size()) {
      if (!s.stops_.empty() && s.stops_.front().at == s.consumed_) {
        const ScriptedScope::Mark mark = s.stops_.front().mark;
        if (mark.error) {
          s.stops_.pop_front();
          std::rethrow_exception(mark.error);
        }
        if (!s.holding_) {
          s.holding_ = mark;
          s.stops_.pop_front();
        }
      }
      if (s.holding_) {
        // The line waits, as a real one would, watched every interval.
        s.held_ = true;
        s.changed_.notify_all();
        const bool goOn = !watch_ || watch_(got);
        if (!goOn) break;
        s.changed_.wait_for(lock, std::chrono::milliseconds(WatchIntervalMs),
                            [&] { return !s.holding_; });
        continue;
      }
      if (s.input_.empty()) break;  // silence: the read times out
      destination[got++] = s.input_.front();
      s.input_.pop_front();
      ++s.consumed_;
    }
    return got;
  }

 private:
  void RequireOpen() const {
    if (!open_) throw EComPort(std::string(PortNotOpenText));
  }

  std::shared_ptr<ScriptedScope> scope_;
  TransferWatch watch_;
  bool open_ = false;
};

}  // namespace kalvaro::test

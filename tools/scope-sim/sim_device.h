// The oscilloscope's side of the dialogue: recognises the five commands byte
// for byte and produces their answers, with the chosen fault applied.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "sim_options.h"

namespace kalvaro::sim {

class SimDevice {
 public:
  explicit SimDevice(const SimOptions& options);

  // Takes one received byte; the answer of a command it completes is
  // appended to `answer`.
  void Receive(std::uint8_t byte, std::vector<std::uint8_t>& answer);

  // True once the answers given so far end where the line is to be dropped.
  bool HangupDue() const { return hangupDue_; }

 private:
  enum class Command { Wake, Wave1, Wave2, Status, Close };
  void Answer(Command command, std::vector<std::uint8_t>& answer);
  void Emit(const std::uint8_t* bytes, std::size_t count, std::vector<std::uint8_t>& answer);
  bool Faulty(FaultMode mode) const { return faultActive_ && options_.fault.mode == mode; }

  SimOptions options_;
  SampleRecord samples1_;
  SampleRecord samples2_;
  ScopeStatus status_;
  SimRandom garbage_;
  std::array<std::uint8_t, 12> recent_{};  // the last bytes received, oldest first
  std::size_t recentCount_ = 0;
  long wakeUps_ = 0;
  bool faultActive_ = false;
  bool muted_ = false;  // no more answers in this exchange
  long exchangeBytes_ = 0;
  bool hangupDue_ = false;
};

}  // namespace kalvaro::sim

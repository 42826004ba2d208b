// Serves the simulated oscilloscope on a pseudo-terminal until SIGTERM or
// SIGINT, optionally paced like a serial line of a given speed.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "line_clock.h"
#include "sim_device.h"
#include "sim_options.h"

namespace kalvaro::sim {

class PtyServer {
 public:
  explicit PtyServer(const SimOptions& options);
  ~PtyServer();
  PtyServer(const PtyServer&) = delete;
  PtyServer& operator=(const PtyServer&) = delete;

  // Creates the pty (raw, no echo), the link and the log; on failure returns
  // false with a message.
  bool Open(std::string& error);
  const std::string& SlavePath() const { return slavePath_; }

  // Answers commands until a stop signal or a simulated hang-up; returns the
  // process exit code.
  int Serve();

 private:
  void Deliver(std::int64_t now);
  void SendDue(std::int64_t now);
  bool ReadInput(std::int64_t now, std::string& error);
  bool ClientHasRead(std::int64_t now);
  std::int64_t NextDeadline() const;
  void DropStalledOutput();
  void HangUp();
  void CloseAll();

  SimOptions options_;
  SimDevice device_;
  bool paced_;
  LineClock rxClock_;
  LineClock txClock_;
  int master_ = -1;
  int slave_ = -1;  // held so that clients may open and close the port at will
  int log_ = -1;
  std::string slavePath_;
  bool linkMade_ = false;

  // Bytes received but not yet due at the device, and answer bytes not yet
  // sent, each with the time (ns) at which it is complete on the line.
  std::vector<std::uint8_t> inBytes_;
  std::vector<std::int64_t> inDue_;
  std::size_t inPos_ = 0;
  std::vector<std::uint8_t> outBytes_;
  std::vector<std::int64_t> outDue_;
  std::size_t outPos_ = 0;
  std::vector<std::uint8_t> answer_;

  bool writeBlocked_ = false;  // waiting for room on the client's side
  bool stalling_ = false;      // no byte could be written since blockedSince_
  std::int64_t blockedSince_ = 0;
  std::int64_t lastSend_ = 0;
  std::int64_t hangupSince_ = 0;  // when the answers before a hang-up were all sent
  int emptySeen_ = 0;
};

}  // namespace kalvaro::sim

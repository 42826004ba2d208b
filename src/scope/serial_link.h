// The seam between the program and the serial line: the three transfer
// operations the oscilloscope protocol needs, and the port control that the
// serial start-up, the setup dialog and the shut-down need.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <span>

#include "scope/port_settings.h"

namespace kalvaro {

// Transfers on an open line. Failures of the system raise EComPort; running
// out of time does not.
class SerialLink {
 public:
  virtual ~SerialLink() = default;

  // Discards every received byte not yet read and every byte not yet sent.
  virtual void PurgeBuffers() = 0;
  // Sends all bytes (zero bytes included) in one piece; gives up after the
  // line time of the n bytes + 1000 ms. Returns how many were sent.
  virtual std::size_t SendText(std::span<const std::uint8_t> bytes) = 0;
  // Stores arriving bytes from the start of `destination` until it is full or
  // the line time of n bytes + 1000 ms have passed (n = its size); bytes
  // beyond those received keep their content. Returns how many arrived.
  virtual std::size_t ReceiveBytes(std::span<std::uint8_t> destination) = 0;
};

// A serial port that can be opened, re-configured and closed.
class ComPort : public SerialLink {
 public:
  // Opens the port that settings.Port names, for this program alone, with
  // every setting applied before the first transfer. An open port stays open
  // unchanged. On failure the port is closed and EComPort is raised.
  virtual void OpenPort(const PortSettings& settings) = 0;
  // Aborts pending transfers and closes; a closed port stays closed.
  virtual void ClosePort() = 0;
  virtual bool IsOpen() const = 0;
  // Re-configures an open port at once; a new port name closes it and opens
  // the newly named one. A closed port stays closed.
  virtual void ApplySettings(const PortSettings& settings) = 0;
};

// A port whose waiting transfers can be watched and ended early, as the
// acquisition worker needs to cancel an exchange and to shut down.
class WatchedPort : public ComPort {
 public:
  // Called while a transfer waits, at least every WatchIntervalMs, with the
  // bytes moved so far; returning false ends the transfer at once as its
  // time-out would (a read keeps what arrived). Empty: no watch.
  using TransferWatch = std::function<bool(std::size_t done)>;
  static constexpr int WatchIntervalMs = 20;
  virtual void SetTransferWatch(TransferWatch watch) = 0;

  // Waits up to `maxMs` until what was sent has left the line's output queue,
  // so that closing (which drops what is queued) loses nothing of it.
  virtual void Drain(int maxMs) = 0;
};

}  // namespace kalvaro

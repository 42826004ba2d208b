// The serial link on a real port (QSerialPort), used blocking: every transfer
// waits against its own deadline, so no running event loop is needed.
#pragma once

#include <QSerialPort>
#include <cstddef>
#include <string>
#include <string_view>

#include "scope/com_port_error.h"
#include "scope/serial_link.h"

namespace kalvaro {

// Settings this system cannot put on the line (1.5 stop bits, flow-field
// combinations without a termios equivalent, a line speed below 1) are refused
// with EComPort before the line is touched, never replaced by something close,
// also by a closed port. Every error names the device and the system's words.
// Modem-line ioctls that a pseudo-terminal does not support (ENOTTY) are
// tolerated, so the simulated oscilloscope works; every other failure is raised.
// The send buffer size is left to the system; the receive buffer is capped at
// FixedSettings.InputSize. A transfer gives up after the line time of its
// bytes at the configured speed and frame plus 1000 ms.
class SerialPortLink final : public WatchedPort {
 public:
  SerialPortLink() = default;
  ~SerialPortLink() override;
  SerialPortLink(const SerialPortLink&) = delete;
  SerialPortLink& operator=(const SerialPortLink&) = delete;

  void OpenPort(const PortSettings& settings) override;
  void ClosePort() override;
  bool IsOpen() const override;
  void ApplySettings(const PortSettings& settings) override;

  void PurgeBuffers() override;
  std::size_t SendText(std::span<const std::uint8_t> bytes) override;
  std::size_t ReceiveBytes(std::span<std::uint8_t> destination) override;

  void Drain(int maxMs) override;
  void SetTransferWatch(TransferWatch watch) override { watch_ = std::move(watch); }

  // The device of the open port ("/dev/ttyS0"), empty while closed.
  const std::string& Device() const { return device_; }


 private:
  void Configure(const PortSettings& settings);
  void SetModemLine(bool ok);
  void RequireOpen() const;
  // Raises EComPort "<text> (win error code: N): <device>: <system's words>",
  // carrying the failure of `operation` with the errno N.
  [[noreturn]] void Fail(SerialOperation operation);
  [[noreturn]] void Fail(SerialOperation operation, int code);

  // The longest the next wait may take: the time left, in slices while watched.
  int WaitMs(qint64 left) const;

  QSerialPort port_;
  std::string device_;
  PortSettings line_;  // the settings the open port was configured with
  TransferWatch watch_;
};

// Raises EComPort for a setting this system cannot put on the line.
void CheckLineSupported(const PortSettings& settings);

}  // namespace kalvaro

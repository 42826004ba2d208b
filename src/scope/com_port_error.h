// EComPort: every failure of the serial port and of the settings file, with
// the message the user is meant to see.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>

namespace kalvaro {

// What the serial port was doing when the system refused it.
enum class SerialOperation { Open, Configure, Purge, Write, Read, NotOpen };

// A failure of the serial port as the texts for the user need it
// (serial_error_text.h): the operation, the device and the system's errno.
struct SerialFailure {
  SerialOperation Operation = SerialOperation::Read;
  std::string Device;  // "/dev/ttyUSB0"; empty where none was open
  int Code = 0;        // errno, 0 where none applies
  std::string Reason;  // in place of the system's words for Code, when given
};

class EComPort : public std::runtime_error {
 public:
  explicit EComPort(const std::string& message, int code = 0)
      : std::runtime_error(message), code_(code) {}
  // A failure of the port, with the message of PortErrorText (or
  // PortNotOpenText) as its what().
  explicit EComPort(SerialFailure failure);
  // The system's error number (errno), 0 where none applies.
  int Code() const noexcept { return code_; }
  // The failure behind the message, for a failure of the port itself.
  const std::optional<SerialFailure>& Failure() const noexcept { return failure_; }

 private:
  int code_;
  std::optional<SerialFailure> failure_;
};

// Message texts. Those that carry an error number are followed by
// " (win error code: N)" with N the system's errno; the wording is kept as
// users and their notes know it.
inline constexpr std::string_view OpenFailedText = "Unable to open com port";
inline constexpr std::string_view SetCommStateFailedText = "SetCommState function failed";
inline constexpr std::string_view PurgeFailedText = "PurgeComm function failed";
inline constexpr std::string_view WriteFailedText = "WriteFile function failed";
inline constexpr std::string_view ReadFailedText = "ReadFile function failed";
inline constexpr std::string_view PortNotOpenText = "Com port is not open";
inline constexpr std::string_view StoreFailedText = "Failed to store settings";
inline constexpr std::string_view LoadFailedText = "Failed to load settings";

// "<text> (win error code: <code>)"
std::string WithErrorCode(std::string_view text, int code);

// What a Linux user needs after that: "<text> (win error code: <code>):
// <device>: <words>", the words being the system's own for `code` unless given.
std::string PortErrorText(std::string_view text, int code, std::string_view device,
                          std::string_view words = {});

}  // namespace kalvaro

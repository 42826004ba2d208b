/*
 * Turns a SerialFailure into the message an EComPort carries: the operation selects the leading
 * text, and the errno, the device and the reason follow it. Code 2 while opening /dev/ttyUSB0 with
 * no Reason reads "Unable to open com port (win error code: 2): /dev/ttyUSB0: No such file or
 * directory" in the C locale.
 */
#include "scope/com_port_error.h"

#include <cstring>
#include <utility>

namespace kalvaro {

std::string WithErrorCode(std::string_view text, int code) {
  return std::string(text) + " (win error code: " + std::to_string(code) + ")";
}

std::string PortErrorText(std::string_view text, int code, std::string_view device,
                          std::string_view words) {
  return WithErrorCode(text, code) + ": " + std::string(device) + ": " +
         (words.empty() ? std::string(std::strerror(code)) : std::string(words));
}

namespace {

std::string_view OperationText(SerialOperation operation) {
  switch (operation) {
    case SerialOperation::Open:
      return OpenFailedText;
    case SerialOperation::Configure:
      return SetCommStateFailedText;
    case SerialOperation::Purge:
      return PurgeFailedText;
    case SerialOperation::Write:
      return WriteFailedText;
    case SerialOperation::Read:
      return ReadFailedText;
    case SerialOperation::NotOpen:
      break;
  }
  return PortNotOpenText;
}

std::string FailureMessage(const SerialFailure& failure) {
  // Without an open port there is no device or errno to append.
  if (failure.Operation == SerialOperation::NotOpen) return std::string(PortNotOpenText);
  return PortErrorText(OperationText(failure.Operation), failure.Code, failure.Device,
                       failure.Reason);
}

}  // namespace

// The message and code_ are taken before failure_ moves the argument away, so failure_ must stay
// declared after code_.
EComPort::EComPort(SerialFailure failure)
    : std::runtime_error(FailureMessage(failure)),
      code_(failure.Code),
      failure_(std::move(failure)) {}

}  // namespace kalvaro

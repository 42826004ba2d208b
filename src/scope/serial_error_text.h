// The serial port's failures in a Linux user's words: what failed, on which
// device, the system's reason and what to check, such as
// "Cannot read from /dev/ttyUSB0: Input/output error. Is the oscilloscope
// connected and switched on?". The window shows them in English or German,
// the command-line tools always in English.
//
// Text from outside (a device name) is escaped (EscapedText), so that it
// cannot break or forge a line.
#pragma once

#include <cstdint>
#include <exception>
#include <functional>
#include <span>
#include <string>
#include <string_view>

#include "scope/com_port_error.h"

namespace kalvaro {

// The words of the texts below in another language: takes an English text,
// where %1, %2, ... stand for the values put in afterwards, and gives the text
// to show (UTF-8). Empty: the English texts.
using SerialWords = std::function<std::string(const char* english)>;

// `text` with every byte below 0x20, 0x7F and the backslash written as an
// escape (\n, \r, \t, \\, \xHH); everything else as it is.
std::string EscapedText(std::string_view text);

// "Cannot open /dev/ttyUSB0: Permission denied. ..." for a failure of the port.
std::string SerialFailureText(const SerialFailure& failure, const SerialWords& words = {});

// SerialFailureText for an EComPort that carries a failure of the port,
// otherwise the error's own message, escaped.
std::string SerialErrorText(const std::exception& error, const SerialWords& words = {});

// No answer to the wake-up on `device` at `baud`: names both and reminds of
// the digital storage mode, the cable and the baud rate.
std::string NoAnswerHelpText(std::string_view device, long baud, const SerialWords& words = {});

// An answer to the wake-up whose last byte is not LF: says what came instead.
std::string WrongAnswerText(std::string_view device, long baud,
                            std::span<const std::uint8_t> answer, const SerialWords& words = {});

}  // namespace kalvaro

/*
 * Builds the messages for serial failures from an English template and the values that belong in
 * it. A failure's operation, and for opening also its error code, picks the template; the reason
 * comes from the failure itself or from its code. Templates and reasons pass through the caller's
 * translation function first, and only then are the values filled in, so the function is always
 * handed fixed text with its placeholders intact. Device names are escaped on their way in.
 */
#include "scope/serial_error_text.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <initializer_list>

// Marks a text for the window's translations (lupdate reads these files);
// here it is the English text itself.
#define KALVARO_WORDS(context, text) text

namespace kalvaro {
namespace {

// An empty std::function tests false, which selects the English text; calling it would throw
// std::bad_function_call.
std::string Say(const SerialWords& words, const char* english) {
  return words ? words(english) : std::string(english);
}

// `text` with %1, %2, ... replaced by `values`, all in one pass, so that a
// value holding "%2" stays as it is.
std::string Filled(std::string_view text, std::initializer_list<std::string_view> values) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    // A character below '0' wraps round to a huge number and fails the range test below, so "%%"
    // or "% " is copied unchanged; a '%' at the very end gives 0 and is copied too. One digit is
    // read, so "%12" means %1 followed by a 2.
    const std::size_t n = i + 1 < text.size() ? static_cast<std::size_t>(text[i + 1] - '0') : 0;
    if (text[i] == '%' && n >= 1 && n <= values.size()) {
      // Placeholders count from 1 and the list from 0. The value goes straight to the output and
      // is not scanned again; the extra step over i skips the digit.
      out += *(values.begin() + (n - 1));
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

// The system's words for the errors a serial port meets, so that they can be
// translated; the C library's own words for the rest.
std::string ReasonWords(int code, const SerialWords& words) {
  // The English literals double as lookup keys for the translation, so changing one here leaves
  // its translation unmatched.
  switch (code) {
    case ENOENT:
      return Say(words, KALVARO_WORDS("kalvaro::Serial", "No such file or directory"));
    case EACCES:
      return Say(words, KALVARO_WORDS("kalvaro::Serial", "Permission denied"));
    case EPERM:
      return Say(words, KALVARO_WORDS("kalvaro::Serial", "Operation not permitted"));
    case EBUSY:
      return Say(words, KALVARO_WORDS("kalvaro::Serial", "Device or resource busy"));
    case ENOTTY:
      return Say(words, KALVARO_WORDS("kalvaro::Serial", "Inappropriate ioctl for device"));
    case EIO:
      return Say(words, KALVARO_WORDS("kalvaro::Serial", "Input/output error"));
    case ENXIO:
      return Say(words, KALVARO_WORDS("kalvaro::Serial", "No such device or address"));
    case ENODEV:
      return Say(words, KALVARO_WORDS("kalvaro::Serial", "No such device"));
    case EBADF:
      return Say(words, KALVARO_WORDS("kalvaro::Serial", "Bad file descriptor"));
    case EINVAL:
      return Say(words, KALVARO_WORDS("kalvaro::Serial", "Invalid argument"));
    case ETIMEDOUT:
      return Say(words, KALVARO_WORDS("kalvaro::Serial", "Connection timed out"));
    case EISDIR:
      return Say(words, KALVARO_WORDS("kalvaro::Serial", "Is a directory"));
    case EAGAIN:
      return Say(words, KALVARO_WORDS("kalvaro::Serial", "Resource temporarily unavailable"));
    default:
      break;
  }
  // Codes without a case above bypass the translation function, so this text may stand in another
  // language than the sentence around it.
  return std::strerror(code);
}

// The reasons the link gives itself for a setting it refuses
// (CheckLineSupported), here only to be translated.
[[maybe_unused]] constexpr const char* Refusals[] = {
    KALVARO_WORDS("kalvaro::Serial", "1.5 stop bits are not available on this system"),
    KALVARO_WORDS("kalvaro::Serial",
                  "this combination of flow control fields is not available on this system"),
    KALVARO_WORDS("kalvaro::Serial", "the line speed must be at least 1 bit per second"),
};

// Picks the advice by cause: missing rights, a port in use, or a device that is no serial port.
// Every other code, ENOENT for instance, gets the general hint about the port name. Each template
// takes the device as %1 and the reason as %2.
const char* OpenText(int code) {
  switch (code) {
    case EACCES:
    case EPERM:
      return KALVARO_WORDS("kalvaro::Serial",
                           "Cannot open %1: %2. Is your user a member of the group \"dialout\"? "
                           "(sudo adduser $USER dialout, then log in again)");
    case EBUSY:
      return KALVARO_WORDS("kalvaro::Serial",
                           "Cannot open %1: %2. Is another program using the port?");
    case ENOTTY:
      return KALVARO_WORDS("kalvaro::Serial",
                           "Cannot open %1: %2. It is not a serial port; check the port name in "
                           "\"Setup\" > \"Port\".");
    default:
      break;
  }
  return KALVARO_WORDS("kalvaro::Serial",
                       "Cannot open %1: %2. Check the port name in \"Setup\" > \"Port\".");
}

// Opening is the one operation whose template also depends on the error code; the others have one
// template each, with the code showing up just in the reason.
const char* FailureText(const SerialFailure& failure) {
  switch (failure.Operation) {
    case SerialOperation::Open:
      return OpenText(failure.Code);
    case SerialOperation::Configure:
      return KALVARO_WORDS("kalvaro::Serial",
                           "Cannot set up the line on %1: %2. Check the settings in \"Setup\" > "
                           "\"Port\".");
    case SerialOperation::Purge:
      return KALVARO_WORDS("kalvaro::Serial",
                           "Cannot clear the buffers of %1: %2. Is the oscilloscope connected "
                           "and switched on?");
    case SerialOperation::Write:
      return KALVARO_WORDS("kalvaro::Serial",
                           "Cannot write to %1: %2. Is the oscilloscope connected and switched "
                           "on?");
    case SerialOperation::Read:
      return KALVARO_WORDS("kalvaro::Serial",
                           "Cannot read from %1: %2. Is the oscilloscope connected and switched "
                           "on?");
    case SerialOperation::NotOpen:
      break;
  }
  // This text has no placeholders, so the device and reason passed along with it are simply not
  // used.
  return KALVARO_WORDS("kalvaro::Serial",
                       "The serial port is not open. Check the port name in \"Setup\" > "
                       "\"Port\".");
}

std::string Hex(std::uint8_t byte) {
  // Two digits and the terminating zero.
  char text[3];
  std::snprintf(text, sizeof text, "%02X", byte);
  return text;
}

}  // namespace

std::string EscapedText(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (const char c : text) {
    // Plain char may be signed, and then bytes from 0x80 up would be negative and pass the test
    // for control characters below. As unsigned values they are copied as they are, which keeps
    // UTF-8 names readable.
    const auto byte = static_cast<unsigned char>(c);
    if (c == '\n') {
      out += "\\n";
    } else if (c == '\r') {
      out += "\\r";
    } else if (c == '\t') {
      out += "\\t";
    } else if (c == '\\') {
      // Doubling the backslash keeps a name that really contains the characters \n distinct from
      // one that contains a line feed.
      out += "\\\\";
    } else if (byte < 0x20 || byte == 0x7F) {
      // An escape character, for example, becomes \x1B.
      out += "\\x" + Hex(byte);
    } else {
      out += c;
    }
  }
  return out;
}

std::string SerialFailureText(const SerialFailure& failure, const SerialWords& words) {
  // A reason given in words takes precedence over the code. It is looked up like any other English
  // text, so it must match a known text exactly to be translated.
  const std::string reason = failure.Reason.empty() ? ReasonWords(failure.Code, words)
                                                    : Say(words, failure.Reason.c_str());
  return Filled(Say(words, FailureText(failure)), {EscapedText(failure.Device), reason});
}

std::string SerialErrorText(const std::exception& error, const SerialWords& words) {
  // The pointer form of dynamic_cast yields null for other exception types instead of throwing, so
  // they fall through to their own message, as does an EComPort that carries no failure.
  const auto* port = dynamic_cast<const EComPort*>(&error);
  if (port && port->Failure()) return SerialFailureText(*port->Failure(), words);
  return EscapedText(error.what());
}

// The speed is passed in as a plain number, so a custom line speed is shown like a standard one.
std::string NoAnswerHelpText(std::string_view device, long baud, const SerialWords& words) {
  return Filled(Say(words, KALVARO_WORDS("kalvaro::Serial",
                                         "No answer from the oscilloscope on %1 at %2 baud. Is it "
                                         "switched on and in the digital storage mode? Check the "
                                         "cable and the baud rate (\"Setup\" > \"Port\").")),
                {EscapedText(device), std::to_string(baud)});
}

std::string WrongAnswerText(std::string_view device, long baud,
                            std::span<const std::uint8_t> answer, const SerialWords& words) {
  std::string bytes;
  // Separates the bytes with single spaces and none in front: 0x20 and 0x0D give "20 0D". An empty
  // answer leaves %3 blank.
  for (const std::uint8_t byte : answer) bytes += (bytes.empty() ? "" : " ") + Hex(byte);
  return Filled(Say(words, KALVARO_WORDS("kalvaro::Serial",
                                         "Wrong answer from the oscilloscope on %1 at %2 baud: it "
                                         "answered the wake-up with the bytes %3, which do not end "
                                         "in LF (0A). Check the baud rate and the other line "
                                         "settings (\"Setup\" > \"Port\").")),
                {EscapedText(device), std::to_string(baud), bytes});
}

}  // namespace kalvaro

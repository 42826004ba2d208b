/*
 * Tries the forms in order: absolute path, COM number, then plain name under /dev.
 */
#include "scope/port_device.h"

#include <charconv>

#include "scope/port_settings.h"

namespace kalvaro {

std::string DevicePath(std::string_view portName) {
  if (portName.starts_with('/')) return std::string(portName);
  if (portName.size() > 3 && EqualsIgnoringCase(portName.substr(0, 3), "COM")) {
    const auto digits = portName.substr(3);
    unsigned number = 0;
    const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), number);
    // The whole suffix must be a number: "COM1x" and "COM0" fall through and become /dev/COM1x and
    // /dev/COM0.
    if (error == std::errc() && end == digits.data() + digits.size() && number >= 1) {
      return "/dev/ttyS" + std::to_string(number - 1);
    }
  }
  return "/dev/" + std::string(portName);
}

}  // namespace kalvaro

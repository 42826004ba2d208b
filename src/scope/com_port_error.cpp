#include "scope/com_port_error.h"

#include <cstring>

namespace kalvaro {

std::string WithErrorCode(std::string_view text, int code) {
  return std::string(text) + " (win error code: " + std::to_string(code) + ")";
}

std::string PortErrorText(std::string_view text, int code, std::string_view device,
                          std::string_view words) {
  return WithErrorCode(text, code) + ": " + std::string(device) + ": " +
         (words.empty() ? std::string(std::strerror(code)) : std::string(words));
}

}  // namespace kalvaro

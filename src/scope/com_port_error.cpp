#include "scope/com_port_error.h"

namespace kalvaro {

std::string WithErrorCode(std::string_view text, int code) {
  return std::string(text) + " (win error code: " + std::to_string(code) + ")";
}

}  // namespace kalvaro

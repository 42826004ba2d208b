#include "sim_status.h"

namespace kalvaro::sim {

ScopeStatus MakeStatus(std::uint8_t timebaseCode, bool digital) {
  // Fixed, plausible settings of the other controls. Byte 5 carries further
  // bits besides the mode bit so that a reader has to mask it.
  ScopeStatus status = {0x40, 0x07, 0x22, 0x00, 0x05, 0x03, 0x80,
                        0x80, 0x64, 0x00, 0x01, 0x00, 0x2A};
  status[TimebaseByte] = timebaseCode;
  if (digital) status[ModeByte] |= DigitalModeBit;
  return status;
}

}  // namespace kalvaro::sim

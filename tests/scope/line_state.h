// What the kernel holds for a terminal's line, read with the kernel's own
// termios (so that custom speeds show), for checking that settings reach it.
#pragma once

namespace kalvaro::test {

struct LineState {
  unsigned speed = 0;  // output speed, bits per second
  bool twoStopBits = false;
  bool rtsCts = false;
  bool xonXoff = false;  // both directions
  bool raw = false;      // no translation of received or sent bytes
};

LineState ReadLineState(int fd);

}  // namespace kalvaro::test
